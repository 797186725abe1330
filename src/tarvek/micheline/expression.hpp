#pragma once
// Micheline expressions: the tree (integers, strings, bytes, sequences, primitive applications),
// its annotations, the table of primitive names, and the text, debug and JSON forms.
//
// Only regular expressions exist: their extension values carry nothing, so they are left out of
// the nodes and shown as "()" in the debug text; no node of the extension alternative exists.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::micheline {

using Bytes = std::vector<std::uint8_t>;

// Deepest nesting of expressions the readers accept (binary and JSON); deeper input is refused
// rather than exhausting the native stack.
inline constexpr std::size_t kMaxExpressionDepth = 10000;

// ---- primitives -------------------------------------------------------------------------------

// A primitive's name; any text, only the binary codec needs it to be in the table.
struct MichelinePrimitive {
  std::string name;
  friend bool operator==(const MichelinePrimitive&, const MichelinePrimitive&) = default;
};

inline constexpr std::size_t michelinePrimitiveCount = 157;
// The 157 names in code order.
const std::vector<std::string_view>& michelinePrimitiveTable();
// The name of a code, nothing from 157 on.
std::optional<std::string_view> primitiveNameOfCode(std::size_t code);
// The code of a name, compared exactly (case included).
std::optional<std::uint8_t> primitiveCodeOfName(std::string_view name);

// ---- annotations ------------------------------------------------------------------------------

// The constructors in declaration order: type, variable, field.
enum class AnnotationKind : std::uint8_t { AnnotationType, AnnotationVariable, AnnotationField };

// A Micheline annotation: its kind and the body without the prefix.
struct Annotation {
  AnnotationKind kind = AnnotationKind::AnnotationType;
  std::string text;
  friend bool operator==(const Annotation&, const Annotation&) = default;
};

inline Annotation AnnotationType(std::string t) { return {AnnotationKind::AnnotationType, std::move(t)}; }
inline Annotation AnnotationVariable(std::string t) { return {AnnotationKind::AnnotationVariable, std::move(t)}; }
inline Annotation AnnotationField(std::string t) { return {AnnotationKind::AnnotationField, std::move(t)}; }

inline bool isTypeAnnotation(const Annotation& a) { return a.kind == AnnotationKind::AnnotationType; }
inline bool isVariableAnnotation(const Annotation& a) { return a.kind == AnnotationKind::AnnotationVariable; }
inline bool isFieldAnnotation(const Annotation& a) { return a.kind == AnnotationKind::AnnotationField; }
inline bool isEmptyExpAnnotation(const Annotation& a) { return a.text.empty(); }

// ":", "@" or "%".
std::string_view annotationPrefix(AnnotationKind k);
// The prefix followed by the body, unchanged.
std::string annotationToText(const Annotation& a);
// The annotation body check: the empty text, "@", "%" and "%%" pass; otherwise an ASCII letter,
// digit or "_" first, then also ".", "%", "@". The error text names the first bad character.
util::Expected<void, std::string> checkAnnotationBody(std::string_view body);
// Reads the prefixed text form; the failures are "Annotation '' is missing an annotation
// prefix.", "Unknown annotation type: <t>" and "Failed to parse annotation '<t>': <e>".
util::Expected<Annotation, std::string> annotationFromText(std::string_view text);

// ---- the tree ---------------------------------------------------------------------------------

class Exp;

struct MichelinePrimAp {
  MichelinePrimitive mpaPrim;
  std::vector<Exp> mpaArgs;
  std::vector<Annotation> mpaAnnots;
  friend bool operator==(const MichelinePrimAp&, const MichelinePrimAp&);
};

// The alternatives, in declaration order.
enum class ExpKind : std::uint8_t { ExpInt, ExpString, ExpBytes, ExpSeq, ExpPrim };

struct ExpNode;

// An immutable expression; copies share the node. The default value is the empty sequence.
class Exp {
public:
  Exp();

  ExpKind kind() const;
  bool isInt() const { return kind() == ExpKind::ExpInt; }
  bool isString() const { return kind() == ExpKind::ExpString; }
  bool isBytes() const { return kind() == ExpKind::ExpBytes; }
  bool isSeq() const { return kind() == ExpKind::ExpSeq; }
  bool isPrim() const { return kind() == ExpKind::ExpPrim; }

  // The payload of the alternative; another alternative raises InternalError.
  const mpz_class& integer() const;
  const std::string& string() const;
  const Bytes& bytes() const;
  const std::vector<Exp>& seq() const;
  const MichelinePrimAp& prim() const;

  // Structural equality; shared nodes compare at once.
  friend bool operator==(const Exp& a, const Exp& b);

  explicit Exp(std::shared_ptr<const ExpNode> node) : node_(std::move(node)) {}

private:
  friend struct ExpNode;
  std::shared_ptr<const ExpNode> node_;
};

