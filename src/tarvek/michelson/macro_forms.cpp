// The debugging and rendered text forms of the macro tree (the JSON forms: macro_forms_json.cpp).
#include <string>
#include <tuple>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

namespace u = untyped;

// ---- debug text ---------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const PairStruct& s) {
  // A leaf prints its field annotation and a node prints both subtrees, which showCon receives as
  // the pointed-to values so that the structure shows and not addresses.
  if (const auto* f = std::get_if<PairStruct::F>(&s.v))
    util::showCon(out, prec, "F", f->ann);
  else {
    // With F ruled out, P is taken as the only alternative left. If a third one were added to the
    // variant, std::get would throw here.
    const auto& p = std::get<PairStruct::P>(s.v);
    util::showCon(out, prec, "P", *p.left, *p.right);
  }
}

void showsPrec(std::string& out, int prec, const UnpairStruct& s) {
  // The unpair leaf carries no annotation, so its bare name is appended directly and the
  // precedence plays no part.
  if (std::holds_alternative<UnpairStruct::UF>(s.v))
    out += "UF";
  else {
    const auto& p = std::get<UnpairStruct::UP>(s.v);
    util::showCon(out, prec, "UP", *p.left, *p.right);
  }
}

// The precedence goes unnamed because a single letter needs no parentheses at any level.
void showsPrec(std::string& out, int, CadrStruct s) { out += s == CadrStruct::A ? 'A' : 'D'; }

// Each of the three kinds shows its payload and then its source position. The rendered form,
// buildParsedOp, leaves the position out, so two operations that differ only in position can be
// told apart here but not there.
void showsPrec(std::string& out, int prec, const ParsedOp& op) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Prim>)
          util::showCon(out, prec, "Prim", x.instr, x.pos);
        else if constexpr (std::is_same_v<X, Mac>)
          util::showCon(out, prec, "Mac", *x.macro, x.pos);
        else
          util::showCon(out, prec, "Seq", x.ops, x.pos);
      },
      op.v);
}

void showsPrec(std::string& out, int prec, const Macro& m) {
  // When keptValueAnn returns an annotation, that annotation is shown as the constructor's one
  // argument and fields() is not consulted. The rendered form and both JSON writers make the same
  // choice, so a change here belongs in all of them.
  if (const VarAnn* a = keptValueAnn(m)) return util::showCon(out, prec, macroConName(m), *a);
  std::visit(
      [&](const auto& x) {
        // Unpacks the tuple from fields() into separate arguments, so the order of the fields in
        // that tuple is the order in which they are printed. A constructor with an empty tuple
        // passes just its name.
        std::apply([&](const auto&... fs) { util::showCon(out, prec, macroConName(m), fs...); },
                   x.fields());
      },
      m.v);
}

// ---- rendered text ------------------------------------------------------------------------------

namespace {

// Adapter through which the generic instruction printer handles nested operations: it forwards
// documents to renderParsedOp and reports every operation as printable.
struct ParsedOpRender {
  util::Doc toDoc(util::RenderContext c, const ParsedOp& op) const { return renderParsedOp(c, op); }
  bool isPrintable(const ParsedOp&) const { return true; }
};

void buildInstr(std::string& out, const ParsedInstr& i) {
  u::buildInstrAbstract(out, ParsedOpRender{}, [](std::string& o, const ParsedOp& op) { buildParsedOp(o, op); },
                        i);
}

// Writes the elements between brackets, separated by a comma with no space, so the path A, D
// becomes "[A,D]" and an empty list "[]". The fields in buildCon are separated by a comma and a
// space instead.
template <class T, class B>
void buildList(std::string& out, const std::vector<T>& xs, B&& build) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    build(out, xs[i]);
  }
  out += ']';
}
void buildOps(std::string& out, const ParsedOps& ops) {
  buildList(out, ops, [](std::string& o, const ParsedOp& op) { buildParsedOp(o, op); });
}
void buildPath(std::string& out, const std::vector<CadrStruct>& path) {
  buildList(out, path, [](std::string& o, CadrStruct s) { buildCadrStruct(o, s); });
}

