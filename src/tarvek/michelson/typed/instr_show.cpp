// Debug texts of typed instructions, extension instructions and typed contracts: the constructor
// name, then each data field at argument precedence; evidence is never written.

#include <string>
#include <string_view>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

namespace {

using util::appPrec1;

// Holds the node itself: a child link taken as a handle would be a temporary here.
struct ShowInstrP {
  // Both constructors copy the bare address and take no count, so a handle or the region of the
  // tree must keep the node alive until the text is written.
  ShowInstrP(InstrRef r) : i(r.get()) {}
  ShowInstrP(const InstrP& p) : i(p.get()) {}
  const Instr* i;
};
void showsPrec(std::string& out, int prec, const ShowInstrP& s) {
  if (s.i) {
    showsPrecInstr(out, prec, *s.i);
  } else {
    // A missing child becomes this fixed text at every precedence, so callers can wrap a link
    // without testing it for null first.
    out += "<instr>";
  }
}

struct ShowRemFail {
  const Instr& i;
};
// The alwaysFails flag of the node itself picks the constructor put around its body c1:
// RfAlwaysFails when set, RfNormal otherwise.
void showsPrec(std::string& out, int prec, const ShowRemFail& s) {
  showsPrecRemFail(out, prec, s.i.alwaysFails ? RemFailKind::RfAlwaysFails : RemFailKind::RfNormal,
                   s.i.c1);
}

// Like the other wrappers here it holds a reference, so it must not outlive the node. Its own type
// lets overload resolution find the showsPrec below.
struct ShowEpName {
  const EpNameField& e;
};
void showsPrec(std::string& out, int prec, const ShowEpName& s) {
  util::showRecord(out, prec, "UnsafeEpName", util::field("unEpName", s.e.unEpName));
}

struct ShowContract {
  const Contract& c;
};
void showsPrec(std::string& out, int prec, const ShowContract& s) { showsPrecTypedContract(out, prec, s.c); }

struct ShowMeta {
  const SomeMeta& m;
};
void showsPrec(std::string& out, int prec, const ShowMeta& s) {
  // Parentheses appear only in argument position: with no value set, precedence 0 gives "SomeMeta
  // <meta>" and appPrec1 gives "(SomeMeta <meta>)".
  util::showParen(out, prec >= appPrec1, [&] {
    out += "SomeMeta ";
    if (s.m.value) {
      s.m.value->showsPrec(out, appPrec1);
    } else {
      out += "<meta>";
    }
  });
}

struct ShowExt {
  const ExtInstr& e;
};
void showsPrec(std::string& out, int prec, const ShowExt& s) { showsPrecExtInstr(out, prec, s.e); }

// The fields of a node that is not a Seq.
void showsPrecNode(std::string& out, int prec, const Instr& i) {
  std::string_view name = instrOpName(i.op);
  const Anns& a = i.annList();
  auto idx = i.index();
  // Children are wrapped before the op is known. That costs one address copy each, and a null link
  // is harmless because ShowInstrP handles it.
  auto c1 = ShowInstrP{i.c1};
  auto c2 = ShowInstrP{i.c2};
  switch (i.op) {
    case InstrOp::WithLoc: return util::showCon(out, prec, name, i.srcPos(), c1);
    case InstrOp::Meta: return util::showCon(out, prec, name, ShowMeta{i.get<SomeMeta>()}, c1);
    case InstrOp::Ext: return util::showCon(out, prec, name, ShowExt{i.ext()});
    case InstrOp::Nested: return util::showCon(out, prec, name, c1);
    case InstrOp::DocGroup: return util::showCon(out, prec, name, util::ShowRaw{"<doc grouping>"}, c1);
    case InstrOp::DROPN:
    case InstrOp::DIG:
    case InstrOp::DUG:
    // These ops are written with their index alone, while the annotated group below puts the
    // annotation list before the index.
    case InstrOp::UNPAIRN: return util::showCon(out, prec, name, idx);
    case InstrOp::AnnDUPN:
    case InstrOp::AnnPAIRN:
    case InstrOp::AnnGETN:
    case InstrOp::AnnUPDATEN: return util::showCon(out, prec, name, a, idx);
    case InstrOp::AnnPUSH: return util::showCon(out, prec, name, a, *i.pushValue());
    case InstrOp::IF_NONE:
    case InstrOp::IF_LEFT:
    case InstrOp::IF_CONS:
    // The order of c1 and c2 is the order of the two branches in the text, so it must not be
    // swapped.
    case InstrOp::IF: return util::showCon(out, prec, name, c1, c2);
    case InstrOp::AnnMAP: return util::showCon(out, prec, name, a, c1);
    case InstrOp::ITER:
    case InstrOp::LOOP:
    case InstrOp::LOOP_LEFT:
    case InstrOp::DIP: return util::showCon(out, prec, name, c1);
    case InstrOp::DIPN: return util::showCon(out, prec, name, idx, c1);
    case InstrOp::AnnLAMBDA:
    // The lambda body goes through ShowRemFail instead of ShowInstrP, so the text also says
    // whether the body always fails.
    case InstrOp::AnnLAMBDA_REC: return util::showCon(out, prec, name, a, ShowRemFail{i});
    case InstrOp::AnnVIEW: return util::showCon(out, prec, name, a, i.get<ViewName>());
    case InstrOp::AnnSELF: {
      // The call is written only when showCon reaches this argument, at the precedence it passes
      // in. The closure refers to i, which outlives the showCon call below.
      auto epc = util::showsWith([&](std::string& o, int p) {
        showsPrecSomeEntrypointCall(o, p, *i.get<std::shared_ptr<const SomeEntrypointCallT>>());
      });
      return util::showCon(out, prec, name, a, epc);
    }
    case InstrOp::AnnCONTRACT: return util::showCon(out, prec, name, a, ShowEpName{i.get<EpNameField>()});
    case InstrOp::AnnCREATE_CONTRACT: return util::showCon(out, prec, name, a, ShowContract{i.contract()});
    case InstrOp::AnnSAPLING_EMPTY_STATE: return util::showCon(out, prec, name, a, util::SingNat{i.n});
    // This op's annotations are a plain vector in the node's payload, so the list in a is not used
    // for it.
    case InstrOp::AnnMIN_BLOCK_TIME: return util::showCon(out, prec, name, i.get<std::vector<AnyAnn>>());
    case InstrOp::AnnEMIT: {
      const auto& e = i.get<EmitField>();
      return util::showCon(out, prec, name, a, e.tag, e.notes);
    }
    // An op with a payload or children needs its own case above; if it fell through to here, only
    // its name and annotations would be written.
    default:
      // The rest hold an annotation list or nothing.
      if (instrOpAnnShape(i.op).empty()) return util::showCon(out, prec, name);
      return util::showCon(out, prec, name, a);
  }
}

void showsPrecPrintComment(std::string& out, int prec, const PrintComment& c) {
  // Pieces are written as a bracketed list with commas and no spaces: a text followed by a stack
  // reference gives "[Left ...,Right ...]", and no pieces give "[]".
  auto pieces = util::showsWith([&](std::string& o, int) {
    o += '[';
    bool first = true;
    for (const PrintCommentPiece& p : c.unPrintComment) {
      if (!first) o += ',';
      first = false;
      if (const auto* t = std::get_if<std::string>(&p)) {
        // Precedence 0 is enough inside the list, since the brackets and commas already separate
        // the items; the constructor needs no parentheses of its own.
        util::showCon(o, 0, "Left", *t);
      } else {
        util::showCon(o, 0, "Right", std::get<StackRef>(p));
      }
    }
    o += ']';
  });
  util::showRecord(out, prec, "PrintComment", util::field("unPrintComment", pieces));
}

struct ShowPrintComment {
  const PrintComment& c;
};
void showsPrec(std::string& out, int prec, const ShowPrintComment& s) { showsPrecPrintComment(out, prec, s.c); }

std::string_view commentTypeName(CommentTypeKind k) {
  switch (k) {
    case CommentTypeKind::FunctionStarts: return "FunctionStarts";
    case CommentTypeKind::FunctionEnds: return "FunctionEnds";
    case CommentTypeKind::StatementStarts: return "StatementStarts";
    case CommentTypeKind::StatementEnds: return "StatementEnds";
    case CommentTypeKind::JustComment: return "JustComment";
    // The CommentType printer below handles StackTypeComment before it asks for a name, so from
    // there this branch is not reached for that kind.
    default: return "StackTypeComment";
  }
}

}  // namespace

