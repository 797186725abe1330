#include <gtest/gtest.h>
#include <pthread.h>

#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/type_check/value_address.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace type_check_value_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using untyped::ExpandedOp;
using Op = ExpandedOp;
using V = untyped::Value<Op>;
namespace ty = typed;

// Takes a long, so literals past that range, such as 9223372036854775808 for mutez or the BLS
// field order, are built from an mpz_class directly in the tests.
V vint(long n) { return untyped::ValueInt<Op>(mpz_class(n)); }
V vstr(const char* s) { return untyped::ValueString<Op>(MText{s}); }
V vpair(V a, V b) { return untyped::ValuePair<Op>(std::move(a), std::move(b)); }
V vseq(std::vector<V> xs) { return untyped::ValueSeq<Op>(std::move(xs)); }
// Empty braces have their own node, distinct from a ValueSeq with no entries. The expected type
// decides the meaning: the same vnil() is an empty list in Collections and an empty lambda body in
// Lambdas.
V vnil() { return untyped::ValueNil<Op>(); }
V vbytes(std::vector<std::uint8_t> b) { return untyped::ValueBytes<Op>(untyped::InternalByteString{std::move(b)}); }

// Code stands for the identity: the block leaves its input stack, or always fails when it holds
// an op (enough for the value layer, which only reads the outcome).
SeqTypeChecker<Op> fakeSeq() {
  // An empty block becomes Nop with its output equal to s, so a lambda int nat with an empty body
  // ends on an int stack and its output check fails. A non-empty block becomes FAILWITH on the top
  // of s, which has no output stack to compare and so fits whatever output type is asked for. That
  // branch reads s.top(), so the stack must hold the lambda's argument.
  return [](const OpTypeChecker<Op>&, const std::vector<Op>& ops, const HST& s, const TcCtx<Op>& c) -> TypeCheckedSeq<Op> {
    // Runs on each call, so a test that type checks a lambda body also checks that the body is
    // entered with this flag set in the context.
    EXPECT_TRUE(c.instrEnv.tieOutsideView);
    if (ops.empty()) return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::Nop(), s)}};
    return WellTypedSeq<Op>{SomeTcInstr{s, AnyOutInstr(ty::FAILWITH(s.top(), ty::ConstantScope{s.top()}))}};
  };
}
// The value layer has to hand whole blocks to the sequence checker. Reaching for the
// single-instruction checker throws here instead of yielding a plausible result.
const OpTypeChecker<Op> noCheck = [](const Op&, const HST&, const TcCtx<Op>&) -> TypeCheckedSeq<Op> {
  throw std::logic_error("not called");
};

// On success value is set and error is empty; on failure value is null and error holds the cause.
// Tests that dereference value are relying on success.
struct Outcome {
  ty::ValueP value;
  std::optional<TcError> error;
};
// The type goes in twice, once in the mode and once as the type to check against, and the two must
// agree. A null known means there is no contract table at all, which differs from a table that
// lacks the address; an empty finder likewise means big_map ids cannot be looked up.
Outcome check(ty::T t, const V& v, TypeCheckOptions o = {}, const OriginatedContracts* known = nullptr,
              BigMapFinder finder = {}) {
  auto ctx = mkTcCtx<Op>(TypeCheckMode<Op>{TypeCheckValue<Op>{v, t, std::move(finder)}}, o);
  auto seq = fakeSeq();
  auto r = runTc<Op>([&] { return typeCheckValueImpl<Op>(ctx, t, known, noCheck, seq, v); });
  if (r) return {*r, std::nullopt};
  return {nullptr, r.error()};
}
// The result refers into o, and callers usually pass a temporary Outcome. Store it with plain
// auto, which copies, or use it within the same expression; a reference kept past the statement
// would dangle. ADD_FAILURE does not stop the test, so the static empty object gives the caller
// something valid to read afterwards.
const TcFailedOnValue<Op>& failure(const Outcome& o) {
  static TcFailedOnValue<Op> none{};
  if (!o.error) {
    ADD_FAILURE() << "no failure";
    return none;
  }
  const auto* f = o.error->get<TcFailedOnValue>();
  if (!f) {
    ADD_FAILURE() << "not a value failure";
    return none;
  }
  return *f;
}

