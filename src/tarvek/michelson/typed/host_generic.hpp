#pragma once
// Host records and choices described by their fields and alternatives in declaration order.
// A description gives the host value mapping for free (`GenericIsoValue`) and a reflective view
// of a record's fields (its data description).
//
// A record `R` is described by
//   template <> struct Generic<R> {
//     static constexpr std::string_view name = "R", constr = "R";
//     static constexpr auto fields = std::tuple{genericField("x", &R::x), genericField("y", &R::y)};
//   };
// and a choice `C` by its alternatives, each a described record, with the two conversions:
//   template <> struct Generic<C> {
//     static constexpr std::string_view name = "C";
//     using Alternatives = std::variant<A1, A2, A3>;    // or NoAlternatives
//     static Alternatives toRep(const C&);
//     static C fromRep(Alternatives);
//   };
// `template <> struct IsoValue<R> : GenericIsoValue<R> {};` then maps it: n fields make the
// pair tree of the tuple layout (none: unit, one: that field's type), m alternatives an `or`
// tree split the same way (none: never). Names never reach the Michelson type or value.

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/host.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed::host {

// One field of a host record: its name (empty for an unnamed one) and its member.
template <class H, class F>
struct GenericField {
  using Host = H;
  using Type = F;
  std::string_view name;
  F H::*member;
};
template <class H, class F>
constexpr GenericField<H, F> genericField(std::string_view name, F H::*member) {
  return {name, member};
}

// The alternatives of a choice that has none.
struct NoAlternatives {};

template <class H>
struct Generic;

template <class H>
concept GenericRecord = requires {
  { Generic<H>::name } -> std::convertible_to<std::string_view>;
  Generic<H>::fields;
};
template <class H>
concept GenericChoice = requires {
  { Generic<H>::name } -> std::convertible_to<std::string_view>;
  typename Generic<H>::Alternatives;
};

// ---- records ----------------------------------------------------------------------------------

namespace generic {

template <class H>
using FieldsOf = std::remove_cvref_t<decltype(Generic<H>::fields)>;
template <class H>
inline constexpr std::size_t fieldCount = std::tuple_size_v<FieldsOf<H>>;

template <class H>
struct RecordComponents {
  static constexpr const char* conversion = "fromVal record";
  template <std::size_t I>
  using Type = typename std::tuple_element_t<I, FieldsOf<H>>::Type;
  template <std::size_t I>
  static const Type<I>& get(const H& h) {
    return h.*(std::get<I>(Generic<H>::fields).member);
  }
};

template <class H, class Tup, std::size_t... I>
H fromFields(Tup&& t, std::index_sequence<I...>) {
  if constexpr (std::is_default_constructible_v<H>) {
    H h{};
    ((h.*(std::get<I>(Generic<H>::fields).member) = std::get<I>(std::forward<Tup>(t))), ...);
    return h;
  } else {
    return H{std::get<I>(std::forward<Tup>(t))...};
  }
}

}  // namespace generic

// The fields of a record, in order, and the record rebuilt from them.
template <GenericRecord H>
auto genericToFields(const H& h) {
  return std::apply([&](const auto&... f) { return std::tuple{h.*(f.member)...}; }, Generic<H>::fields);
}
template <GenericRecord H, class Tup>
H genericFromFields(Tup&& t) {
  return generic::fromFields<H>(std::forward<Tup>(t), std::make_index_sequence<generic::fieldCount<H>>{});
}

// The mapping of a record's fields: unit, the one field, or their pair tree.
template <GenericRecord H>
struct GenericFieldsIso {
  using C = generic::RecordComponents<H>;
  static constexpr std::size_t N = generic::fieldCount<H>;
  static T isoT() {
    if constexpr (N == 0) {
      return TUnit();
    } else {
      static const T t = layout::isoT<C, 0, N>();
      return t;
    }
  }
  static ValueP toVal(const H& h) {
    if constexpr (N == 0)
      return VUnit();
    else
      return layout::toVal<C, 0, N>(h);
  }
  static H fromVal(const Value& v) {
    if constexpr (N == 0) {
      expectKind("fromVal record", v, ValueKind::VUnit);
      return genericFromFields<H>(std::tuple<>{});
    } else {
      return genericFromFields<H>(layout::fromVal<C, 0, N>(v));
    }
  }
};

// ---- choices ----------------------------------------------------------------------------------

namespace generic {

// The alternatives [I, I + M) of the variant Alts: a left group of M / 2 and a right group of the
// rest, each group of two or more an `or` of its halves, one alternative its fields' mapping.
template <class Alts, std::size_t I, std::size_t M>
T choiceIsoT() {
  if constexpr (M == 1) {
    return GenericFieldsIso<std::variant_alternative_t<I, Alts>>::isoT();
  } else {
    static const T t = TOr(choiceIsoT<Alts, I, M / 2>(), choiceIsoT<Alts, I + M / 2, M - M / 2>());
    return t;
  }
}

template <class Alts, std::size_t I, std::size_t M>
ValueP choiceToVal(const Alts& x) {
  if constexpr (M == 1) {
    return GenericFieldsIso<std::variant_alternative_t<I, Alts>>::toVal(std::get<I>(x));
  } else {
    T l = choiceIsoT<Alts, I, M / 2>();
    T r = choiceIsoT<Alts, I + M / 2, M - M / 2>();
    if (x.index() < I + M / 2) return VOr(l, r, false, choiceToVal<Alts, I, M / 2>(x));
    return VOr(l, r, true, choiceToVal<Alts, I + M / 2, M - M / 2>(x));
  }
}

template <class Alts, std::size_t I, std::size_t M>
Alts choiceFromVal(const Value& v) {
  if constexpr (M == 1) {
    using A = std::variant_alternative_t<I, Alts>;
    return Alts(std::in_place_index<I>, GenericFieldsIso<A>::fromVal(v));
  } else {
    expectKind("fromVal choice", v, ValueKind::VOr);
    const OrValue& o = v.orValue();
    if (o.isRight) return choiceFromVal<Alts, I + M / 2, M - M / 2>(*o.value);
    return choiceFromVal<Alts, I, M / 2>(*o.value);
  }
}

template <class Alts>
struct ChoiceIso;

template <class... As>
struct ChoiceIso<std::variant<As...>> {
  using Alts = std::variant<As...>;
  static constexpr std::size_t M = sizeof...(As);
  static T isoT() { return choiceIsoT<Alts, 0, M>(); }
  static ValueP toVal(const Alts& x) { return choiceToVal<Alts, 0, M>(x); }
  static Alts fromVal(const Value& v) { return choiceFromVal<Alts, 0, M>(v); }
};

}  // namespace generic

// ---- the derived mapping ----------------------------------------------------------------------

// The host value mapping of a described record or choice.
template <class H>
struct GenericIsoValue;

template <GenericRecord H>
struct GenericIsoValue<H> : GenericFieldsIso<H> {};

template <GenericChoice H>
struct GenericIsoValue<H> {
  using Alts = typename Generic<H>::Alternatives;
  static T isoT() {
    if constexpr (std::is_same_v<Alts, NoAlternatives>)
      return TNever();
    else
      return generic::ChoiceIso<Alts>::isoT();
  }
  static ValueP toVal(const H& h) {
    if constexpr (std::is_same_v<Alts, NoAlternatives>) {
      // A choice without alternatives has no values.
      (void)h;
      __builtin_unreachable();
    } else {
      return generic::ChoiceIso<Alts>::toVal(Generic<H>::toRep(h));
    }
  }
  static H fromVal(const Value& v) {
    if constexpr (std::is_same_v<Alts, NoAlternatives>)
      isoMismatch("fromVal choice", v);
    else
      return Generic<H>::fromRep(generic::ChoiceIso<Alts>::fromVal(v));
  }
};

// ---- data description of records --------------------------------------------------------------

// A record's one constructor (written prefix): its name and its field names in order.
struct DataConstr {
  std::string_view name;
  std::vector<std::string_view> fields;
};
struct DataType {
  std::string_view name;
  std::vector<DataConstr> constrs;
};

template <GenericRecord H>
DataConstr toConstr(const H&) {
  return std::apply([](const auto&... f) { return DataConstr{Generic<H>::constr, {f.name...}}; },
                    Generic<H>::fields);
}
template <GenericRecord H>
DataType dataTypeOf() {
  return std::apply(
      [](const auto&... f) { return DataType{Generic<H>::name, {DataConstr{Generic<H>::constr, {f.name...}}}}; },
      Generic<H>::fields);
}

// k(k(z, f1), f2) ... over the fields in order.
template <GenericRecord H, class B, class K>
B gfoldlFields(const H& h, B z, K&& k) {
  std::apply([&](const auto&... f) { ((z = k(std::move(z), h.*(f.member))), ...); }, Generic<H>::fields);
  return z;
}
// Each field replaced by f of it (f keeps the field's type).
template <GenericRecord H, class F>
H gmapT(const H& h, F&& f) {
  H out = h;
  std::apply([&](const auto&... g) { ((out.*(g.member) = f(h.*(g.member))), ...); }, Generic<H>::fields);
  return out;
}
// q of each field, in order; q gives one result type for every field.
template <GenericRecord H, class Q>
auto gmapQ(const H& h, Q&& q) {
  using R = std::decay_t<decltype(q(h.*(std::get<0>(Generic<H>::fields).member)))>;
  std::vector<R> out;
  out.reserve(generic::fieldCount<H>);
  std::apply([&](const auto&... f) { (out.push_back(q(h.*(f.member))), ...); }, Generic<H>::fields);
  return out;
}
// q of the field at position i (from 0); any other position is an internal error.
template <GenericRecord H, class Q>
auto gmapQi(const H& h, std::size_t i, Q&& q) {
  using R = std::decay_t<decltype(q(h.*(std::get<0>(Generic<H>::fields).member)))>;
  std::optional<R> out;
  std::size_t at = 0;
  std::apply([&](const auto&... f) { ((at++ == i ? void(out.emplace(q(h.*(f.member)))) : void()), ...); },
             Generic<H>::fields);
  if (!out) util::internalError("gmapQi: index out of range");
  return *std::move(out);
}

// ---- descriptions of the host records -------------------------------------------------------------

template <class K, class V>
struct Generic<BigMapId<K, V>> {
  static constexpr std::string_view name = "BigMapId", constr = "BigMapId";
  static constexpr auto fields = std::tuple{genericField("unBigMapId", &BigMapId<K, V>::unBigMapId)};
};
template <class K, class V>
struct Generic<BigMap<K, V>> {
  static constexpr std::string_view name = "BigMap", constr = "BigMap";
  static constexpr auto fields =
      std::tuple{genericField("bmId", &BigMap<K, V>::bmId), genericField("bmMap", &BigMap<K, V>::bmMap)};
};

}  // namespace tarvek::michelson::typed::host
