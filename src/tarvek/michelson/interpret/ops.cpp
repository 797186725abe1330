// The instructions that hand no code to the runner: stack, data, containers, arithmetic,
// lambdas and failure. The chain, crypto, operation and ticket instructions are in
// ops_chain.cpp.

#include "tarvek/michelson/interpret/ops.hpp"

#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::interp {

using typed::InstrOp;
using typed::PList;
using typed::ValueKind;

void impossibleStackShape(std::string_view where) {
  util::internalError(std::string(where) + ": impossible stack shape");
}

namespace {

// The n-th cell (0 = top).
const ValueP& cellAt(const Stack& s, std::uint64_t n, std::string_view where) {
  const StackNode* p = s.get();
  for (std::uint64_t k = 0; k < n && p; ++k) p = p->rest.get();
  if (!p) impossibleStackShape(where);
  return p->seValue;
}

ValueP dupFresh(const ValueP& v, InterpreterState& st) {
  if (!v->type.has(typed::PropHasBigMap)) return v;
  auto [nv, next] = assignBigMapIds(true, v, st.isBigMapCounter._bigMapCounter);
  st.isBigMapCounter._bigMapCounter = next;
  return nv;
}

ValueP getN(std::uint64_t n, const ValueP& v) {
  ValueP cur = v;
  while (n > 0) {
    if (cur->kind != ValueKind::VPair) impossibleStackShape("getN");
    if (n == 1) return cur->left();
    cur = cur->right();
    n -= 2;
  }
  return cur;
}

ValueP updateN(std::uint64_t n, const ValueP& w, const ValueP& v) {
  if (n == 0) return w;
  if (v->kind != ValueKind::VPair) impossibleStackShape("updateN");
  if (n == 1) return typed::mkPair(v->type, w, v->right());
  // Rebuild along the right spine without recursion.
  std::vector<ValueP> spine;
  ValueP cur = v;
  while (n > 1) {
    if (cur->kind != ValueKind::VPair) impossibleStackShape("updateN");
    spine.push_back(cur);
    cur = cur->right();
    n -= 2;
  }
  ValueP acc;
  if (n == 0) {
    acc = w;
  } else {
    if (cur->kind != ValueKind::VPair) impossibleStackShape("updateN");
    acc = typed::mkPair(cur->type, w, cur->right());
  }
  for (auto it = spine.rbegin(); it != spine.rend(); ++it)
    acc = typed::mkPair((*it)->type, (*it)->left(), acc);
  return acc;
}

std::size_t codePointCount(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

ValueP containerSize(const Value& x) {
  switch (x.kind) {
    case ValueKind::VList: return typed::VNat(Integer::fromU64(x.list().size()));
    case ValueKind::VSet: return typed::VNat(Integer::fromU64(x.set().size()));
    case ValueKind::VMap: return typed::VNat(Integer::fromU64(x.map().size()));
    case ValueKind::VString: return typed::VNat(Integer::fromU64(codePointCount(x.string().unMText)));
    case ValueKind::VBytes: return typed::VNat(Integer::fromU64(x.bytes().size()));
    default: impossibleStackShape("SIZE");
  }
}

bool containerMem(const Value& k, const Value& c) {
  switch (c.kind) {
    case ValueKind::VSet: return c.set().member(k);
    case ValueKind::VMap:
    case ValueKind::VBigMap: return c.entries().member(k);
    default: impossibleStackShape("MEM");
  }
}

ValueP containerGet(const Value& k, const Value& c) {
  if (c.kind != ValueKind::VMap && c.kind != ValueKind::VBigMap) impossibleStackShape("GET");
  return c.entries().lookup(k);
}

ValueP evalUpd(const ValueP& k, const ValueP& e, const ValueP& c) {
  switch (c->kind) {
    case ValueKind::VSet: {
      typed::PSet s = e->boolean() ? c->set().insert(k) : c->set().erase(*k);
      return typed::mkSet(c->type, std::move(s));
    }
    case ValueKind::VMap:
    case ValueKind::VBigMap:
      return typed::withEntries(*c, c->entries().update(k, e->option()));
    default: impossibleStackShape("UPDATE");
  }
}

ValueP concatPair(const Value& a, const Value& b) {
  if (a.kind == ValueKind::VString)
    return typed::VString(MText{a.string().unMText + b.string().unMText});
  typed::Bytes r = a.bytes();
  r.insert(r.end(), b.bytes().begin(), b.bytes().end());
  return typed::VBytes(std::move(r));
}

ValueP concatList(const Value& l) {
  bool strings = l.elemType().kind() == typed::TKind::TString;
  if (strings) {
    std::string r;
    for (const ValueP& x : l.list()) r += x->string().unMText;
    return typed::VString(MText{std::move(r)});
  }
  typed::Bytes r;
  for (const ValueP& x : l.list()) r.insert(r.end(), x->bytes().begin(), x->bytes().end());
  return typed::VBytes(std::move(r));
}

// The byte offset of code point `cp` in s (s.size() when past the end).
std::size_t byteOffsetOfCodePoint(const std::string& s, std::size_t cp) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == cp) return i;
      ++n;
    }
  }
  return s.size();
}

