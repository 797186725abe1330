#pragma once
// Typed instructions: one immutable "fat" node per instruction. The op tag (instr.def) says
// which fields mean something; the typechecker fills them after checking the op's typing rule,
// so no consumer checks types again.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/michelson/doc_item.hpp"
#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/classify.hpp"
#include "tarvek/michelson/typed/instr_op.hpp"
#include "tarvek/michelson/typed/instr_ptr.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/util/peano_natural.hpp"

namespace tarvek::michelson::typed {

using internal::ViewName;

struct Value;
using ValueP = std::shared_ptr<const Value>;
struct Contract;
struct SomeEntrypointCallT;

// ---- extension instructions and metadata ------------------------------------------------------

// A stack cell, 0 at the top; the typechecker checked that the stack is deep enough.
struct StackRef {
  util::PeanoNatural index;
  friend bool operator==(const StackRef&, const StackRef&) = default;
};
using PrintCommentPiece = std::variant<std::string, StackRef>;
struct PrintComment {
  std::vector<PrintCommentPiece> unPrintComment;
  friend bool operator==(const PrintComment&, const PrintComment&) = default;
};
// "StackRef {2}": the index in decimal.
void buildTypedStackRef(std::string& out, const StackRef& r);
// The pieces of a, then those of b; the empty comment is neutral.
PrintComment operator+(PrintComment a, const PrintComment& b);
inline PrintComment emptyPrintComment() { return {}; }
// A literal standing for a comment: a single text piece (surrogates become U+FFFD).
PrintComment printCommentFromString(std::u32string_view s);

struct TestAssert {
  std::string name;
  PrintComment comment;
  InstrP instr;  // leaves a bool on top
};

enum class CommentTypeKind : std::uint8_t {
  FunctionStarts, FunctionEnds, StatementStarts, StatementEnds, JustComment, StackTypeComment,
};
struct CommentType {
  CommentTypeKind kind;
  std::string text;                      // all but StackTypeComment
  std::optional<std::vector<T>> stack;   // StackTypeComment: the types, top first
  friend bool operator==(const CommentType&, const CommentType&) = default;
};
// A literal standing for a comment kind: JustComment (surrogates become U+FFFD).
CommentType commentTypeFromString(std::u32string_view s);

// A stack-type assertion keeps its pattern as written.
struct StackTypePatternBox {
  untyped::StackTypePattern pattern;
};
// Documentation travels as data: DOC_ITEM carries an item, DocGroup a grouping (doc_item.hpp).
using michelson::ItemGrouping;
using michelson::SomeDocItem;
// Metadata: a value with its text form (full evaluation is a no-op for immutable values).
struct MetaValue {
  virtual ~MetaValue() = default;
  virtual void showsPrec(std::string& out, int prec) const = 0;
};
struct SomeMeta {
  std::shared_ptr<const MetaValue> value;
};

enum class ExtInstrKind : std::uint8_t { TEST_ASSERT, PRINT, DOC_ITEM, COMMENT_ITEM, STACKTYPE };
struct ExtInstr {
  ExtInstrKind kind;
  std::variant<TestAssert, PrintComment, SomeDocItem, CommentType,
               std::shared_ptr<const StackTypePatternBox>>
      payload;
};

// The entrypoint name of CONTRACT (empty: the default entrypoint).
struct EpNameField {
  std::string unEpName;
  friend bool operator==(const EpNameField&, const EpNameField&) = default;
};
// EMIT: the event tag and the payload type as written (absent when no type was written).
struct EmitField {
  FieldAnn tag;
  std::optional<Notes> notes;
};

// The rarer payloads, by op: WithLoc position, Meta, Ext, DocGroup, PUSH value, VIEW name,
// CONTRACT entrypoint, SELF entrypoint call, CREATE_CONTRACT contract, MIN_BLOCK_TIME
// annotations, EMIT tag and notes.
using InstrExtra =
    std::variant<std::monostate, ErrorSrcPos, SomeMeta, std::shared_ptr<const ExtInstr>,
                 ItemGrouping, ValueP, ViewName, EpNameField,
                 std::shared_ptr<const SomeEntrypointCallT>, std::shared_ptr<const Contract>,
                 std::vector<AnyAnn>, EmitField>;

// ---- the node ---------------------------------------------------------------------------------

// A node lives in the node region it was built in (instr_ptr.hpp) and goes with it; the region
// runs the destructor only of the nodes that own something outside it (a rarer payload).
struct Instr {
  // The op and its flag sit in the room the payload leaves at its end.
  [[no_unique_address]] InstrExtra extra;
  InstrOp op;
  // LAMBDA / LAMBDA_REC: the body is RfAlwaysFails (else RfNormal).
  bool alwaysFails = false;
  // No op has both: they share their room (an op without either reads both as zero).
  union {
    // DROPN, DUPN, DIG, DUG, PAIRN, UNPAIRN, GETN, UPDATEN, DIPN: the index;
    // SAPLING_EMPTY_STATE: the memo size.
    std::uint64_t n = 0;
    // The operation record of the arithmetic, unary and conversion ops (arith.hpp).
    const void* arith;
  };
  // The annotation list of the Ann ops (never null for them): one of the process's lists of
  // empty annotations, or a list in a node region that the node's region keeps.
  const Anns* anns = nullptr;
  // Children: the wrapped instruction, body, first branch / part (c1) and second (c2); the
  // lambda body of LAMBDA / LAMBDA_REC (c1).
  InstrRef c1, c2;
  // The types the typechecker found (the evidence singletons), in the op's evidence order.
  T ty1, ty2;

