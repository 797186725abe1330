/*
 * Holds the compiled-once operations on expanded instruction trees: keyword tables, debug text,
 * Michelson printing, one-line plain text and a search by predicate. Printing is mutually
 * recursive: renderExpandedOp hands an instruction to the generic printer along with
 * ExpandedOpRender, which calls back into renderExpandedOp for each nested op. The search recurses
 * the same way between anyInstr, anyInstrIn and a field visitor. Apart from the debug text, the
 * functions taking an ExpandedOp first peel off its position wrappers, so positions never affect
 * their result.
 */
#include "tarvek/michelson/untyped/instr.hpp"

#include <array>

namespace tarvek::michelson::untyped {

using util::Doc;
using util::Json;

// ---- keywords ---------------------------------------------------------------------------------

const Json& instrTagValue(InstrTag t) {
  // Filled on the first call and kept for the rest of the program, so the returned reference stays
  // valid. The tag works as an index because the enum and instrConNames are generated from the
  // same instr.def, in the same order.
  static const std::array<Json, instrCount> values = [] {
    std::array<Json, instrCount> a;
    for (std::size_t i = 0; i < instrCount; ++i) a[i] = Json(instrConNames[i]);
    return a;
  }();
  return values[static_cast<std::size_t>(t)];
}

const Doc& instrKeywordDoc(InstrTag t) {
  static const std::array<Doc, instrCount> docs = [] {
    std::array<Doc, instrCount> a;
    for (std::size_t i = 0; i < instrCount; ++i) a[i] = util::text(instrConNames[i]);
    return a;
  }();
  return docs[static_cast<std::size_t>(t)];
}

// ---- the expanded tree ------------------------------------------------------------------------

const InstrAbstract<ExpandedOp>* expandedInstr(const ExpandedOp& op) {
  // Wrappers may be nested, hence a loop and not a single test. The result points into op and is
  // valid only as long as op's tree is.
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v)) return &p->instr;
  return nullptr;
}

bool isPrintableExpandedOp(const ExpandedOp& op) {
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v)) return isPrintableInstr(p->instr);
  // A sequence counts as printable even if nothing inside it prints; it then still shows its
  // braces.
  return true;
}

// ---- debug text -------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const ExpandedOp& op) {
  // The case numbers are the alternative order of ExpandedOp::v, so reordering that variant means
  // reordering these cases.
  switch (op.v.index()) {
    case 0: util::showCon(out, prec, "PrimEx", std::get<0>(op.v).instr); break;
    case 1: util::showCon(out, prec, "SeqEx", std::get<1>(op.v).ops); break;
    default: {
      const WithSrcEx& w = std::get<2>(op.v);
      util::showCon(out, prec, "WithSrcEx", w.pos, *w.op);
      break;
    }
  }
}

// ---- printing ---------------------------------------------------------------------------------

Doc renderKeywordArgs(std::string_view keyword, Doc anns, const std::vector<Doc>& args) {
  // DIP without annotations (width 3) takes the compact form, while PUSH (width 4) hangs its
  // arguments by 2. An annotation forces the hanging form even on a short keyword.
  if (anns.isEmpty() && util::codePointWidth(keyword) <= 3)
    return util::group(util::catSpace(util::text(keyword), util::align(util::vsep(args))));
  std::vector<Doc> items;
  items.reserve(args.size() + 1);
  items.push_back(util::catSpace(util::text(keyword), std::move(anns)));
  // args may be empty, as for EMIT without a type; the group then holds just the keyword and its
  // annotations.
  items.insert(items.end(), args.begin(), args.end());
  return util::group(util::hang(2, util::vsep(items)));
}

namespace detail {

Doc kwDoc(InstrTag t) { return instrKeywordDoc(t); }

Doc annsDoc(const std::vector<TypeAnn>& ts, const std::vector<FieldAnn>& fs,
            const std::vector<VarAnn>& vs) {
  return renderInstrAnnotations(ts, fs, vs);
}

Doc tyArg(const Ty& t) { return renderType(t.t, true, annotationSetOfOne(t.ann)); }
Doc wordDoc(std::uint64_t n) { return util::text(std::to_string(n)); }
Doc naturalDoc(const mpz_class& n) { return util::text(n.get_str()); }
Doc viewNameArg(const ViewName& n) { return util::text("\"" + n.unViewName + "\""); }

// Keeps the annotations in the order given, whatever their kinds, where annsDoc takes them sorted
// into three lists.
Doc anyAnnsDoc(const std::vector<AnyAnn>& as) {
  std::vector<Doc> ds;
  ds.reserve(as.size());
  for (const AnyAnn& a : as) ds.push_back(renderAnyAnn(a));
  return util::spaceJoin(ds);
}

Doc codeBlock(Doc list) { return util::text("{ ") + std::move(list) + util::text(" }"); }
Doc contractBlock(Doc contract) {
  // The alignment makes later lines of the contract start under its first one, just after the "{
  // ".
  return util::text("{ ") + util::align(std::move(contract)) + util::text(" }");
}

}  // namespace detail

