#pragma once
// The polymorphic container and sequence instructions (MEM, GET, UPDATE, SIZE, ITER, MAP,
// CONCAT, SLICE) over the typed values they accept. Each function dispatches on the
// constructor of its container operand; the typechecker admitted only the listed types, so the
// interpreter calls them without a record.

#include <cstdint>
#include <vector>

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::typed {

// ---- MEM, GET, UPDATE: set, map, big_map --------------------------------------------------------

bool evalMember(const Value& key, const Value& container);
// The value under the key, or null.
ValueP evalLookup(const Value& key, const Value& container);
// GET's result: the option of the value type.
ValueP evalGet(const Value& key, const Value& container);
// param: a bool for a set, an option for a map or big map. The result keeps the big-map id.
ValueP evalUpd(const ValueP& key, const Value& param, const Value& container);
// GET_AND_UPDATE: the old value (as the option of the value type) and the updated container.
struct GetAndUpdate {
  ValueP old;
  ValueP container;
};
GetAndUpdate evalGetAndUpdate(const ValueP& key, const Value& param, const Value& container);

// ---- SIZE: string, bytes, list, set, map --------------------------------------------------------

std::int64_t evalCount(const Value& container);

// ---- ITER: list, set, map -------------------------------------------------------------------------

// The first element (a (key, value) pair for a map) and the rest; elem null when empty.
struct Detached {
  ValueP elem;
  ValueP rest;
};
Detached iterDetachFirst(const Value& container);
// The element notes of option, list, set and map notes (a map gives a pair of key and value
// notes with empty annotations).
Notes iterElemNotes(Notes container);
inline Notes mapElemNotes(Notes container) { return iterElemNotes(container); }

// ---- MAP: option, list, map -----------------------------------------------------------------------

std::vector<ValueP> mapFlatten(const Value& container);
// The container of the same shape with new elements of type b (one per flattened element).
ValueP mapRebuild(T b, const Value& container, const std::vector<ValueP>& elems);

// ---- CONCAT, SLICE: string, bytes ---------------------------------------------------------------

ValueP evalConcatPair(const Value& a, const Value& b);
// The list's elements joined; the element type says string or bytes for an empty list.
ValueP evalConcatList(const Value& list);
// Some piece of `length` characters or bytes from `offset`, or None when it does not fit.
ValueP evalSliceRange(const Value& offset, const Value& length, const Value& s);

// ---- focused access (at / ix) ------------------------------------------------------------------

// The item at a key of a map or big map, or unit for a member of a set; null when absent.
ValueP atView(const Value& container, const Value& key);
// The container with the item at the key replaced (null: removed); a set takes any non-null
// item as presence. The type, and the id of a big map, are kept.
ValueP atSet(const Value& container, const ValueP& key, ValueP item);
// The item at the key replaced by f(item) when present; otherwise the container unchanged.
template <class F>
ValueP ixOver(const ValueP& container, const ValueP& key, F&& f) {
  ValueP cur = atView(*container, *key);
  if (!cur) return container;
  return atSet(*container, key, f(cur));
}
// The element at a 0-based position of a list replaced by f(element) when it exists.
template <class F>
ValueP ixList(const ValueP& list, std::int64_t pos, F&& f) {
  const PList& l = list->list();
  if (pos < 0 || static_cast<std::size_t>(pos) >= l.size()) return list;
  std::vector<ValueP> front;
  PList rest = l;
  for (std::int64_t i = 0; i < pos; ++i, rest = rest.tail()) front.push_back(rest.head());
  PList out = PList::cons(f(rest.head()), rest.tail());
  for (auto it = front.rbegin(); it != front.rend(); ++it) out = PList::cons(*it, out);
  return mkList(list->type, out);
}

// ---- entrypoint arguments -------------------------------------------------------------------------

struct EpLiftSequence;
struct EntrypointCallT;
// The argument wrapped into Left / Right along the path, outermost step first.
ValueP wrapByLiftSequence(const EpLiftSequence& path, ValueP arg);
ValueP wrapEntrypointArg(const EntrypointCallT& call, ValueP arg);

}  // namespace tarvek::michelson::typed
