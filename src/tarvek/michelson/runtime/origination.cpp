/*
 * Writes an origination record as text in record syntax, leaving the two scope fields out.
 */
#include "tarvek/michelson/runtime/origination.hpp"

#include "tarvek/util/constrained.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

void showsPrec(std::string& out, int prec, const OriginationOperation& o) {
  // The storage and the contract are held through pointers, so each gets a printer that
  // dereferences it and prints the value instead; both must be non-null.
  auto storage = util::showsWith([&](std::string& s, int p) { typed::showsPrecTypedValue(s, p, *o.ooStorage); });
  auto contract = util::showsWith([&](std::string& s, int p) { typed::showsPrecTypedContract(s, p, *o.ooContract); });
  util::showRecord(out, prec, "OriginationOperation", util::field("ooOriginator", o.ooOriginator),
                   util::field("ooDelegate", o.ooDelegate), util::field("ooBalance", o.ooBalance),
                   util::field("ooStorage", storage), util::field("ooContract", contract),
                   util::field("ooCounter", o.ooCounter), util::field("ooAlias", o.ooAlias));
}

}  // namespace tarvek::michelson::runtime
