/*
 * Offers copy-and-replace setters for transfer data and prints that data and its parameter as
 * text. A setter owns its by-value record, changes one field and returns it, so an object passed
 * as an lvalue stays as it was.
 */
#include "tarvek/michelson/runtime/tx_data.hpp"

#include <utility>

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

TxData setTdSenderAddress(TxData d, tezos::Address a) {
  d.tdSenderAddress = std::move(a);
  return d;
}
TxData setTdParameter(TxData d, TxParam p) {
  d.tdParameter = std::move(p);
  return d;
}
TxData setTdEntrypoint(TxData d, untyped::EpName e) {
  d.tdEntrypoint = std::move(e);
  return d;
}
TxData setTdAmount(TxData d, tezos::Mutez m) {
  d.tdAmount = m;
  return d;
}

void showsPrec(std::string& out, int prec, const TxParam& p) {
  // The variant has just two alternatives, so when get_if finds no typed one, std::get can take
  // the untyped one.
  if (const auto* t = std::get_if<TxTypedParam>(&p))
    util::showCon(out, prec, "TxTypedParam", t->value);
  else
    util::showCon(out, prec, "TxUntypedParam", std::get<TxUntypedParam>(p).value);
}

void showsPrec(std::string& out, int prec, const TxData& d) {
  util::showRecord(out, prec, "TxData", util::field("tdSenderAddress", d.tdSenderAddress),
                   util::field("tdParameter", d.tdParameter), util::field("tdEntrypoint", d.tdEntrypoint),
                   util::field("tdAmount", d.tdAmount));
}

}  // namespace tarvek::michelson::runtime