void showsPrec(std::string& out, int prec, const StackRef& r) { util::showCon(out, prec, "StackRef", r.index); }

void showsPrec(std::string& out, int prec, const PrintComment& c) { showsPrecPrintComment(out, prec, c); }

void showsPrec(std::string& out, int prec, const CommentType& c) {
  // This kind carries a stack and the other kinds carry a text, so the kind decides which field of
  // c is read.
  if (c.kind == CommentTypeKind::StackTypeComment) {
    util::showCon(out, prec, "StackTypeComment", c.stack);
  } else {
    util::showCon(out, prec, commentTypeName(c.kind), c.text);
  }
}

void showsPrec(std::string& out, int prec, const TestAssert& t) {
  util::showCon(out, prec, "TestAssert", t.name, ShowPrintComment{t.comment}, ShowInstrP{t.instr});
}

// The kind selects the payload alternative to read. The two must agree, because std::get throws
// std::bad_variant_access on a mismatch.
void showsPrecExtInstr(std::string& out, int prec, const ExtInstr& e) {
  switch (e.kind) {
    case ExtInstrKind::TEST_ASSERT: return util::showCon(out, prec, "TEST_ASSERT", std::get<TestAssert>(e.payload));
    case ExtInstrKind::PRINT: return util::showCon(out, prec, "PRINT", std::get<PrintComment>(e.payload));
    // The payload is not read here: each doc item gives the same placeholder.
    case ExtInstrKind::DOC_ITEM: return util::showCon(out, prec, "DOC_ITEM", util::ShowRaw{"<doc item>"});
    case ExtInstrKind::COMMENT_ITEM: return util::showCon(out, prec, "COMMENT_ITEM", std::get<CommentType>(e.payload));
    default: {
      const auto& box = std::get<std::shared_ptr<const StackTypePatternBox>>(e.payload);
      return util::showCon(out, prec, "STACKTYPE", box->pattern);
    }
  }
}