// One field of the generic "<NAME: f1, f2>" form.
struct BuildField {
  std::string& out;
  void operator()(const ParsedInstr& i) const { buildInstr(out, i); }
  void operator()(const ParsedOps& ops) const { buildOps(out, ops); }
  void operator()(const std::vector<CadrStruct>& p) const { buildPath(out, p); }
  void operator()(const VarAnn& a) const { out += '@' + a.unAnnotation; }
  void operator()(const FieldAnn& a) const { out += '%' + a.unAnnotation; }
  void operator()(const TypeAnn& a) const { out += ':' + a.unAnnotation; }
  void operator()(std::uint64_t n) const { out += std::to_string(n); }
  void operator()(const PairStruct& s) const { buildPairStruct(out, s); }
  void operator()(const UnpairStruct& s) const { buildUnpairStruct(out, s); }
};

template <class... Fs>
void buildCon(std::string& out, std::string_view name, const Fs&... fs) {
  // A constructor without fields is its bare name, with no angle brackets.
  if constexpr (sizeof...(Fs) == 0) {
    out += name;
  } else {
    out += '<';
    out += name;
    out += ": ";
    // The fold runs left to right, and "first" holds back the separator before the first field. A
    // node with leaves annotated a and b gives "<P: <F: %a>, <F: %b>>".
    bool first = true;
    BuildField b{out};
    ((out += first ? "" : ", ", first = false, b(fs)), ...);
    out += '>';
  }
}

}  // namespace

// Recurses through buildInstr, buildMacro or buildOps, each of which can come back here for nested
// operations. The closing bracket is shared by the three branches, so each branch opens exactly
// one.
void buildParsedOp(std::string& out, const ParsedOp& op) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, Prim>) {
          out += "<Prim: ";
          buildInstr(out, x.instr);
        } else if constexpr (std::is_same_v<X, Mac>) {
          out += "<Mac: ";
          buildMacro(out, *x.macro);
        } else {
          out += "<Seq: ";
          buildOps(out, x.ops);
        }
        out += '>';
      },
      op.v);
}

void buildMacro(std::string& out, const Macro& m) {
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        // These two constructors must be caught before the generic form, which would print their
        // own constructor name and separate the fields differently. With count 3 and annotation x,
        // CARN gives "<CAR: #3,@x>".
        if constexpr (std::is_same_v<X, Macro::CARN> || std::is_same_v<X, Macro::CDRN>) {
          // The count first, after "#", then "," and the annotation.
          out += std::is_same_v<X, Macro::CARN> ? "<CAR: #" : "<CDR: #";
          out += std::to_string(x.n);
          out += ",@";
          out += x.va.unAnnotation;
          out += '>';
        } else if (const VarAnn* a = keptValueAnn(m)) {
          buildCon(out, macroConName(m), *a);
        } else {
          std::apply([&](const auto&... fs) { buildCon(out, macroConName(m), fs...); }, x.fields());
        }
      },
      m.v);
}

void buildPairStruct(std::string& out, const PairStruct& s) {
  if (const auto* f = std::get_if<PairStruct::F>(&s.v))
    buildCon(out, "F", f->ann);
  else {
    const auto& p = std::get<PairStruct::P>(s.v);
    buildCon(out, "P", *p.left, *p.right);
  }
}

void buildUnpairStruct(std::string& out, const UnpairStruct& s) {
  // The leaf adds no brackets of its own, so a node of a leaf and a two-leaf node reads "<UP: UF,
  // <UP: UF, UF>>".
  if (std::holds_alternative<UnpairStruct::UF>(s.v))
    out += "UF";
  else {
    const auto& p = std::get<UnpairStruct::UP>(s.v);
    buildCon(out, "UP", *p.left, *p.right);
  }
}

void buildCadrStruct(std::string& out, CadrStruct s) { out += s == CadrStruct::A ? 'A' : 'D'; }

// Convenience form that starts from an empty string. The overload taking a string appends and
// keeps what is already there, which is what lets the recursion share one buffer.
std::string buildParsedOp(const ParsedOp& op) {
  std::string out;
  buildParsedOp(out, op);
  return out;
}
std::string buildMacro(const Macro& m) {
  std::string out;
  buildMacro(out, m);
  return out;
}

}  // namespace tarvek::michelson