  Instr() = default;
  // A node of children only, and one of children and one rarer payload, built with their fields
  // (the wrapper and sequence nodes are a good part of a typed tree).
  Instr(InstrOp o, InstrRef a, InstrRef b) : op(o), c1(a), c2(b) {}
  template <class E>
  Instr(InstrOp o, InstrRef a, std::in_place_type_t<E> t, const E& e) : extra(t, e), op(o), c1(a) {}
  // An Ann op with its annotation list and evidence types.
  Instr(InstrOp o, const Anns* a, T t1, T t2) : op(o), anns(a), ty1(t1), ty2(t2) {}
  Instr(const Instr&) = default;
  Instr(Instr&&) = default;
  Instr& operator=(const Instr&) = default;
  Instr& operator=(Instr&&) = default;

  const InstrClass& cls() const { return instrOpClass(op); }
  const Anns& annList() const;
  util::PeanoNatural index() const { return util::peanoNatural(n); }
  template <class X>
  const X& get() const {
    return std::get<X>(extra);
  }
  template <class Op>
  const Op* arithOp() const {
    return static_cast<const Op*>(arith);
  }
  const ErrorSrcPos& srcPos() const { return get<ErrorSrcPos>(); }
  const ExtInstr& ext() const { return *get<std::shared_ptr<const ExtInstr>>(); }
  const ValueP& pushValue() const { return get<ValueP>(); }
  const Contract& contract() const { return *get<std::shared_ptr<const Contract>>(); }
};

// A node of these fields, in the region this thread builds in; the fields' children must be
// kept alive by the caller until it returns.
InstrP makeInstr(Instr fields);
// A new node from the fields of `base` (same op) with other children.
InstrP withChildren(const Instr& base, const InstrP& c1, const InstrP& c2);

// The annotation list a constructor takes: a list of its own, or one of the process's. The lists
// of empty annotations (most code has nothing else) are shared by the whole process and never
// freed, and `annsOf` hands them over without building a list for each instruction.
class AnnsArg {
public:
  AnnsArg() = default;
  AnnsArg(Anns a) : own_(std::move(a)) {}
  explicit AnnsArg(const Anns* processList) : shared_(processList) {}
  // The process's list when it is one, else null (then `own` holds the list).
  const Anns* shared() const { return shared_; }
  Anns& own() { return own_; }

private:
  Anns own_;
  const Anns* shared_ = nullptr;
};
// The list of exactly these elements; the shared one when they are all empty annotations.
AnnsArg annsOf(std::initializer_list<AnnsElem> elems);

// ---- construction, fields in stored order (evidence first) -----------------------------------

InstrP WithLoc(ErrorSrcPos pos, InstrP i);
InstrP Meta(SomeMeta meta, InstrP i);
InstrP Seq(InstrP a, InstrP b);
InstrP Nop();
InstrP Ext(ExtInstr e);
InstrP Nested(InstrP i);
InstrP DocGroup(ItemGrouping g, InstrP i);
// A located block whose own instructions carry no position (a macro's expansion) runs as one
// step: StepScope(pos, b) is `WithLoc pos (Meta b)`, the Meta marking the block as one
// instruction of the source, which untyping and equality see through.
InstrP StepScope(ErrorSrcPos pos, InstrP block);
const SomeMeta& stepScopeMeta();
// Whether the node is the Meta of a StepScope.
bool isStepScope(const Instr& i);
InstrP AnnCAR(AnnsArg a);
InstrP AnnCDR(AnnsArg a);
InstrP DROP();
InstrP DROPN(util::PeanoNatural n);
InstrP AnnDUP(DupableScope s, AnnsArg a);
InstrP AnnDUPN(DupableScope s, AnnsArg a, util::PeanoNatural n);
InstrP SWAP();
InstrP DIG(util::PeanoNatural n);
InstrP DUG(util::PeanoNatural n);
InstrP AnnPUSH(ConstantScope s, AnnsArg a, ValueP v);
InstrP AnnSOME(AnnsArg a);
InstrP AnnNONE(T a, AnnsArg anns);
InstrP AnnUNIT(AnnsArg a);
InstrP IF_NONE(InstrP onNone, InstrP onSome);
InstrP AnnPAIR(AnnsArg a);
InstrP AnnUNPAIR(AnnsArg a);
InstrP AnnPAIRN(AnnsArg a, util::PeanoNatural n);
InstrP UNPAIRN(util::PeanoNatural n);
InstrP AnnLEFT(T b, AnnsArg a);
InstrP AnnRIGHT(T a, AnnsArg anns);
InstrP IF_LEFT(InstrP onLeft, InstrP onRight);
InstrP AnnNIL(T p, AnnsArg a);
InstrP AnnCONS(AnnsArg a);
InstrP IF_CONS(InstrP onCons, InstrP onNil);
InstrP AnnSIZE(T container, AnnsArg a);
InstrP AnnEMPTY_SET(T e, Comparable c, AnnsArg a);
InstrP AnnEMPTY_MAP(T k, T v, Comparable c, AnnsArg a);
InstrP AnnEMPTY_BIG_MAP(T k, T v, Comparable c, HasNoBigMap nb, AnnsArg a);
InstrP AnnMAP(T container, T b, AnnsArg a, InstrP body);
InstrP ITER(T container, InstrP body);
InstrP AnnMEM(T container, AnnsArg a);
InstrP AnnGET(T container, T v, AnnsArg a);
InstrP AnnGETN(AnnsArg a, util::PeanoNatural k);
InstrP AnnUPDATE(T container, AnnsArg a);
InstrP AnnUPDATEN(AnnsArg a, util::PeanoNatural k);
InstrP AnnGET_AND_UPDATE(T container, T v, AnnsArg a);
InstrP IF(InstrP onTrue, InstrP onFalse);
InstrP LOOP(InstrP body);
InstrP LOOP_LEFT(InstrP body);
// The body with its RemFail kind (alwaysFails: RfAlwaysFails).
InstrP AnnLAMBDA(T i, T o, AnnsArg a, bool alwaysFails, InstrP body);
InstrP AnnLAMBDA_REC(T i, T o, AnnsArg a, bool alwaysFails, InstrP body);
InstrP AnnEXEC(AnnsArg a);
InstrP AnnAPPLY(ConstantScope s, T b, AnnsArg a);
InstrP DIP(InstrP body);
InstrP DIPN(util::PeanoNatural n, InstrP body);
InstrP FAILWITH(T a, ConstantScope s);
InstrP AnnCAST(T a, AnnsArg anns);
InstrP AnnRENAME(AnnsArg a);
InstrP AnnPACK(PackedValScope s, AnnsArg a);
InstrP AnnUNPACK(UnpackedValScope s, T a, AnnsArg anns);
InstrP AnnCONCAT(T t, AnnsArg a);
InstrP AnnCONCAT_(T t, AnnsArg a);
InstrP AnnSLICE(T t, AnnsArg a);
InstrP AnnISNAT(AnnsArg a);
// Arithmetic: the operation record (arith.hpp) of the operand row.
InstrP AnnArith(InstrOp op, const void* arithRecord, AnnsArg a);
InstrP AnnSUB_MUTEZ(AnnsArg a);
InstrP AnnNOT(T a, const void* unaryRecord, AnnsArg anns);
InstrP AnnCOMPARE(Comparable c, T a, AnnsArg anns);
InstrP AnnNAT(AnnsArg a);
InstrP AnnVIEW(T a, ViewableScope r, AnnsArg anns, ViewName name);
InstrP AnnSELF(ParameterScope p, AnnsArg a, std::shared_ptr<const SomeEntrypointCallT> epc);
InstrP AnnCONTRACT(ParameterScope p, AnnsArg a, EpNameField ep);
InstrP AnnTRANSFER_TOKENS(ParameterScope p, AnnsArg a);
InstrP AnnSET_DELEGATE(AnnsArg a);
InstrP AnnCREATE_CONTRACT(ParameterScope p, StorageScope g, AnnsArg a,
                          std::shared_ptr<const Contract> c);
// The ops whose only field is the annotation list.
InstrP AnnOnly(InstrOp op, AnnsArg a);
InstrP NEVER();
InstrP AnnTICKET_DEPRECATED(Comparable c, AnnsArg a);
InstrP AnnTICKET(Comparable c, AnnsArg a);
InstrP AnnSAPLING_EMPTY_STATE(AnnsArg a, util::SingNat memo);
InstrP AnnMIN_BLOCK_TIME(std::vector<AnyAnn> anns);
InstrP AnnEMIT(PackedValScope s, AnnsArg a, FieldAnn tag, std::optional<Notes> notes);

// Joins with Seq from the right: [a] is a itself, a:rest is Seq(a, join rest).
InstrP concatInstrsNonEmpty(InstrP first, const std::vector<InstrP>& rest);

// ---- plain names -----------------------------------------------------------------------------

// The default annotation list of an op: empty annotations of the shape's tags, and for each
// notes entry the annotation-free notes of the given types, in order.
Anns defaultAnns(InstrOp op, const std::vector<T>& notesTypes = {});
// The instruction has the op, whatever its annotations (wrappers are not looked into).
inline bool matchPlain(InstrOp op, const Instr& i) { return i.op == op; }
inline const Instr* matchPlain(InstrOp op, const InstrP& i) {
  return i && i->op == op ? i.get() : nullptr;
}
// The shared default instruction of an op whose only field is its annotation list.
const InstrP& plainShared(InstrOp op);

// ---- debug texts -------------------------------------------------------------------------------

// "Seq (AnnCAR AnnsNil) (DIPN (PN (SS SZ) 1) DROP)": the op's name, then its data fields at
// precedence 11; evidence is not written. Iterative along Seq chains.
void showsPrecInstr(std::string& out, int prec, const Instr& i);
// Through the instruction text hook of lambda code (value.hpp).
void showsPrec(std::string& out, int prec, const Instr& i);
std::string showInstr(const Instr& i);
void showsPrecExtInstr(std::string& out, int prec, const ExtInstr& e);
void showsPrec(std::string& out, int prec, const StackRef& r);
void showsPrec(std::string& out, int prec, const PrintComment& c);
void showsPrec(std::string& out, int prec, const CommentType& c);
void showsPrec(std::string& out, int prec, const TestAssert& t);

// ---- always failing --------------------------------------------------------------------------

// Whether the code fails on every run (detectAlwaysFailing's choice of RfAlwaysFails).
bool instrAlwaysFails(const Instr& i);

}  // namespace tarvek::michelson::typed
