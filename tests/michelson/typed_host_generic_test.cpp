/*
 * Checks the conversion of described C++ types to Michelson types and values and back: records
 * become nested pairs, and variants become nested ors. A Generic specialization lists the fields
 * or alternatives of a type, and an IsoValue specialization inherits the conversion from
 * GenericIsoValue. They stand between the two halves of the test namespace, since they need the
 * complete structs and must be declared before the tests use them. The tests then compare types,
 * printed values, round trips, data descriptions and the error for a value of the wrong shape.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/host_generic.hpp"

namespace {
namespace typed_host_generic_test {

using namespace tarvek::michelson::typed;
using namespace tarvek::michelson::typed::host;
using tarvek::michelson::MText;

Natural nat(long n) { return Natural{mpz_class(n)}; }

// Records of zero to seven fields; R3 has a field without a default value.
struct R0 {
  // With no fields to compare, two values are always equal; a round trip can then fail only
  // through the type or an exception.
  friend bool operator==(const R0&, const R0&) = default;
};
struct R1 {
  Natural a;
  friend bool operator==(const R1&, const R1&) = default;
};
struct R3 {
  mpz_class a;
  MText b;
  bool c;
  friend bool operator==(const R3&, const R3&) = default;
};
struct R5 {
  Natural f1, f2, f3, f4, f5;
  friend bool operator==(const R5&, const R5&) = default;
};
struct R7 {
  Natural f1, f2, f3, f4, f5, f6, f7;
  friend bool operator==(const R7&, const R7&) = default;
};
// A record whose rebuilding cannot start from a default value.
struct NoDefault {
  // Declaring this constructor removes the implicit default one, so conversion back must have both
  // fields ready before it creates the record.
  explicit NoDefault(Natural n, MText s) : n(std::move(n)), s(std::move(s)) {}
  Natural n;
  MText s;
  friend bool operator==(const NoDefault&, const NoDefault&) = default;
};

// Choices: two and three alternatives, and none.
struct Reset {
  friend bool operator==(const Reset&, const Reset&) = default;
};
struct Deposit {
  Mutez amount;
  friend bool operator==(const Deposit&, const Deposit&) = default;
};
struct Move {
  Natural from, to;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Action2 {
  // The order of the alternatives decides the layout: the first becomes the left arm of the or,
  // the second the right arm.
  std::variant<Deposit, Move> alt;
  friend bool operator==(const Action2&, const Action2&) = default;
};
struct Action3 {
  std::variant<Reset, Deposit, Move> alt;
  friend bool operator==(const Action3&, const Action3&) = default;
};
struct Empty {
  // Under C++20 rules even a deleted constructor keeps the struct from being an aggregate, so
  // Empty{} does not compile either and no value can be made.
  Empty() = delete;
};
// A choice of one alternative, and a record holding derived records as fields.
struct Only {
  std::variant<Deposit> alt;
  friend bool operator==(const Only&, const Only&) = default;
};
struct Outer {
  // Both fields have types that are converted through their own descriptions, so this record tests
  // conversion inside conversion.
  R1 first;
  Action2 second;
  friend bool operator==(const Outer&, const Outer&) = default;
};

}  // namespace typed_host_generic_test
}  // namespace

namespace tarvek::michelson::typed::host {

// The test types live in typed_host_generic_test: the macros qualify them (FIELD: a field by its
// own name).
#define RECORD(R, ...)                                                                     \
  template <>                                                                              \
  struct Generic<typed_host_generic_test::R> {                                             \
    static constexpr std::string_view name = #R, constr = #R;                              \
    static constexpr auto fields = std::tuple{__VA_ARGS__};                                \
  };                                                                                       \
  template <>                                                                              \
  struct IsoValue<typed_host_generic_test::R> : GenericIsoValue<typed_host_generic_test::R> {};
// Turns one field name into both its text and its member pointer, so the description cannot drift
// from the name in the struct.
#define FIELD(R, f) genericField(#f, &typed_host_generic_test::R::f)

// The fields must be listed in the order wanted in the Michelson pair, because the layout is built
// from this list and not from the struct declaration.
RECORD(R0)
RECORD(R1, FIELD(R1, a))
RECORD(R3, FIELD(R3, a), FIELD(R3, b), FIELD(R3, c))
RECORD(R5, FIELD(R5, f1), FIELD(R5, f2), FIELD(R5, f3), FIELD(R5, f4), FIELD(R5, f5))
RECORD(R7, FIELD(R7, f1), FIELD(R7, f2), FIELD(R7, f3), FIELD(R7, f4), FIELD(R7, f5), FIELD(R7, f6), FIELD(R7, f7))
RECORD(NoDefault, FIELD(NoDefault, n), FIELD(NoDefault, s))
// Alternatives need their descriptions only.
template <>
struct Generic<typed_host_generic_test::Reset> {
  // There is no IsoValue specialization here: Reset, Deposit and Move are converted only as
  // alternatives of a choice, which reads their fields through Generic.
  static constexpr std::string_view name = "Reset", constr = "Reset";
  static constexpr auto fields = std::tuple{};
};
template <>
struct Generic<typed_host_generic_test::Deposit> {
  static constexpr std::string_view name = "Deposit", constr = "Deposit";
  static constexpr auto fields = std::tuple{FIELD(Deposit, amount)};
};
template <>
struct Generic<typed_host_generic_test::Move> {
  static constexpr std::string_view name = "Move", constr = "Move";
  static constexpr auto fields = std::tuple{FIELD(Move, from), FIELD(Move, to)};
};

#undef RECORD

// A choice has alternatives in place of fields. toRep hands out a copy of the variant, and fromRep
// moves a variant into a new object by aggregate initialization, so alt must be the only member.
#define CHOICE(C, ...)                                                                     \
  template <>                                                                              \
  struct Generic<typed_host_generic_test::C> {                                             \
    static constexpr std::string_view name = #C;                                           \
    using Alternatives = std::variant<__VA_ARGS__>;                                        \
    static Alternatives toRep(const typed_host_generic_test::C& c) { return c.alt; }       \
    static typed_host_generic_test::C fromRep(Alternatives a) {                            \
      return typed_host_generic_test::C{std::move(a)};                                     \
    }                                                                                      \
  };                                                                                       \
  template <>                                                                              \
  struct IsoValue<typed_host_generic_test::C> : GenericIsoValue<typed_host_generic_test::C> {};

// The types must repeat the variant in the struct, in the same order. toRep returns alt as
// Alternatives, and a variant with another order would not convert.
CHOICE(Action2, typed_host_generic_test::Deposit, typed_host_generic_test::Move)
CHOICE(Action3, typed_host_generic_test::Reset, typed_host_generic_test::Deposit, typed_host_generic_test::Move)
CHOICE(Only, typed_host_generic_test::Deposit)
#undef CHOICE

template <>
struct Generic<typed_host_generic_test::Outer> {
  // Written out because RECORD is no longer defined at this point, while FIELD still is. It
  // follows the specializations for R1 and Action2, the types of its two fields.
  static constexpr std::string_view name = "Outer", constr = "Outer";
  static constexpr auto fields = std::tuple{FIELD(Outer, first), FIELD(Outer, second)};
};
template <>
struct IsoValue<typed_host_generic_test::Outer> : GenericIsoValue<typed_host_generic_test::Outer> {};
#undef FIELD

template <>
struct Generic<typed_host_generic_test::Empty> {
  // A type without values needs no toRep or fromRep; the marker type takes the place of a variant,
  // which cannot have zero alternatives as an object.
  static constexpr std::string_view name = "Empty";
  using Alternatives = NoAlternatives;
};
template <>
struct IsoValue<typed_host_generic_test::Empty> : GenericIsoValue<typed_host_generic_test::Empty> {};

}  // namespace tarvek::michelson::typed::host

namespace {
namespace typed_host_generic_test {

// Converts a host value there and back. It also compares the type stored in the value with the
// type derived from H alone, so the two derivations cannot diverge unnoticed. On failure the
// message shows the Michelson form.
template <class H>
void roundTrip(const H& h) {
  ValueP v = toVal(h);
  EXPECT_EQ(v->type, isoTSing<H>()) << showT(v->type);
  EXPECT_TRUE(fromVal<H>(*v) == h) << showValue(*v);
}

TEST(HostGeneric, RecordTypes) {
  const T n = TNat();
  struct Case {
    const char* what;
    T got, want;
  };
  // Fields are split in halves, with the smaller half on the left, and each half is split again.
  // Seven fields give 3 and 4: the 3 become 1 and 2, the 4 become 2 and 2. Alternatives split the
  // same way, so three give one on the left and an or of two on the right. A single field or
  // alternative gets no wrapper, and none at all gives unit or never.
  const Case cases[] = {
      {"no fields", isoTSing<R0>(), TUnit()},
      {"one field", isoTSing<R1>(), TNat()},
      {"three fields", isoTSing<R3>(), TPair(TInt(), TPair(TString(), TBool()))},
      {"five fields", isoTSing<R5>(), TPair(TPair(n, n), TPair(n, TPair(n, n)))},
      {"seven fields", isoTSing<R7>(), TPair(TPair(n, TPair(n, n)), TPair(TPair(n, n), TPair(n, n)))},
      // The same layout as tuples.
      {"as a tuple", isoTSing<R7>(), isoTSing<std::tuple<Natural, Natural, Natural, Natural, Natural, Natural, Natural>>()},
      {"two alternatives", isoTSing<Action2>(), TOr(TMutez(), TPair(n, n))},
      {"three alternatives", isoTSing<Action3>(), TOr(TUnit(), TOr(TMutez(), TPair(n, n)))},
      {"no alternatives", isoTSing<Empty>(), TNever()},
      {"one alternative of one field", isoTSing<Only>(), TMutez()},
      {"derived fields", isoTSing<Outer>(), TPair(n, TOr(TMutez(), TPair(n, n)))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << showT(c.got);
  // Names never become annotations.
  EXPECT_EQ(showT(isoTSing<R3>()), showT(TPair(TInt(), TPair(TString(), TBool()))));
}

TEST(HostGeneric, RecordValues) {
  EXPECT_EQ(toVal(R0{}), VUnit());
  // A record of one field has the same value as the field itself, with no pair around it.
  EXPECT_EQ(showValue(*toVal(R1{nat(4)})), showValue(*toVal(nat(4))));
  R3 r3{mpz_class(-1), MText{"s"}, true};
  EXPECT_EQ(showValue(*toVal(r3)), "VPair (VInt (-1),VPair (VString (UnsafeMText {unMText = \"s\"}),VBool True))");
  // Distinct numbers make a swapped field visible, which the type alone would not show, as all
  // seven fields have the same type.
  R7 r7{nat(1), nat(2), nat(3), nat(4), nat(5), nat(6), nat(7)};
  EXPECT_EQ(showValue(*toVal(r7)),
            "VPair (VPair (VNat 1,VPair (VNat 2,VNat 3)),VPair (VPair (VNat 4,VNat 5),VPair (VNat 6,VNat 7)))");
  roundTrip(R0{});
  roundTrip(R1{nat(4)});
  roundTrip(r3);
  roundTrip(R5{nat(1), nat(2), nat(3), nat(4), nat(5)});
  roundTrip(r7);
  // Exercises the way back for a record that cannot be created first and filled in afterwards.
  roundTrip(NoDefault{nat(2), MText{"t"}});
  // A typed value of the layout reads back as the tuple of the same shape.
  EXPECT_EQ((fromVal<std::tuple<mpz_class, MText, bool>>(*toVal(r3))), (std::tuple{mpz_class(-1), MText{"s"}, true}));
}

TEST(HostGeneric, ChoiceValues) {
  ValueP d = toVal(Action2{Deposit{Mutez{5}}});
  EXPECT_EQ(showValue(*d), "VOr (Left (VMutez (UnsafeMutez {unMutez = 5})))");
  // The value inside the or has the type of its own arm, while the or as a whole carries the types
  // of both arms.
  EXPECT_EQ(d->orValue().value->type, TMutez());
  EXPECT_EQ(d->type, TOr(TMutez(), TPair(TNat(), TNat())));
  ValueP m = toVal(Action2{Move{nat(1), nat(2)}});
  EXPECT_EQ(showValue(*m), "VOr (Right (VPair (VNat 1,VNat 2)))");
  // The type depends on the choice and not on the alternative held, so a left and a right value
  // agree.
  EXPECT_EQ(m->type, d->type);

  // The second of three alternatives is a right holding a left.
  ValueP a2 = toVal(Action3{Deposit{Mutez{5}}});
  EXPECT_EQ(showValue(*a2), "VOr (Right (VOr (Left (VMutez (UnsafeMutez {unMutez = 5})))))");
  // What lies on the right is itself an or, built from the two alternatives that remain after
  // Reset.
  EXPECT_EQ(a2->orValue().value->type, TOr(TMutez(), TPair(TNat(), TNat())));
  EXPECT_EQ(showValue(*toVal(Action3{Reset{}})), "VOr (Left VUnit)");
  EXPECT_EQ(showValue(*toVal(Action3{Move{nat(3), nat(4)}})), "VOr (Right (VOr (Right (VPair (VNat 3,VNat 4)))))");

  roundTrip(Action2{Deposit{Mutez{5}}});
  roundTrip(Action2{Move{nat(1), nat(2)}});
  roundTrip(Action3{Reset{}});
  roundTrip(Action3{Deposit{Mutez{0}}});
  roundTrip(Action3{Move{nat(3), nat(4)}});

  // One alternative converts exactly as its field.
  EXPECT_EQ(showValue(*toVal(Only{Deposit{Mutez{3}}})), showValue(*toVal(Mutez{3})));
  roundTrip(Only{Deposit{Mutez{3}}});
  // The round trip passes through a record, a choice and a record inside the choice, so each level
  // must rebuild its own part.
  roundTrip(Outer{R1{nat(1)}, Action2{Move{nat(2), nat(3)}}});
}

// A record's data description: its name, one constructor of that name, the field names in order.
TEST(HostGeneric, DataDescriptions) {
  struct Case {
    DataType got;
    std::string_view name;
    std::vector<std::string_view> fields;
  };
  const Case cases[] = {
      {dataTypeOf<R0>(), "R0", {}},
      {dataTypeOf<R1>(), "R1", {"a"}},
      {dataTypeOf<R3>(), "R3", {"a", "b", "c"}},
      {dataTypeOf<R5>(), "R5", {"f1", "f2", "f3", "f4", "f5"}},
      {dataTypeOf<R7>(), "R7", {"f1", "f2", "f3", "f4", "f5", "f6", "f7"}},
      {dataTypeOf<NoDefault>(), "NoDefault", {"n", "s"}},
      {dataTypeOf<Reset>(), "Reset", {}},
      {dataTypeOf<Deposit>(), "Deposit", {"amount"}},
      {dataTypeOf<Move>(), "Move", {"from", "to"}},
      {dataTypeOf<Outer>(), "Outer", {"first", "second"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.name, c.name);
    // Stops the test unless there is exactly one constructor, because the next lines read the
    // element at index 0.
    ASSERT_EQ(c.got.constrs.size(), 1u) << c.name;
    EXPECT_EQ(c.got.constrs[0].name, c.name);
    EXPECT_EQ(c.got.constrs[0].fields, c.fields) << c.name;
  }
  // A value's constructor is its record's.
  DataConstr m = toConstr(Move{nat(1), nat(2)});
  // The description depends on the type only: the names from and to appear, and the numbers 1 and
  // 2 do not.
  EXPECT_EQ(m.name, "Move");
  EXPECT_EQ(m.fields, (std::vector<std::string_view>{"from", "to"}));
}

TEST(HostGeneric, WrongShapeIsAnInternalError) {
  // Each value has a form the target cannot take: a record of three fields needs a pair, and a
  // record of none needs unit.
  EXPECT_THROW(fromVal<R3>(*VUnit()), tarvek::util::InternalError);
  EXPECT_THROW(fromVal<R0>(*VNat(1)), tarvek::util::InternalError);
  // Unit is the content of the Reset alternative, but it is not accepted without the surrounding
  // or that says which arm was chosen.
  EXPECT_THROW(fromVal<Action3>(*VUnit()), tarvek::util::InternalError);
  // The type never has no values, so there is nothing an Empty could be read from, and the
  // conversion must throw.
  EXPECT_THROW(fromVal<Empty>(*VUnit()), tarvek::util::InternalError);
}

}  // namespace typed_host_generic_test
}  // namespace