ValueP sliceValue(const Value& o, const Value& n, const Value& s, T optType) {
  T elem = optType.ty1();
  mpz_class off = o.integer().toMpz(), len = n.integer().toMpz();
  if (s.kind == ValueKind::VString) {
    const std::string& str = s.string().unMText;
    mpz_class L = static_cast<unsigned long>(codePointCount(str));
    if (off >= L || off + len > L) return typed::VOption(elem, nullptr);
    std::size_t a = byteOffsetOfCodePoint(str, off.get_ui());
    std::size_t b = byteOffsetOfCodePoint(str, off.get_ui() + len.get_ui());
    return typed::VOption(elem, typed::VString(MText{str.substr(a, b - a)}));
  }
  const typed::Bytes& bs = s.bytes();
  mpz_class L = static_cast<unsigned long>(bs.size());
  if (off >= L || off + len > L) return typed::VOption(elem, nullptr);
  std::size_t a = off.get_ui(), c = len.get_ui();
  return typed::VOption(elem, typed::VBytes(typed::Bytes(bs.begin() + a, bs.begin() + a + c)));
}

bool failArith(OpContext& ctx, const typed::ArithOp& op, typed::ArithError err) {
  ctx.failure = MichelsonArithError{op.left, op.right, std::move(err)};
  return false;
}

}  // namespace

// ---- containers for MAP and ITER ----------------------------------------------------------

std::vector<ValueP> mapElements(const Value& c) {
  std::vector<ValueP> out;
  switch (c.kind) {
    case ValueKind::VOption:
      if (c.option()) out.push_back(c.option());
      break;
    case ValueKind::VList:
      out.reserve(c.list().size());
      for (const ValueP& x : c.list()) out.push_back(x);
      break;
    case ValueKind::VMap: {
      T pairT = typed::TPair(c.keyType(), c.valueType());
      out.reserve(c.map().size());
      for (const auto& n : c.map()) out.push_back(typed::mkPair(pairT, n.key, n.value));
      break;
    }
    default: impossibleStackShape("MAP");
  }
  return out;
}

ValueP mapRebuild(T newElem, const Value& c, const std::vector<ValueP>& elems) {
  switch (c.kind) {
    case ValueKind::VOption:
      return typed::VOption(newElem, elems.empty() ? nullptr : elems.front());
    case ValueKind::VList:
      return typed::VList(newElem, elems);
    case ValueKind::VMap: {
      std::vector<std::pair<ValueP, ValueP>> es;
      es.reserve(elems.size());
      std::size_t k = 0;
      for (const auto& n : c.map()) es.emplace_back(n.key, elems.at(k++));
      return typed::VMap(c.keyType(), newElem, typed::PMap::fromSortedUnique(es));
    }
    default: impossibleStackShape("MAP");
  }
}

std::optional<std::pair<ValueP, ValueP>> iterTakeFirst(const Value& c) {
  switch (c.kind) {
    case ValueKind::VList: {
      if (c.list().empty()) return std::nullopt;
      return std::make_pair(c.list().head(), typed::mkList(c.type, c.list().tail()));
    }
    case ValueKind::VSet: {
      const auto* n = c.set().tree().min();
      if (!n) return std::nullopt;
      return std::make_pair(n->key, typed::mkSet(c.type, c.set().erase(*n->key)));
    }
    case ValueKind::VMap: {
      const auto* n = c.map().tree().min();
      if (!n) return std::nullopt;
      ValueP kv = typed::mkPair(typed::TPair(c.keyType(), c.valueType()), n->key, n->value);
      return std::make_pair(std::move(kv), typed::withEntries(c, c.map().erase(*n->key)));
    }
    default: impossibleStackShape("ITER");
  }
}