TEST(TcValue, Literals) {
  EXPECT_EQ(check(ty::TInt(), vint(-5)).value->integer(), ty::Integer(-5));
  EXPECT_EQ(check(ty::TNat(), vint(0)).value->integer(), ty::Integer(0));
  EXPECT_EQ(failure(check(ty::TNat(), vint(-1))).err, TcTypeError{NegativeNat{}});
  // 9223372036854775807 is 2^63 - 1, the largest mutez amount, although unMutez is unsigned. One
  // more is refused below with a message but no typed err, unlike a negative nat, which carries
  // NegativeNat.
  EXPECT_EQ(check(ty::TMutez(), untyped::ValueInt<Op>(mpz_class("9223372036854775807"))).value->mutez().unMutez,
            9223372036854775807ull);
  auto over = failure(check(ty::TMutez(), untyped::ValueInt<Op>(mpz_class("9223372036854775808"))));
  EXPECT_FALSE(over.message.empty());
  EXPECT_FALSE(over.err);
  EXPECT_TRUE(check(ty::TBool(), untyped::ValueTrue<Op>()).value->boolean());
  EXPECT_EQ(failure(check(ty::TInt(), untyped::ValueTrue<Op>())).message, "unknown value");
  EXPECT_EQ(check(ty::TString(), vstr("hi")).value->string().unMText, "hi");
  auto badTs = failure(check(ty::TTimestamp(), vstr("yesterday")));
  EXPECT_EQ(badTs.err, TcTypeError{InvalidTimestamp{}});
  // The failure keeps the literal as it was given, so the caller can show the offending text.
  EXPECT_EQ(badTs.value, vstr("yesterday"));
  // A malformed key hash comes with a typed error, whereas a malformed key yields just the generic
  // "unknown value". A chain id is held to exactly four bytes and also falls back to the generic
  // message.
  EXPECT_TRUE(failure(check(ty::TKeyHash(), vstr("tz1nope"))).err->get<InvalidKeyHash>());
  EXPECT_EQ(failure(check(ty::TKey(), vstr("edpknope"))).message, "unknown value");
  EXPECT_EQ(check(ty::TChainId(), vbytes({1, 2, 3, 4})).value->chainId().unChainId, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(failure(check(ty::TChainId(), vbytes({1, 2, 3}))).message, "unknown value");
  EXPECT_EQ(failure(check(ty::TNever(), untyped::ValueUnit<Op>())).message, "unknown value");
  EXPECT_EQ(failure(check(ty::TSaplingState(tarvek::util::Nat{8}), vnil())).message, "sapling_state is not supported");
}

// A timestamp string is RFC 3339 text or a signed decimal count of seconds since the epoch.
TEST(TcValue, TimestampsFromSecondsOrText) {
  // The right column is plain decimal because mpz_class reads a leading 0 as octal: passing "0042"
  // to it would give 34, while the checker must give 42. The thirty-digit row shows that seconds
  // are not limited to 64 bits.
  const std::pair<const char*, const char*> read[] = {
      {"1", "1"}, {"-5", "-5"}, {"+7", "7"}, {"0", "0"}, {"0042", "42"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"2019-02-21T16:54:12Z", "1550768052"},
  };
  for (const auto& [text, secs] : read) {
    auto r = check(ty::TTimestamp(), vstr(text));
    ASSERT_TRUE(r.value) << text;
    EXPECT_EQ(r.value->timestamp(), tarvek::tezos::secondsToTimestamp(mpz_class(secs))) << text;
  }
  // GMP's own parser skips white space and, with base 0, accepts 0x10. These rows hold the checker
  // to an optional single sign followed by at least one decimal digit, with nothing before or
  // after.
  for (const char* text : {"", "+", "-", "--1", "1.5", " 1", "1 ", "1e3", "0x10", "1_000"})
    EXPECT_EQ(failure(check(ty::TTimestamp(), vstr(text))).err, TcTypeError{InvalidTimestamp{}}) << text;
}

// A block of blocks is code where a lambda is expected, and the values its blocks are
// elsewhere: a list or a pair of lambdas, a list of lists.
TEST(TcValue, BlocksOfBlocksByTheExpectedType) {
  using untyped::SeqExOp;
  using untyped::WithSrcExOp;
  const Op drop = untyped::PrimExOp(untyped::DROP<Op>{});
  // The source-position wrapper must be looked through when deciding whether an op is a block, so
  // one of the two blocks carries it and the other does not.
  const Op dropBlock = WithSrcExOp(ErrorSrcPos{SrcPos(0, 4)}, SeqExOp({drop}));
  const V twoBlocks = untyped::ValueLambda<Op>({dropBlock, SeqExOp({})});
  const ty::T lam = ty::TLambda(ty::TInt(), ty::TInt());
  auto list = check(ty::TList(lam), twoBlocks).value;
  ASSERT_TRUE(list);
  ASSERT_EQ(list->list().size(), 2u);
  auto pair = check(ty::TPair(lam, lam), twoBlocks).value;
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->type, ty::TPair(lam, lam));
  // Read as one lambda, the two blocks are two instructions of a single body. The body is not
  // empty, so fakeSeq treats it as failing and the int output is accepted.
  EXPECT_TRUE(check(lam, twoBlocks).value);
  EXPECT_TRUE(check(ty::TList(ty::TList(ty::TInt())), untyped::ValueLambda<Op>({SeqExOp({}), SeqExOp({})})).value);
  // Three levels of braces: the outer one is a list with one entry, that entry is a list with one
  // entry, and the innermost block, holding DROP, is the lambda.
  EXPECT_TRUE(check(ty::TList(ty::TList(lam)), untyped::ValueLambda<Op>({SeqExOp({dropBlock})})).value);
  // A block that holds instructions is no list, and a bare instruction is no value.
  EXPECT_FALSE(check(ty::TList(ty::TList(ty::TInt())), twoBlocks).value);
  EXPECT_EQ(failure(check(ty::TList(ty::TInt()), untyped::ValueLambda<Op>({drop}))).message, "");
  EXPECT_FALSE(check(ty::TPair(lam, lam), untyped::ValueLambda<Op>({drop, drop})).value);
}

