#pragma once
// A seeded generator of small well-typed contracts: every program typechecks because the
// generator tracks the stack type as it emits each instruction. A program is a list of
// statements over an int on top of the stack (the storage, a lambda's or a view's argument, a
// MAP's element), each leaving the stack's types as they were: blocks, loops, frames (lambda
// calls, LAMBDA_REC, APPLY'd lambdas, views called by VIEW, DIP, DIP n), macros, asserts, empty
// blocks and braced blocks anywhere, and at most one failure. The values they use are
// expressions over int, nat, bool, unit, option, or, pair, list and lambda. The same seed gives
// the same program, on every machine (the random numbers are the generator's own).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvek::test::gen {

// splitmix64: the same numbers from a seed everywhere.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<std::size_t>(hi - lo + 1))); }

private:
  std::uint64_t s_;
};

// ---- types ----

struct Ty {
  enum K : std::uint8_t { Int, Nat, Bool, Unit, Opt, Or, Pair, List, Lam, Addr } k = Int;
  std::vector<Ty> a;
  bool operator==(const Ty& o) const { return k == o.k && a == o.a; }
  std::string text() const {
    switch (k) {
      case Int: return "int";
      case Nat: return "nat";
      case Bool: return "bool";
      case Unit: return "unit";
      case Addr: return "address";
      case Opt: return "(option " + a[0].text() + ")";
      case Or: return "(or " + a[0].text() + " " + a[1].text() + ")";
      case Pair: return "(pair " + a[0].text() + " " + a[1].text() + ")";
      case List: return "(list " + a[0].text() + ")";
      case Lam: return "(lambda " + a[0].text() + " " + a[1].text() + ")";
    }
    return "?";
  }
};
inline Ty tInt() { return {Ty::Int, {}}; }
inline Ty tNat() { return {Ty::Nat, {}}; }
inline Ty tBool() { return {Ty::Bool, {}}; }
inline Ty tUnit() { return {Ty::Unit, {}}; }
inline Ty tAddr() { return {Ty::Addr, {}}; }
inline Ty tOpt(Ty t) { return {Ty::Opt, {std::move(t)}}; }
inline Ty tOr(Ty l, Ty r) { return {Ty::Or, {std::move(l), std::move(r)}}; }
inline Ty tPair(Ty l, Ty r) { return {Ty::Pair, {std::move(l), std::move(r)}}; }
inline Ty tList(Ty t) { return {Ty::List, {std::move(t)}}; }
inline Ty tLam(Ty a, Ty b) { return {Ty::Lam, {std::move(a), std::move(b)}}; }

// ---- code ----

// An instruction with the blocks written after it ("IF" {..} {..}, "LAMBDA int int" {..}), or a
// braced block of its own ({ .. }, `braced`). `alone` puts it on a line of its own.
struct Item {
  std::string head;
  std::vector<std::vector<Item>> blocks;
  bool braced = false;
  bool alone = false;
};
using Seq = std::vector<Item>;

// What a generated program is.
struct Program {
  std::uint64_t seed = 0;
  std::string text;       // the contract file's text
  std::string parameter;  // the launch's parameter and storage
  std::string storage;
  std::string view;       // launched as this on-chain view, or the default entrypoint
  std::string shape;      // the statements, nested as they are
  std::set<std::string> features;
  // The maxValueBytes under which the run fails in the own code of the MAP_C[AD]+R that opens the
  // code (see Plan::valueLimitShape), where the program has one.
  std::optional<std::uint64_t> macroValueBytes;
};

// Where a sequence stands, for the empty blocks' features.
enum class Where : std::uint8_t { Code, Branch, Lambda, Dip, View, Loop, Macro };
inline const char* whereName(Where w) {
  switch (w) {
    case Where::Code: return "code";
    case Where::Branch: return "branch";
    case Where::Lambda: return "lambda";
    case Where::Dip: return "dip";
    case Where::View: return "view";
    case Where::Loop: return "loop";
    case Where::Macro: return "macro";
  }
  return "?";
}

// The statements, each a feature of its own.
inline const std::vector<std::string>& statementKinds() {
  static const std::vector<std::string> kinds = {
      "plain", "if", "if_none", "if_some", "if_left", "if_cons", "loop", "loop_left", "iter", "map", "dip", "dip_n", "diip",
      "lambda", "lambda_rec", "apply", "view", "cadr", "set_car", "set_cdr", "map_car", "map_cdr", "map_cdadr", "duup",
      "unpair", "unpapair", "assert", "assert_some", "assert_none", "assert_left", "assert_right", "assert_cmpeq",
      "assert_eq", "cmp", "ifcmp", "if_zero", "block", "empty", "macro_tail", "rec_macro", "lambda_macro_first", "unpack_lambda",
      "push_lambda", "papair", "if_right", "set_cadr", "macro_tail"};
  return kinds;
}
// How a program may end: normally, or at a failure it reaches.
inline const std::vector<std::string>& endingKinds() {
  static const std::vector<std::string> kinds = {"normal", "failwith", "failwith_tail", "fail_assert", "overflow"};
  return kinds;
}

// What a program must hold: statements it places first where they fit, and its ending.
struct Plan {
  std::vector<std::string> required;
  std::string ending = "normal";
  bool launchView = false;  // the program is launched as its first view
  bool launchEmptyView = false;  // or as a view of its own whose code runs no instruction
  int statements = 8;       // about this many statements in all
  // A MAP_C[AD]+R first in the code, whose own PAIR builds a value larger than any before it, its
  // code ending as valueLimitShapes()[n] says; none where negative (or a view is launched).
  int valueLimitShape = -1;
  int namedEndForm = 0;  // the form of the first named_end statement, in turn (see namedEnd)
};

// The endings of the code of the MAP_C[AD]+R whose own PAIR a bound on the value bytes fails: each
// leaves a block waiting when the code written in it ends. Every macro family last, an empty branch
// taken, a loop's exit, a DIP, calls, and MAP_C[AD]+Rs nested.
inline const std::vector<std::string>& valueLimitShapes() {
  static const std::vector<std::string> shapes = {
      "assert",   "assert_neq", "assert_cmplt", "assert_some", "assert_left", "if_some",     "ifcmpneq",           "diip",
      "if_none",  "if_left",    "if",           "loop",        "loop_left",   "iter",        "dip",                "exec_empty",
      "exec_lambda_assert_some", "map_car_dip", "map_car_map_cdr"};
  return shapes;
}

class Generator {
public:
  Generator(std::uint64_t seed, Plan plan) : seed_(seed), rng_(seed * 0x2545F4914F6CDD1Dull + 17), plan_(std::move(plan)) {
    pending_ = plan_.required;
    budget_ = plan_.statements;
    if (plan_.ending != "normal") failAt_ = rng_.between(std::max(1, plan_.statements / 2), plan_.statements + 2);
  }