Doc renderExpandedOp(const ExpandedOp& op) {
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v))
    return renderInstrAbstract(ExpandedOpRender{}, p->instr);
  // The get cannot throw: wrappers are peeled off and PrimEx has returned, so SeqEx is the only
  // alternative left.
  Doc body = util::renderOpsList(ExpandedOpRender{}, false, std::get<SeqEx>(cur->v).ops);
  return util::lbrace() + util::space() + std::move(body) + util::space() + util::rbrace();
}

Doc toDoc(util::RenderContext, const InstrAbstract<ExpandedOp>& i) {
  return renderInstrAbstract(ExpandedOpRender{}, i);
}

Doc toDoc(util::RenderContext, const Contract<ExpandedOp>& c) {
  return renderContract(ExpandedOpRender{}, c);
}

// ---- plain text -------------------------------------------------------------------------------

void buildExpandedOp(std::string& out, const ExpandedOp& op) {
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v)) {
    out += "<PrimEx: ";
    // The callback is used just for EXT. Other instructions go through the Michelson printer, so
    // ops nested in their code appear as plain Michelson, without "<PrimEx: ...>" around each.
    buildInstrAbstract(out, ExpandedOpRender{},
                       [](std::string& o, const ExpandedOp& x) { buildExpandedOp(o, x); }, p->instr);
    out += '>';
    return;
  }
  out += "<SeqEx: [";
  const auto& ops = std::get<SeqEx>(cur->v).ops;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i > 0) out += ',';
    buildExpandedOp(out, ops[i]);
  }
  out += "]>";
}

std::string buildExpandedOp(const ExpandedOp& op) {
  std::string out;
  buildExpandedOp(out, op);
  return out;
}

// Gives the text that buildExpandedOp puts between "<PrimEx: " and ">", without that wrapper.
std::string buildInstr(const InstrAbstract<ExpandedOp>& i) {
  std::string out;
  buildInstrAbstract(out, ExpandedOpRender{},
                     [](std::string& o, const ExpandedOp& x) { buildExpandedOp(o, x); }, i);
  return out;
}

// ---- generic walk -----------------------------------------------------------------------------

using InstrPred = std::function<bool(const InstrAbstract<ExpandedOp>&)>;

namespace {

// Visitor for the fields of one instruction. Fields that can hold code have their own overload,
// and the empty template takes the rest, so a new code-carrying field kind would be skipped
// silently until it gets an overload here.
struct NestedWalk {
  const InstrPred& pred;
  bool found = false;

  void ops(const std::vector<ExpandedOp>& xs) {
    for (const ExpandedOp& x : xs) {
      // Tested before each assignment, since a later op without a match would otherwise reset
      // found to false.
      if (found) return;
      found = anyInstr(x, pred);
    }
  }
  template <class X>
  void operator()(const X&) {}
  void operator()(const std::vector<ExpandedOp>& xs) { ops(xs); }
  void operator()(const Value<ExpandedOp>& v) {
    rnfValue([this](const ExpandedOp& x) {
      // The callback returns nothing and so cannot end the walk over the value; after a match the
      // remaining ops are just passed over.
      if (!found) found = anyInstr(x, pred);
    }, v);
  }
  void operator()(const Box<Contract<ExpandedOp>>& c) {
    ops(c->contractCode);
    for (const auto& [name, view] : c->contractViews.unViewsSet) ops(view.viewCode);
  }
  void operator()(const Box<ExtInstrAbstract<ExpandedOp>>& e) {
    if (const auto* t = std::get_if<UTEST_ASSERT<ExpandedOp>>(&e->v)) ops(t->assertion.tassInstrs);
  }
};

}  // namespace

bool anyInstrIn(const InstrAbstract<ExpandedOp>& i, const InstrPred& pred) {
  if (pred(i)) return true;
  NestedWalk w{pred};
  // The check leaves later fields unsearched after a match: for IF, a hit in ops means ops2 is not
  // entered.
  std::visit([&](const auto& x) { forEachField(x, [&](const auto& f) { if (!w.found) w(f); }); }, i.v);
  return w.found;
}

bool anyInstr(const ExpandedOp& op, const InstrPred& pred) {
  const ExpandedOp* cur = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&cur->v)) cur = &*w->op;
  if (const auto* p = std::get_if<PrimEx>(&cur->v)) return anyInstrIn(p->instr, pred);
  // pred is not called for the sequence itself, only for the instructions in it, so an empty
  // sequence gives false.
  for (const ExpandedOp& x : std::get<SeqEx>(cur->v).ops)
    if (anyInstr(x, pred)) return true;
  return false;
}

bool anyInstr(const std::vector<ExpandedOp>& ops, const InstrPred& pred) {
  for (const ExpandedOp& x : ops)
    if (anyInstr(x, pred)) return true;
  return false;
}

}  // namespace tarvek::michelson::untyped
