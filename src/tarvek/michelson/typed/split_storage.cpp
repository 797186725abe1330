/*
 * Splits a storage value by walking it from the top together with its type. The value's kind picks
 * a helper, the helper splits the parts through the same entry point, and their results are
 * combined on the way back up. A constant part stays a plain value until a neighbour or an
 * enclosing type rules that out, and then it becomes a push. The code built leaves one result on
 * top of the stack, made either from nothing or from the heavy value that lay there.
 */
#include "tarvek/michelson/typed/split_storage.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

namespace {

using Split = PushableStorageSplit;

bool isConstant(T t) { return checkConstantScope(t).hasValue(); }

InstrP push(const ValueP& v) { return AnnPUSH(ConstantScope{v->type}, defaultAnns(InstrOp::AnnPUSH, {v->type}), v); }
InstrP plain(InstrOp op) { return plainShared(op); }

Split constant(T t, const ValueP& v) { return ConstantStorage{ConstantScope{t}, v}; }
Split pushable(T t, InstrP i) { return PushableValueStorage{StorageScope{t}, std::move(i)}; }
Split partly(T heavy, T t, ValueP h, InstrP i) {
  return PartlyPushableStorage{StorageScope{heavy}, StorageScope{t}, std::move(h), std::move(i)};
}

// A constant part beside a non-constant one is pushed.
Split asPushable(const Split& s) {
  if (const auto* c = std::get_if<ConstantStorage>(&s)) return pushable(c->scope.sing, push(c->value));
  return s;
}

// Wraps the code of a non-constant result in `then` (the value's type becomes t).
Split andThen(const Split& s, T t, const InstrP& then) {
  // Callers rule out ConstantStorage first, as std::get below would throw on it. The heavy value
  // stays the same, and just the code that follows it grows.
  if (const auto* p = std::get_if<PushableValueStorage>(&s)) return pushable(t, Seq(p->instr, then));
  const auto& q = std::get<PartlyPushableStorage>(s);
  return partly(q.heavyScope.sing, t, q.heavy, Seq(q.instr, then));
}

Split split(T t, const ValueP& v);

Split splitOption(T t, const ValueP& v) {
  T elem = t.ty1();
  if (!v->option()) {
    if (isConstant(elem)) return constant(t, v);
    return pushable(t, AnnNONE(elem, defaultAnns(InstrOp::AnnNONE, {elem})));
  }
  Split inner = split(elem, v->option());
  if (std::holds_alternative<ConstantStorage>(inner)) return constant(t, v);
  return andThen(inner, t, plain(InstrOp::AnnSOME));
}

Split splitList(T t, const ValueP& v) {
  T elem = t.ty1();
  if (isConstant(elem)) return constant(t, v);
  InstrP acc = AnnNIL(elem, defaultAnns(InstrOp::AnnNIL, {elem}));
  std::vector<ValueP> xs = v->list().toVector();
  // CONS puts the top item at the front, so the walk starts from the last item: [x0, x1] gives
  // NIL, x1, CONS, x0, CONS. An item with a heavy part ends the walk: the code so far is dropped
  // and the whole list becomes the heavy value.
  for (std::size_t k = xs.size(); k-- > 0;) {
    Split x = split(elem, xs[k]);
    if (const auto* c = std::get_if<ConstantStorage>(&x))
      acc = Seq(acc, Seq(push(c->value), plain(InstrOp::AnnCONS)));
    else if (const auto* p = std::get_if<PushableValueStorage>(&x))
      acc = Seq(acc, Seq(p->instr, plain(InstrOp::AnnCONS)));
    else
      return partly(t, t, v, Nop());
  }
  return pushable(t, acc);
}

Split splitPair(T t, const ValueP& v) {
  Split a = split(t.ty1(), v->left());
  Split b = split(t.ty2(), v->right());
  bool ca = std::holds_alternative<ConstantStorage>(a), cb = std::holds_alternative<ConstantStorage>(b);
  if (ca && cb) return constant(t, v);
  a = asPushable(a);
  b = asPushable(b);
  InstrP pair = plain(InstrOp::AnnPAIR);
  const auto* pa = std::get_if<PushableValueStorage>(&a);
  const auto* pb = std::get_if<PushableValueStorage>(&b);
  // PAIR takes its left part from the top, so the right part is pushed first.
  if (pa && pb) return pushable(t, Seq(pb->instr, Seq(pa->instr, pair)));
  if (pb) {
    const auto& qa = std::get<PartlyPushableStorage>(a);
    // The left part's heavy value is already on top, so DIP builds the right part beneath it.
    return partly(qa.heavyScope.sing, t, qa.heavy, Seq(DIP(pb->instr), Seq(qa.instr, pair)));
  }
  const auto& qb = std::get<PartlyPushableStorage>(b);
  if (pa) return partly(qb.heavyScope.sing, t, qb.heavy, Seq(qb.instr, Seq(pa->instr, pair)));
  const auto& qa = std::get<PartlyPushableStorage>(a);
  // The code may take just one heavy value, so the two travel as a pair. For (m1, (5, m2)) with
  // big maps m1 and m2 it is (m1, m2): UNPAIR leaves m1 above m2, DIP makes (5, m2) under m1, and
  // PAIR joins them.
  ValueP heavy = VPair(qa.heavy, qb.heavy);
  return partly(heavy->type, t, heavy, Seq(plain(InstrOp::AnnUNPAIR), Seq(DIP(qb.instr), Seq(qa.instr, pair))));
}

Split splitOr(T t, const ValueP& v) {
  const OrValue& o = v->orValue();
  T side = o.isRight ? t.ty2() : t.ty1();
  T other = o.isRight ? t.ty1() : t.ty2();
  InstrP wrap = o.isRight ? AnnRIGHT(other, defaultAnns(InstrOp::AnnRIGHT, {other}))
                          : AnnLEFT(other, defaultAnns(InstrOp::AnnLEFT, {other}));
  Split x = split(side, o.value);
  if (const auto* c = std::get_if<ConstantStorage>(&x)) {
    // The type of the absent side counts too: Right 5 of or (big_map nat nat) nat cannot be one
    // constant, so 5 is pushed and RIGHT wraps it.
    if (isConstant(other)) return constant(t, v);
    return pushable(t, Seq(push(c->value), wrap));
  }
  return andThen(x, t, wrap);
}

Split splitMap(T t, const ValueP& v) {
  T k = t.ty1(), val = t.ty2();
  if (!isConstant(k)) util::internalError("impossible: all map keys should be PUSHable");
  if (isConstant(val)) return constant(t, v);
  T optVal = TOption(val);
  InstrP acc = AnnEMPTY_MAP(k, val, Comparable{k}, defaultAnns(InstrOp::AnnEMPTY_MAP, {k, val}));
  for (const auto& e : v->entries()) {
    // UPDATE takes an option, so the value is split as Some of itself and splitOption supplies the
    // SOME where code is needed.
    Split x = split(optVal, VOption(val, e.value));
    // The key is pushed after the value because UPDATE expects key, option and map from the top
    // down.
    InstrP update = Seq(push(e.key), AnnUPDATE(t, defaultAnns(InstrOp::AnnUPDATE)));
    if (const auto* c = std::get_if<ConstantStorage>(&x))
      acc = Seq(acc, Seq(push(c->value), update));
    else if (const auto* p = std::get_if<PushableValueStorage>(&x))
      acc = Seq(acc, Seq(p->instr, update));
    else
      return partly(t, t, v, Nop());
  }
  return pushable(t, acc);
}

Split split(T t, const ValueP& v) {
  switch (v->kind) {
    case ValueKind::VOption: return splitOption(t, v);
    case ValueKind::VList: return splitList(t, v);
    case ValueKind::VPair: return splitPair(t, v);
    case ValueKind::VOr: return splitOr(t, v);
    case ValueKind::VMap: return splitMap(t, v);
    case ValueKind::VBigMap:
    case ValueKind::VTicket: return partly(t, t, v, Nop());
    case ValueKind::VOp:
    case ValueKind::VContract: util::internalError("splitStorage: an operation or contract in storage");
    default: return constant(t, v);
  }
}

}  // namespace

PushableStorageSplit splitStorage(const StorageScope& s, const ValueP& v) { return split(s.sing, v); }

}  // namespace tarvek::michelson::typed