  Program build() {
    Program p;
    p.seed = seed_;
    Seq code;
    // The root's start: the storage, or the parameter added to it.
    const bool withParameter = !plan_.launchView && rng_.chance(30);
    // A lambda in the parameter: its code stands in the parameter's text.
    const bool lambdaParameter = !plan_.launchView && !withParameter && rng_.chance(20);
    st_ = {tPair(withParameter ? tInt() : tUnit(), tInt())};
    if (lambdaParameter) {
      st_ = {tPair(tLam(tInt(), tInt()), tInt())};
      atom(code, "UNPAIR", 1, {tLam(tInt(), tInt()), tInt()});
      atom(code, "SWAP", 2, {tInt(), tLam(tInt(), tInt())});
      atom(code, "EXEC", 2, {tInt()});
      features_.insert("lambda_parameter");
    } else if (withParameter) {
      atom(code, "UNPAIR", 1, {tInt(), tInt()});
      atom(code, "ADD", 2, {tInt()});
    } else {
      atom(code, "CDR", 1, {tInt()});
    }
    // A MAP of an empty body, where every run gets to it, in one program in three.
    if (loopRng_.chance(33)) {
      const std::string list = "{ " + std::to_string(loopRng_.between(-2, 5)) + " ; " + std::to_string(loopRng_.between(-2, 5)) + " }";
      atom(code, "PUSH (list int) " + list, 0, {tList(tInt())});
      emptyMap(code);
      atom(code, "DROP", 1, {});
    }
    // A MAP_CAR or MAP_CDR whose code is braced blocks only, where every run gets to it, in one
    // program in three: its own code runs after them.
    if (bracedRng_.chance(33)) {
      const std::string pair = "(Pair " + std::to_string(bracedRng_.between(-2, 5)) + " " + std::to_string(bracedRng_.between(-2, 5)) + ")";
      atom(code, "PUSH (pair int int) " + pair, 0, {tPair(tInt(), tInt())});
      const int form = bracedRng_.between(0, 2);
      Seq body = form == 0 ? Seq{emptyBlock()} : form == 1 ? Seq{emptyBlock(), emptyBlock()} : Seq{Item{"", {{emptyBlock()}}, true, false}};
      code.push_back(Item{bracedRng_.chance(50) ? "MAP_CAR" : "MAP_CDR", {body}});
      features_.insert("macro_code_braced_only");
      atom(code, "DROP", 1, {});
    }
    // A launched view: the code calls it once too.
    if (plan_.launchView) viewStatement(code, true);
    // A required LAMBDA_REC called again from a MAP_CDR's code: first, where every run gets to it
    // (not behind the failure, nor in a branch).
    if (const auto it = std::find(pending_.begin(), pending_.end(), "rec_macro"); it != pending_.end()) {
      pending_.erase(it);
      features_.insert("rec_macro");
      recMacroStatement(code);
    }
    if (plan_.valueLimitShape >= 0 && !plan_.launchView && !plan_.launchEmptyView) valueLimitStatement(code, p);
    // The code's first instructions braced, sometimes.
    if (rng_.chance(15)) {
      Item first{"", {code}, true, false};
      code = {std::move(first)};
    }
    body(code, Where::Code, true);
    if (!failed_ && plan_.ending != "normal") failStatement(code, Where::Code);
    sprinkle(code);
    if (!tailFailure(code)) {
      atom(code, "NIL operation", 0, {});
      atom(code, "PAIR", 0, {});
      if (rng_.chance(15)) code.push_back(emptyBlock());
    }
    emptyFeatures(code, 0, Where::Code);
    std::string text = std::string("parameter ") + (lambdaParameter ? "(lambda int int)" : withParameter ? "int" : "unit") + ";\nstorage int;\ncode { ";
    text += render(code, 7) + " }";
    if (plan_.launchEmptyView) {
      static const std::vector<std::string> empties = {"{ }", "{}", "{ {} }", "{ { } ; {} }"};
      views_.push_back("view \"v" + std::to_string(views_.size() + 1) + "\" int (pair int int) " + rng_.pick(empties));
      p.features.insert("launched_empty_view");
    }
    for (const std::string& v : views_) text += ";\n" + v;
    p.text = text + "\n";
    static const std::vector<std::string> lambdas = {"{ PUSH int 2 ; ADD }", "{ SOME ; ASSERT_SOME }", "{ DUP ; IFEQ {} {} }", "{ { PUSH int 1 } ; ADD }"};
    p.parameter = plan_.launchView || plan_.launchEmptyView ? std::to_string(rng_.between(0, 3))
                  : lambdaParameter                        ? rng_.pick(lambdas)
                  : withParameter                          ? std::to_string(rng_.between(-2, 4))
                                                           : "Unit";
    p.storage = std::to_string(rng_.between(-3, 5));
    p.view = plan_.launchView ? "v1" : plan_.launchEmptyView ? "v" + std::to_string(views_.size()) : "";
    p.shape = shape_;
    p.features.insert(features_.begin(), features_.end());
    p.features.insert("ending_" + plan_.ending);
    if (plan_.launchView) p.features.insert("launched_view");
    if (maxFrames_ >= 3) p.features.insert("nested_3");
    return p;
  }

private:
  // ---- the stack (top first) ----
  void atom(Seq& out, std::string text, std::size_t pops, const std::vector<Ty>& pushes) {
    out.push_back(Item{std::move(text), {}, false, false});
    pop(pops);
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) push(*it);
  }
  static void emit(Seq& out, std::string text) { out.push_back(Item{std::move(text), {}, false, false}); }
  static Item emptyBlock() { return Item{"", {{}}, true, false}; }
  static Item op(std::string text) { return Item{std::move(text), {}, false, false}; }
  void pop(std::size_t n) { st_.erase(st_.begin(), st_.begin() + static_cast<std::ptrdiff_t>(std::min(n, st_.size()))); }
  void push(const Ty& t) { st_.insert(st_.begin(), t); }

  // ---- the shape: the statements as they nest ----
  void open(const std::string& name) {
    if (!shape_.empty() && shape_.back() != '{' && shape_.back() != '|') shape_ += ",";
    shape_ += name + "{";
  }
  void word(const std::string& name) {
    if (!shape_.empty() && shape_.back() != '{' && shape_.back() != '|') shape_ += ",";
    shape_ += name;
  }
  void bar() { shape_ += "|"; }
  void close() { shape_ += "}"; }
  // A frame opens: a call's or a DIP's (or a MAP's body, which nests as one).
  void enterFrame(const std::string& kind) {
    ++frames_;
    if (kind != "map") {
      if (!kinds_.empty()) {
        features_.insert("framed_" + kind);
        features_.insert("framing_" + kinds_.back());
      }
      kinds_.push_back(kind);
      maxFrames_ = std::max(maxFrames_, static_cast<int>(kinds_.size()));
    }
    kindsOpen_.push_back(kind);
  }
  void leaveFrame() {
    --frames_;
    if (kindsOpen_.back() != "map") kinds_.pop_back();
    kindsOpen_.pop_back();
  }

  // ---- values ----
  std::string constant(const Ty& t) {
    switch (t.k) {
      case Ty::Int: return std::to_string(rng_.between(-3, 9));
      case Ty::Nat: return std::to_string(rng_.between(0, 6));
      case Ty::Bool: return rng_.chance(50) ? "True" : "False";
      case Ty::Unit: return "Unit";
      case Ty::Opt: return rng_.chance(40) ? "None" : "(Some " + constant(t.a[0]) + ")";
      case Ty::Or: return rng_.chance(50) ? "(Left " + constant(t.a[0]) + ")" : "(Right " + constant(t.a[1]) + ")";
      case Ty::Pair: return "(Pair " + constant(t.a[0]) + " " + constant(t.a[1]) + ")";
      case Ty::List: {
        std::string s = "{";
        const int n = rng_.between(2, 3);
        for (int k = 0; k < n; ++k) s += (k ? " ; " : " ") + constant(t.a[0]);
        return s + " }";
      }
      default: return "Unit";
    }
  }
  // A small type of the values (no lambda).
  Ty smallType(int depth) {
    switch (rng_.between(0, depth > 0 ? 7 : 3)) {
      case 0: return tInt();
      case 1: return tNat();
      case 2: return tBool();
      case 3: return tUnit();
      case 4: return tOpt(smallType(depth - 1));
      case 5: return tOr(smallType(depth - 1), smallType(depth - 1));
      case 6: return tPair(smallType(depth - 1), smallType(depth - 1));
      default: return tList(smallType(0));
    }
  }
  // The depths of the first few cells of type t.
  std::vector<std::size_t> cellsOf(const Ty& t) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < st_.size() && i < 5; ++i)
      if (st_[i] == t) out.push_back(i);
    return out;
  }
  void copyCell(Seq& out, std::size_t i) {
    const Ty t = st_[i];
    if (i == 0) return atom(out, "DUP", 0, {t});
    if (i == 1 && rng_.chance(40)) {
      features_.insert("duup");
      return atom(out, "DUUP", 0, {t});
    }
    atom(out, "DUP " + std::to_string(i + 1), 0, {t});
  }
  bool roomForFrame() const { return frames_ < 3 && budget_ > 0; }

  // Pushes a value of type t, an expression at most `depth` deep.
  void value(Seq& out, const Ty& t, int depth) {
    const bool deep = depth > 0;
    switch (t.k) {
      case Ty::Int: {
        const int r = rng_.between(0, deep ? 11 : 2);
        if (r == 1) {
          const std::vector<std::size_t> cells = cellsOf(t);
          if (!cells.empty()) return copyCell(out, rng_.pick(cells));
        }
        if (r == 3 || r == 4) {
          value(out, tInt(), depth - 1);
          value(out, rng_.chance(70) ? tInt() : tNat(), depth - 1);
          static const std::vector<std::string> ops = {"ADD", "SUB", "MUL"};
          return atom(out, rng_.pick(ops), 2, {tInt()});
        }
        if (r == 5) {
          value(out, tNat(), depth - 1);
          return atom(out, "INT", 1, {tInt()});
        }
        if (r == 6) {
          value(out, tInt(), depth - 1);
          return atom(out, "NEG", 1, {tInt()});
        }
        if (r == 7) {
          value(out, tPair(tInt(), tInt()), depth - 1);
          return atom(out, rng_.chance(50) ? "CAR" : "CDR", 1, {tInt()});
        }
        if (r == 8) {
          // IF_NONE over an option: a constant, or the value (one more, or as it is).
          value(out, tOpt(tInt()), depth - 1);
          pop(1);
          Seq none, some;
          emit(none, "PUSH int " + constant(tInt()));
          if (rng_.chance(50)) emit(some, "PUSH int 1"), emit(some, "ADD");
          else features_.insert("empty_alone_branch");
          out.push_back(Item{"IF_NONE", {none, some}});
          return push(tInt());
        }
        if (r == 9) {
          value(out, tBool(), depth - 1);
          pop(1);
          Seq a, b;
          emit(a, "PUSH int " + constant(tInt()));
          emit(b, "PUSH int " + constant(tInt()));
          out.push_back(Item{"IF", {a, b}});
          return push(tInt());
        }
        if (r == 10) {
          value(out, tList(smallType(0)), depth - 1);
          atom(out, "SIZE", 1, {tNat()});
          return atom(out, "INT", 1, {tInt()});
        }
        if (r == 11 && roomForFrame()) {
          // A lambda made where it is called.
          value(out, tInt(), depth - 1);
          lambdaValue(out, tInt(), tInt());
          atom(out, "SWAP", 2, {tInt(), tLam(tInt(), tInt())});
          return atom(out, "EXEC", 2, {tInt()});
        }
        return atom(out, "PUSH int " + constant(t), 0, {t});
      }
      case Ty::Nat: {
        const int r = rng_.between(0, deep ? 4 : 0);
        if (r == 1) {
          value(out, tInt(), depth - 1);
          return atom(out, "ABS", 1, {tNat()});
        }
        if (r == 2) {
          value(out, tNat(), depth - 1);
          value(out, tNat(), depth - 1);
          return atom(out, rng_.chance(50) ? "ADD" : "MUL", 2, {tNat()});
        }
        if (r == 3) {
          value(out, tList(smallType(0)), depth - 1);
          return atom(out, "SIZE", 1, {tNat()});
        }
        return atom(out, "PUSH nat " + constant(t), 0, {t});
      }
      case Ty::Bool: {
        static const std::vector<std::string> cmps = {"EQ", "NEQ", "LT", "GT", "LE", "GE"};
        const int r = rng_.between(0, deep ? 5 : 0);
        if (r == 1 || r == 2) {
          value(out, tInt(), depth - 1);
          value(out, tInt(), depth - 1);
          const std::string c = rng_.pick(cmps);
          if (r == 1) {
            atom(out, "COMPARE", 2, {tInt()});
            return atom(out, c, 1, {tBool()});
          }
          features_.insert("cmp");
          return atom(out, "CMP" + c, 2, {tBool()});
        }
        if (r == 3) {
          value(out, tBool(), depth - 1);
          return atom(out, "NOT", 1, {tBool()});
        }
        if (r == 4) {
          value(out, tBool(), depth - 1);
          value(out, tBool(), depth - 1);
          return atom(out, rng_.chance(50) ? "AND" : "OR", 2, {tBool()});
        }
        if (r == 5) {
          value(out, tInt(), depth - 1);
          return atom(out, rng_.pick(cmps), 1, {tBool()});
        }
        return atom(out, "PUSH bool " + constant(t), 0, {t});
      }
      case Ty::Unit: return atom(out, "UNIT", 0, {t});
      case Ty::Opt: {
        const int r = rng_.between(0, deep ? 3 : 1);
        if (r == 0) return atom(out, "NONE " + t.a[0].text(), 0, {t});
        if (r == 1) return atom(out, "PUSH " + t.text() + " " + constant(t), 0, {t});
        if (r == 3 && t.a[0] == tNat()) {
          value(out, tInt(), depth - 1);
          return atom(out, "ISNAT", 1, {t});
        }
        value(out, t.a[0], depth - 1);
        return atom(out, "SOME", 1, {t});
      }
      case Ty::Or: {
        if (!deep && rng_.chance(50)) return atom(out, "PUSH " + t.text() + " " + constant(t), 0, {t});
        if (rng_.chance(50)) {
          value(out, t.a[0], depth - 1);
          return atom(out, "LEFT " + t.a[1].text(), 1, {t});
        }
        value(out, t.a[1], depth - 1);
        return atom(out, "RIGHT " + t.a[0].text(), 1, {t});
      }
      case Ty::Pair: {
        if (!deep && rng_.chance(40)) return atom(out, "PUSH " + t.text() + " " + constant(t), 0, {t});
        value(out, t.a[1], depth - 1);
        value(out, t.a[0], depth - 1);
        return atom(out, "PAIR", 2, {t});
      }
      case Ty::List: {
        const int r = rng_.between(0, deep ? 3 : 1);
        if (r == 0) return atom(out, "NIL " + t.a[0].text(), 0, {t});
        if (r == 2) {
          value(out, t, depth - 1);
          value(out, t.a[0], depth - 1);
          return atom(out, "CONS", 2, {t});
        }
        atom(out, "PUSH " + t.text() + " " + constant(t), 0, {t});
        if (r == 3 && t.a[0] == tInt() && roomForFrame() && loops_ < 2) mapOver(out);
        else if (loopRng_.chance(60)) emptyMap(out);
        return;
      }
      case Ty::Lam: return lambdaValue(out, t.a[0], t.a[1]);
      default: return atom(out, "UNIT", 0, {tUnit()});
    }
  }

  // LAMBDA a b { .. }: its argument made an int, then statements.
  void lambdaValue(Seq& out, const Ty& a, const Ty& b) {
    const std::vector<Ty> saved = st_;
    st_ = {a};
    enterFrame("lambda");
    open("lambda");
    Seq code;
    toInt(code, a);
    body(code, Where::Lambda, false);
    sprinkle(code);
    if (code.size() > 1 && !code.back().braced && rng_.chance(20)) {
      Item last{"", {{code.back()}}, true, false};
      code.back() = std::move(last);
    }
    emptyFeatures(code, 0, Where::Lambda);
    if (!tailFailure(code) && !(b == tInt())) {
      value(code, b, 1);
      atom(code, "DIP { DROP }", 2, {b});
    }
    close();
    leaveFrame();
    st_ = saved;
    out.push_back(Item{"LAMBDA " + a.text() + " " + b.text(), {code}});
    push(tLam(a, b));
  }
  // From a value of type t alone on the stack to an int alone: macros and blocks first.
  void toInt(Seq& out, const Ty& t) {
    if (t == tInt()) return;
    if (t == tOpt(tInt())) {
      if (rng_.chance(50)) return frameFirst(out, "ASSERT_SOME", 1, {tInt()}, "assert_some");
      Seq none, some;
      emit(none, "PUSH int " + constant(tInt()));
      out.push_back(Item{"IF_NONE", {none, some}});
      features_.insert("empty_alone_branch");
      features_.insert("first_if_none");
      pop(1);
      return push(tInt());
    }
    if (t == tPair(tInt(), tInt())) {
      const int r = rng_.between(0, 3);
      if (r == 0) {
        atom(out, "UNPAIR", 1, {tInt(), tInt()});
        return atom(out, "ADD", 2, {tInt()});
      }
      if (r == 1) {
        features_.insert("first_unpair");
        atom(out, "DUP", 0, {t});
        atom(out, "CAR", 1, {tInt()});
        atom(out, "DIP { CDR }", 2, {tInt(), tInt()});
        return atom(out, "ADD", 2, {tInt()});
      }
      return atom(out, r == 2 ? "CAR" : "CDR", 1, {tInt()});
    }
    if (t == tPair(tOpt(tInt()), tUnit())) {
      atom(out, "CAR", 1, {tOpt(tInt())});
      if (rng_.chance(60)) {
        out.push_back(emptyBlock());
        features_.insert("empty_after_instruction");
        features_.insert("empty_before_assert_some");
      }
      return frameFirst(out, "ASSERT_SOME", 1, {tInt()}, "assert_some");
    }
    if (t == tOr(tInt(), tInt())) {
      if (rng_.chance(50)) return frameFirst(out, "ASSERT_LEFT", 1, {tInt()}, "assert_left");
      Seq l, r;
      emit(r, "NEG");
      out.push_back(Item{"IF_LEFT", {l, r}});
      features_.insert("empty_alone_branch");
      pop(1);
      return push(tInt());
    }
    atom(out, "DROP", 1, {});
    atom(out, "PUSH int " + constant(tInt()), 0, {tInt()});
  }
  void frameFirst(Seq& out, const std::string& text, std::size_t pops, const std::vector<Ty>& pushes, const std::string& feature) {
    features_.insert(feature);
    features_.insert("first_macro");
    alone(out, text, pops, pushes);
  }
  // An instruction put on a line of its own, sometimes.
  void alone(Seq& out, const std::string& text, std::size_t pops, const std::vector<Ty>& pushes) {
    atom(out, text, pops, pushes);
    if (rng_.chance(40)) {
      out.back().alone = true;
      features_.insert("macro_alone_on_line");
    }
  }

  // ---- statements ----

  // A body's statements; the root's take half the budget and every required statement left.
  void body(Seq& out, Where where, bool root) {
    const int n = root ? std::max(1, budget_ / 2) : rng_.between(1, 3);
    for (int k = 0; k < n && (budget_ > 0 || k == 0); ++k) statement(out, where);
    if (root)
      while (!pending_.empty()) statement(out, where);
  }
  // Empty blocks put in a sequence, and some of its items braced, sometimes: first, last or in
  // the middle, as often.
  std::size_t somewhere(std::size_t size) {
    switch (rng_.below(3)) {
      case 0: return 0;
      case 1: return size;
      default: return size < 2 ? size : 1 + rng_.below(size - 1);
    }
  }
  void sprinkle(Seq& s) {
    if (!s.empty() && rng_.chance(30)) {
      const std::size_t n = 1 + rng_.below(std::min<std::size_t>(3, s.size()));
      const std::size_t a = std::min(somewhere(s.size()), s.size() - n);
      Item braced{"", {Seq(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(a + n))}, true, false};
      if (rng_.chance(30)) {
        braced.blocks[0].insert(braced.blocks[0].begin(), emptyBlock());
        features_.insert("empty_first_block");
      } else if (rng_.chance(30)) {
        braced.blocks[0].front() = Item{"", {{braced.blocks[0].front()}}, true, false};
        features_.insert("block_first_in_block");
      }
      if (rng_.chance(25)) {
        braced.alone = true;
        features_.insert("block_alone_on_line");
      }
      s.erase(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(a + n));
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(a), std::move(braced));
    }
    if (rng_.chance(35)) s.insert(s.begin() + static_cast<std::ptrdiff_t>(somewhere(s.size())), emptyBlock());
  }
  // The features of the braced blocks of a sequence (its items from `from`).
  void emptyFeatures(const Seq& out, std::size_t from, Where where) {
    const std::size_t n = out.size() - from;
    for (std::size_t i = from; i < out.size(); ++i) {
      if (!out[i].braced) continue;
      const std::string kind = out[i].blocks[0].empty() ? "empty" : "block";
      const std::string at = n == 1 ? "alone" : i == from ? "first" : i + 1 == out.size() ? "last" : "middle";
      features_.insert(kind + "_" + at + "_" + whereName(where));
      if (i > from && !out[i - 1].braced && kind == "empty") {
        features_.insert("empty_after_instruction");
        features_.insert(std::string("empty_after_instruction_") + whereName(where));
      }
    }
  }
  // A block of statements on the stack as it is (`where` names it for its empty blocks); empty
  // sometimes.
  Seq block(Where where, int most = 2) {
    Seq s;
    const int n = rng_.between(0, most);
    if (n == 0 && rng_.chance(50)) {
      features_.insert(std::string("empty_alone_") + whereName(where));
      return s;
    }
    for (int k = 0; k < std::max(1, n); ++k) statement(s, where);
    sprinkle(s);
    emptyFeatures(s, 0, where);
    return s;
  }

  // The next statement's kind: a required one first, else one at random (blocks, loops and
  // frames while the budget lasts and they are not nested too deep).
  std::string nextKind() {
    auto fits = [&](const std::string& k) {
      const bool frame = k == "lambda" || k == "lambda_rec" || k == "apply" || k == "view" || k == "dip" || k == "dip_n" || k == "diip" ||
                         k == "map" || k == "loop" || k == "rec_macro" || k == "lambda_macro_first" || k == "unpack_lambda" || k == "push_lambda";
      const bool loop = k == "loop" || k == "loop_left" || k == "iter" || k == "map" || k == "if_cons" || k == "lambda_rec" || k == "rec_macro";
      return !(frame && frames_ >= 3) && !(loop && loops_ >= 2);
    };
    // The one a required frame holds, inside it; the required ones at the top, one after the
    // other ("a>b": a frame of kind a holding a statement b).
    if (!inner_.empty() && static_cast<int>(kinds_.size()) == innerDepth_ + 1 && kinds_.back() == innerFrame_) {
      std::string k = inner_;
      inner_.clear();
      return take(k);
    }
    for (auto it = pending_.begin(); it != pending_.end() && frames_ == rootFrames_ && loops_ == 0; ++it)
      if (fits(it->substr(0, it->find('>')))) {
        std::string k = *it;
        pending_.erase(it);
        return take(k);
      }
    static const std::vector<std::string> light = {"plain",       "cadr",         "set_car",      "set_cdr",   "duup",
                                                   "unpair",      "unpapair",     "assert",       "assert_some", "assert_none",
                                                   "assert_left", "assert_right", "assert_cmpeq", "assert_eq", "empty",
                                                   "plain",       "empty",        "macro_tail"};
    if (budget_ <= 0) return rng_.pick(light);
    // A macro whose code ends with code of its own, every fifth statement or so.
    const std::string k = rng_.chance(20) ? std::string("macro_tail") : rng_.pick(statementKinds());
    return fits(k) ? k : rng_.pick(light);
  }

  // A kind to make now: the part before '>', the rest for the first statement inside it.
  std::string take(const std::string& k) {
    const std::size_t gt = k.find('>');
    if (gt == std::string::npos) return k;
    inner_ = k.substr(gt + 1);
    innerDepth_ = static_cast<int>(kinds_.size());
    const std::string outer = k.substr(0, gt);
    innerFrame_ = outer == "lambda_rec" ? "rec" : outer == "dip_n" || outer == "diip" ? "dip" : outer;
    features_.insert(k);
    return k.substr(0, gt);
  }

  // A statement: the stack's types as they were, the int on top changed maybe.
  void statement(Seq& out, Where where) {
    ++count_;
    if (failAt_ > 0 && count_ == failAt_ && !failed_) return failStatement(out, where);
    --budget_;
    const std::string k = nextKind();
    features_.insert(k);
    const std::vector<Ty> before = st_;
    if (k == "plain") {
      word("plain");
      value(out, rng_.chance(70) ? tInt() : tNat(), rng_.between(0, 2));
      static const std::vector<std::string> ops = {"ADD", "ADD", "SUB", "MUL"};
      atom(out, rng_.pick(ops), 2, {tInt()});
    } else if (k == "if") {
      open("if");
      value(out, tBool(), rng_.between(0, 2));
      pop(1);
      Seq a = block(Where::Branch);
      bar();
      Seq b = block(Where::Branch);
      close();
      out.push_back(Item{"IF", {a, b}});
    } else if (k == "if_none" || k == "if_some") {
      open(k);
      value(out, tOpt(tInt()), rng_.between(0, 1));
      pop(1);
      Seq n = block(Where::Branch);
      bar();
      push(tInt());
      Seq s;
      atom(s, "ADD", 2, {tInt()});
      append(s, block(Where::Branch, 1));
      close();
      out.push_back(k == "if_some" ? Item{"IF_SOME", {s, n}} : Item{"IF_NONE", {n, s}});
    } else if (k == "if_left") {
      open("if_left");
      const bool boolRight = rng_.chance(40);
      value(out, tOr(tInt(), boolRight ? tBool() : tNat()), rng_.between(0, 1));
      pop(1);
      push(tInt());
      Seq l;
      atom(l, "ADD", 2, {tInt()});
      append(l, block(Where::Branch, 1));
      bar();
      Seq r;
      if (boolRight) {
        Seq a = block(Where::Branch, 1);
        Seq b = block(Where::Branch, 1);
        r.push_back(Item{"IF", {a, b}});
      } else {
        push(tNat());
        atom(r, "ADD", 2, {tInt()});
        append(r, block(Where::Branch, 1));
      }
      close();
      out.push_back(Item{"IF_LEFT", {l, r}});
    } else if (k == "if_cons") {
      open("if_cons");
      ++loops_;
      value(out, tList(tInt()), rng_.between(0, 1));
      pop(1);
      // [head, tail, acc]: the head and the tail's elements added.
      Seq c;
      emit(c, "SWAP");
      c.push_back(Item{"DIP", {{op("ADD")}}});
      c.push_back(Item{"ITER", {{op("ADD")}}});
      features_.insert("iter");
      append(c, block(Where::Branch, 1));
      bar();
      Seq n = block(Where::Branch, 1);
      close();
      out.push_back(Item{"IF_CONS", {c, n}});
      --loops_;
    } else if (k == "loop" || k == "loop_left") {
      loopStatement(out, k == "loop_left");
    } else if (k == "iter") {
      open("iter");
      ++loops_;
      const Ty elem = rng_.chance(70) ? tInt() : tNat();
      atom(out, "PUSH " + tList(elem).text() + " " + constant(tList(elem)), 0, {tList(elem)});
      if (loopRng_.chance(50)) emptyMap(out);
      pop(1);
      push(elem);
      Seq b;
      atom(b, "ADD", 2, {tInt()});
      append(b, block(Where::Loop, 1));
      out.push_back(Item{"ITER", {b}});
      close();
      --loops_;
    } else if (k == "map") {
      // Over an empty list, sometimes: the MAP names nothing.
      const bool none = namesRng_.chance(25);
      atom(out, "PUSH (list int) " + (none ? std::string("{}") : constant(tList(tInt()))), 0, {tList(tInt())});
      if (none) features_.insert("map_over_empty");
      if (loopRng_.chance(50)) emptyMap(out);
      mapOver(out);
      // Every element added.
      pop(1);
      out.push_back(Item{"ITER", {{op("ADD")}}});
      features_.insert("iter");
    } else if (k == "dip" || k == "dip_n" || k == "diip") {
      open(k);
      const std::size_t n = k == "dip" ? 1 : 2;
      for (std::size_t i = 0; i < n; ++i) value(out, i == 0 && rng_.chance(60) ? tInt() : smallType(1), rng_.between(0, 1));
      const std::vector<Ty> kept = st_;
      pop(n);
      enterFrame("dip");
      Seq d = block(Where::Dip);
      if (rng_.chance(30)) {
        // A copy pushed and dropped, an empty block between.
        d.insert(d.begin(), {op("DUP"), emptyBlock(), op("DROP")});
        features_.insert("empty_middle_dip");
        features_.insert("empty_after_instruction_dip");
      }
      leaveFrame();
      st_ = kept;
      out.push_back(Item{k == "dip" ? (rng_.chance(20) ? "DIP 1" : "DIP") : k == "diip" ? "DIIP" : "DIP 2", {d}});
      for (std::size_t i = 0; i < n; ++i) consumeTop(out);
      close();
    } else if (k == "lambda") {
      // [acc]: a copy made the argument, the lambda, EXEC, its result added.
      static const std::vector<int> args = {0, 1, 1, 2, 3, 3, 4};
      const int a = rng_.pick(args);
      const Ty arg = a == 0   ? tInt()
                     : a == 1 ? tOpt(tInt())
                     : a == 2 ? tPair(tInt(), tInt())
                     : a == 3 ? tPair(tOpt(tInt()), tUnit())
                              : tOr(tInt(), tInt());
      atom(out, "DUP", 0, {tInt()});
      argumentFrom(out, arg);
      lambdaValue(out, arg, tInt());
      atom(out, "SWAP", 2, {arg, tLam(arg, tInt())});
      atom(out, "EXEC", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "lambda_rec") {
      recStatement(out);
    } else if (k == "apply") {
      applyStatement(out);
    } else if (k == "view") {
      viewStatement(out, false);
    } else if (k == "cadr") {
      word("cadr");
      // Pairs of pairs holding an int; the path to it.
      Ty t = tInt();
      std::string path;
      const int depth = rng_.between(2, 3);
      for (int i = 0; i < depth; ++i) {
        const bool left = rng_.chance(50);
        const Ty other = i == 0 || rng_.chance(50) ? tInt() : tPair(tInt(), tUnit());
        t = left ? tPair(t, other) : tPair(other, t);
        path = std::string(left ? "A" : "D") + path;
      }
      value(out, t, 1);
      atom(out, "C" + path + "R", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "set_car" || k == "set_cdr") {
      word(k);
      const bool car = k == "set_car";
      value(out, tInt(), 1);
      value(out, tPair(tInt(), tInt()), 1);
      atom(out, car ? "SET_CAR" : "SET_CDR", 2, {tPair(tInt(), tInt())});
      atom(out, car ? "CAR" : "CDR", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "map_car" || k == "map_cdr" || k == "map_cdadr") {
      open(k);
      Ty t;
      std::string path;
      if (k == "map_car") t = tPair(tInt(), smallType(0)), path = "A";
      else if (k == "map_cdr") t = tPair(smallType(0), tInt()), path = "D";
      else t = tPair(tUnit(), tPair(tPair(tNat(), tInt()), tBool())), path = "DAD";
      value(out, t, 1);
      // The macro's code runs on the part, above the pair it is the last part of (MAP_CAR's on the
      // part alone), above the stack below the pair.
      const std::vector<Ty> kept = st_;
      pop(1);
      if (k == "map_cdr") push(t);
      if (k == "map_cdadr") push(t.a[1].a[0]);
      push(tInt());
      Seq code;
      if (rng_.chance(40)) {
        // A constant added: the macro's own code runs after the ADD.
        atom(code, "PUSH int " + constant(tInt()), 0, {tInt()});
        atom(code, "ADD", 2, {tInt()});
        features_.insert("map_push_add");
      } else {
        code = block(Where::Macro);
        if (rng_.chance(70)) tail(code);
      }
      st_ = kept;
      out.push_back(Item{"MAP_C" + path + "R", {code}});
      atom(out, "C" + path + "R", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
      close();
    } else if (k == "macro_tail") {
      macroTail(out);
    } else if (k == "named_end") {
      namedEnd(out);
    } else if (k == "rec_macro") {
      recMacroStatement(out);
    } else if (k == "lambda_macro_first") {
      // A lambda opening with MAP_CDR, called on a pair of copies.
      open("lambda_macro_first");
      atom(out, "DUP", 0, {tInt()});
      atom(out, "DUP", 0, {tInt()});
      atom(out, "PAIR", 2, {tPair(tInt(), tInt())});
      const std::vector<Ty> kept = st_;
      st_ = {tPair(tInt(), tInt())};
      enterFrame("lambda");
      Seq code;
      code.push_back(mapMacro("D", tPair(tInt(), tInt()), rng_.chance(50)));
      atom(code, "CDR", 1, {tInt()});
      leaveFrame();
      st_ = kept;
      out.push_back(Item{"LAMBDA (pair int int) int", {code}});
      push(tLam(tPair(tInt(), tInt()), tInt()));
      atom(out, "SWAP", 2, {tPair(tInt(), tInt()), tLam(tPair(tInt(), tInt()), tInt())});
      atom(out, "EXEC", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
      close();
    } else if (k == "unpack_lambda") {
      // A lambda packed and unpacked: its code has no position.
      open("unpack_lambda");
      lambdaValue(out, tInt(), tInt());
      atom(out, "PACK", 1, {tUnit()});
      atom(out, "UNPACK (lambda int int)", 1, {tOpt(tLam(tInt(), tInt()))});
      alone(out, "ASSERT_SOME", 1, {tLam(tInt(), tInt())});
      atom(out, "DUP 2", 0, {tInt()});
      atom(out, "EXEC", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
      close();
    } else if (k == "push_lambda") {
      word("push_lambda");
      static const std::vector<std::string> codes = {"{ PUSH int 2 ; ADD }", "{ SOME ; ASSERT_SOME }", "{ { DUP ; ADD } }", "{ DUP ; IFEQ {} {} }"};
      atom(out, "PUSH (lambda int int) " + rng_.pick(codes), 0, {tLam(tInt(), tInt())});
      atom(out, "DUP 2", 0, {tInt()});
      atom(out, "EXEC", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "papair") {
      word("papair");
      // A pair macro of copies, then a part read back.
      static const std::vector<std::pair<std::string, std::vector<std::string>>> forms = {
          {"PAPAIR", {"CAR", "CDAR", "CDDR"}}, {"PPAIIR", {"CAAR", "CADR", "CDR"}}, {"PAPPAIIR", {"CAR", "CDAAR", "CDDR"}}};
      const auto& [form, reads] = rng_.pick(forms);
      const std::size_t n = static_cast<std::size_t>(std::count(form.begin(), form.end(), 'A') + std::count(form.begin(), form.end(), 'I'));
      for (std::size_t i = 1; i < n; ++i) atom(out, "DUP", 0, {tInt()});
      atom(out, form, n, {tUnit()});
      atom(out, rng_.pick(reads), 1, {tInt()});
    } else if (k == "if_right") {
      open("if_right");
      const bool right = rng_.chance(50);
      if (right) atom(out, "PUSH nat " + constant(tNat()), 0, {tNat()}), atom(out, "RIGHT int", 1, {tOr(tInt(), tNat())});
      else atom(out, "DUP", 0, {tInt()}), atom(out, "LEFT nat", 1, {tOr(tInt(), tNat())});
      pop(1);
      push(tNat());
      Seq r;
      atom(r, "INT", 1, {tInt()});
      atom(r, "ADD", 2, {tInt()});
      append(r, block(Where::Branch, 1));
      bar();
      push(tInt());
      Seq l;
      atom(l, "ADD", 2, {tInt()});
      append(l, block(Where::Branch, 1));
      close();
      out.push_back(Item{"IF_RIGHT", {r, l}});
    } else if (k == "set_cadr") {
      word("set_cadr");
      const bool car = rng_.chance(50);
      const Ty t = car ? tPair(tPair(tNat(), tInt()), tUnit()) : tPair(tUnit(), tPair(tNat(), tInt()));
      value(out, tInt(), 1);
      value(out, t, 1);
      atom(out, car ? "SET_CADR" : "SET_CDDR", 2, {t});
      atom(out, car ? "CADR" : "CDDR", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "duup") {
      word("duup");
      value(out, tInt(), 0);
      atom(out, "DUUP", 0, {tInt()});
      atom(out, "ADD", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "unpair") {
      word("unpair");
      value(out, tPair(tInt(), tInt()), 1);
      atom(out, "UNPAIR", 1, {tInt(), tInt()});
      atom(out, "ADD", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "unpapair") {
      word("unpapair");
      value(out, tPair(tInt(), tPair(tInt(), tInt())), 1);
      atom(out, "UNPAPAIR", 1, {tInt(), tInt(), tInt()});
      atom(out, "ADD", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "assert") {
      word("assert");
      atom(out, "PUSH bool True", 0, {tBool()});
      alone(out, "ASSERT", 1, {});
    } else if (k == "assert_some") {
      word("assert_some");
      atom(out, "DUP", 0, {tInt()});
      atom(out, "SOME", 1, {tOpt(tInt())});
      if (rng_.chance(25)) {
        out.push_back(emptyBlock());
        features_.insert("empty_after_instruction");
        features_.insert("empty_before_assert_some");
      }
      alone(out, "ASSERT_SOME", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "assert_none") {
      word("assert_none");
      atom(out, "NONE int", 0, {tOpt(tInt())});
      alone(out, "ASSERT_NONE", 1, {});
    } else if (k == "assert_left" || k == "assert_right") {
      word(k);
      const bool left = k == "assert_left";
      atom(out, "DUP", 0, {tInt()});
      atom(out, left ? "LEFT nat" : "RIGHT nat", 1, {left ? tOr(tInt(), tNat()) : tOr(tNat(), tInt())});
      alone(out, left ? "ASSERT_LEFT" : "ASSERT_RIGHT", 1, {tInt()});
      atom(out, "ADD", 2, {tInt()});
    } else if (k == "assert_cmpeq") {
      word("assert_cmpeq");
      atom(out, "DUP", 0, {tInt()});
      atom(out, "DUP", 0, {tInt()});
      alone(out, "ASSERT_CMPEQ", 2, {});
    } else if (k == "assert_eq") {
      word("assert_eq");
      atom(out, "DUP", 0, {tInt()});
      atom(out, "DUP", 0, {tInt()});
      atom(out, "SUB", 2, {tInt()});
      alone(out, "ASSERT_EQ", 1, {});
    } else if (k == "cmp" || k == "ifcmp" || k == "if_zero") {
      open(k);
      static const std::vector<std::string> cmps = {"EQ", "NEQ", "LT", "GT", "LE", "GE"};
      const std::string c = rng_.pick(cmps);
      atom(out, "DUP", 0, {tInt()});
      std::string head = "IF" + c;
      if (k == "if_zero") {
        pop(1);
      } else {
        value(out, tInt(), rng_.between(0, 1));
        if (k == "cmp") {
          atom(out, "CMP" + c, 2, {tBool()});
          pop(1);
          head = "IF";
        } else {
          pop(2);
          head = "IFCMP" + c;
        }
      }
      Seq a = block(Where::Branch);
      bar();
      Seq b = block(Where::Branch);
      close();
      out.push_back(Item{head, {a, b}});
    } else if (k == "block") {
      open("block");
      Seq s = block(Where::Branch);
      if (s.empty()) statement(s, where);
      if (rng_.chance(30)) {
        s.insert(s.begin(), emptyBlock());
        features_.insert("empty_first_block");
      } else if (rng_.chance(35) && !s.empty()) {
        // (A statement may write nothing: a block of no statement stays as it is.)
        s.front() = Item{"", {{s.front()}}, true, false};
        features_.insert("block_first_in_block");
      }
      close();
      out.push_back(Item{"", {s}, true, rng_.chance(35)});
      if (out.back().alone) features_.insert("block_alone_on_line");
    } else if (k == "empty") {
      word("{}");
      if (!out.empty() && !out.back().braced) features_.insert("empty_after_instruction");
      out.push_back(emptyBlock());
    }
    if (st_ != before) throw std::logic_error("the statement " + k + " left the stack otherwise");
  }
  static void append(Seq& to, const Seq& from) { to.insert(to.end(), from.begin(), from.end()); }

  // MAP_C<path>R on a pair holding the int on top as the part the path names: its code (on the
  // part, above the pair it is the last part of, or alone when the path ends with A) a statement
  // sometimes, then an ending whose last instruction runs code of its own after its stop.
  Item mapMacro(const std::string& path, const Ty& t, bool plain = false) {
    const std::vector<Ty> kept = st_;
    pop(1);
    if (path.back() == 'D') {
      Ty below = t;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) below = below.a[path[i] == 'A' ? 0 : 1];
      push(below);
    }
    push(tInt());
    Seq code;
    if (plain) {
      // A constant added: the macro's own code runs after the ADD's stop.
      atom(code, "PUSH int " + constant(tInt()), 0, {tInt()});
      atom(code, "ADD", 2, {tInt()});
      features_.insert("map_push_add");
    } else {
      if (rng_.chance(25)) statement(code, Where::Macro);
      tail(code);
    }
    if (rng_.chance(20)) {
      Item braced{"", {code}, true, rng_.chance(50)};
      code = {std::move(braced)};
      features_.insert("macro_code_braced");
    }
    st_ = kept;
    features_.insert("macro_MAP_C");
    return Item{"MAP_C" + path + "R", {code}};
  }
  void macroTail(Seq& out) {
    open("macro_tail");
    static const std::vector<std::string> paths = {"A", "D", "DD", "AD", "DA"};
    const std::string path = rng_.pick(paths);
    // The pair: the int at the path, small values elsewhere.
    auto shape = [&](auto& self, std::size_t at) -> Ty {
      if (at == path.size()) return tInt();
      const Ty inner = self(self, at + 1);
      return path[at] == 'A' ? tPair(inner, smallType(0)) : tPair(smallType(0), inner);
    };
    const Ty t = shape(shape, 0);
    value(out, t, 1);
    out.push_back(mapMacro(path, t));
    if (rng_.chance(40)) out.back().alone = true;
    atom(out, "C" + path + "R", 1, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    close();
  }
  // The last instructions of a code on [int, ..]: a macro, a branch left by an empty block, a
  // loop, a call, or a call and a macro after it.
  void tail(Seq& code) {
    std::vector<std::string> kinds = {"assert_some", "if_none", "assert_cmp", "if_right", "if_some", "caar", "ifcmp", "assert_left"};
    if (loops_ < 2) kinds.push_back("iter");
    if (frames_ < 3) kinds.insert(kinds.end(), {"lambda_last_macro", "exec_assert_some", "view_assert_some", "lambda_last_macro"});
    // In turn from a place the seed picks: each kind about as often.
    const std::string k = kinds[(seed_ + tails_++) % kinds.size()];
    features_.insert("tail_" + k);
    if (k == "assert_some") {
      atom(code, "SOME", 1, {tOpt(tInt())});
      alone(code, "ASSERT_SOME", 1, {tInt()});
    } else if (k == "if_none") {
      atom(code, "SOME", 1, {tOpt(tInt())});
      pop(1);
      code.push_back(Item{"IF_NONE", {{op("PUSH int 0")}, {}}});
      push(tInt());
    } else if (k == "assert_cmp") {
      static const std::vector<std::string> cmps = {"ASSERT_CMPEQ", "ASSERT_CMPLE", "ASSERT_CMPGE"};
      atom(code, "DUP", 0, {tInt()});
      atom(code, "DUP", 0, {tInt()});
      alone(code, rng_.pick(cmps), 2, {});
    } else if (k == "if_right") {
      atom(code, "LEFT nat", 1, {tOr(tInt(), tNat())});
      pop(1);
      code.push_back(Item{"IF_RIGHT", {{op("INT")}, {}}});
      push(tInt());
    } else if (k == "if_some") {
      atom(code, "SOME", 1, {tOpt(tInt())});
      pop(1);
      code.push_back(Item{"IF_SOME", {{}, {op("PUSH int 0")}}});
      push(tInt());
    } else if (k == "caar") {
      atom(code, "DUP", 0, {tInt()});
      atom(code, "PAIR", 2, {tPair(tInt(), tInt())});
      atom(code, "DUP", 0, {tPair(tInt(), tInt())});
      atom(code, "PAIR", 2, {tPair(tPair(tInt(), tInt()), tPair(tInt(), tInt()))});
      atom(code, "CAAR", 1, {tInt()});
    } else if (k == "ifcmp") {
      atom(code, "DUP", 0, {tInt()});
      pop(1);
      code.push_back(Item{rng_.chance(50) ? "IFEQ" : "IFGT", {{}, {}}});
    } else if (k == "assert_left") {
      atom(code, "LEFT unit", 1, {tOr(tInt(), tUnit())});
      alone(code, "ASSERT_LEFT", 1, {tInt()});
    } else if (k == "iter") {
      atom(code, "PUSH (list int) " + constant(tList(tInt())), 0, {tList(tInt())});
      code.push_back(Item{"ITER", {{op("ADD"), Item{"", {{emptyBlock()}}, true, false}}}});
      pop(1);
      features_.insert("iter");
    } else if (k == "lambda_last_macro") {
      // A lambda called last, its own last instruction a macro.
      enterFrame("lambda");
      Seq body;
      const std::vector<Ty> kept = st_;
      st_ = {tInt()};
      if (rng_.chance(25)) statement(body, Where::Lambda);
      tail(body);
      st_ = kept;
      leaveFrame();
      code.push_back(Item{"LAMBDA int int", {body}});
      push(tLam(tInt(), tInt()));
      atom(code, "SWAP", 2, {tInt(), tLam(tInt(), tInt())});
      atom(code, "EXEC", 2, {tInt()});
    } else if (k == "exec_assert_some") {
      code.push_back(Item{"LAMBDA int (option int)", {{op("SOME")}}});
      push(tLam(tInt(), tOpt(tInt())));
      atom(code, "SWAP", 2, {tInt(), tLam(tInt(), tOpt(tInt()))});
      atom(code, "EXEC", 2, {tOpt(tInt())});
      alone(code, "ASSERT_SOME", 1, {tInt()});
    } else {
      // A view of its own, its code a block sometimes, called and its result taken out.
      const std::string name = "v" + std::to_string(views_.size() + 1);
      views_.push_back("view \"" + name + "\" int int " + (rng_.chance(50) ? "{ { CAR } }" : "{ CAR }"));
      atom(code, "SELF_ADDRESS", 0, {tAddr()});
      atom(code, "SWAP", 2, {tInt(), tAddr()});
      atom(code, "VIEW \"" + name + "\" int", 2, {tOpt(tInt())});
      alone(code, "ASSERT_SOME", 1, {tInt()});
    }
  }
  // Code on the int on top whose last block names it and runs nothing after: ASSERT_SOME, an
  // IF_NONE's Some branch, an IF_LEFT's left one, each `{}` (see namedEnd). On a value of another
  // type, `other` ("bool True") is what the branches not taken push.
  Seq namingTail(const std::string& other = "") {
    switch (namesRng_.below(3)) {
      case 0: return {op("SOME"), op("ASSERT_SOME")};
      case 1: return {op("SOME"), Item{"IF_NONE", {{op("PUSH " + (other.empty() ? "int 0" : other))}, {}}}};
      default: return {op("LEFT nat"), Item{"IF_LEFT", {{}, other.empty() ? Seq{op("INT")} : Seq{op("DROP"), op("PUSH " + other)}}}};
    }
  }
  // A list of two small ints, from the names' own draws.
  std::string namesList() { return "{ " + std::to_string(namesRng_.between(-2, 5)) + " ; " + std::to_string(namesRng_.between(-2, 5)) + " }"; }
  // `n` cells of small types pushed, for a DIP to reach past.
  void fill(Seq& out, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      switch (namesRng_.below(3)) {
        case 0: atom(out, "UNIT", 0, {tUnit()}); break;
        case 1: atom(out, "PUSH nat " + std::to_string(namesRng_.between(0, 5)), 0, {tNat()}); break;
        default: atom(out, namesRng_.chance(50) ? "PUSH bool True" : "PUSH bool False", 0, {tBool()}); break;
      }
    }
  }
  // The `n` cells fill pushed dropped: on top, or under the top (`under`).
  void dropFill(Seq& out, std::size_t n, bool under) {
    if (n == 0) return;
    const std::string drop = n == 1 ? "DROP" : "DROP " + std::to_string(n);
    if (!under) return atom(out, drop, n, {});
    out.push_back(Item{"DIP", {{op(drop)}}});
    st_.erase(st_.begin() + 1, st_.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  }
  // A DIP reaching `depth` cells down around `code`: DIP or DIP 1 for one, DIP n or DI..IP for
  // more, or DIPs nested, each reaching part of the way.
  Item dipDown(std::size_t depth, Seq code) {
    std::size_t step = depth;
    if (depth > 1 && namesRng_.chance(35)) {
      step = static_cast<std::size_t>(namesRng_.between(1, static_cast<int>(depth) - 1));
      code = {dipDown(depth - step, std::move(code))};
      features_.insert("naming_dip_nested");
    }
    std::string head = "DIP", written = "DIP";
    if (step == 1 && namesRng_.chance(30)) head = "DIP 1", written = "DIP_1";
    else if (step > 1 && namesRng_.chance(50)) head = "DIP " + std::to_string(step), written = "DIP_n";
    else if (step > 1) head = "DI" + std::string(step - 1, 'I') + "P", written = "DIIP";
    features_.insert("naming_dip_" + written);
    return Item{head, {std::move(code)}};
  }
  // A naming code's last block, in a DIP reaching `depth` cells down.
  Item namingDip(std::size_t depth, Seq code) {
    features_.insert("naming_dip_depth_" + std::to_string(depth));
    return dipDown(depth, std::move(code));
  }
  // A pair of a MAP_C[AD]+R path's shape from its letter i on, small ints at its leaves, and its text.
  std::pair<Ty, std::string> pathPair(const std::string& path, std::size_t i) {
    if (i == path.size()) return {tInt(), std::to_string(namesRng_.between(-2, 5))};
    const auto [t, v] = pathPair(path, i + 1);
    const std::string other = std::to_string(namesRng_.between(-2, 5));
    if (path[i] == 'A') return {tPair(t, tInt()), "(Pair " + v + " " + other + ")"};
    return {tPair(tInt(), t), "(Pair " + other + " " + v + ")"};
  }
  // LOOP_LEFT's two turns counting 0 up to 2, its body ending in `tail`; the count on top.
  void leftCount(Seq& out, const Seq& tail) {
    out.push_back(op("PUSH int 0"));
    out.push_back(op("LEFT int"));
    Seq body = {op("PUSH int 1"), op("ADD"), op("DUP"), op("PUSH int 1"), op("COMPARE"), op("LT"), Item{"IF", {{op("RIGHT int")}, {op("LEFT int")}}}};
    append(body, tail);
    out.push_back(Item{"LOOP_LEFT", {body}});
    push(tInt());
  }
  // A MAP body, an IF macro's branch, a DIP's or DIIP's code, a loop's body or a MAP_C[AD]+R's code
  // ending in a block that names a cell, the top or (a DIP ending it; in a loop's body or a
  // MAP_C[AD]+R's code, one to three cells down) one below, the name passing
  // on to the instruction after it or to the loop's next turn; or a MAP over an empty list, whose
  // list is unnamed after it.
  void namedEnd(Seq& out) {
    static const std::vector<std::string> forms = {"ifcmp", "ifxx",     "if_some",       "if_right", "map",     "map_empty", "dip",     "diip",
                                                   "iter",  "iter_dip", "loop",          "loop_dip", "loop_left", "loop_left_dip", "map_dip", "map_c_dip"};
    const std::string form = forms[static_cast<std::size_t>(plan_.namedEndForm + namedEnds_++) % forms.size()];
    open("named_end_" + form);
    features_.insert("named_end_" + form);
    static const std::vector<std::string> cmps = {"EQ", "NEQ", "LT", "GE"};
    const std::string c = namesRng_.pick(cmps);
    if (form == "ifcmp" || form == "ifxx") {
      // [a, a] on top; the branch taken on the copy, then added.
      atom(out, "DUP", 0, {tInt()});
      atom(out, "DUP", 0, {tInt()});
      if (form == "ifcmp") atom(out, "PUSH int " + std::to_string(namesRng_.between(-2, 4)), 0, {tInt()});
      Seq named = namingTail(), other = {op("DROP"), op("PUSH int 6")};
      const bool first = namesRng_.chance(50);
      out.push_back(Item{(form == "ifcmp" ? "IFCMP" : "IF") + c, {first ? named : other, first ? other : named}});
      pop(form == "ifcmp" ? 2 : 1);
    } else if (form == "if_some") {
      atom(out, "DUP", 0, {tInt()});
      out.push_back(op("SOME"));
      out.push_back(Item{"IF_SOME", {namingTail(), {op("PUSH int 6")}}});
    } else if (form == "dip" || form == "diip") {
      // The copy below the top named, then the top dropped.
      atom(out, "DUP", 0, {tInt()});
      if (form == "diip") atom(out, "DUP", 0, {tInt()});
      out.push_back(Item{form == "dip" ? "DIP" : "DIIP", {namingTail()}});
      if (form == "diip") atom(out, "DROP", 1, {});
    } else if (form == "if_right") {
      atom(out, "DUP", 0, {tInt()});
      out.push_back(op("LEFT nat"));
      out.push_back(Item{"IF_RIGHT", {{op("INT")}, namingTail()}});
    } else if (form == "iter") {
      // Each element added to the copy on top, the sum named at each turn.
      atom(out, "DUP", 0, {tInt()});
      atom(out, "PUSH (list int) " + namesList(), 0, {tList(tInt())});
      Seq body = {op("ADD")};
      append(body, namingTail());
      out.push_back(Item{"ITER", {body}});
      pop(1);
    } else if (form == "loop") {
      // One turn, its condition named.
      atom(out, "DUP", 0, {tInt()});
      Seq body = {op("PUSH bool False")};
      append(body, namingTail("bool True"));
      out.push_back(op("PUSH bool True"));
      out.push_back(Item{"LOOP", {body}});
    } else if (form == "loop_left") {
      // The `or` named at each turn; the count added.
      atom(out, "DUP", 0, {tInt()});
      leftCount(out, namingTail("(or int int) (Right 0)"));
      atom(out, "ADD", 2, {tInt()});
    } else if (form == "iter_dip" || form == "loop_dip" || form == "loop_left_dip" || form == "map_dip") {
      // A copy with cells set on it, named at each turn by a DIP reaching past them; the cells
      // dropped after the loop.
      const std::size_t depth = static_cast<std::size_t>(namesRng_.between(1, 3));
      atom(out, "DUP", 0, {tInt()});
      fill(out, depth - 1);
      Item dip = namingDip(depth, namingTail());
      const bool sum = form == "iter_dip" || form == "loop_left_dip";  // an int left on the cells
      if (form == "iter_dip") {
        // Each element added to a sum on top.
        atom(out, "PUSH int " + std::to_string(namesRng_.between(-2, 5)), 0, {tInt()});
        atom(out, "PUSH (list int) " + namesList(), 0, {tList(tInt())});
        out.push_back(Item{"ITER", {{op("ADD"), std::move(dip)}}});
        pop(1);
      } else if (form == "loop_dip") {
        // One turn.
        atom(out, "PUSH bool True", 0, {tBool()});
        out.push_back(Item{"LOOP", {{op("PUSH bool False"), std::move(dip)}}});
        pop(1);
      } else if (form == "loop_left_dip") {
        leftCount(out, {std::move(dip)});
      } else {
        // The list dropped.
        atom(out, "PUSH (list int) " + namesList(), 0, {tList(tInt())});
        out.push_back(Item{"MAP", {{std::move(dip)}}});
        atom(out, "DROP", 1, {});
      }
      dropFill(out, depth - 1, sum);
      if (sum) atom(out, "ADD", 2, {tInt()});
    } else if (form == "map_c_dip") {
      // MAP_C[AD]+R over a pair of its path's shape, its code naming the copy below the pair, with
      // cells set between: the code has the parts off its path set aside, and under a last D the
      // innermost pair on its part, which MAP_CDR's code may name itself. The macro's own code
      // builds its pair past it.
      std::string path(namesRng_.chance(50) ? 1 : static_cast<std::size_t>(namesRng_.between(2, 3)), 'A');
      for (char& c : path) c = namesRng_.chance(50) ? 'A' : 'D';
      const std::size_t above = path.back() == 'A' ? 1 : 2;  // the cells the code has on the copy
      const std::size_t depth = static_cast<std::size_t>(namesRng_.between(path == "D" ? 1 : static_cast<int>(above), 3));
      const std::size_t cells = depth > above ? depth - above : 0;
      atom(out, "DUP", 0, {tInt()});
      fill(out, cells);
      const auto [t, value] = pathPair(path, 0);
      atom(out, "PUSH " + t.text() + " " + value, 0, {t});
      Seq code = {namingDip(depth, depth < above ? namingTail("(pair int int) (Pair 0 0)") : namingTail())};
      out.push_back(Item{"MAP_C" + path + "R", {code}});
      atom(out, "DROP", 1, {});
      dropFill(out, cells, false);
      features_.insert("macro_MAP_C");
      if (path.size() > 1) features_.insert("naming_map_c_deep");
    } else {
      const bool empty = form == "map_empty";
      atom(out, "PUSH (list int) " + (empty ? std::string("{}") : constant(tList(tInt()))), 0, {tList(tInt())});
      out.push_back(Item{"MAP", {empty ? (namesRng_.chance(50) ? Seq{op("PUSH int 1"), op("ADD")} : Seq{}) : namingTail()}});
      atom(out, "SIZE", 1, {tNat()});
    }
    atom(out, "ADD", 2, {tInt()});
    close();
  }

  // The nodes of a type written out, as the bound on the value bytes counts a pair's.
  static std::uint64_t typeSize(const Ty& t) {
    std::uint64_t n = 1;
    for (const Ty& a : t.a) n += typeSize(a);
    return n;
  }
  // A MAP_CAR or MAP_CDR over a pushed pair, its code ending in a block still waiting (see
  // valueLimitShapes), its part added to the int; the program's macroValueBytes one less than the
  // pair the macro's own PAIR builds, which no value before it reaches.
  void valueLimitStatement(Seq& out, Program& p) {
    const std::string& shape = valueLimitShapes()[static_cast<std::size_t>(plan_.valueLimitShape) % valueLimitShapes().size()];
    open("value_limit_" + shape);
    features_.insert("value_limit_" + shape);
    auto n = [&] { return std::to_string(limitRng_.between(-2, 5)); };
    Seq code;
    Ty t;
    std::string macro, read;
    if (shape == "map_car_map_cdr") {
      t = tPair(tPair(tPair(tInt(), tInt()), tInt()), tPair(tInt(), tInt()));
      atom(out, "PUSH " + t.text() + " (Pair (Pair (Pair " + n() + " " + n() + ") " + n() + ") (Pair " + n() + " " + n() + "))", 0, {t});
      code.push_back(Item{"MAP_CDR", {{emptyBlock()}}});
      macro = "MAP_CAR", read = "CDAR";
    } else {
      const bool car = shape == "map_car_dip" || limitRng_.chance(50);
      t = car ? tPair(tInt(), tPair(tInt(), tInt())) : tPair(tPair(tInt(), tInt()), tInt());
      atom(out, "PUSH " + t.text() + (car ? " (Pair " + n() + " (Pair " + n() + " " + n() + "))" : " (Pair (Pair " + n() + " " + n() + ") " + n() + ")"), 0,
           {t});
      macro = car ? "MAP_CAR" : "MAP_CDR", read = car ? "CAR" : "CDR";
      if (shape == "assert") code = {op("PUSH bool True"), op("ASSERT")};
      else if (shape == "assert_neq") code = {op("PUSH int 1"), op("ASSERT_NEQ")};
      else if (shape == "assert_cmplt") code = {op("PUSH int 1"), op("PUSH int 0"), op("ASSERT_CMPLT")};
      else if (shape == "assert_some") code = {op("SOME"), op("ASSERT_SOME")};
      else if (shape == "assert_left") code = {op("LEFT unit"), op("ASSERT_LEFT")};
      else if (shape == "if_some") code = {op("SOME"), Item{"IF_SOME", {{}, {op("PUSH int 0")}}}};
      else if (shape == "ifcmpneq") code = {op("DUP"), op("PUSH int 7"), Item{"IFCMPNEQ", {{}, {}}}};
      else if (shape == "diip") code = {Item{"DIIP", {{}}}};
      else if (shape == "if_none") code = {op("SOME"), Item{"IF_NONE", {{op("PUSH int 0")}, {}}}};
      else if (shape == "if_left") code = {op("LEFT nat"), Item{"IF_LEFT", {{}, {op("INT")}}}};
      else if (shape == "if") code = {op("PUSH bool True"), Item{"IF", {{}, {op("PUSH int 1"), op("ADD")}}}};
      else if (shape == "loop") code = {op("PUSH bool True"), Item{"LOOP", {{op("PUSH bool False")}}}};
      else if (shape == "loop_left") code = {op("LEFT int"), Item{"LOOP_LEFT", {{op("RIGHT int")}}}};
      else if (shape == "iter") code = {op("PUSH (list int) { 1 ; 2 }"), Item{"ITER", {{op("ADD")}}}};
      else if (shape == "dip") code = {Item{"DIP", {{}}}};
      else if (shape == "exec_empty") code = {Item{"LAMBDA int int", {{}}}, op("SWAP"), op("EXEC")};
      else if (shape == "exec_lambda_assert_some") code = {Item{"LAMBDA int int", {{op("SOME"), op("ASSERT_SOME")}}}, op("SWAP"), op("EXEC")};
      else code = {Item{"DIP", {{emptyBlock()}}}};
    }
    out.push_back(Item{macro, {code}});
    features_.insert("macro_MAP_C");
    atom(out, read, 1, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    close();
    p.macroValueBytes = typeSize(t) - 1;
  }

  // LAMBDA_REC int int whose code, while its argument is above 0, calls itself from a MAP_CDR's
  // code on the argument less one; called on 2.
  void recMacroStatement(Seq& out) {
    open("rec_macro");
    ++loops_;
    const Ty self = tLam(tInt(), tInt());
    const std::vector<Ty> kept = st_;
    st_ = {tInt(), self};
    enterFrame("rec");
    Seq code;
    atom(code, "DUP", 0, {tInt()});
    atom(code, "PUSH int 0", 0, {tInt()});
    atom(code, "COMPARE", 2, {tInt()});
    atom(code, "LT", 1, {tBool()});
    pop(1);
    Seq again;
    atom(again, "PUSH int 1", 0, {tInt()});
    atom(again, "SWAP", 2, {tInt(), tInt()});
    atom(again, "SUB", 2, {tInt()});
    again.push_back(Item{"DIP", {{op("DUP")}}});
    push(self);
    atom(again, "UNIT", 0, {tUnit()});
    atom(again, "PAIR", 2, {tPair(tUnit(), tInt())});
    // [(unit, n - 1), self, self]: the code on [n - 1, (unit, n - 1), self, self].
    Seq inner;
    atom(inner, "DUP 3", 0, {tInt()});
    atom(inner, "SWAP", 0, {});
    if (rng_.chance(50)) {
      features_.insert("rec_macro_assert");
      atom(inner, "EXEC", 0, {});
      atom(inner, "SOME", 0, {});
      inner.push_back(op("ASSERT_SOME"));
    } else {
      atom(inner, "EXEC", 0, {});
    }
    again.push_back(Item{"MAP_CDR", {inner}});
    features_.insert("macro_MAP_C");
    atom(again, "CDR", 1, {tInt()});
    again.push_back(Item{"DIP", {{op("DROP"), op("DROP")}}});
    st_ = {tInt()};
    Seq last;
    last.push_back(Item{"DIP", {{op("DROP")}}});
    code.push_back(Item{"IF", {again, last}});
    leaveFrame();
    st_ = kept;
    out.push_back(Item{"LAMBDA_REC int int", {code}});
    push(self);
    // From 2: the MAP_CDR of the call inside runs too.
    atom(out, "PUSH int 2", 0, {tInt()});
    atom(out, "EXEC", 2, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    close();
    --loops_;
  }

  // A MAP whose body runs nothing located (`MAP {}`, `MAP { {} }`), over the list on top.
  void emptyMap(Seq& out) {
    features_.insert("empty_body_loop");
    out.push_back(Item{"MAP", {loopRng_.chance(50) ? Seq{} : Seq{emptyBlock()}}});
  }
  // PUSH int n, then LOOP or LOOP_LEFT taking n down to 0, the int below changed by the
  // statements of each turn (through a DIP, or swapped up).
  void loopStatement(Seq& out, bool left) {
    open(left ? "loop_left" : "loop");
    ++loops_;
    atom(out, "PUSH int " + std::to_string(rng_.between(2, 3)), 0, {tInt()});
    if (left) atom(out, "LEFT int", 1, {tOr(tInt(), tInt())});
    else atom(out, "PUSH bool True", 0, {tBool()});
    pop(1);
    if (left) push(tInt());
    // [n, acc, ...]
    Seq b;
    if (rng_.chance(40)) {
      const std::vector<Ty> kept = st_;
      pop(1);
      enterFrame("dip");
      Seq d = block(Where::Dip);
      leaveFrame();
      st_ = kept;
      b.push_back(Item{"DIP", {d}});
    } else {
      atom(b, "SWAP", 2, {st_[1], st_[0]});
      append(b, block(Where::Loop));
      atom(b, "SWAP", 2, {st_[1], st_[0]});
    }
    atom(b, "PUSH int 1", 0, {tInt()});
    atom(b, "SWAP", 2, {tInt(), tInt()});
    atom(b, "SUB", 2, {tInt()});
    atom(b, "DUP", 0, {tInt()});
    atom(b, "GT", 1, {tBool()});
    pop(1);
    if (left) b.push_back(Item{"IF", {{op("LEFT int")}, {op("RIGHT int")}}});
    out.push_back(Item{left ? "LOOP_LEFT" : "LOOP", {b}});
    atom(out, "DROP", 1, {});
    close();
    --loops_;
  }
  // LAMBDA_REC int int calling itself while its argument is above 0, called on 1 or 2.
  void recStatement(Seq& out) {
    open("rec");
    ++loops_;
    const std::vector<Ty> kept = st_;
    st_ = {tInt(), tLam(tInt(), tInt())};
    enterFrame("rec");
    Seq code;
    atom(code, "DUP", 0, {tInt()});
    atom(code, "PUSH int 0", 0, {tInt()});
    if (rng_.chance(50)) {
      features_.insert("cmp");
      atom(code, "CMPLT", 2, {tBool()});
    } else {
      atom(code, "COMPARE", 2, {tInt()});
      atom(code, "LT", 1, {tBool()});
    }
    pop(1);
    const std::vector<Ty> inBody = st_;
    Seq again;
    atom(again, "PUSH int 1", 0, {tInt()});
    atom(again, "SWAP", 2, {tInt(), tInt()});
    atom(again, "SUB", 2, {tInt()});
    atom(again, "EXEC", 2, {tInt()});
    append(again, block(Where::Branch, 1));
    bar();
    st_ = inBody;
    Seq last;
    last.push_back(Item{"DIP", {{op("DROP")}}});
    pop(2);
    push(tInt());
    append(last, block(Where::Branch, 1));
    code.push_back(Item{"IF", {again, last}});
    leaveFrame();
    st_ = kept;
    out.push_back(Item{"LAMBDA_REC int int", {code}});
    push(tLam(tInt(), tInt()));
    atom(out, "PUSH int " + std::to_string(rng_.between(1, 2)), 0, {tInt()});
    atom(out, "EXEC", 2, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    close();
    --loops_;
  }
  // LAMBDA (pair int int) int, APPLY'd to a constant, called on the int: its code starts with an
  // empty block or a unit dropped, sometimes.
  void applyStatement(Seq& out) {
    open("apply");
    const Ty arg = tPair(tInt(), tInt());
    const std::vector<Ty> kept = st_;
    st_ = {arg};
    enterFrame("apply");
    Seq code;
    if (rng_.chance(60)) {
      code.push_back(emptyBlock());
      features_.insert("empty_first_applied");
    }
    if (rng_.chance(50)) {
      atom(code, "UNIT", 0, {tUnit()});
      atom(code, "DROP", 1, {});
    }
    toInt(code, arg);
    body(code, Where::Lambda, false);
    sprinkle(code);
    emptyFeatures(code, 0, Where::Lambda);
    tailFailure(code);
    leaveFrame();
    st_ = kept;
    out.push_back(Item{"LAMBDA " + arg.text() + " int", {code}});
    push(tLam(arg, tInt()));
    atom(out, "PUSH int " + constant(tInt()), 0, {tInt()});
    atom(out, "APPLY", 2, {tLam(tInt(), tInt())});
    atom(out, "DUP 2", 0, {tInt()});
    atom(out, "EXEC", 2, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    close();
  }
  // The top consumed: added to the int below, or dropped.
  void consumeTop(Seq& out) {
    const Ty t = st_[0];
    if ((t == tInt() || t == tNat()) && st_.size() > 1 && st_[1] == tInt() && rng_.chance(70)) atom(out, "ADD", 2, {tInt()});
    else atom(out, "DROP", 1, {});
  }
  // From a copy of the int on top, a lambda's argument of type `arg`.
  void argumentFrom(Seq& out, const Ty& arg) {
    if (arg == tInt()) return;
    if (arg == tOpt(tInt())) return atom(out, "SOME", 1, {arg});
    if (arg == tPair(tInt(), tInt())) {
      value(out, tInt(), 0);
      return atom(out, "PAIR", 2, {arg});
    }
    if (arg == tPair(tOpt(tInt()), tUnit())) {
      atom(out, "SOME", 1, {tOpt(tInt())});
      atom(out, "UNIT", 0, {tUnit()});
      atom(out, "SWAP", 2, {tOpt(tInt()), tUnit()});
      return atom(out, "PAIR", 2, {arg});
    }
    atom(out, "LEFT int", 1, {arg});
  }
  // MAP over the list of ints on top, its code statements on each element; leaves the list.
  void mapOver(Seq& out) {
    open("map");
    ++loops_;
    enterFrame("map");
    const std::vector<Ty> kept = st_;
    pop(1);
    push(tInt());
    Seq b = block(Where::Loop);
    st_ = kept;
    leaveFrame();
    --loops_;
    close();
    out.push_back(Item{"MAP", {b}});
    features_.insert("map");
  }
  // A view of the contract called on the int (SELF_ADDRESS, VIEW, the result out of its option,
  // added); its code: its argument made an int, then statements.
  void viewStatement(Seq& out, bool launched) {
    const std::string name = "v" + std::to_string(views_.size() + 1);
    const std::size_t slot = views_.size();
    views_.emplace_back();
    open("view");
    const std::vector<Ty> kept = st_;
    st_ = {tPair(tInt(), tInt())};
    enterFrame("view");
    Seq code;
    if (rng_.chance(40)) {
      code.push_back(emptyBlock());
      features_.insert("empty_first_view");
    }
    toInt(code, tPair(tInt(), tInt()));
    if (launched) {
      // The launched view takes half of the budget, and the required statements.
      const int whole = budget_;
      budget_ = std::max(2, whole / 2);
      rootFrames_ = 1;
      body(code, Where::View, true);
      rootFrames_ = 0;
      budget_ = whole / 2;
    } else {
      body(code, Where::View, false);
    }
    sprinkle(code);
    emptyFeatures(code, 0, Where::View);
    if (!tailFailure(code) && launched) waitingEnd(code);
    leaveFrame();
    close();
    st_ = kept;
    views_[slot] = "view \"" + name + "\" int int\n     { " + render(code, 7) + " }";
    atom(out, "DUP", 0, {tInt()});
    atom(out, "SELF_ADDRESS", 0, {tAddr()});
    atom(out, "SWAP", 2, {tInt(), tAddr()});
    atom(out, "VIEW \"" + name + "\" int", 2, {tOpt(tInt())});
    if (rng_.chance(60)) {
      features_.insert("assert_some");
      alone(out, "ASSERT_SOME", 1, {tInt()});
    } else {
      pop(1);
      out.push_back(Item{"IF_NONE", {{op("PUSH int 0")}, {}}});
      features_.insert("empty_alone_branch");
      push(tInt());
    }
    atom(out, "ADD", 2, {tInt()});
    features_.insert("view");
  }

  // The end of a launched view's code: a block whose stop waits for what runs after it (a `{}`,
  // a macro or a loop), which nothing does, by the seed.
  void waitingEnd(Seq& code) {
    features_.insert("launched_view_waiting_end");
    switch (seed_ % 3) {
      case 0:
        code.push_back(emptyBlock());
        return;
      case 1:
        atom(code, "SOME", 1, {tOpt(tInt())});
        return alone(code, "ASSERT_SOME", 1, {tInt()});
      default:
        atom(code, "PUSH bool False", 0, {tBool()});
        pop(1);
        code.push_back(Item{"LOOP", {{op("PUSH bool False")}}});
    }
  }
  // A lambda made by UNPACK, so its code has no position, called with a located lambda that it
  // calls before it fails (FAILWITH, or an overflow): the run and its cuts after that call stand
  // at the EXEC that runs it.
  void unpackedFailure(Seq& out, bool overflow) {
    word(overflow ? "overflow_unpacked" : "failwith_unpacked");
    const Ty callee = tLam(tInt(), tInt()), caller = tLam(tLam(tInt(), tInt()), tInt());
    atom(out, "LAMBDA int int { PUSH int 1 ; ADD }", 0, {callee});
    atom(out,
         std::string("LAMBDA (lambda int int) int ") +
             (overflow ? "{ PUSH int 2 ; EXEC ; DROP ; PUSH mutez 9223372036854775807 ; PUSH mutez 1 ; ADD ; DROP ; PUSH int 0 }"
                       : "{ PUSH int 2 ; EXEC ; FAILWITH }"),
         0, {caller});
    atom(out, "PACK", 1, {tUnit()});
    atom(out, "UNPACK (lambda (lambda int int) int)", 1, {tOpt(caller)});
    alone(out, "ASSERT_SOME", 1, {caller});
    atom(out, "SWAP", 2, {callee, caller});
    atom(out, "EXEC", 2, {tInt()});
    atom(out, "ADD", 2, {tInt()});
    features_.insert("fails_after_unlocated_call");
    features_.insert("cut_after_unlocated_call");
  }

  // The failure at its turn: FAILWITH in a branch taken, a failing assert, an overflow; or the
  // FAILWITH that ends the body it stands in (a lambda's, a view's or the code's); some of the
  // FAILWITHs and overflows in a lambda made by UNPACK, by the seed.
  void failStatement(Seq& out, Where where) {
    failed_ = true;
    const std::string& e = plan_.ending;
    if (e == "failwith_tail" && (where == Where::Code || where == Where::Lambda || where == Where::View)) {
      tailPending_ = true;
      word("failwith_tail");
      return;
    }
    if ((e == "failwith" && seed_ % 3 == 0) || (e == "overflow" && seed_ % 2 == 1)) return unpackedFailure(out, e == "overflow");
    if (e == "failwith" || e == "failwith_tail") {
      word("failwith");
      atom(out, "PUSH bool True", 0, {tBool()});
      pop(1);
      Seq f;
      if (rng_.chance(50)) {
        emit(f, "FAIL");
        features_.insert("fail_macro");
      } else {
        if (rng_.chance(50)) emit(f, "DUP");
        emit(f, "FAILWITH");
      }
      out.push_back(Item{"IF", {f, {}}});
      return;
    }
    if (e == "fail_assert") {
      word("fail_assert");
      switch (rng_.between(0, 4)) {
        case 0:
          atom(out, "NONE int", 0, {tOpt(tInt())});
          if (rng_.chance(30)) out.push_back(emptyBlock());
          alone(out, "ASSERT_SOME", 1, {tInt()});
          return atom(out, "ADD", 2, {tInt()});
        case 1:
          atom(out, "DUP", 0, {tInt()});
          atom(out, "SOME", 1, {tOpt(tInt())});
          return alone(out, "ASSERT_NONE", 1, {});
        case 2:
          atom(out, "DUP", 0, {tInt()});
          atom(out, "RIGHT nat", 1, {tOr(tNat(), tInt())});
          alone(out, "ASSERT_LEFT", 1, {tNat()});
          return atom(out, "ADD", 2, {tInt()});
        case 3:
          atom(out, "DUP", 0, {tInt()});
          atom(out, "PUSH int 1", 0, {tInt()});
          atom(out, "ADD", 2, {tInt()});
          atom(out, "DUP 2", 0, {tInt()});
          return alone(out, "ASSERT_CMPEQ", 2, {});
        default:
          atom(out, "PUSH bool False", 0, {tBool()});
          return alone(out, "ASSERT", 1, {});
      }
    }
    word("overflow");
    // Mutez: no type of the statements; pushed and dropped at once.
    atom(out, "PUSH mutez 9223372036854775807", 0, {tUnit()});
    atom(out, "PUSH mutez 1", 0, {tUnit()});
    atom(out, "ADD", 2, {tUnit()});
    atom(out, "DROP", 1, {});
  }
  // Ends the body with the FAILWITH the failure waits for, if it does.
  bool tailFailure(Seq& code) {
    if (!tailPending_) return false;
    tailPending_ = false;
    code.push_back(op("FAILWITH"));
    return true;
  }

  // ---- layout ----

  // Whether a block is short enough for one line: a few instructions without blocks.
  static bool short_(const Seq& b) {
    if (b.size() > 3) return false;
    for (const Item& it : b)
      if (!it.blocks.empty() || it.alone) return false;
    return true;
  }
  // The items from column `indent` on, a few on each line (all on one, `oneLine`).
  std::string render(const Seq& s, std::size_t indent, bool oneLine = false) {
    std::string out;
    std::size_t col = indent, onLine = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (i > 0) {
        out += " ;";
        if (!oneLine && (s[i].alone || s[i - 1].alone || onLine >= 4 || rng_.chance(35))) {
          out += "\n" + std::string(indent, ' ');
          col = indent;
          onLine = 0;
        } else {
          out += " ";
          col += 3;
        }
      }
      const std::string t = renderItem(s[i], col, indent);
      out += t;
      const std::size_t nl = t.rfind('\n');
      col = nl == std::string::npos ? col + t.size() : t.size() - nl - 1;
      ++onLine;
    }
    return out;
  }
  std::string renderItem(const Item& it, std::size_t col, std::size_t indent) {
    if (it.braced) return renderBlock(it.blocks[0], col, indent);
    std::string out = it.head;
    for (const Seq& b : it.blocks) {
      const std::size_t nl = out.rfind('\n');
      const std::size_t at = nl == std::string::npos ? col + out.size() : out.size() - nl - 1;
      out += " " + renderBlock(b, at + 1, indent);
    }
    return out;
  }
  // A block at column `col` of a sequence indented by `indent`: its lines indented a little more
  // than the sequence's where the block starts far to the right.
  std::string renderBlock(const Seq& b, std::size_t col, std::size_t indent) {
    if (b.empty()) return "{}";
    if (short_(b)) return "{ " + render(b, col + 2, true) + " }";
    const std::size_t inner = std::min(col + 2, indent + 4);
    if (inner == col + 2) return "{ " + render(b, inner) + " }";
    return "{\n" + std::string(inner, ' ') + render(b, inner) + " }";
  }

  std::uint64_t seed_;
  Rng rng_;
  // The choices of the MAPs of empty bodies, so that the rest of a program is as it was without them.
  Rng loopRng_{seed_ * 0x9E3779B97F4A7C15ull + 29};
  Rng bracedRng_{seed_ * 0x9E3779B97F4A7C15ull + 31};  // the same for the MAP_C[AD]R of braced blocks
  Rng limitRng_{seed_ * 0x9E3779B97F4A7C15ull + 37};   // and for the MAP_C[AD]+R the value bound fails in
  Rng namesRng_{seed_ * 0x9E3779B97F4A7C15ull + 41};   // and for the blocks that name a cell last
  std::size_t namedEnds_ = 0;
  Plan plan_;
  std::vector<std::string> pending_;
  std::string inner_, innerFrame_;  // what the frame being made must hold, and its kind
  int innerDepth_ = 0;
  std::vector<Ty> st_;
  std::vector<std::string> views_;
  std::vector<std::string> kinds_, kindsOpen_;  // the frames open (those that show, and all)
  std::set<std::string> features_;
  std::string shape_;
  int budget_ = 0, rootFrames_ = 0, frames_ = 0, maxFrames_ = 0, loops_ = 0, count_ = 0, failAt_ = 0;
  std::size_t tails_ = 0;
  bool failed_ = false, tailPending_ = false;
};

}  // namespace tarvek::test::gen
