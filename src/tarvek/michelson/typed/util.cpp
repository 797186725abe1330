/*
 * Walks typed instruction trees and values children first, either rebuilding them through hooks or
 * only visiting them. Walker rebuilds instructions and ValueWalker rebuilds values; they call each
 * other where a PUSH holds a value and where a value holds a lambda. A node whose parts come back
 * as the same handles is returned as it was, so unchanged subtrees stay shared. Visitor gives the
 * read-only entry points the same order without rebuilding, and is used when there is neither a
 * wrap step nor a value hook.
 */
#include "tarvek/michelson/typed/util.hpp"

#include <algorithm>
#include <vector>

#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/typed/value_parts.hpp"

namespace tarvek::michelson::typed {

InstrP doNothingEffects(const InstrP&, const std::function<InstrP()>& step) { return step(); }

const CtorEffectsApp& doNothingCtorEffects() {
  // The wrap step is left empty rather than set to doNothingEffects, because Walker::run tests it
  // for emptiness to choose the explicit-stack walk.
  static const CtorEffectsApp e{"Do nothing", WrapStep()};
  return e;
}

DfsSettings defaultDfsSettings() { return DfsSettings{}; }

namespace {

ValueP walkValue(const DfsSettings& s, const ValueP& root);

// The instruction children visited for a node, in field order.
std::uint8_t instrKids(const DfsSettings& s, const Instr& n, InstrRef (&kids)[2]) {
  // Only as many slots of kids as the returned count are written, so callers must not read past
  // it.
  switch (n.cls().numChildren) {
    case NumChildren::OneChild:
      kids[0] = n.c1;
      return 1;
    case NumChildren::TwoChildren:
      kids[0] = n.c1;
      kids[1] = n.c2;
      return 2;
    case NumChildren::MayHaveChildren:
      if (n.ext().kind == ExtInstrKind::TEST_ASSERT) {
        kids[0] = std::get<TestAssert>(n.ext().payload).instr;
        return 1;
      }
      return 0;
    case NumChildren::HasIndirectChildren:
      // With dsEnterValues off a lambda instruction is a leaf: its own node still reaches the
      // hook, its body does not.
      if (s.dsEnterValues && (n.op == InstrOp::AnnLAMBDA || n.op == InstrOp::AnnLAMBDA_REC)) {
        kids[0] = n.c1;
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

class Walker {
public:
  explicit Walker(const DfsSettings& s) : s_(s) {}

  InstrP run(const InstrP& root) {
    if (s_.dsCtorEffects.ceaWrapStep) return wrapped(root);
    return iterative(root);
  }

private:
  // next counts the finished children and done holds their results; kids keeps the originals so
  // that rebuild can tell whether anything changed.
  struct Frame {
    InstrP node;
    InstrP kids[2];
    InstrP done[2];
    std::uint8_t nk = 0;
    std::uint8_t next = 0;
  };

  const DfsSettings& s_;

  InstrP hook(const InstrP& n) const { return s_.dsInstrHook ? s_.dsInstrHook(n) : n; }

  std::uint8_t kidsOf(const Instr& n, InstrP (&kids)[2]) const {
    InstrRef refs[2];
    std::uint8_t nk = instrKids(s_, n, refs);
    for (std::uint8_t k = 0; k < nk; ++k) kids[k] = refs[k];
    return nk;
  }

  // The node around the traversed children; shares the node when nothing changed.
  InstrP rebuild(const InstrP& n, std::uint8_t nk, const InstrP (&kids)[2],
                 const InstrP (&done)[2]) {
    const Instr& i = *n;
    // These two tests must precede the nk == 0 return: instrKids never lists a contract's code or
    // a pushed value, so they would otherwise be skipped.
    if (i.op == InstrOp::AnnCREATE_CONTRACT && s_.dsEnterValues) return rebuildCreate(n);
    if (i.op == InstrOp::AnnPUSH && s_.dsEnterValues) return rebuildPush(n);
    if (nk == 0) return n;
    // Compares handles, not contents: a hook that returns an equal but newly made child still
    // causes a rebuild of each ancestor.
    bool same = done[0] == kids[0] && (nk < 2 || done[1] == kids[1]);
    if (i.op == InstrOp::AnnLAMBDA || i.op == InstrOp::AnnLAMBDA_REC) {
      // The flag depends on the body, so it is recomputed after the body's hooks have run. A node
      // with an unchanged body but an outdated flag is replaced too. The dereference means a hook
      // must not return null.
      bool fails = instrAlwaysFails(*done[0]);
      if (same && fails == i.alwaysFails) return n;
      Instr c = i;
      c.c1 = done[0];
      c.alwaysFails = fails;
      return makeInstr(std::move(c));
    }
    if (same) return n;
    if (i.op == InstrOp::Ext) {
      ExtInstr e = i.ext();
      std::get<TestAssert>(e.payload).instr = done[0];
      return Ext(std::move(e));
    }
    return withChildren(i, done[0], nk == 2 ? done[1] : InstrP(i.c2));
  }

  InstrP rebuildPush(const InstrP& n) {
    // The pushed value is walked before the PUSH itself reaches the instruction hook.
    ValueP v = walkValue(s_, n->pushValue());
    if (v == n->pushValue()) return n;
    Instr i = *n;
    i.extra = std::move(v);
    return makeInstr(std::move(i));
  }

  InstrP rebuildCreate(const InstrP& n) {
    const Contract& c = n->contract();
    // Going through run, not iterative, applies the wrap step inside the contract as well. Code
    // comes first and then the views, the order Visitor::enter repeats.
    InstrP code = run(c.cCode);
    bool same = code == c.cCode;
    ViewsSet views;
    for (const auto& [name, v] : c.cViews) {
      InstrP vc = run(v->vCode);
      if (vc == v->vCode) {
        // Names do not change and arrive in the map's own order, so each entry belongs at the end
        // and the hint is exact.
        views.unViewsSetF.emplace_hint(views.unViewsSetF.end(), name, v);
        continue;
      }
      same = false;
      View nv = *v;
      nv.vCode = vc;
      views.unViewsSetF.emplace_hint(views.unViewsSetF.end(), name,
                                     SomeView{std::make_shared<const View>(std::move(nv))});
    }
    if (same) return n;
    Contract nc = c;
    nc.cCode = code;
    nc.cViews = std::move(views);
    Instr i = *n;
    i.extra = std::make_shared<const Contract>(std::move(nc));
    return makeInstr(std::move(i));
  }

  InstrP iterative(const InstrP& root) {
    std::vector<Frame> stack;
    auto push = [&](const InstrP& n) {
      Frame f;
      f.node = n;
      f.nk = kidsOf(*n, f.kids);
      stack.push_back(std::move(f));
    };
    push(root);
    for (;;) {
      Frame& f = stack.back();
      if (f.next < f.nk) {
        // The handle is copied out because push may reallocate the stack and leave f dangling.
        // next stays put here; it advances when the child's result is stored in the parent.
        InstrP kid = f.kids[f.next];
        push(kid);
        continue;
      }
      // The frame is popped only after this call, since f refers into the stack. Nested walks
      // started by rebuild use stacks of their own.
      InstrP out = hook(rebuild(f.node, f.nk, f.kids, f.done));
      stack.pop_back();
      if (stack.empty()) return out;
      Frame& parent = stack.back();
      parent.done[parent.next++] = std::move(out);
    }
  }

  // With a wrap step every node goes through it, with its subtree's computation.
  InstrP wrapped(const InstrP& n) {
    InstrP found = n;
    if ((n->op == InstrOp::AnnLAMBDA || n->op == InstrOp::AnnLAMBDA_REC) && s_.dsEnterValues) {
      // The wrap step sees the lambda with a flag that matches its present body, while the
      // computation below still starts from n.
      bool fails = instrAlwaysFails(*n->c1);
      if (fails != n->alwaysFails) {
        Instr c = *n;
        c.alwaysFails = fails;
        found = makeInstr(std::move(c));
      }
    }
    bool ran = false;
    InstrP result;
    // Captures this call's locals by reference, so a wrap step may call it only before returning.
    // A second call gives back the stored result without visiting the subtree again.
    std::function<InstrP()> step = [&]() -> InstrP {
      if (ran) return result;
      ran = true;
      Frame f;
      f.nk = kidsOf(*n, f.kids);
      for (std::uint8_t k = 0; k < f.nk; ++k) f.done[k] = wrapped(f.kids[k]);
      result = hook(rebuild(n, f.nk, f.kids, f.done));
      return result;
    };
    return s_.dsCtorEffects.ceaWrapStep(found, step);
  }
};

// Post-order over a value with an explicit stack; lambda bodies go to the instruction walker.
class ValueWalker {
public:
  explicit ValueWalker(const DfsSettings& s) : s_(s) {}

  ValueP run(const ValueP& root) {
    std::vector<Frame> stack;
    stack.push_back(open(root));
    for (;;) {
      Frame& f = stack.back();
      if (f.done.size() < f.kids.size()) {
        // The size of done doubles as the index of the next part: with two of three parts
        // finished, kids[2] is opened next.
        ValueP kid = f.kids[f.done.size()];
        stack.push_back(open(kid));
        continue;
      }
      ValueP out = hook(rebuild(f));
      stack.pop_back();
      if (stack.empty()) return out;
      stack.back().done.push_back(std::move(out));
    }
  }

private:
  struct Frame {
    ValueP node;
    std::vector<ValueP> kids;  // the parts visited, in visiting order
    std::vector<ValueP> done;
  };

  const DfsSettings& s_;

  ValueP hook(const ValueP& v) const { return s_.dsValueHook ? s_.dsValueHook(v) : v; }

  static Frame open(const ValueP& v) {
    Frame f;
    f.node = v;
    forEachValuePart(*v, [&](const ValueP& x) { f.kids.push_back(x); });
    f.done.reserve(f.kids.size());
    return f;
  }

  ValueP rebuild(const Frame& f) const {
    const Value& v = *f.node;
    if (v.kind == ValueKind::VLam) {
      const LambdaCode& lc = v.lambda();
      // A lambda's body is entered here whatever dsEnterValues says; that setting only decides
      // whether an instruction walk gets as far as the value.
      InstrP body = Walker(s_).run(lc.code);
      RemFailKind rf = instrAlwaysFails(*body) ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal;
      if (body == lc.code && rf == lc.remFail) return f.node;
      return mkLam(v.type, LambdaCode{lc.kind, rf, std::move(body)});
    }
    // An empty option or collection has no parts, so it returns here and done[0] below is never
    // read for it. The rebuilt containers keep v.type, so a value hook has to return parts of the
    // type it was given.
    if (f.done == f.kids) return f.node;
    switch (v.kind) {
      case ValueKind::VOption: return mkOption(v.type, f.done[0]);
      case ValueKind::VList: return mkList(v.type, PList::fromVector(f.done));
      case ValueKind::VSet: {
        PSet out;
        // Elements are inserted one by one because a hook may have changed their order: if 1
        // becomes 9 in {1, 5}, 9 arrives before 5.
        for (const ValueP& x : f.done) out = out.insert(x);
        return mkSet(v.type, std::move(out));
      }
      case ValueKind::VPair: return mkPair(v.type, f.done[0], f.done[1]);
      case ValueKind::VOr: return mkOr(v.type, v.orValue().isRight, f.done[0]);
      case ValueKind::VMap:
      case ValueKind::VBigMap: {
        PMap out;
        // Parts alternate key, value: two entries give k1, v1, k2, v2, and the loop pairs indices
        // 0 with 1 and 2 with 3.
        for (std::size_t k = 0; k + 1 < f.done.size(); k += 2) out = out.insert(f.done[k], f.done[k + 1]);
        if (v.kind == ValueKind::VMap) return mkMap(v.type, std::move(out));
        return mkBigMap(v.type, v.bigMap().id, std::move(out));
      }
      default: return f.node;
    }
  }
};

ValueP walkValue(const DfsSettings& s, const ValueP& root) { return ValueWalker(s).run(root); }

// The nodes the walker hands its hook, in the same order, when no hook changes anything: it
// takes no handle to the nodes it passes through and rebuilds nothing. f(node, handle) gets the
// handle the walk started from for the roots it has one for, else null.
template <class F>
class Visitor {
public:
  Visitor(const DfsSettings& s, F& f) : s_(s), f_(f) {}

  void run(const InstrP& root) {
    std::vector<Frame> stack;
    auto push = [&](const Instr& n) {
      Frame f{&n, {}, 0, 0};
      f.nk = instrKids(s_, n, f.kids);
      stack.push_back(f);
    };
    push(*root);
    for (;;) {
      Frame& f = stack.back();
      if (f.next < f.nk) {
        const Instr& kid = *f.kids[f.next++];
        push(kid);
        continue;
      }
      const Instr& n = *f.node;
      stack.pop_back();
      // Nested code is visited before the node itself, as Walker rebuilds a node before hooking
      // it. n refers to the instruction, not the frame, so it outlives the pop.
      enter(n);
      if (stack.empty()) {
        f_(n, &root);
        return;
      }
      f_(n, nullptr);
    }
  }

private:
  struct Frame {
    const Instr* node;
    InstrRef kids[2];
    std::uint8_t nk;
    std::uint8_t next;
  };

  // What the walker enters when it rebuilds the node: a created contract's code and views, the
  // lambdas of a pushed value.
  void enter(const Instr& n) {
    if (!s_.dsEnterValues) return;
    if (n.op == InstrOp::AnnCREATE_CONTRACT) {
      const Contract& c = n.contract();
      run(c.cCode);
      for (const auto& [name, v] : c.cViews) run(v->vCode);
    } else if (n.op == InstrOp::AnnPUSH) {
      // A lambda is a leaf of the value walk: the lambdas come in the order of its parts.
      visitValueParts(*n.pushValue(), [&](const Value& v) {
        if (v.kind != ValueKind::VLam) return true;
        run(v.lambda().code);
        return false;
      });
    }
  }

  const DfsSettings& s_;
  F& f_;
};

// No wrap step and no value hook: the walk rebuilds nothing.
bool onlyVisits(const DfsSettings& s) { return !s.dsCtorEffects.ceaWrapStep && !s.dsValueHook; }

}  // namespace

ValueP traverseValueDepthFirst(const DfsSettings& s, const ValueP& v) { return walkValue(s, v); }

InstrP traverseInstrDepthFirst(const DfsSettings& s, const InstrP& i) { return Walker(s).run(i); }

InstrP modifyInstrDepthFirst(const DfsSettings& s, const InstrHook& step, const InstrP& i) {
  DfsSettings t = s;
  // Only the instruction hook is replaced; the wrap step and value hook in s still apply. Walker
  // keeps a reference to t, which lives until the walk ends.
  t.dsInstrHook = step;
  return Walker(t).run(i);
}

void foldInstrDepthFirst(const DfsSettings& s, const std::function<void(const InstrP&)>& f,
                         const InstrP& i) {
  if (onlyVisits(s)) {
    // Only roots come with a handle; for other nodes one is made from the node's address. The
    // instruction hook set in s is not run on either path.
    auto visit = [&f](const Instr& n, const InstrP* handle) { f(handle ? *handle : InstrP(&n)); };
    Visitor(s, visit).run(i);
    return;
  }
  DfsSettings t = s;
  t.dsInstrHook = [&f](const InstrP& n) {
    f(n);
    return n;
  };
  Walker(t).run(i);
}

void visitInstrDepthFirst(const DfsSettings& s, const std::function<void(const Instr&)>& f, const InstrP& i) {
  if (onlyVisits(s)) {
    auto visit = [&f](const Instr& n, const InstrP*) { f(n); };
    Visitor(s, visit).run(i);
    return;
  }
  // onlyVisits is false for the same settings there too, so this ends up in the Walker path.
  foldInstrDepthFirst(s, [&f](const InstrP& n) { f(*n); }, i);
}

}  // namespace tarvek::michelson::typed