// Integer literals are reduced modulo the field order r and not range checked: -1 becomes r - 1,
// and r becomes 0.
TEST(TcValue, BlsScalarsWrapAround) {
  mpz_class r = blsScalarFieldOrder();
  auto m1 = check(ty::TBls12381Fr(), vint(-1)).value;
  auto rm1 = check(ty::TBls12381Fr(), untyped::ValueInt<Op>(r - 1)).value;
  EXPECT_TRUE(m1->fr() == rm1->fr());
  EXPECT_TRUE(check(ty::TBls12381Fr(), untyped::ValueInt<Op>(r)).value->fr() == check(ty::TBls12381Fr(), vint(0)).value->fr());
}

TEST(TcValue, Addresses) {
  auto a = check(ty::TAddress(), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%transfer")).value;
  EXPECT_EQ(a->address().eaEntrypoint.unEpName, "transfer");
  // Naming the default entrypoint explicitly is refused, even though leaving the suffix out is
  // fine.
  auto d = failure(check(ty::TAddress(), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%default")));
  ASSERT_TRUE(d.err && d.err->get<InvalidAddress>());
  EXPECT_EQ(buildTcTypeError(*d.err), "Invalid entrypoint reference `default`");
  auto e = parseEpAddress("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw% x");
  ASSERT_FALSE(e);
  EXPECT_TRUE(std::holds_alternative<ParseEpAddressBadRefAnn>(e.error()));
  // The text is split at the first '%', so here the address part is empty and the address is what
  // gets reported. By the same rule "%a%b" below gives the name "a%b", and a trailing '%' gives an
  // empty name.
  EXPECT_TRUE(std::holds_alternative<ParseEpAddressBadAddress>(parseEpAddress("%foo").error()));
  EXPECT_EQ(parseEpAddress("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%a%b")->eaEntrypoint.unEpName, "a%b");
  EXPECT_TRUE(parseEpAddress("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%")->eaEntrypoint.unEpName.empty());
  EXPECT_EQ(buildParseEpAddressError(ParseEpAddressInvalidLength{23}), "Given raw entrypoint address has invalid length: 23");
  EXPECT_EQ(buildParseEpAddressError(ParseEpAddressBadRefAnn{""}), "Invalid reference annotation:");
  // The raw form is the address bytes followed directly by the entrypoint name in UTF-8. Appending
  // 'a' therefore names entrypoint "a", while 0xFF, which cannot occur in UTF-8, fails in the name
  // and not in the address.
  auto raw = tarvek::tezos::addressToRaw(parseEpAddress("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx")->eaAddress.value);
  auto withName = raw;
  withName.push_back('a');
  EXPECT_EQ(parseEpAddressRaw(withName)->eaEntrypoint.unEpName, "a");
  auto badUtf8 = raw;
  badUtf8.push_back(0xFF);
  auto be = parseEpAddressRaw(badUtf8);
  ASSERT_FALSE(be);
  EXPECT_EQ(buildParseEpAddressError(be.error()).substr(0, 41), "Invalid entrypoint given for raw adddress");
  EXPECT_NE(buildParseEpAddressError(be.error()).find(" and failed with Cannot decode byte '\\xff': "), std::string::npos);
  EXPECT_TRUE(std::holds_alternative<ParseEpAddressRawBadAddress>(parseEpAddressRaw({1, 2}).error()));
}

TEST(TcValue, ContractLiterals) {
  ty::T cu = ty::TContract(ty::TUnit());
  // An implicit account accepts contract unit even with an entrypoint suffix. For nat, the error
  // lists the parameters such an account can take: unit or a ticket.
  EXPECT_EQ(check(cu, vstr("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx%foo")).value->type, cu);
  auto wrong = failure(check(ty::TContract(ty::TNat()), vstr("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx")));
  EXPECT_EQ(wrong.message, "wrong contract parameter");
  EXPECT_EQ(wrong.err, (TcTypeError{UnexpectedType{{{"unit"}, {"ticket 'a"}}}}));
  // Without a table the parameter of a KT1 address cannot be looked up, and the failure names the
  // argument type nat, not the contract type. With a table that lacks the address, the last case
  // here gets "Contract literal unknown" instead.
  auto noTable = failure(check(ty::TContract(ty::TNat()), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw")));
  EXPECT_EQ(noTable.message, "Unsupported type in type argument of 'contract' type");
  EXPECT_EQ(noTable.type, ty::TNat());
  EXPECT_EQ(noTable.err, mkUnsupportedTypeForScope(ty::TNat(), BadTypeForScope::BtHasContract));

  using namespace untyped;
  // Unqualified type names now come from untyped, while ty:: ones are typed. The parameter is (or
  // (int %a) (nat %b)), so %b gives nat, %a gives int, and an address without a suffix gives the
  // whole or.
  Ty param = mkTy(TOr(FieldAnn{"a"}, FieldAnn{"b"}, intTy(), natTy()));
  auto sp = someParamTypeFromUntyped(mkParameterType(param));
  ASSERT_TRUE(sp);
  auto addr = parseEpAddress("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw");
  OriginatedContracts known{{addr->eaAddress.value.hash, *sp}};
  auto ok = check(ty::TContract(ty::TNat()), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%b"), {}, &known);
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->contract().entrypoint->call.epcName.unEpName, "b");
  auto unknownEp = failure(check(ty::TContract(ty::TNat()), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%c"), {}, &known));
  EXPECT_EQ(unknownEp.message, "unknown entrypoint");
  auto wrongArg = failure(check(ty::TContract(ty::TNat()), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%a"), {}, &known));
  EXPECT_EQ(wrongArg.message, "wrong contract parameter");
  EXPECT_EQ(wrongArg.err, mkTypeEqError(ty::TInt(), ty::TNat()));
  auto whole = check(ty::TContract(ty::TOr(ty::TInt(), ty::TNat())), vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw"), {}, &known);
  EXPECT_TRUE(whole.value);
  auto unknown = failure(check(ty::TContract(ty::TNat()), vstr("KT1TZCh8fmUbuDqFxetPWC2fsQanAHzLx4W9"), {}, &known));
  EXPECT_EQ(unknown.message, "Contract literal unknown");
}

TEST(TcValue, Collections) {
  ty::T li = ty::TList(ty::TInt());
  EXPECT_EQ(check(li, vseq({vint(1), vint(2)})).value->list().size(), 2u);
  EXPECT_TRUE(check(li, vnil()).value->list().empty());
  // Elements must be strictly increasing, so the duplicate pair 1, 1 below gets the same message
  // as 2, 1. The failure reports the element type; just the first 23 characters are compared
  // because the text goes on with details.
  auto unordered = failure(check(ty::TSet(ty::TInt()), vseq({vint(2), vint(1)})));
  EXPECT_EQ(unordered.type, ty::TInt());
  EXPECT_EQ(unordered.message.substr(0, 23), "Entries are unordered (");
  EXPECT_EQ(failure(check(ty::TSet(ty::TInt()), vseq({vint(1), vint(1)}))).message.substr(0, 23), "Entries are unordered (");
  // An element type that cannot be compared is refused even when the set is empty, but message and
  // reported type differ: the empty case names the element type, the non-empty case the whole set
  // type.
  auto emptyBad = failure(check(ty::TSet(li), vnil()));
  EXPECT_EQ(emptyBad.message, "Non comparable types are not allowed in Sets");
  EXPECT_EQ(emptyBad.type, li);
  auto nonEmptyBad = failure(check(ty::TSet(li), vseq({vnil()})));
  EXPECT_EQ(nonEmptyBad.message, "Require a comparable type here");
  EXPECT_EQ(nonEmptyBad.type, ty::TSet(li));
  ty::T bm = ty::TBigMap(ty::TInt(), ty::TBigMap(ty::TInt(), ty::TInt()));
  EXPECT_EQ(failure(check(bm, vnil())).message, "Require a type which doesn't contain `big_map` here");
  // Both the key and the value type break a rule here. The key is reported, so comparability of
  // the key is checked before the ban on nested big_maps.
  EXPECT_EQ(failure(check(ty::TBigMap(li, ty::TBigMap(ty::TInt(), ty::TInt())), vnil())).message,
            "Require a comparable type here");
  ty::T m = ty::TMap(ty::TInt(), ty::TString());
  V elts = untyped::ValueMap<Op>({untyped::mkElt<Op>(vint(1), vstr("a")), untyped::mkElt<Op>(vint(3), vstr("b"))});
  EXPECT_EQ(check(m, elts).value->map().size(), 2u);
  // Two entries are bad: the first has a string key where int is needed, the second an int value
  // where string is needed. The failure must point at the first.
  V badBoth = untyped::ValueMap<Op>({untyped::mkElt<Op>(vstr("k"), vstr("a")), untyped::mkElt<Op>(vint(3), vint(4))});
  EXPECT_EQ(failure(check(m, badBoth)).value, vstr("k"));
  // A flat sequence of three is read as a right-nested pair: 1 goes left, 2 and 3 fill the inner
  // pair. One or zero entries cannot fill a pair and are refused.
  ty::T p3 = ty::TPair(ty::TInt(), ty::TPair(ty::TInt(), ty::TInt()));
  auto comb = check(p3, vseq({vint(1), vint(2), vint(3)})).value;
  EXPECT_EQ(comb->right()->right()->integer(), ty::Integer(3));
  EXPECT_EQ(failure(check(ty::TPair(ty::TInt(), ty::TInt()), vseq({vint(1)}))).message, "unknown value");
  EXPECT_EQ(failure(check(ty::TPair(ty::TInt(), ty::TInt()), vnil())).message, "unknown value");
  // Both halves are invalid, as "x" is no int and -1 is no nat, so this fixes the order: left
  // before right.
  auto leftBad = failure(check(ty::TPair(ty::TInt(), ty::TNat()), vpair(vstr("x"), vint(-1))));
  EXPECT_EQ(leftBad.value, vstr("x"));
  V code = untyped::ValueLambda<Op>({untyped::PrimExOp(untyped::DROP<Op>{})});
  auto codeAsList = failure(check(li, code));
  EXPECT_EQ(codeAsList.type, ty::TInt());
  EXPECT_EQ(codeAsList.message, "");
  V braces = untyped::ValueLambda<Op>({untyped::SeqExOp({}), untyped::SeqExOp({})});
  EXPECT_EQ(check(ty::TList(ty::TList(ty::TInt())), braces).value->list().size(), 2u);
}

TEST(TcValue, Lambdas) {
  ty::T ii = ty::TLambda(ty::TInt(), ty::TInt());
  EXPECT_EQ(check(ii, vnil()).value->lambda().kind, ty::LambdaCodeKind::LambdaCode);
  auto wrongOut = failure(check(ty::TLambda(ty::TInt(), ty::TNat()), vnil()));
  EXPECT_EQ(wrongOut.message, "wrong output type of lambda's value:");
  // The expected output stack comes first and the one the body leaves second. The empty body keeps
  // the int, so nat is expected and int is found.
  EXPECT_EQ(wrongOut.err, mkStackEqError({ty::TNat()}, {ty::TInt()}));
  V failing = untyped::ValueLambda<Op>({untyped::PrimExOp(untyped::FAILWITH<Op>{})});
  EXPECT_TRUE(check(ty::TLambda(ty::TInt(), ty::TString()), failing).value);
  // The body is the same failing code that is accepted just above; it is the recursive form of the
  // literal that is refused for this type.
  V rec = untyped::ValueLamRec<Op>({untyped::PrimExOp(untyped::FAILWITH<Op>{})});
  EXPECT_EQ(failure(check(ii, rec)).message, "unexpected value");
  EXPECT_TRUE(check(ty::TLambda(ty::TUnit(), ty::TUnit()), vseq({vnil(), vnil()})).value);
  // A sequence of values can be read as code as long as its entries can be instructions. An empty
  // sequence can, the integer 1 cannot, and the failure then names the lambda type itself.
  EXPECT_EQ(failure(check(ii, vseq({vnil(), vint(1)}))).type, ii);
}

TEST(TcValue, Tickets) {
  ty::T t = ty::TTicket(ty::TInt());
  V good = vpair(vstr("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx"), vpair(vint(5), vint(1)));
  EXPECT_TRUE(check(t, good).value);
  // The same literal passes with default options; the second option flag alone turns it down.
  EXPECT_EQ(failure(check(t, good, {false, true})).message, "ticket values cannot be forged in real operations");
  EXPECT_EQ(failure(check(t, untyped::ValueUnit<Op>())).message,
            "ticket type expects a value of type `(pair address <data> nat)`");
  // This literal has both a zero amount and an entrypoint on the ticketer, and the amount is
  // reported. With amount 1 the next case reaches the entrypoint complaint.
  EXPECT_EQ(failure(check(t, vpair(vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%x"), vpair(vint(5), vint(0))))).message,
            "ticket amount of 0 is not allowed");
  EXPECT_EQ(failure(check(t, vpair(vstr("KT18oDJJKXMKhfE1bSuAPGp92pYcwVDiqsPw%x"), vpair(vint(5), vint(1))))).message,
            "it is pointless to provide an address with entrypoint as a ticketer, we do not support that");
  // The flat three-element form that works for ordinary pairs is not accepted for tickets.
  EXPECT_EQ(failure(check(t, vseq({vstr("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx"), vint(5), vint(1)}))).message,
            "ticket type expects a value of type `(pair address <data> nat)`");
}

TEST(TcValue, BigMapIds) {
  ty::T bm = ty::TBigMap(ty::TInt(), ty::TInt());
  EXPECT_EQ(failure(check(bm, vint(0))).message, "unknown value");
  ty::ValueP stored = ty::VBigMap(ty::TInt(), ty::TInt(), ty::Integer(0), ty::PMap());
  // Answers for id 0 alone. Negative and unknown ids both end as InvalidBigMapId, while an id that
  // is found is still compared with the expected type, expected first in the mismatch.
  BigMapFinder finder = [&](const mpz_class& n) -> std::optional<ty::ValueP> {
    if (n == 0) return stored;
    return std::nullopt;
  };
  EXPECT_EQ(check(bm, vint(0), {}, nullptr, finder).value, stored);
  EXPECT_EQ(failure(check(bm, vint(-1), {}, nullptr, finder)).err, TcTypeError{InvalidBigMapId{-1}});
  EXPECT_EQ(failure(check(bm, vint(7), {}, nullptr, finder)).err, TcTypeError{InvalidBigMapId{7}});
  ty::T other = ty::TBigMap(ty::TNat(), ty::TInt());
  EXPECT_EQ(failure(check(other, vint(0), {}, nullptr, finder)).err,
            (TcTypeError{UnexpectedBigMapType{0, tarvek::util::MkMismatchError(other, bm)}}));
}

TEST(TcValue, Chests) {
  EXPECT_EQ(failure(check(ty::TChest(), vbytes({1}), {false, true})).message, "chest type temporarily deprecated");
  EXPECT_EQ(failure(check(ty::TChestKey(), vbytes({1}), {false, true})).message, "chest_key type temporarily deprecated");
  // With default options the byte is really decoded as a chest, so the failure comes from decoding
  // and not from the deprecation notice.
  auto bad = failure(check(ty::TChest(), vbytes({1})));
  EXPECT_FALSE(bad.message.empty());
  EXPECT_EQ(bad.type, ty::TChest());
}

// Runs f on a thread with a large stack, as the adapter does.
template <class F>
void onBigStack(F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256u << 20);
  pthread_t th;
  // pthread_create passes one void*, so the callable moves to the heap and the new thread deletes
  // it after the call. Joining before return keeps anything the callable captured by reference
  // alive while it runs.
  auto* fp = new F(std::move(f));
  pthread_create(&th, &attr, [](void* p) -> void* {
    auto* g = static_cast<F*>(p);
    (*g)();
    delete g;
    return nullptr;
  }, fp);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(TcValue, DeepNestingIsRefused) {
  onBigStack([] {
    V v = untyped::ValueUnit<Op>();
    ty::T t = ty::TUnit();
    // Value and type grow in step, so each level matches and depth is the one thing that can stop
    // the check. Both are locals of the thread's function, so they are torn down on the large
    // stack too.
    for (int i = 0; i < 12000; ++i) {
      v = untyped::ValueSome<Op>(v);
      t = ty::TOption(t);
    }
    // Excess depth leaves check as an exception and not as an Outcome with an error.
    EXPECT_THROW(check(t, v), tarvek::util::InternalError);
  });
}

}  // namespace type_check_value_test
}  // namespace