// Iterative along the second part of Seq chains: "Seq a (Seq b c)" closes its parentheses at
// the end.
void showsPrecInstr(std::string& out, int prec, const Instr& i) {
  // Precondition for showsPrecNode: this loop consumes every Seq along the second parts, so the
  // node handed over at the end is never a Seq.
  const Instr* cur = &i;
  // Counts the parentheses opened so far, all of which close together after the last step. At
  // precedence 0, Seq a (Seq b c) writes "Seq a " with open at 0, then "(Seq b " with open at 1,
  // then c and one ")".
  std::size_t open = 0;
  while (cur->op == InstrOp::Seq) {
    if (prec >= appPrec1) {
      out += '(';
      ++open;
    }
    out += "Seq ";
    // Only the second part is followed by the loop. The first part recurses, so a chain nested to
    // the left uses call depth for each level.
    showsPrec(out, appPrec1, ShowInstrP{cur->c1});
    out += ' ';
    // A missing second part ends the chain early, so the parentheses opened so far must be closed
    // here as well.
    if (!cur->c2) {
      out += "<instr>";
      out.append(open, ')');
      return;
    }
    cur = cur->c2.get();
    // From the second link on, each node is an argument of the Seq before it, whatever precedence
    // the caller gave.
    prec = appPrec1;
  }
  showsPrecNode(out, prec, *cur);
  out.append(open, ')');
}