// ---- APPLY ----------------------------------------------------------------------------------

ValueP applyLambda(const Instr& apply, const ValueP& arg, const Value& lam) {
  using namespace typed;
  const LambdaCode& code = lam.lambda();
  T argT = apply.ty1;   // the bound argument's type
  T restT = apply.ty2;  // the remaining argument
  T resT = lam.type.ty2();
  InstrP push = AnnPUSH(ConstantScope{argT}, defaultAnns(InstrOp::AnnPUSH, {argT}), arg);
  InstrP pair = AnnPAIR(defaultAnns(InstrOp::AnnPAIR));
  if (!code.isRec()) {
    InstrP body = Seq(push, Seq(pair, Nested(code.code)));
    return makeLambda(restT, resT, code.remFail, body);
  }
  T fullArg = lam.type.ty1();
  InstrP rec = AnnLAMBDA_REC(fullArg, resT, defaultAnns(InstrOp::AnnLAMBDA_REC, {fullArg, resT}),
                             code.alwaysFails(), code.code);
  InstrP exec = AnnEXEC(defaultAnns(InstrOp::AnnEXEC));
  InstrP body = Seq(push, Seq(pair, Seq(rec, Seq(SWAP(), exec))));
  return makeLambda(restT, resT, RemFailKind::RfNormal, body);
}

// ---- the plain instructions -----------------------------------------------------------------