using Expression = Exp;

Exp ExpInt(mpz_class n);
Exp ExpString(std::string s);
Exp ExpBytes(Bytes b);
Exp ExpSeq(std::vector<Exp> xs);
Exp ExpPrim(MichelinePrimAp p);

inline Exp regularInt(mpz_class n) { return ExpInt(std::move(n)); }
inline Exp regularString(std::string s) { return ExpString(std::move(s)); }
inline Exp regularBytes(Bytes b) { return ExpBytes(std::move(b)); }
inline Exp regularSeq(std::vector<Exp> xs) { return ExpSeq(std::move(xs)); }
inline Exp regularPrim(MichelinePrimAp p) { return ExpPrim(std::move(p)); }
Exp regularPrimApp(std::string prim, std::vector<Exp> args = {}, std::vector<Annotation> annots = {});

// The primitive application of an expression, or null for the other alternatives.
const MichelinePrimAp* matchExpPrim(const Exp& e);

// ---- text form (for messages; not read back) --------------------------------------------------

// Integers in decimal, strings as they stand, bytes in base58check, "(a, b)" for sequences,
// "name (args) annots" for primitive applications.
void buildExp(std::string& out, const Exp& e);
std::string buildExp(const Exp& e);
inline std::string buildAnnotation(const Annotation& a) { return annotationToText(a); }

// ---- debug text -------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const MichelinePrimitive& p);
void showsPrec(std::string& out, int prec, const Annotation& a);
void showsPrec(std::string& out, int prec, const MichelinePrimAp& p);
void showsPrec(std::string& out, int prec, const Exp& e);

// ---- immediate sub-expressions ----

// The node rebuilt with f applied, in order, to each immediate sub-expression: the elements of
// a sequence, the arguments of a primitive application (never its name or annotations). f's
// results are not looked into; a node without sub-expressions comes back without a call.
template <class F>
Exp expChildren(F&& f, const Exp& e) {
  if (e.isSeq()) {
    std::vector<Exp> xs;
    xs.reserve(e.seq().size());
    for (const Exp& x : e.seq()) xs.push_back(f(x));
    return ExpSeq(std::move(xs));
  }
  if (e.isPrim()) {
    const MichelinePrimAp& p = e.prim();
    std::vector<Exp> args;
    args.reserve(p.mpaArgs.size());
    for (const Exp& x : p.mpaArgs) args.push_back(f(x));
    return ExpPrim(MichelinePrimAp{p.mpaPrim, std::move(args), p.mpaAnnots});
  }
  return e;
}

// ---- JSON form --------------------------------------------------------------------------------

util::Json toJSONMichelineAnnotation(const Annotation& a);
void toEncodingMichelineAnnotation(std::string& out, const Annotation& a);
util::Json toJSONListMichelineAnnotation(const std::vector<Annotation>& as);
void toEncodingListMichelineAnnotation(std::string& out, const std::vector<Annotation>& as);
// A JSON string read with annotationFromText; else the mismatch under "Annotation".
util::Decoded<Annotation> parseJSONMichelineAnnotation(const util::JsonCursor& c);
util::Decoded<std::vector<Annotation>> parseJSONListMichelineAnnotation(const util::JsonCursor& c);

// {"int": "5"}, {"string": ..}, {"bytes": "00ff"}, arrays for sequences, and
// {"annots", "args", "prim"} (empty lists left out) for primitive applications.
util::Json toJSONExpression(const Exp& e);
void toEncodingExpression(std::string& out, const Exp& e);
std::string toEncodingExpression(const Exp& e);
util::Json toJSONListExpression(const std::vector<Exp>& es);
void toEncodingListExpression(std::string& out, const std::vector<Exp>& es);
util::Json toJSONMichelinePrimAp(const MichelinePrimAp& p);
void toEncodingMichelinePrimAp(std::string& out, const MichelinePrimAp& p);
util::Json toJSONListMichelinePrimAp(const std::vector<MichelinePrimAp>& ps);
void toEncodingListMichelinePrimAp(std::string& out, const std::vector<MichelinePrimAp>& ps);

// Tries, in order: a sequence, a primitive application, a string, an integer, bytes; the
// failure of the last try is the result when none succeeds.
util::Decoded<Exp> parseJSONExpression(const util::JsonCursor& c);
util::Decoded<std::vector<Exp>> parseJSONListExpression(const util::JsonCursor& c);
util::Decoded<MichelinePrimAp> parseJSONMichelinePrimAp(const util::JsonCursor& c);
util::Decoded<std::vector<MichelinePrimAp>> parseJSONListMichelinePrimAp(const util::JsonCursor& c);

}  // namespace tarvek::micheline