void showsPrec(std::string& out, int prec, const Instr& i) { showsPrecInstrHook(out, prec, i); }

std::string showInstr(const Instr& i) {
  std::string out;
  showsPrecInstrHook(out, 0, i);
  return out;
}

// ---- contracts and views ------------------------------------------------------------------------

namespace {

struct ShowCode {
  const Instr* code;
};
// The precedence passed in is ignored and the code is written at 0, so code in a record field gets
// no outer parentheses.
void showsPrec(std::string& out, int, const ShowCode& s) {
  if (s.code) {
    showsPrecInstrHook(out, 0, *s.code);
  } else {
    out += "<instr>";
  }
}

}  // namespace

void showsPrecView(std::string& out, int prec, const View& v) {
  util::showRecord(out, prec, "View", util::field("vName", v.vName), util::field("vArgument", v.vArgument),
                   util::field("vReturn", v.vReturn), util::field("vCode", ShowCode{v.vCode.get()}));
}

void showsPrecSomeView(std::string& out, int prec, const SomeView& v) {
  util::showParen(out, prec >= appPrec1, [&] {
    out += "SomeView ";
    showsPrecView(out, appPrec1, *v);
  });
}

void showsPrecViewsSet(std::string& out, int prec, const ViewsSet& s) {
  // Entries are written as "(name,view)" pairs in the iteration order of the set; an empty set
  // gives "fromList []".
  auto views = util::showsWith([&](std::string& o, int) {
    o += "fromList [";
    bool first = true;
    for (const auto& [name, v] : s.unViewsSetF) {
      if (!first) o += ',';
      first = false;
      o += '(';
      util::showsAt(o, 0, name);
      o += ',';
      // The comma and the enclosing pair delimit the view, so precedence 0 leaves "SomeView ..."
      // without parentheses.
      showsPrecSomeView(o, 0, v);
      o += ')';
    }
    o += ']';
  });
  util::showRecord(out, prec, "UnsafeViewsSet", util::field("unViewsSet", views));
}

void showsPrecTypedContract(std::string& out, int prec, const Contract& c) {
  // The nested records are closures that showRecord runs when it reaches their field, so the text
  // is appended in field order and not in the order they are defined here. They capture c by
  // reference and are used up before this function returns.
  auto code = util::showsWith([&](std::string& o, int p) {
    util::showRecord(o, p, "ContractCode", util::field("unContractCode", ShowCode{c.cCode.get()}));
  });
  auto paramNotes = util::showsWith([&](std::string& o, int p) {
    util::showRecord(o, p, "UnsafeParamNotes", util::field("pnNotes", c.cParamNotes.pnNotes),
                     util::field("pnRootAnn", c.cParamNotes.pnRootAnn));
  });
  auto views = util::showsWith([&](std::string& o, int p) { showsPrecViewsSet(o, p, c.cViews); });
  util::showRecord(out, prec, "Contract", util::field("cCode", code), util::field("cParamNotes", paramNotes),
                   util::field("cStoreNotes", c.cStoreNotes), util::field("cViews", views),
                   util::field("cEntriesOrder", c.cEntriesOrder));
}

void showsPrec(std::string& out, int prec, const SomeContract& c) {
  // The contract pointer is dereferenced without a test, so it must be set; the same holds for
  // SomeContractAndStorage below.
  util::showCon(out, prec, "SomeContract", ShowContract{*c.contract});
}

void showsPrec(std::string& out, int prec, const SomeContractAndStorage& c) {
  util::showCon(out, prec, "SomeContractAndStorage", ShowContract{*c.contract}, c.storage);
}

}  // namespace tarvek::michelson::typed
