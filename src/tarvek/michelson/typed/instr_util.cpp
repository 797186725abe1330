/*
 * Reshapes typed instruction trees, walks values, and reads the annotations of single nodes. The
 * Seq flattening and the value walk keep their own stacks, so long chains and deep values do not
 * consume call depth. Work on whole trees is handed to the generic depth-first traversal: deep
 * linearization plugs linearizeSeq in as its hook, while stack extension uses the fold only as a
 * check and returns its input.
 */
#include "tarvek/michelson/typed/instr_util.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

// ---- sequences and small predicates ----

// The chain keeps its first step, then every later step that is not Nop, nested to the left:
// what rotating Seq(a, Seq(b, c)) into Seq(Seq(a, b), c) and dropping right-hand Nop steps
// gives.
InstrP linearizeSeq(const InstrP& i) {
  if (!i || i->op != InstrOp::Seq) return i;
  // The stack holds bare addresses; the caller's handle i keeps the whole tree alive during the
  // loop.
  std::vector<const Instr*> todo{i.get()};
  InstrP acc;
  while (!todo.empty()) {
    const Instr* n = todo.back();
    todo.pop_back();
    if (n->op == InstrOp::Seq) {
      // The second part is pushed first so that the first is popped first. For Seq(a, Seq(b, c))
      // the steps come out as a, b, c, and acc grows from a to Seq(a, b) to Seq(Seq(a, b), c).
      todo.push_back(n->c2.get());
      todo.push_back(n->c1.get());
    } else if (!acc) {
      // The first step is kept even when it is Nop: Seq(Nop, a) stays as it is, while Seq(a, Nop)
      // becomes a.
      acc = InstrP(n);
    } else if (n->op != InstrOp::Nop) {
      acc = Seq(std::move(acc), InstrP(n));
    }
  }
  return acc;
}

const DfsSettings& linearizeSeqDeepSettings() {
  static const DfsSettings s = [] {
    DfsSettings d = defaultDfsSettings();
    d.dsEnterValues = false;
    d.dsInstrHook = [](const InstrP& i) { return linearizeSeq(i); };
    return d;
  }();
  return s;
}

InstrP linearizeSeqDeep(const InstrP& i) { return traverseInstrDepthFirstPure(linearizeSeqDeepSettings(), i); }

bool hasMichelsonOrigin(const Instr& i) {
  IsMichelson o = i.cls().isMichelson;
  return o == IsMichelson::FromMichelson || o == IsMichelson::Structural;
}

std::optional<Bytes> matchBytesValue(const Value& v) {
  if (v.kind == ValueKind::VBytes) return v.bytes();
  return std::nullopt;
}

std::optional<MText> matchStringValue(const Value& v) {
  if (v.kind == ValueKind::VString) return v.string();
  return std::nullopt;
}

// ---- value folds ----

void forEachValueNodeDepthFirst(const std::function<void(const ValueP&)>& f, const ValueP& v) {
  // (node, its parts already pushed)
  std::vector<std::pair<const ValueP*, bool>> todo{{&v, false}};
  // Scratch list reused for every node, so it must be cleared before each fill.
  std::vector<const ValueP*> parts;
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (expanded) {
      f(*n);
      continue;
    }
    // The node goes back under its parts with the flag set, so it surfaces again, and f sees it,
    // only after all its parts are done.
    todo.emplace_back(n, true);
    const Value& x = **n;
    parts.clear();
    switch (x.kind) {
      case ValueKind::VOption:
        // An empty option has no part and is visited as a leaf.
        if (x.option()) parts.push_back(&x.option());
        break;
      case ValueKind::VOr: parts.push_back(&x.orValue().value); break;
      case ValueKind::VPair:
        parts.push_back(&x.left());
        parts.push_back(&x.right());
        break;
      case ValueKind::VList:
        for (const ValueP& e : x.list()) parts.push_back(&e);
        break;
      case ValueKind::VSet:
        for (const ValueP& e : x.set()) parts.push_back(&e);
        break;
      case ValueKind::VMap:
      case ValueKind::VBigMap:
        for (const auto& e : x.entries()) {
          parts.push_back(&e.key);
          parts.push_back(&e.value);
        }
        break;
      default: break;
    }
    // Pushing in reverse makes the first part pop first: parts [left, right] are pushed right,
    // then left. The pointers lead into the parent value, so f must not alter the tree during the
    // walk.
    for (std::size_t k = parts.size(); k-- > 0;) todo.emplace_back(parts[k], false);
  }
}

void renderCtorEffectsApp(std::string& out, const CtorEffectsApp& e) { out += e.ceaLabel; }

// ---- sequencing and stack extension ----

InstrP concatInstrs(const std::vector<InstrP>& is) {
  InstrP acc = Nop();
  for (std::size_t k = is.size(); k-- > 0;) acc = appendInstrs(is[k], std::move(acc));
  return acc;
}

InstrP stimesInstr(std::uint64_t n, const InstrP& i) {
  if (n == 0) util::internalError("stimes: positive multiplier expected");
  InstrP acc = i;
  // Counting starts at 1 because acc already holds one copy: n = 3 runs twice and gives Seq(i,
  // Seq(i, i)).
  for (std::uint64_t k = 1; k < n; ++k) acc = appendInstrs(i, std::move(acc));
  return acc;
}

InstrP extendInstrStack(const InstrP& i) {
  foldInstrDepthFirst(
      defaultDfsSettings(),
      [](const InstrP& n) {
        if (n->op == InstrOp::AnnDUPN && n->n == 0) util::internalError("dupNExtensionThm: DUP 0");
      },
      i);
  return i;
}

// ---- annotations of a node ----

std::optional<InstrAnnotations> instrAnnotations(const Instr& i) {
  switch (i.cls().hasAnns) {
    case HasAnns::DoesNotHaveAnns: return std::nullopt;
    case HasAnns::DoesHaveStandardAnns: return SomeAnns{i.annList()};
    case HasAnns::DoesHaveNonStandardAnns: break;
  }
  // Two ops are expected in the non-standard class: this one, and one with an EmitField payload,
  // which is read below without a further test. Another op put in that class needs its own branch.
  if (i.op == InstrOp::AnnMIN_BLOCK_TIME) {
    const auto& anns = i.get<std::vector<AnyAnn>>();
    // Returning nothing here keeps the rule that SomeUncheckedAnns is never empty.
    if (anns.empty()) return std::nullopt;
    return SomeUncheckedAnns{anns};
  }
  const EmitField& e = i.get<EmitField>();
  Anns out;
  // The order is fixed: the tag, then the notes if present, then the node's own list. Tag t, notes
  // n and own list [v] give [t, n, v]; without notes the result is [t, v].
  out.elems.push_back(annElem(e.tag));
  if (e.notes) out.elems.push_back(notesElem(*e.notes));
  const Anns& own = i.annList();
  out.elems.insert(out.elems.end(), own.elems.begin(), own.elems.end());
  return SomeAnns{std::move(out)};
}

}  // namespace tarvek::michelson::typed
