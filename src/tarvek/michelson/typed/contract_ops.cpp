/*
 * Builds a contract from scopes and code alone, with unannotated notes, an empty root annotation
 * and no views.
 */
#include "tarvek/michelson/typed/contract_ops.hpp"

namespace tarvek::michelson::typed {

Contract bareContract(ParameterScope p, StorageScope s, InstrP code) {
  Contract c{p, s, std::move(code), UnsafeParamNotes(notesWithoutAnns(p.sing), FieldAnn{}), notesWithoutAnns(s.sing),
             ViewsSet{}, untyped::canonicalEntryPositions()};
  return c;
}

}  // namespace tarvek::michelson::typed
