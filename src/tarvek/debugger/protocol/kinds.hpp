/*
 * Gives each C++ field type a constant Kind table of type-erased operations, picked at compile
 * time through KindOf. Optional and list tables link to their element's table by inner, and record
 * tables link to their description by describe, so generic code can walk a whole record from one
 * table. The operations cast from void* unchecked: a pointer passed to them must point at exactly
 * the type the table was made for.
 */
#pragma once
// Kind tables for the C++ types of the record fields. Only the files that
// build descriptions include this.

#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::protocol::kinds {

// The value starts out zeroed or with its member defaults: 0 for an Int, false for a flag. The
// caller owns it and must release it through destroy of the same kind.
template <class T>
void* make() {
  return new T();
}
template <class T>
void destroy(void* p) {
  delete static_cast<T*>(p);
}
template <class T>
void assign(void* dst, const void* src) {
  *static_cast<T*>(dst) = *static_cast<const T*>(src);
}

// Left undefined, so that a field whose type has no table fails to compile.
template <class T>
struct KindOf;

#define TARVEK_DAP_BASIC_KIND(T, TAG)                                                          \
  template <>                                                                                  \
  struct KindOf<T> {                                                                           \
    static constexpr Kind kind{                                                                \
        .tag = KindTag::TAG, .make = &make<T>, .destroy = &destroy<T>, .assign = &assign<T>}; \
  };
// The first argument is the C++ type, the second the KindTag enumerator.
TARVEK_DAP_BASIC_KIND(Int, Int)
TARVEK_DAP_BASIC_KIND(bool, Flag)
TARVEK_DAP_BASIC_KIND(Text, Text)
TARVEK_DAP_BASIC_KIND(TextMap, TextMap)
#undef TARVEK_DAP_BASIC_KIND

template <class T>
struct KindOf<std::optional<T>> {
  using O = std::optional<T>;
  static void reset(void* p) { static_cast<O*>(p)->reset(); }
  static bool has(const void* p) { return static_cast<const O*>(p)->has_value(); }
  // One star reaches the optional, the other its value. Call it only when has is true, as an empty
  // optional has nothing to point at.
  static const void* get(const void* p) { return &**static_cast<const O*>(p); }
  // Replaces whatever was held and returns the new value's address for the caller to fill.
  static void* emplace(void* p) { return &static_cast<O*>(p)->emplace(); }
  static constexpr Kind kind{.tag = KindTag::Optional,
                             .inner = &KindOf<T>::kind,
                             .make = &make<O>,
                             .destroy = &destroy<O>,
                             .assign = &assign<O>,
                             .reset = &reset,
                             .has = &has,
                             .get = &get,
                             .emplace = &emplace};
};

template <class T>
struct KindOf<std::vector<T>> {
  using V = std::vector<T>;
  static void reset(void* p) { static_cast<V*>(p)->clear(); }
  static std::size_t size(const void* p) { return static_cast<const V*>(p)->size(); }
  // No bounds check: i must be below size.
  static const void* at(const void* p, std::size_t i) { return &(*static_cast<const V*>(p))[i]; }
  // The address is good until the next push, which may move the elements.
  static void* push(void* p) { return &static_cast<V*>(p)->emplace_back(); }
  static constexpr Kind kind{.tag = KindTag::List,
                             .inner = &KindOf<T>::kind,
                             .make = &make<V>,
                             .destroy = &destroy<V>,
                             .assign = &assign<V>,
                             .reset = &reset,
                             .size = &size,
                             .at = &at,
                             .push = &push};
};

template <class R>
  requires DapRecord<R>
struct KindOf<R> {
  // record holds the function, not its result, so a table can be constant while the description is
  // built at the first call.
  static constexpr Kind kind{.tag = KindTag::Record,
                             .record = &describe<R>,
                             .make = &make<R>,
                             .destroy = &destroy<R>,
                             .assign = &assign<R>};
  // The function form that RecordDesc::kind points to.
  static const Kind& get() { return kind; }
};

}  // namespace tarvek::debugger::protocol::kinds
