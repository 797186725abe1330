#pragma once
// Operations over whole typed contracts: a contract with default settings, rewriting the code
// blocks directly or through a failing step, and the blocks in their written order.

#include <utility>
#include <vector>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::typed {

// Annotation-free notes, the empty root annotation, no views, the canonical block order.
Contract bareContract(ParameterScope p, StorageScope s, InstrP code);

template <class F>
Contract transformMainCode(F&& f, Contract c) {
  c.cCode = f(c.cCode);
  return c;
}
template <class F>
Contract transformViewCodes(F&& f, Contract c) {
  for (auto& [name, v] : c.cViews.unViewsSetF) {
    auto nv = std::make_shared<View>(*v);
    nv->vCode = f(v->vCode);
    v = SomeView{std::move(nv)};
  }
  return c;
}
// The views first, then the main code.
template <class F>
Contract transformAllCode(F&& f, Contract c) {
  return transformMainCode(f, transformViewCodes(f, std::move(c)));
}

// The effectful forms: f returns Expected<InstrP, E>; the first failure, in the order of the
// calls, is the result and no later call is made.
template <class E, class F>
util::Expected<Contract, E> traverseMainCode(F&& f, Contract c) {
  util::Expected<InstrP, E> code = f(c.cCode);
  if (!code) return util::Unexpected(std::move(code).error());
  c.cCode = std::move(code).value();
  return c;
}
// Views in ascending name order.
template <class E, class F>
util::Expected<Contract, E> traverseViewCodes(F&& f, Contract c) {
  for (auto& [name, v] : c.cViews.unViewsSetF) {
    util::Expected<InstrP, E> code = f(v->vCode);
    if (!code) return util::Unexpected(std::move(code).error());
    auto nv = std::make_shared<View>(*v);
    nv->vCode = std::move(code).value();
    v = SomeView{std::move(nv)};
  }
  return c;
}
// Every view in ascending name order, then the main code.
template <class E, class F>
util::Expected<Contract, E> traverseAllCode(F&& f, Contract c) {
  util::Expected<Contract, E> withViews = traverseViewCodes<E>(f, std::move(c));
  if (!withViews) return withViews;
  return traverseMainCode<E>(f, std::move(withViews).value());
}

// One result per block in the contract's written order: parameter, storage, code and views by
// ascending name on equal positions; blocks without a position last.
template <class R, class FP, class FS, class FC, class FV>
std::vector<R> contractBlocksInOrder(const Contract& c, FP&& onParameter, FS&& onStorage, FC&& onCode,
                                     FV&& onView) {
  using untyped::EntryCode;
  using untyped::EntryParameter;
  using untyped::EntryStorage;
  using untyped::EntryView;
  std::vector<std::pair<untyped::EntryPosition, R>> items;
  const untyped::EntriesOrder& o = c.cEntriesOrder;
  items.emplace_back(entryPosition(o, EntryParameter{}), onParameter(c.cParamNotes));
  items.emplace_back(entryPosition(o, EntryStorage{}), onStorage(c.cStoreNotes));
  items.emplace_back(entryPosition(o, EntryCode{}), onCode(c.cCode));
  for (const auto& [name, v] : c.cViews.unViewsSetF) items.emplace_back(entryPosition(o, EntryView{name}), onView(*v));
  return untyped::resultsInPositionOrder(std::move(items));
}

}  // namespace tarvek::michelson::typed