bool evalPlain(const Instr& i, Stack& s, OpContext& ctx) {
  using namespace typed;
  switch (i.op) {
    // -- structural
    case InstrOp::Nop:
    case InstrOp::AnnCAST:
    case InstrOp::AnnRENAME:
      return true;
    case InstrOp::Ext: {
      const ExtInstr& e = i.ext();
      if (e.kind == ExtInstrKind::PRINT)
        ctx.logs.push_back(renderPrintComment(std::get<PrintComment>(e.payload), s));
      return true;
    }
    // -- stack
    case InstrOp::AnnCAR: {
      ValueP a = top(s)->left();
      s = push(std::move(a), below(s));
      return true;
    }
    case InstrOp::AnnCDR: {
      ValueP b = top(s)->right();
      s = push(std::move(b), below(s));
      return true;
    }
    case InstrOp::DROP:
      s = below(s);
      return true;
    case InstrOp::DROPN:
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!s) impossibleStackShape("DROPN");
        s = s->rest;
      }
      return true;
    case InstrOp::AnnDUP: {
      ValueP c = dupFresh(top(s), ctx.state);
      s = push(std::move(c), s);
      return true;
    }
    case InstrOp::AnnDUPN: {
      if (i.n == 0) impossibleStackShape("dupNWorker");
      ValueP c = dupFresh(cellAt(s, i.n - 1, "dupNWorker"), ctx.state);
      s = push(std::move(c), s);
      return true;
    }
    case InstrOp::SWAP: {
      ValueP a = top(s);
      const Stack& r = below(s);
      s = push(top(r), push(std::move(a), below(r)));
      return true;
    }
    case InstrOp::DIG: {
      if (i.n == 0) return true;
      std::vector<ValueP> above;
      above.reserve(i.n);
      Stack cur = s;
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("digWorker");
        above.push_back(cur->seValue);
        cur = cur->rest;
      }
      if (!cur) impossibleStackShape("digWorker");
      ValueP x = cur->seValue;
      Stack rest = cur->rest;
      for (auto it = above.rbegin(); it != above.rend(); ++it) rest = push(*it, std::move(rest));
      s = push(std::move(x), std::move(rest));
      return true;
    }
    case InstrOp::DUG: {
      if (i.n == 0) return true;
      ValueP a = top(s);
      std::vector<ValueP> moved;
      moved.reserve(i.n);
      Stack cur = below(s);
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("dugWorker");
        moved.push_back(cur->seValue);
        cur = cur->rest;
      }
      Stack rest = push(std::move(a), std::move(cur));
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) rest = push(*it, std::move(rest));
      s = std::move(rest);
      return true;
    }
    case InstrOp::AnnPUSH:
      s = push(i.pushValue(), std::move(s));
      return true;
    case InstrOp::AnnSOME: {
      ValueP a = top(s);
      T t = singOfValue(*a);
      s = push(VOption(t, std::move(a)), below(s));
      return true;
    }
    case InstrOp::AnnNONE:
      s = push(VOption(i.ty1, nullptr), std::move(s));
      return true;
    case InstrOp::AnnUNIT:
      s = push(VUnit(), std::move(s));
      return true;
    case InstrOp::AnnPAIR: {
      ValueP a = top(s);
      const Stack& r = below(s);
      s = push(VPair(std::move(a), top(r)), below(r));
      return true;
    }
    case InstrOp::AnnUNPAIR: {
      const ValueP& p = top(s);
      s = push(p->left(), push(p->right(), below(s)));
      return true;
    }
    case InstrOp::AnnPAIRN: {
      if (i.n < 2) impossibleStackShape("pairNWorker");
      std::vector<ValueP> cells;
      cells.reserve(i.n);
      Stack cur = s;
      for (std::uint64_t k = 0; k < i.n; ++k) {
        if (!cur) impossibleStackShape("pairNWorker");
        cells.push_back(cur->seValue);
        cur = cur->rest;
      }
      ValueP acc = cells.back();
      for (std::size_t k = cells.size() - 1; k-- > 0;) acc = VPair(cells[k], std::move(acc));
      s = push(std::move(acc), std::move(cur));
      return true;
    }
    case InstrOp::UNPAIRN: {
      if (i.n < 2) impossibleStackShape("unpairNWorker");
      std::vector<ValueP> cells;
      cells.reserve(i.n);
      ValueP p = top(s);
      for (std::uint64_t k = 1; k < i.n; ++k) {
        if (p->kind != ValueKind::VPair) impossibleStackShape("unpairNWorker");
        cells.push_back(p->left());
        p = p->right();
      }
      cells.push_back(p);
      Stack rest = below(s);
      for (auto it = cells.rbegin(); it != cells.rend(); ++it) rest = push(*it, std::move(rest));
      s = std::move(rest);
      return true;
    }
    case InstrOp::AnnLEFT: {
      ValueP a = top(s);
      T l = singOfValue(*a);
      s = push(VOr(l, i.ty1, false, std::move(a)), below(s));
      return true;
    }
    case InstrOp::AnnRIGHT: {
      ValueP b = top(s);
      T r = singOfValue(*b);
      s = push(VOr(i.ty1, r, true, std::move(b)), below(s));
      return true;
    }
    case InstrOp::AnnNIL:
      s = push(VList(i.ty1, PList()), std::move(s));
      return true;
    case InstrOp::AnnCONS: {
      ValueP a = top(s);
      const Stack& r = below(s);
      const ValueP& l = top(r);
      s = push(mkList(l->type, PList::cons(std::move(a), l->list())), below(r));
      return true;
    }
    // -- containers
    case InstrOp::AnnSIZE:
      s = push(containerSize(*top(s)), below(s));
      return true;
    case InstrOp::AnnEMPTY_SET:
      s = push(VSet(i.ty1, PSet()), std::move(s));
      return true;
    case InstrOp::AnnEMPTY_MAP:
      s = push(VMap(i.ty1, i.ty2, PMap()), std::move(s));
      return true;
    case InstrOp::AnnEMPTY_BIG_MAP: {
      Integer& counter = ctx.state.isBigMapCounter._bigMapCounter;
      ValueP bm = VBigMap(i.ty1, i.ty2, counter, PMap());
      counter = counter + Integer(1);
      s = push(std::move(bm), std::move(s));
      return true;
    }
    case InstrOp::AnnMEM: {
      const ValueP& k = top(s);
      const Stack& r = below(s);
      bool b = containerMem(*k, *top(r));
      s = push(VBool(b), below(r));
      return true;
    }
    case InstrOp::AnnGET: {
      const ValueP& k = top(s);
      const Stack& r = below(s);
      const ValueP& c = top(r);
      ValueP v = containerGet(*k, *c);
      s = push(VOption(c->valueType(), std::move(v)), below(r));
      return true;
    }
    case InstrOp::AnnGETN: {
      ValueP v = getN(i.n, top(s));
      s = push(std::move(v), below(s));
      return true;
    }
    case InstrOp::AnnUPDATE: {
      const ValueP& k = top(s);
      const Stack& r1 = below(s);
      const ValueP& e = top(r1);
      const Stack& r2 = below(r1);
      ValueP c = evalUpd(k, e, top(r2));
      s = push(std::move(c), below(r2));
      return true;
    }
    case InstrOp::AnnUPDATEN: {
      const ValueP& w = top(s);
      const Stack& r = below(s);
      ValueP v = updateN(i.n, w, top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    case InstrOp::AnnGET_AND_UPDATE: {
      const ValueP& k = top(s);
      const Stack& r1 = below(s);
      const ValueP& e = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& c = top(r2);
      ValueP old = VOption(c->valueType(), containerGet(*k, *c));
      ValueP upd = evalUpd(k, e, c);
      s = push(std::move(old), push(std::move(upd), below(r2)));
      return true;
    }
    case InstrOp::AnnPACK: {
      typed::Bytes b = packTypedValue(*top(s));
      s = push(VBytes(std::move(b)), below(s));
      return true;
    }
    case InstrOp::AnnUNPACK: {
      ValueP v = unpackTypedValue(i.ty1, top(s)->bytes());
      s = push(VOption(i.ty1, std::move(v)), below(s));
      return true;
    }
    case InstrOp::AnnCONCAT: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ValueP c = concatPair(*a, *top(r));
      s = push(std::move(c), below(r));
      return true;
    }
    case InstrOp::AnnCONCAT_:
      s = push(concatList(*top(s)), below(s));
      return true;
    case InstrOp::AnnSLICE: {
      const ValueP& o = top(s);
      const Stack& r1 = below(s);
      const ValueP& n = top(r1);
      const Stack& r2 = below(r1);
      const ValueP& x = top(r2);
      ValueP v = sliceValue(*o, *n, *x, TOption(x->type));
      s = push(std::move(v), below(r2));
      return true;
    }
    // -- lambdas and failure
    case InstrOp::AnnLAMBDA:
      s = push(makeLambda(i.ty1, i.ty2, i.alwaysFails ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal,
                          i.c1),
               std::move(s));
      return true;
    case InstrOp::AnnLAMBDA_REC:
      s = push(makeRecLambda(i.ty1, i.ty2,
                             i.alwaysFails ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal, i.c1),
               std::move(s));
      return true;
    case InstrOp::AnnAPPLY: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ValueP lam = applyLambda(i, a, *top(r));
      s = push(std::move(lam), below(r));
      return true;
    }
    case InstrOp::FAILWITH: {
      const ValueP& a = top(s);
      ctx.failure = MichelsonFailedWith{i.ty1, a};
      return false;
    }
    case InstrOp::NEVER:
      (void)top(s);
      util::internalError("runInstrImpl: NEVER reached with a value");
    // -- arithmetic
    case InstrOp::AnnISNAT:
      s = push(isNat(*top(s)), below(s));
      return true;
    case InstrOp::AnnADD:
    case InstrOp::AnnSUB:
    case InstrOp::AnnMUL:
    case InstrOp::AnnEDIV:
    case InstrOp::AnnLSL:
    case InstrOp::AnnLSR:
    case InstrOp::AnnOR:
    case InstrOp::AnnAND:
    case InstrOp::AnnXOR: {
      const ArithOp* op = i.arithOp<ArithOp>();
      if (!op) impossibleStackShape("runInstrImpl");
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ArithResult res = op->evaluateArith(a, top(r));
      if (!res) return failArith(ctx, *op, std::move(res).error());
      s = push(std::move(res).value(), below(r));
      return true;
    }
    case InstrOp::AnnSUB_MUTEZ: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ValueP v = subMutez(*a, *top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    case InstrOp::AnnABS:
    case InstrOp::AnnNEG:
    case InstrOp::AnnNOT:
    case InstrOp::AnnEQ:
    case InstrOp::AnnNEQ:
    case InstrOp::AnnLT:
    case InstrOp::AnnGT:
    case InstrOp::AnnLE:
    case InstrOp::AnnGE:
    case InstrOp::AnnINT:
    case InstrOp::AnnBYTES: {
      const UnaryArithOp* op = i.arithOp<UnaryArithOp>();
      if (!op) impossibleStackShape("runInstrImpl");
      s = push(op->evaluateUnaryArith(top(s)), below(s));
      return true;
    }
    case InstrOp::AnnNAT:
      s = push(natFromBytes(*top(s)), below(s));
      return true;
    case InstrOp::AnnCOMPARE: {
      const ValueP& a = top(s);
      const Stack& r = below(s);
      ValueP v = compareToInt(*a, *top(r));
      s = push(std::move(v), below(r));
      return true;
    }
    default:
      return evalChain(i, s, ctx);
  }
}

}  // namespace tarvek::michelson::interp
