// Calls between code without a position (a lambda made by UNPACK, what APPLY puts in front of a
// lambda's body) and code with positions (a lambda written in the file or in a value's text,
// LAMBDA_REC, a view), and between code without positions, in contracts a generator builds, with
// frames of each kind whose first instruction is a macro or a block: each contract's whole run and
// its run with every step budget from 1 to its end, walked with the adapter driven in this process
// and checked against the plain interpreter's run (support/stop_oracle.hpp,
// support/stop_walk.hpp), its frames restarted and its moves made from every stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "support/fixtures.hpp"
#include "support/stop_oracle.hpp"
#include "support/stop_walk.hpp"

namespace tarvek::test::dap {
namespace {
namespace stop_oracle_calls_test {

namespace fs = std::filesystem;
using util::Json;
using walk::Stop;
using walk::Stops;

constexpr std::size_t kMaxStops = 3000;

// ---- the generator ----

// Who a layer is: the code the root calls first, and each callee after it. All of them take an
// int and give one.
enum class Kind : std::uint8_t {
  Lambda,    // written: LAMBDA int int
  Rec,       // written: LAMBDA_REC int int, calling itself while its argument is above 1
  Applied,   // written: LAMBDA (pair int int) int, APPLY'd to 5 (code without a position in front)
  View,      // a view of the contract, called by VIEW on SELF_ADDRESS
  Unpacked,  // a lambda made by UNPACK, given its lambda callee by APPLY
  Taking,    // a lambda made by UNPACK that takes its lambda callee as its argument
};
// What a layer's call of the next runs through.
enum class Wrap : std::uint8_t { None, Iter, Map, Dip, If, Loop, LoopLeft };
enum class End : std::uint8_t { Normal, Failwith, Overflow };
// Where the root's first callee stands: the root's code, or the text of a value (a lambda of the
// parameter or of the storage).
enum class From : std::uint8_t { File, Parameter, Storage };
// A call a layer makes before its call of the next, of a lambda that takes a unit (its result
// dropped): one that runs no code, written where it is called (in code without a position it has
// none either); or one written in code with positions (given by APPLY to an unpacked layer) whose
// last instruction is an IF_NONE given a Some, with an empty branch for it.
enum class First : std::uint8_t { None, Empty, Branch };

constexpr Wrap kWraps[] = {Wrap::None, Wrap::Iter, Wrap::Map, Wrap::Dip, Wrap::If, Wrap::Loop, Wrap::LoopLeft};
constexpr End kEnds[] = {End::Normal, End::Failwith, End::Overflow};

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Lambda: return "lambda";
    case Kind::Rec: return "rec";
    case Kind::Applied: return "applied";
    case Kind::View: return "view";
    case Kind::Unpacked: return "unpacked";
    case Kind::Taking: return "taking";
  }
  return "?";
}
const char* wrapName(Wrap w) {
  switch (w) {
    case Wrap::None: return "plain";
    case Wrap::Iter: return "iter";
    case Wrap::Map: return "map";
    case Wrap::Dip: return "dip";
    case Wrap::If: return "if";
    case Wrap::Loop: return "loop";
    case Wrap::LoopLeft: return "loop_left";
  }
  return "?";
}
const char* endName(End e) { return e == End::Normal ? "ends" : e == End::Failwith ? "fails" : "overflows"; }
const char* firstName(First f) { return f == First::None ? "" : f == First::Empty ? "_first_empty" : "_first_branch"; }
bool hiddenKind(Kind k) { return k == Kind::Unpacked || k == Kind::Taking; }
oracle::Origin originOf(From f) {
  return f == From::File ? oracle::Origin::File : f == From::Parameter ? oracle::Origin::Parameter : oracle::Origin::Storage;
}

// A contract of the table: the root (layer 0) calls calls[0] (layer 1), which calls calls[1], and
// so on; layer i makes its call through wraps[i], after the call firsts[i] says (none past the
// end of firsts; none in a taking layer); layer `endAt` ends as `end` says once its call has
// returned (the last layer, which calls nothing, after its own work).
struct Shape {
  From from = From::File;
  std::vector<Kind> calls;
  std::vector<Wrap> wraps;
  End end = End::Normal;
  std::size_t endAt = 0;
  std::vector<First> firsts = {};
};

// Whether a layer's code is code without a position (the root's never is).
bool hiddenLayer(const Shape& s, std::size_t layer) { return layer > 0 && hiddenKind(s.calls[layer - 1]); }

struct Contract {
  std::string name, code, parameter, storage;
};

class Generator {
public:
  explicit Generator(const Shape& s) : s_(s) {}

  Contract build() {
    Contract c;
    c.name = name();
    std::string root;
    if (s_.from == From::File) {
      c.parameter = "Unit";
      c.storage = "0";
      root = "CDR ;\n       " + firstCall(0) + setup(1) + " ;\n       " + wrap(0) + " ;\n       ADD" + ending(0) + " ;\n       NIL operation ; PAIR";
      c.code = "parameter unit;\nstorage int;\n";
    } else if (s_.from == From::Parameter) {
      c.parameter = "{ " + layerCode(1) + " }";
      c.storage = "0";
      root = "UNPAIR ;\n       " + firstCall(0) + wrap(0) + " ;\n       ADD" + ending(0) + " ;\n       NIL operation ; PAIR";
      c.code = "parameter (lambda int int);\nstorage int;\n";
    } else {
      c.parameter = "Unit";
      c.storage = "(Pair { " + layerCode(1) + " } 0)";
      root = "CDR ; UNPAIR ; DUP ; DUG 2 ;\n       " + firstCall(0) + wrap(0) + " ;\n       ADD" + ending(0) +
             " ;\n       SWAP ; PAIR ; NIL operation ; PAIR";
      c.code = "parameter unit;\nstorage (pair (lambda int int) int);\n";
    }
    c.code += "code { " + root + " }";
    for (const std::string& v : views_) c.code += ";\n" + v;
    return c;
  }

private:
  std::string name() const {
    std::string n = std::string(s_.from == From::File ? "file" : s_.from == From::Parameter ? "parameter" : "storage") + firstName(first(0));
    for (std::size_t i = 0; i < s_.calls.size(); ++i)
      n += std::string("_") + wrapName(s_.wraps[i]) + "_" + kindName(s_.calls[i]) + firstName(first(i + 1));
    return n + "_" + endName(s_.end) + "_at_" + std::to_string(s_.endAt);
  }
  Kind kind(std::size_t layer) const { return s_.calls[layer - 1]; }
  bool leaf(std::size_t layer) const { return layer == s_.calls.size(); }
  First first(std::size_t layer) const { return layer < s_.firsts.size() ? s_.firsts[layer] : First::None; }
  static std::string firstLambda(First f) {
    return f == First::Empty ? "LAMBDA unit unit {}" : "LAMBDA unit int { DROP ; PUSH int 2 ; SOME ; IF_NONE { PUSH int 7 } {} }";
  }
  // Layer `layer`'s first call, made where it stands (the lambda written there too), leaving the
  // stack as it was; and a space after it.
  std::string firstCall(std::size_t layer) const {
    if (first(layer) == First::None) return "";
    return "UNIT ; " + firstLambda(first(layer)) + " ; SWAP ; EXEC ; DROP ; ";
  }
  std::string ending(std::size_t layer) const {
    if (layer != s_.endAt) return "";
    switch (s_.end) {
      case End::Normal: return "";
      case End::Failwith: return " ; PUSH bool True ; IF { FAILWITH } {}";
      case End::Overflow: return " ; PUSH mutez 1 ; PUSH mutez 9223372036854775807 ; ADD ; DROP";
    }
    return "";
  }
  // The body of layer `layer` (at least 1) on its argument [x]: its call of the next, added to x,
  // or at the leaf x doubled.
  std::string body(std::size_t layer) {
    if (leaf(layer)) return firstCall(layer) + "PUSH int 2 ; MUL" + ending(layer);
    return firstCall(layer) + setup(layer + 1) + " ; " + wrap(layer) + " ; ADD" + ending(layer);
  }
  // The code of a written layer's lambda (or of a view), from its own input.
  std::string layerCode(std::size_t layer) {
    switch (kind(layer)) {
      case Kind::Rec:
        return "DUP ; PUSH int 1 ; COMPARE ; LT ; IF { PUSH int 1 ; SWAP ; SUB ; EXEC } { DIP { DROP } ; " + body(layer) + " }";
      case Kind::Applied: return "UNPAIR ; ADD ; " + body(layer);
      case Kind::View: return "CAR ; " + body(layer);
      default: return body(layer);
    }
  }
  // What the caller of `layer` pushes to call it by invoke(layer).
  std::string setup(std::size_t layer) {
    switch (kind(layer)) {
      case Kind::Lambda: return "LAMBDA int int { " + layerCode(layer) + " }";
      case Kind::Rec: return "LAMBDA_REC int int { " + layerCode(layer) + " }";
      case Kind::Applied: return "LAMBDA (pair int int) int { " + layerCode(layer) + " } ; PUSH int 5 ; APPLY";
      case Kind::View: {
        views_.push_back("view \"v" + std::to_string(layer) + "\" int int { " + layerCode(layer) + " }");
        return "SELF_ADDRESS";
      }
      case Kind::Unpacked: {
        // The lambdas written here are given to it by APPLY, each in a pair in front of its
        // argument: the one it calls first, if it ends in an empty branch, then its callee (a
        // view callee is defined in the contract and called on SELF_ADDRESS).
        const bool given = !leaf(layer) && kind(layer + 1) != Kind::View;
        const bool branch = first(layer) == First::Branch;
        std::string type = "int", written, code, applies;
        if (given) {
          type = "pair (lambda int int) " + type;
          written = setup(layer + 1) + " ; ";
          applies += " ; SWAP ; APPLY";
        }
        if (branch) {
          type = "pair (lambda unit int) (" + type + ")";
          written += firstLambda(First::Branch) + " ; ";
          applies += " ; SWAP ; APPLY";
          code = "UNPAIR ; UNIT ; EXEC ; DROP ; ";
        } else {
          code = firstCall(layer);
        }
        if (leaf(layer)) code += "PUSH int 2 ; MUL" + ending(layer);
        else code += (given ? "UNPAIR" : setup(layer + 1)) + " ; " + wrap(layer) + " ; ADD" + ending(layer);
        return written + unpacked("lambda (" + type + ") int", code) + applies;
      }
      case Kind::Taking: return unpacked("lambda (lambda int int) int", wrap(layer) + ending(layer));
    }
    return "";
  }
  static std::string unpacked(const std::string& type, const std::string& code) {
    return "PUSH (" + type + ") { " + code + " } ; PACK ; UNPACK (" + type + ") ; ASSERT_SOME";
  }
  // The call of `layer` on [x, g] (g what setup pushed), leaving its result.
  std::string invoke(std::size_t layer) {
    switch (kind(layer)) {
      case Kind::View: return "VIEW \"v" + std::to_string(layer) + "\" int ; ASSERT_SOME";
      case Kind::Taking: return "DROP ; " + setup(layer + 1) + " ; EXEC";  // its argument is its callee
      default: return "EXEC";
    }
  }
  // Layer `layer`'s call of the next, through its wrap, on [g, ...]: leaves [r, ...].
  std::string wrap(std::size_t layer) {
    const std::string g = invoke(layer + 1);
    switch (s_.wraps[layer]) {
      case Wrap::None: return "PUSH int 1 ; " + g;
      case Wrap::Iter: return "PUSH int 0 ; PUSH (list int) { 1 ; 2 } ; ITER { DUP 3 ; SWAP ; " + g + " ; ADD } ; DIP { DROP }";
      case Wrap::Map:
        return "PUSH (list int) { 1 ; 2 } ; MAP { DUP 2 ; SWAP ; " + g + " } ; DIP { DROP } ; PUSH int 0 ; SWAP ; ITER { ADD }";
      case Wrap::Dip: return "PUSH int 7 ; DIP { PUSH int 2 ; " + g + " ; PUSH int 0 ; ADD } ; ADD";
      case Wrap::If: return "PUSH bool True ; IF { PUSH int 3 ; " + g + " } { DROP ; PUSH int 0 }";
      case Wrap::Loop:
        return "PUSH int 2 ; PUSH bool True ; LOOP { DUP 2 ; DUP 2 ; " + g + " ; DROP ; PUSH int 1 ; SWAP ; SUB ; DUP ; GT } ; DIP { DROP }";
      case Wrap::LoopLeft:
        return "PUSH int 2 ; LEFT int ; LOOP_LEFT { DUP 2 ; DUP 2 ; " + g +
               " ; DROP ; PUSH int 1 ; SWAP ; SUB ; DUP ; GT ; IF { LEFT int } { RIGHT int } } ; DIP { DROP }";
    }
    return "";
  }

  const Shape& s_;
  std::vector<std::string> views_;
};

// The chains of calls the table is made of: code without a position calling code with positions
// and called by it, nested both ways, and calling code without a position; some with calls made
// first, by code with and without positions (see First).
struct Chain {
  From from;
  std::vector<Kind> calls;
  std::vector<First> firsts = {};
};
std::vector<Chain> chains() {
  using K = Kind;
  return {
      {From::File, {K::Unpacked}},
      {From::File, {K::Unpacked, K::Lambda}},
      {From::File, {K::Taking, K::Lambda}},
      {From::File, {K::Unpacked, K::View}},
      {From::File, {K::Unpacked, K::Rec}},
      {From::File, {K::Unpacked, K::Applied}},
      {From::File, {K::Applied}},
      {From::File, {K::Lambda, K::Unpacked}},
      {From::File, {K::Rec, K::Taking, K::Lambda}},
      {From::File, {K::View, K::Unpacked, K::Lambda}},
      {From::File, {K::Lambda, K::Unpacked, K::Lambda}},
      {From::File, {K::Unpacked, K::Lambda, K::Taking, K::Lambda}},
      {From::Parameter, {K::Lambda, K::Unpacked, K::Lambda}},
      {From::Parameter, {K::Lambda, K::Unpacked, K::View}},
      {From::Storage, {K::Lambda, K::Taking, K::Lambda}},
      {From::Storage, {K::Lambda, K::Unpacked}},
      // Code without a position calling code without a position, which calls nothing, a view
      // or a written lambda.
      {From::File, {K::Unpacked, K::Unpacked}},
      {From::File, {K::Unpacked, K::Unpacked, K::View}},
      {From::File, {K::Unpacked, K::Unpacked, K::Lambda}},
      {From::File, {K::Taking, K::Unpacked, K::Lambda}},
      {From::Parameter, {K::Lambda, K::Unpacked, K::Unpacked}},
      // A call made first: of a lambda that runs no code, before the call of a view or the end;
      // of a lambda that ends in an empty branch, before the call of a view.
      {From::File, {K::Unpacked}, {First::None, First::Empty}},
      {From::File, {K::Unpacked, K::View}, {First::None, First::Empty}},
      {From::File, {K::Unpacked, K::View}, {First::None, First::Branch}},
      {From::File, {K::Unpacked, K::Unpacked, K::View}, {First::None, First::None, First::Branch}},
      {From::File, {K::Lambda, K::View}, {First::Empty, First::Branch}},
  };
}

// The table: each chain of one or two calls twice, each longer one once. In a chain of one or two
// calls, one call runs in a loop (two turns): the root's, then its callee's; the other calls are
// made once. The wraps and the endings are turned
// separately for the calls made by code with and without positions, and for the endings on either
// side, so that each meets every one.
std::vector<Shape> shapes() {
  constexpr Wrap loops[] = {Wrap::Iter, Wrap::Map, Wrap::Loop, Wrap::LoopLeft};
  constexpr Wrap once[] = {Wrap::None, Wrap::Dip, Wrap::If};
  std::size_t turned[2][2] = {};  // by loop or not, by the caller's code without positions or not
  std::size_t ended[2] = {};      // by the ending's code without positions or not
  std::vector<Shape> out;
  const std::vector<Chain> cs = chains();
  for (std::size_t c = 0; c < cs.size(); ++c) {
    const std::size_t n = cs[c].calls.size();
    for (std::size_t v = 0; v < (n <= 2 ? 2u : 1u); ++v) {
      Shape s;
      s.from = cs[c].from;
      s.calls = cs[c].calls;
      s.firsts = cs[c].firsts;
      // The root's call in a loop, then its callee's.
      const std::size_t looping = n > 2 ? n : std::min<std::size_t>(v, n - 1);
      for (std::size_t layer = 0; layer < n; ++layer) {
        const bool loop = layer == looping, hidden = hiddenLayer(s, layer);
        std::size_t& k = turned[loop][hidden];
        s.wraps.push_back(loop ? loops[k++ % std::size(loops)] : once[k++ % std::size(once)]);
      }
      // The ending: on the side of code without positions every other row.
      const bool hiddenEnd = out.size() % 2 == 0;
      std::vector<std::size_t> sides;
      for (std::size_t layer = 0; layer <= n; ++layer)
        if (hiddenLayer(s, layer) == hiddenEnd) sides.push_back(layer);
      if (sides.empty())
        for (std::size_t layer = 0; layer <= n; ++layer) sides.push_back(layer);
      s.endAt = sides[(out.size() / 2) % sides.size()];
      s.end = kEnds[ended[hiddenLayer(s, s.endAt)]++ % std::size(kEnds)];
      out.push_back(std::move(s));
    }
  }
  // An unpacked lambda that calls nothing, run from a DIP over a hidden cell in the root's code
  // and in a lambda's: the stop after it names no cell after its argument.
  out.push_back(Shape{From::File, {Kind::Unpacked}, {Wrap::Dip}, End::Normal, 0});
  out.push_back(Shape{From::File, {Kind::Lambda, Kind::Unpacked}, {Wrap::None, Wrap::Dip}, End::Normal, 0});
  return out;
}

// ---- frames whose first instruction is a macro or a block ----

// What a frame's code starts with, and the value it starts on. `code` marks with '@' the place of
// the frame's first stop. A head that passes leaves one int after `toInt` (the value itself
// where it leaves it); `pass` is a value it passes on, giving 1, for a call made before (none: it
// fails on every value). A head of any type runs on an int, in a view on a pair of ints.
struct Head {
  const char* name;
  const char* type;  // "": any
  const char* value;  // "" for any type
  const char* pass;   // "" for any type
  const char* code;
  const char* toInt;
  bool fails;
  bool inside;  // passes, and a budget can run out in its own nodes, after its stop
  // A block: the budget can run out at it before the first located instruction in it, whose stop
  // is this one from the head's (1 the head's own).
  int blockStop;
};
const std::vector<Head>& heads() {
  static const std::vector<Head> list = {
      // Failing macros and blocks.
      {"assert_some_on_none", "(option int)", "None", "(Some 1)", "@ASSERT_SOME", "", true, false, 0},
      {"fail", "", "", nullptr, "@FAIL", "", true, false, 0},
      {"assert_on_false", "bool", "False", "True", "@ASSERT", "PUSH int 1", true, false, 0},
      {"assert_none_on_some", "(option int)", "(Some 3)", "None", "@ASSERT_NONE", "PUSH int 1", true, false, 0},
      {"assert_left_on_right", "(or int int)", "(Right 3)", "(Left 1)", "@ASSERT_LEFT", "", true, false, 0},
      {"assert_right_on_left", "(or int int)", "(Left 3)", "(Right 1)", "@ASSERT_RIGHT", "", true, false, 0},
      {"nested_fail", "", "", nullptr, "{ { @FAIL } }", "", true, false, 1},
      // Macros that pass, a cut standing inside them.
      {"assert_some_on_some", "(option int)", "(Some 3)", "(Some 1)", "@ASSERT_SOME", "", false, true, 0},
      {"if_some", "(option int)", "(Some 3)", "(Some 1)", "@IF_SOME {} { PUSH int 0 }", "", false, true, 0},
      {"caar", "(pair (pair int int) int)", "(Pair (Pair 3 2) 0)", "(Pair (Pair 1 2) 0)", "@CAAR", "", false, true, 0},
      {"cdar", "(pair int (pair int int))", "(Pair 0 (Pair 3 2))", "(Pair 0 (Pair 1 2))", "@CDAR", "", false, true, 0},
      // An empty branch taken; an empty DIP.
      {"if_none_empty_branch", "(option int)", "(Some 3)", "(Some 1)", "@IF_NONE { PUSH int 0 } {}", "", false, true, 0},
      {"if_left_empty_branch", "(or int int)", "(Left 3)", "(Left 1)", "@IF_LEFT {} {}", "", false, true, 0},
      {"empty_dip", "", "", "", "@DIP {}", "", false, true, 0},
      // Blocks in blocks before the first located instruction; a DIP n whose code starts so.
      {"nested_blocks", "", "", "", "{ { @UNIT ; DROP } }", "", false, false, 1},
      {"dip_n_of_blocks", "", "", "", "@DIP 1 { { UNIT ; DROP } }", "", false, false, 2},
  };
  return list;
}

// The frame that starts with the head: a lambda's call; a DIP's, a DIP n's after a DIP; a view's;
// a LAMBDA_REC's call of itself (its first call passing the head); a call made by code without a
// position (a lambda made by UNPACK calling a written lambda, or a view); a lambda's second call
// after a first one that passes the head.
enum class Opener : std::uint8_t { Lambda, Dip, DipN, View, Rec, HiddenLambda, HiddenView, Second };
constexpr Opener kOpeners[] = {Opener::Lambda, Opener::Dip, Opener::DipN, Opener::View,
                               Opener::Rec, Opener::HiddenLambda, Opener::HiddenView, Opener::Second};
const char* openerName(Opener o) {
  switch (o) {
    case Opener::Lambda: return "lambda";
    case Opener::Dip: return "dip";
    case Opener::DipN: return "dip_n";
    case Opener::View: return "view";
    case Opener::Rec: return "rec";
    case Opener::HiddenLambda: return "unpacked_calls_lambda";
    case Opener::HiddenView: return "unpacked_calls_view";
    case Opener::Second: return "second_call";
  }
  return "?";
}
bool viewOpener(Opener o) { return o == Opener::View || o == Opener::HiddenView; }
bool dipOpener(Opener o) { return o == Opener::Dip || o == Opener::DipN; }
// The frame's name in a stack trace; how many times its code starts the head.
const char* openerFrame(Opener o) { return viewOpener(o) ? "VIEW" : o == Opener::Dip ? "DIP" : o == Opener::DipN ? "DIP 2" : "LAMBDA"; }
std::size_t headRuns(Opener o) { return o == Opener::Rec || o == Opener::Second ? 2 : 1; }

// Why a head and a frame make no row, or nothing.
const char* unmade(const Head& h, Opener o) {
  // A view's code starts on the pair of its argument and the storage.
  if (viewOpener(o) && *h.type && std::string(h.type).rfind("(pair ", 0) != 0) return "a view starts on a pair";
  // A DIP whose code fails on every path does not typecheck.
  if (dipOpener(o) && !h.pass) return "a DIP's code cannot always fail";
  // The call before runs the same first instruction, which fails on every value.
  if ((o == Opener::Rec || o == Opener::Second) && !h.pass) return "the first call would fail";
  return nullptr;
}

struct FrameRow {
  Contract contract;
  std::uint64_t line = 0, column = 0;  // the '@', 0-based
};

FrameRow frameRow(const Head& h, Opener o) {
  const bool view = viewOpener(o);
  // The head's type and values; in a view, the argument's and the storage's parts of them.
  std::string type = *h.type ? h.type : view ? "(pair int int)" : "int";
  std::string value = *h.type ? h.value : view ? "(Pair 3 0)" : "3";
  std::string pass = !h.pass ? "" : *h.type ? h.pass : view ? "(Pair 1 0)" : "1";
  std::string toInt = *h.toInt ? h.toInt : !*h.type && view ? "CAR" : "";
  std::string argType = type, arg = value, storageType = "int", storage = "0";
  if (view) {
    // "(pair A S)", and its value "(Pair a s)", split at the top level.
    auto split = [](const std::string& s, std::size_t from) {
      int depth = 0;
      for (std::size_t k = from; k < s.size(); ++k) {
        depth += s[k] == '(' ? 1 : s[k] == ')' ? -1 : 0;
        if (depth == 0 && s[k] == ' ') return std::pair{s.substr(from, k - from), s.substr(k + 1)};
      }
      return std::pair{s, std::string()};
    };
    std::tie(argType, storageType) = split(type.substr(1, type.size() - 2), 5);
    std::tie(arg, storage) = split(value.substr(1, value.size() - 2), 5);
  }
  const std::string head = h.code;
  const std::string after = toInt.empty() ? "" : " ; " + toInt;
  // Nothing follows code that fails on every path.
  const std::string body = head + (h.pass ? after + " ; PUSH int 1 ; ADD" : "");
  std::string setup, views;
  switch (o) {
    case Opener::Lambda: setup = "LAMBDA " + type + " int { " + body + " } ; PUSH " + type + " " + value + " ; EXEC"; break;
    case Opener::Dip: setup = "PUSH " + type + " " + value + " ; PUSH int 7 ;\n       DIP { " + body + " } ; DROP"; break;
    case Opener::DipN:
      setup = "PUSH " + type + " " + value + " ; PUSH int 7 ; DIP { PUSH int 8 } ;\n       DIP 2 { " + body + " } ; DROP 2";
      break;
    case Opener::View:
      setup = "SELF_ADDRESS ; PUSH " + argType + " " + arg + " ; VIEW \"v\" int ; ASSERT_SOME";
      views = ";\nview \"v\" " + argType + " int { " + body + " }";
      break;
    case Opener::Rec:
      setup = "LAMBDA_REC " + type + " int\n         { " + head + after + " ; DUP ; PUSH int 1 ; COMPARE ; EQ ;\n           IF { DROP ; PUSH " +
              type + " " + value + " ; EXEC } { DIP { DROP } ; PUSH int 1 ; ADD } } ;\n       PUSH " + type + " " + pass + " ; EXEC";
      break;
    case Opener::HiddenLambda: {
      const std::string t = "lambda (lambda " + type + " int) int";
      setup = "PUSH (" + t + ") { PUSH " + type + " " + value + " ; EXEC } ; PACK ; UNPACK (" + t + ") ; ASSERT_SOME ;\n       LAMBDA " +
              type + " int { " + body + " } ; EXEC";
      break;
    }
    case Opener::HiddenView: {
      const std::string code = "DROP ; SELF_ADDRESS ; PUSH " + argType + " " + arg + " ; VIEW \"v\" int ; ASSERT_SOME";
      setup = "PUSH (lambda unit int) { " + code + " } ; PACK ; UNPACK (lambda unit int) ; ASSERT_SOME ;\n       UNIT ; EXEC";
      views = ";\nview \"v\" " + argType + " int { " + body + " }";
      break;
    }
    case Opener::Second:
      setup = "LAMBDA " + type + " int { " + body + " } ;\n       DUP ; PUSH " + type + " " + pass + " ; EXEC ; DROP ;\n       PUSH " + type +
              " " + value + " ; EXEC";
      break;
  }
  FrameRow r;
  r.contract.name = std::string("first_") + h.name + "_in_" + openerName(o);
  r.contract.parameter = "Unit";
  r.contract.storage = storage;
  std::string code = "parameter unit;\nstorage " + storageType + ";\ncode { CDR ;\n       " + setup + " ;\n       DROP ; NIL operation ; PAIR }" + views;
  const std::size_t at = code.find('@');
  r.line = static_cast<std::uint64_t>(std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  r.column = at - (code.rfind('\n', at) + 1);
  r.contract.code = code.erase(at, 1);
  return r;
}

std::vector<FrameRow> frameRows() {
  std::vector<FrameRow> out;
  for (const Head& h : heads())
    for (Opener o : kOpeners)
      if (!unmade(h, o)) out.push_back(frameRow(h, o));
  return out;
}

// ---- hand-written contracts ----

struct Named {
  std::string name, code, parameter, storage;
};

// An unpacked lambda that calls the written lambda it is given, with 1, then fails with the
// result in its own code: the exception stop stands at the located EXEC that runs it.
const char* const kA =
    "parameter unit;\nstorage int;\ncode { DROP;\n"
    "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; FAILWITH };\n"
    "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
    "       LAMBDA int int { PUSH int 2 ; MUL };\n"
    "       EXEC;\n"
    "       NIL operation; PAIR }";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  return s.replace(s.find(from), from.size(), to);
}

std::vector<Named> namedContracts() {
  const std::string a = kA;
  return {
      {"a_failwith_after_a_call", a, "Unit", "0"},
      // The same code overflows a mutez after the call instead, or goes on and returns.
      {"a_overflow_after_a_call",
       replaced(a, "FAILWITH }", "DROP ; PUSH mutez 1 ; PUSH mutez 9223372036854775807 ; ADD ; DROP ; PUSH int 0 }"), "Unit", "0"},
      {"b_goes_on_after_a_call", replaced(a, "FAILWITH }", "PUSH int 0 ; ADD }"), "Unit", "0"},
      // Code without a position calls the written lambda at each turn of an ITER, through a DIP 2
      // and a DIG it runs itself.
      {"c_iterates",
       replaced(a, "{ PUSH int 1 ; EXEC ; FAILWITH }",
                "\n            { PUSH int 0 ; PUSH (list int) { 1 ; 2 } ; ITER { DIP 2 { DUP } ; DIG 2 ; SWAP ; EXEC ; ADD } ; DIP { DROP } }"),
       "Unit", "0"},
      // It calls the written lambda twice in a row: the second call's first stop follows the first
      // call's last.
      {"d_calls_twice", replaced(a, "{ PUSH int 1 ; EXEC ; FAILWITH }", "{ DUP ; PUSH int 1 ; EXEC ; SWAP ; PUSH int 3 ; EXEC ; ADD }"),
       "Unit", "0"},
      // An unpacked lambda calls a view of the contract, then goes on in its own code.
      {"e_a_view",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME ; PUSH int 1 ; ADD };\n"
       "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
       "       PUSH int 4; EXEC;\n"
       "       NIL operation; PAIR };\n"
       "view \"dbl\" int int { CAR ; PUSH int 2 ; MUL };",
       "Unit", "0"},
      // A lambda of the storage's text (located there) gets the written lambda and an unpacked
      // one, and runs the unpacked one on the written one: a value's code calls code without a
      // position, which calls code of the file.
      {"f_through_the_storage",
       "parameter unit;\nstorage (pair (lambda (pair (lambda int int) (lambda (lambda int int) int)) int) int);\ncode { CDR; UNPAIR;\n"
       "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; PUSH int 0 ; ADD };\n"
       "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
       "       LAMBDA int int { PUSH int 2 ; MUL };\n"
       "       PAIR; DIP { DUP }; EXEC;\n"
       "       DIP 2 { DROP }; SWAP; PAIR; NIL operation; PAIR }",
       "Unit", "(Pair { UNPAIR ; EXEC } 0)"},
      // The same with the parameter's lambda as the written one: code without a position calls
      // code of the parameter's text.
      {"f_the_parameters_lambda",
       "parameter (lambda int int);\nstorage (pair (lambda (pair (lambda int int) (lambda (lambda int int) int)) int) int);\n"
       "code { UNPAIR; DIP { UNPAIR };\n"
       "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; PUSH int 0 ; ADD };\n"
       "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
       "       SWAP; PAIR; DIP { DUP }; EXEC;\n"
       "       DIP 2 { DROP }; SWAP; PAIR; NIL operation; PAIR }",
       "{ PUSH int 2 ; MUL }", "(Pair { UNPAIR ; EXEC } 0)"},
      // Code without a position calls the written lambda, then a lambda that runs no located code,
      // and returns: the stop after the located EXEC names no cell.
      {"g_a_quiet_call_after_a_call", replaced(a, "{ PUSH int 1 ; EXEC ; FAILWITH }", "{ PUSH int 1 ; EXEC ; LAMBDA int int {} ; SWAP ; EXEC }"),
       "Unit", "0"},
      // The first instruction of a frame ends the run: a lambda's FAILWITH, a DIP's overflow, a
      // view's FAILWITH, unpacked code's FAILWITH, a second lambda's at the depth of a first one, a
      // view's called by unpacked code.
      {"h_a_lambda_fails_at_once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { FAILWITH };\n       PUSH int 3;\n       EXEC;\n"
       "       NIL operation; PAIR }",
       "Unit", "0"},
      {"h_a_dip_overflows_at_once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH mutez 9223372036854775807; PUSH mutez 1; PUSH int 0;\n"
       "       DIP { ADD };\n       DROP 2; PUSH int 0; NIL operation; PAIR }",
       "Unit", "0"},
      {"h_a_view_fails_at_once",
       "parameter unit;\nstorage int;\ncode { DROP; SELF_ADDRESS; PUSH int 3; VIEW \"v\" int; ASSERT_SOME;\n"
       "       NIL operation; PAIR };\nview \"v\" int int { FAILWITH }",
       "Unit", "0"},
      {"h_unpacked_code_fails_at_once", replaced(a, "{ PUSH int 1 ; EXEC ; FAILWITH }", "{ FAILWITH }"), "Unit", "0"},
      {"h_a_second_lambda_fails_at_once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL }; PUSH int 1; EXEC;\n"
       "       LAMBDA int int { FAILWITH }; SWAP; EXEC;\n       NIL operation; PAIR }",
       "Unit", "0"},
      {"h_a_view_of_unpacked_code_fails_at_once",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME };\n"
       "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
       "       PUSH int 4; EXEC;\n"
       "       NIL operation; PAIR };\n"
       "view \"v\" int int { FAILWITH };",
       "Unit", "0"},
      // An unpacked lambda calls a view twice in a row, then goes on in its own code.
      {"i_unpacked_code_calls_a_view_twice",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda int int) { DUP ; SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME ;\n"
       "                               SWAP ; SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME ; ADD };\n"
       "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
       "       PUSH int 4; EXEC;\n"
       "       NIL operation; PAIR };\n"
       "view \"dbl\" int int { CAR ; PUSH int 2 ; MUL };",
       "Unit", "0"},
      // Every instruction located: stepBack from the exception stop after a call has returned.
      {"failwith_after_a_call_returns",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL };\n       PUSH int 1;\n       EXEC;\n"
       "       FAILWITH }",
       "Unit", "0"},
  };
}

// ---- the walk ----

struct Launchable {
  std::string name;
  fs::path file;
  std::string parameter, storage;
};

std::string jsonString(const std::string& s) { return util::encodeCompact(Json(s)); }
std::string launchOf(const Launchable& c, std::optional<std::uint64_t> steps) {
  std::string env = R"({"now":"2020-01-01T00:00:00Z")";
  if (steps) env += ",\"instrLimit\":" + std::to_string(*steps);
  return "{\"program\":" + jsonString(c.file.string()) + ",\"parameter\":" + jsonString(c.parameter) + ",\"storage\":" +
         jsonString(c.storage) + ",\"contractEnv\":" + env + "}}";
}

// Both sides of a run, for TARVEK_STOP_ORACLE_TRACE.
std::string traceOf(const std::string& name, const walk::Walked& w) {
  const oracle::Run& o = w.oracle;
  std::ostringstream out;
  out << name << "\noracle:\n";
  for (const oracle::Entry& e : o.entries)
    out << "  " << e.line + 1 << ":" << e.column + 1 << (e.turn ? " turn " : " ") << e.what << " " << walk::listText(walk::shownOf(e.stack)) << " "
        << walk::framesText(oracle::framesAt(o.root, e.line, e.column, e.origin, e.opened)) << " names " << static_cast<int>(e.names) << "\n";
  if (o.failure)
    out << "  failed at " << o.failLine + 1 << ":" << o.failColumn + 1 << " (standing for stop " << o.failAround.at.stop << "): " << *o.failure
        << " " << walk::framesText(o.failAround.frames) << "\n";
  if (o.cut)
    out << "  cut at " << o.cut->line + 1 << ":" << o.cut->column + 1 << " after " << o.cut->stopsBefore << " stops (standing for stop "
        << o.cut->around.at.stop << ")" << (o.cut->inside ? ", inside " : " ") << walk::framesText(o.cut->around.frames) << "\n";
  out << "adapter:\n";
  for (std::size_t k = 0; k < w.stops.stops.size(); ++k) {
    const Stop& s = w.stops.stops[k];
    out << "  " << k << " " << s.line << ":" << s.column << " " << s.reason << " " << walk::listText(s.stack) << " "
        << walk::namesText(s.names) << " " << walk::framesText(s.frames) << (s.reason == "exception" ? " " + s.text : "") << "\n";
  }
  for (const auto& [what, back] : {std::pair{"from the exception stop", &w.stops.back}, std::pair{"from the stop it stands for", &w.stops.backFromShown}})
    if (*back) out << "  stepBack " << what << ": " << (*back)->line << ":" << (*back)->column << " " << walk::framesText((*back)->frames) << "\n";
  out << "mismatch: " << w.mismatch.value_or("none") << "\n";
  return out.str();
}

// Writes the table's contracts: the generated ones, the frames that start with a macro or a block,
// the hand-written ones and the fixtures' factorial.
std::vector<Launchable> writeTable(const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<Launchable> out;
  std::set<std::string> names;
  auto add = [&](const std::string& name, const std::string& code, const std::string& parameter, const std::string& storage) {
    if (!names.insert(name).second) return;
    const fs::path file = dir / (name + ".tz");
    std::ofstream(file, std::ios::binary) << code;
    out.push_back({name, file, parameter, storage});
  };
  for (const Shape& s : shapes()) {
    Contract c = Generator(s).build();
    add(c.name, c.code, c.parameter, c.storage);
  }
  for (const FrameRow& r : frameRows()) add(r.contract.name, r.contract.code, r.contract.parameter, r.contract.storage);
  for (const Named& n : namedContracts()) add(n.name, n.code, n.parameter, n.storage);
  if (auto root = fixturesDir()) {
    const fs::path fact = *root / "opcodes" / "fact.tz";
    if (fs::exists(fact)) out.push_back({"opcodes/fact.tz", fact, "3", "0"});
  }
  return out;
}

// What a row's run did, read from the oracle's run of it (the plain interpreter): for each layer,
// whether each call of it whose code ran was made by code without a position (a written layer's
// or a view's code runs once a located instruction of it starts; code without a position, once a
// node of it runs and none of it is located); whether the row's ending happened (its FAILWITH,
// with an int, or its overflow, in that layer's code; or the run's end); and the stops whose names
// depend on what code without a position did since the stop before: a view's first stop after
// such code called a lambda that ran no located code, or a lambda that ended in a block that
// names a cell; the stop after a call returned in which such code made a call. Those the oracle
// names by their places, "Cell n": neither the argument of a call nor a block's name passes into
// another call's frame or past a return.
struct Done {
  std::vector<std::set<bool>> callers;  // by layer, the root's (0) empty
  bool ended = false;
  std::size_t viewAfterQuiet = 0, viewAfterNamed = 0, afterHiddenCall = 0;
  std::vector<std::string> misnamed;
};
Done doneBy(const Shape& s, const oracle::Run& r) {
  Done d;
  d.callers.resize(s.calls.size() + 1);
  for (const oracle::Call& c : r.calls) {
    // A layer's first call (see First) takes a unit; the layers take an int or a lambda.
    if (c.depth == 0 || c.depth > s.calls.size() || c.input == "unit") continue;
    const bool hidden = hiddenLayer(s, c.depth);
    if (hidden ? !c.ran || c.frame->started : !c.frame->started) continue;
    // The first callee stands in the source the row puts it in.
    if (c.depth == 1 && !hidden && c.frame->origin != originOf(s.from)) continue;
    d.callers[c.depth].insert(c.byHidden);
  }
  if (s.end == End::Normal) {
    d.ended = r.final.has_value();
  } else if (r.failed) {
    const oracle::Failed& f = *r.failed;
    const bool kind = s.end == End::Failwith ? f.kind == oracle::FailKind::FailWith && f.type == "int" : f.kind == oracle::FailKind::Overflow;
    d.ended = kind && f.depth == s.endAt && f.hidden == hiddenLayer(s, s.endAt);
  }
  for (std::size_t k = 0; k < r.entries.size(); ++k) {
    const oracle::Entry& e = r.entries[k];
    const oracle::Since& w = e.since;
    const bool viewByHidden = w.firstOf == "VIEW" && w.byHidden;
    const bool quiet = viewByHidden && w.quiet, named = viewByHidden && w.namedThenReturned;
    const bool after = w.firstOf.empty() && w.returned && w.hiddenCall;
    d.viewAfterQuiet += quiet, d.viewAfterNamed += named, d.afterHiddenCall += after;
    if ((quiet || named || after) && e.names != oracle::Names::Cells)
      d.misnamed.push_back("entry " + std::to_string(k) + " at " + std::to_string(e.line + 1) + ":" + std::to_string(e.column + 1) +
                           " is not named by the places of its cells");
  }
  return d;
}

// The tests that walk every budget of the table walk a shard of its contracts each, as tests of
// their own, so that they run side by side.
class StopOracleCalls : public ::testing::TestWithParam<Shard> {};
constexpr std::size_t kShards = 6;
INSTANTIATE_TEST_SUITE_P(, StopOracleCalls, ::testing::ValuesIn(shards(kShards)),
                         [](const ::testing::TestParamInfo<Shard>& i) { return shardName(i.param); });

// Every row's run does what its shape says: each layer's code runs, its ending happens. And the
// runs meet every combination: every wrap around a call made by code with and by code without a
// position, every ending on both sides, every source a first callee stands in, each kind of
// callee, code without a position run by code without a position, and each of the stops whose
// names depend on what such code did (see Done).
TEST_F(StopOracleCalls, TheTableMeetsEveryCombination) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_combinations_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::set<std::pair<Wrap, bool>> wraps;  // and whether the call was made by code without a position
  std::set<std::pair<End, bool>> ends;    // and whether the code that failed is
  std::set<From> froms;
  std::set<Kind> kinds;
  std::set<std::string> names;
  std::size_t hiddenByHidden = 0, viewAfterQuiet = 0, viewAfterNamed = 0, afterHiddenCall = 0;
  for (const Shape& s : shapes()) {
    const Contract c = Generator(s).build();
    EXPECT_TRUE(names.insert(c.name).second) << "two rows are the same contract";
    const Launchable l{c.name, dir / (c.name + ".tz"), c.parameter, c.storage};
    std::ofstream(l.file, std::ios::binary) << c.code;
    const oracle::Run r = oracle::runOracle(util::parseJson(launchOf(l, std::nullopt)).value());
    if (!r.setupError.empty()) {
      ADD_FAILURE() << c.name << ": " << r.setupError;
      continue;
    }
    const Done d = doneBy(s, r);
    for (std::size_t layer = 1; layer <= s.calls.size(); ++layer) {
      if (d.callers[layer].empty()) ADD_FAILURE() << c.name << ": the code of layer " << layer << " (" << kindName(s.calls[layer - 1]) << ") never runs";
      if (!d.callers[layer].empty()) kinds.insert(s.calls[layer - 1]);
      for (bool hidden : d.callers[layer]) wraps.insert({s.wraps[layer - 1], hidden});
    }
    if (!d.callers[1].empty()) froms.insert(s.from);
    for (std::size_t layer = 2; layer <= s.calls.size(); ++layer) hiddenByHidden += hiddenLayer(s, layer) && d.callers[layer].count(true);
    viewAfterQuiet += d.viewAfterQuiet, viewAfterNamed += d.viewAfterNamed, afterHiddenCall += d.afterHiddenCall;
    for (const std::string& m : d.misnamed) ADD_FAILURE() << c.name << ": " << m;
    if (!d.ended)
      ADD_FAILURE() << c.name << ": layer " << s.endAt << " " << endName(s.end) << ", the run "
                    << (r.failure ? "fails with " + *r.failure : std::string("ends"));
    else if (s.end != End::Normal)
      ends.insert({s.end, r.failed->hidden});
  }
  fs::remove_all(dir);
  for (Wrap w : kWraps)
    for (bool hidden : {false, true}) EXPECT_TRUE(wraps.count({w, hidden})) << wrapName(w) << (hidden ? " without" : " with") << " positions";
  for (End e : {End::Failwith, End::Overflow})
    for (bool hidden : {false, true}) EXPECT_TRUE(ends.count({e, hidden})) << endName(e) << (hidden ? " without" : " with") << " positions";
  EXPECT_EQ(froms.size(), 3u);
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_GT(hiddenByHidden, 0u) << "no code without a position is run by code without a position";
  EXPECT_GT(viewAfterQuiet, 0u) << "no view's first stop after code without a position called a lambda that ran no located code";
  EXPECT_GT(viewAfterNamed, 0u) << "no view's first stop after code without a position called a lambda that ended in a block that names a cell";
  EXPECT_GT(afterHiddenCall, 0u) << "no stop after a call returned in which code without a position made a call";
}

// Every frame row's run does what its head and its frame say (see Head, Opener): the head's stop
// is the first of a frame of that name, opened by code without a position where the row says so,
// once (twice for a call made after a first one); the run fails there, at that frame's only stop,
// or ends, and then some budget cuts it inside the head (or, for blocks, before the located
// instruction in them). Every head and every frame meets.
TEST_F(StopOracleCalls, EachFrameStartsWithItsHead) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_heads_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::set<std::string> headsMet;
  std::set<Opener> openersMet;
  for (const Head& h : heads())
    for (Opener o : kOpeners) {
      if (unmade(h, o)) continue;
      const FrameRow row = frameRow(h, o);
      const std::string& name = row.contract.name;
      const Launchable l{name, dir / (name + ".tz"), row.contract.parameter, row.contract.storage};
      std::ofstream(l.file, std::ios::binary) << row.contract.code;
      const oracle::Run r = oracle::runOracle(util::parseJson(launchOf(l, std::nullopt)).value());
      if (!r.setupError.empty()) {
        ADD_FAILURE() << name << ": " << r.setupError << "\n" << row.contract.code;
        continue;
      }
      std::vector<std::size_t> at;  // the entries at the head's stop
      for (std::size_t k = 0; k < r.entries.size(); ++k)
        if (r.entries[k].line == row.line && r.entries[k].column == row.column) at.push_back(k);
      if (at.size() != headRuns(o)) {
        ADD_FAILURE() << name << ": " << at.size() << " stops at the head, not " << headRuns(o);
        continue;
      }
      std::vector<const oracle::Opened*> framesOf;  // each head's frame
      for (std::size_t k : at) {
        const std::vector<const oracle::Opened*> shown = walk::shownFrames(r.entries[k]);
        const oracle::Opened* f = shown.empty() ? nullptr : shown.front();
        framesOf.push_back(f);
        if (!f || f->name != openerFrame(o)) {
          ADD_FAILURE() << name << ": the head's stop is in " << (f ? f->name : std::string("the root")) << ", not " << openerFrame(o);
          continue;
        }
        // The first stop of its frame; a call from code without a position shows no frame of
        // that code; a call of itself shows two calls of the lambda.
        if (k > 0 && !walk::shownFrames(r.entries[k - 1]).empty() && walk::shownFrames(r.entries[k - 1]).front() == f)
          ADD_FAILURE() << name << ": the head's stop is not its frame's first";
        const bool hidden = o == Opener::HiddenLambda || o == Opener::HiddenView;
        if (f->byHidden != hidden) ADD_FAILURE() << name << ": the call is" << (hidden ? " not" : "") << " made by code without a position";
        const std::size_t lambdas = static_cast<std::size_t>(
            std::count_if(shown.begin(), shown.end(), [](const oracle::Opened* x) { return x->name == "LAMBDA"; }));
        const std::size_t want = o == Opener::Rec && k == at.back() ? 2 : openerFrame(o) == std::string("LAMBDA") ? 1 : 0;
        if (lambdas != want) ADD_FAILURE() << name << ": " << lambdas << " lambda frames at the head, not " << want;
      }
      if (o == Opener::Second && framesOf.size() == 2 && framesOf[0] == framesOf[1]) ADD_FAILURE() << name << ": both calls in one frame";
      const oracle::Opened* last = framesOf.back();
      std::size_t own = 0;
      for (const oracle::Entry& e : r.entries) {
        const std::vector<const oracle::Opened*> shown = walk::shownFrames(e);
        own += !shown.empty() && shown.front() == last;
      }
      if (h.fails) {
        if (!r.failed || r.failLine != row.line || r.failColumn != row.column || own != 1)
          ADD_FAILURE() << name << ": the run does not fail at the head, its frame's only stop (" << own << " stops; "
                        << r.failure.value_or("no failure") << " at " << r.failLine + 1 << ":" << r.failColumn + 1 << ")";
      } else if (!r.final || own < 2) {
        ADD_FAILURE() << name << ": the run does not end, the frame going on past the head";
      }
      // Budgets run out in the head's own nodes after its stop, past the node of its
      // instruction (in the code a macro or a branch runs), or at a block of it.
      if (h.inside || h.blockStop > 0) {
        std::size_t cuts = 0;
        for (std::uint64_t steps = 1; steps < r.debuggerSteps; ++steps) {
          const oracle::Run c = oracle::runOracle(util::parseJson(launchOf(l, steps)).value());
          if (!c.cut) continue;
          if (h.inside)
            cuts += c.cut->started && c.cut->around.at.stop == at.back() && c.cut->line == row.line && c.cut->column == row.column;
          else
            cuts += !c.cut->started && c.cut->node == "Nested" && c.cut->stopsBefore == at.back() + static_cast<std::size_t>(h.blockStop);
        }
        if (h.inside && cuts < 2) ADD_FAILURE() << name << ": " << cuts << " budgets run out inside the head";
        if (!h.inside && cuts == 0) ADD_FAILURE() << name << ": no budget runs out at a block of the head";
      }
      headsMet.insert(h.name);
      openersMet.insert(o);
    }
  fs::remove_all(dir);
  EXPECT_EQ(headsMet.size(), heads().size());
  EXPECT_EQ(openersMet.size(), std::size(kOpeners));
}

// Each contract's whole run, then its run with every budget from 1 step to the one at which it
// ends (the debugger's count of its steps, on the plain machine): every stop is the plain run's,
// and a cut run's stops up to the cut are the whole run's. The runs go on a few threads.
TEST_P(StopOracleCalls, EveryBudgetOfEveryCallStopsWhereThePlainRunIs) {
  const Shard shard = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_calls_" + std::to_string(::getpid()));
  const std::vector<Launchable> all = writeTable(dir);
  const std::vector<Launchable> table = shardOf(all, shard);
  const char* trace = std::getenv("TARVEK_STOP_ORACLE_TRACE");
  const auto started = std::chrono::steady_clock::now();
  walk::Failures failed;
  std::mutex lock;
  auto print = [&](const std::string& text) {
    std::lock_guard<std::mutex> g(lock);
    std::cout << text;
  };
  // The whole runs first: their stops are what the cut runs show up to the cut.
  struct Whole {
    Stops stops;
    std::uint64_t end = 0;
  };
  std::vector<Whole> wholes(table.size());
  struct Job {
    std::size_t contract;
    std::uint64_t steps;
  };
  std::vector<Job> jobs;
  std::atomic<std::size_t> next{0}, stops{0}, runs{0};
  auto wholeRuns = [&] {
    for (std::size_t c; (c = next++) < table.size();) {
      try {
        walk::Walked w = walk::walkLaunch(launchOf(table[c], std::nullopt), kMaxStops);
        if (trace && table[c].name.find(trace) != std::string::npos) print(traceOf(table[c].name, w));
        ++runs;
        stops += w.stops.stops.size();
        wholes[c].end = w.oracle.cut ? 0 : w.oracle.debuggerSteps;
        if (!w.oracle.setupError.empty()) failed(table[c].name + ": " + w.oracle.setupError);
        else if (w.oracle.cut) failed(table[c].name + ": the whole run is cut by the default budget");
        else if (w.mismatch) failed(table[c].name + " (whole run): " + *w.mismatch);
        wholes[c].stops = std::move(w.stops);
      } catch (const std::exception& e) {
        failed(table[c].name + ": the walk failed: " + e.what());
      }
    }
  };
  auto cutRuns = [&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const Job& job = jobs[j];
      const Launchable& c = table[job.contract];
      const std::string name = c.name + " (" + std::to_string(job.steps) + " of " + std::to_string(wholes[job.contract].end) + " steps)";
      try {
        walk::Walked w = walk::walkLaunch(launchOf(c, job.steps), kMaxStops, &wholes[job.contract].stops);
        if (trace && name.find(trace) != std::string::npos) print(traceOf(name, w));
        ++runs;
        stops += w.stops.stops.size();
        // The budget at which the run ends lets it end; one step less cuts it.
        if (job.steps == wholes[job.contract].end && w.oracle.cut) failed(name + ": the oracle cuts the run at its own count of steps");
        else if (job.steps + 1 == wholes[job.contract].end && !w.oracle.cut) failed(name + ": the oracle's run ends a step short of its count");
        else if (w.mismatch) failed(name + ": " + *w.mismatch);
      } catch (const std::exception& e) {
        failed(name + ": the walk failed: " + e.what());
      }
    }
  };
  auto onThreads = [&](const std::function<void()>& work) {
    next = 0;
    walk::onWalkThreads(work);
  };
  onThreads(wholeRuns);
  for (std::size_t c = 0; c < table.size(); ++c)
    for (std::uint64_t steps = 1; steps <= wholes[c].end; ++steps) jobs.push_back({c, steps});
  onThreads(cutRuns);
  fs::remove_all(dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "calls table, " << shardText(shard) << ": " << table.size() << " of " << all.size() << " contracts, " << runs << " runs, "
            << stops << " stops, " << failed.size() << " failed, " << seconds << " s\n";
  const std::string report = failed.report(60);
  EXPECT_TRUE(failed.size() == 0) << failed.size() << " runs failed, the first:\n" << report;
}

// Restarting every frame at every stop of every run of the table, whole and cut by every budget,
// exception stops included, lands at the first stop of the call that frame shows, and the stepIns
// from there come back: see restartEveryFrame (the root at every stop of the whole runs and at the
// exception stops). Each row with a frame above the root restarts one.
TEST_P(StopOracleCalls, RestartingEveryFrameLandsAtTheFirstStopOfItsCall) {
  const Shard shard = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_restart_" + std::to_string(::getpid()));
  const std::vector<Launchable> all = writeTable(dir);
  const std::vector<Launchable> table = shardOf(all, shard);
  const auto started = std::chrono::steady_clock::now();
  walk::Failures failed;
  struct Whole {
    walk::Walked walked;
    bool usable = false;
    std::atomic<std::size_t> restarts{0};
  };
  std::vector<Whole> wholes(table.size());
  std::atomic<std::size_t> next{0}, restarts{0}, rootRestarts{0}, runs{0};
  auto run = [&](std::size_t c, std::optional<std::uint64_t> steps) {
    const Whole& w = wholes[c];
    const std::string launch = launchOf(table[c], steps);
    const std::string name = table[c].name + (steps ? " (" + std::to_string(*steps) + " steps)" : std::string(" (whole run)"));
    try {
      const oracle::Run o = steps ? oracle::runOracle(util::parseJson(launch).value()) : w.walked.oracle;
      walk::Restarted r = walk::restartEveryFrame(launch, w.walked.oracle.entries, w.walked.stops.stops, o.mirrored(), !steps);
      ++runs;
      restarts += r.restarts;
      rootRestarts += r.rootRestarts;
      wholes[c].restarts += r.restarts;
      if (r.bad) failed(name + ": " + *r.bad);
    } catch (const std::exception& e) {
      failed(name + ": the walk failed: " + e.what());
    }
  };
  walk::onWalkThreads([&] {
    for (std::size_t c; (c = next++) < table.size();) {
      Whole& w = wholes[c];
      w.walked = walk::walkLaunch(launchOf(table[c], std::nullopt), kMaxStops);
      // The budget sweep says why a run is not usable.
      w.usable = !w.walked.mismatch && !w.walked.oracle.cut && !w.walked.stops.capped && w.walked.oracle.setupError.empty();
      if (w.usable) run(c, std::nullopt);
    }
  });
  struct Job {
    std::size_t contract;
    std::uint64_t steps;
  };
  std::vector<Job> jobs;
  for (std::size_t c = 0; c < table.size(); ++c)
    if (wholes[c].usable)
      for (std::uint64_t steps = 1; steps < wholes[c].walked.oracle.debuggerSteps; ++steps) jobs.push_back({c, steps});
  next = 0;
  walk::onWalkThreads([&] {
    for (std::size_t j; (j = next++) < jobs.size();) run(jobs[j].contract, jobs[j].steps);
  });
  fs::remove_all(dir);
  for (std::size_t c = 0; c < table.size(); ++c) {
    if (!wholes[c].usable) continue;
    bool framed = false;
    for (const oracle::Entry& e : wholes[c].walked.oracle.entries) framed = framed || !walk::shownFrames(e).empty();
    if (framed && wholes[c].restarts == 0) failed(table[c].name + ": no frame above the root restarted");
  }
  const std::string report = failed.report(40);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "restarts, " << shardText(shard) << ": " << table.size() << " of " << all.size() << " contracts, " << runs << " runs, "
            << restarts << " restarts of frames, " << rootRestarts << " of the root, " << failed.size() << " failed, " << seconds << " s\n";
  EXPECT_TRUE(failed.size() == 0) << failed.size() << " runs failed, the first:\n" << report;
}

// From every stop a run cut by the budget shares with its whole run, each move (stepOut, stepBack,
// next) lands where the whole run's lands from there, or past the cut where the whole run's lands
// past it (see walk::walkMoves): every row, every budget that cuts it.
TEST_P(StopOracleCalls, EveryMoveOfACutRunIsTheWholeRunsMove) {
  const Shard shard = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_moves_" + std::to_string(::getpid()));
  const std::vector<Launchable> all = writeTable(dir);
  const std::vector<Launchable> table = shardOf(all, shard);
  const auto started = std::chrono::steady_clock::now();
  walk::Failures failed;
  struct Whole {
    walk::Walked walked;
    walk::MoveTable moves;
    bool usable = false;
  };
  std::vector<Whole> wholes(table.size());
  std::atomic<std::size_t> next{0}, runs{0}, moves{0}, navigations{0};
  auto count = [&](const walk::Moved& m) {
    ++runs;
    moves += m.moves;
    navigations += m.navigations;
  };
  walk::onWalkThreads([&] {
    for (std::size_t c; (c = next++) < table.size();) {
      Whole& w = wholes[c];
      const std::string launch = launchOf(table[c], std::nullopt);
      try {
        w.walked = walk::walkLaunch(launch, kMaxStops);
        // The budget sweep says why a run is not usable.
        if (w.walked.mismatch || w.walked.oracle.cut || w.walked.stops.capped || !w.walked.oracle.setupError.empty()) continue;
        walk::Moved m = walk::wholeMoves(launch, w.walked);
        count(m);
        if (m.bad) failed(table[c].name + " (whole run): " + *m.bad);
        w.moves = std::move(m.from);
        w.usable = !m.bad;
      } catch (const std::exception& e) {
        failed(table[c].name + " (whole run): the walk failed: " + e.what());
      }
    }
  });
  struct Job {
    std::size_t contract;
    std::uint64_t steps;
  };
  std::vector<Job> jobs;
  for (std::size_t c = 0; c < table.size(); ++c)
    if (wholes[c].usable)
      for (std::uint64_t steps = 1; steps < wholes[c].walked.oracle.debuggerSteps; ++steps) jobs.push_back({c, steps});
  next = 0;
  walk::onWalkThreads([&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const Whole& w = wholes[jobs[j].contract];
      const std::string name = table[jobs[j].contract].name + " (" + std::to_string(jobs[j].steps) + " steps)";
      try {
        const std::string launch = launchOf(table[jobs[j].contract], jobs[j].steps);
        walk::Moved m = walk::cutMoves(launch, oracle::runOracle(util::parseJson(launch).value()), w.walked, w.moves);
        count(m);
        if (m.bad) failed(name + ": " + *m.bad);
      } catch (const std::exception& e) {
        failed(name + ": the walk failed: " + e.what());
      }
    }
  });
  fs::remove_all(dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "moves, " << shardText(shard) << ": " << table.size() << " of " << all.size() << " contracts, " << runs << " runs, " << moves
            << " moves, " << navigations << " steps to come back, " << failed.size() << " failed, " << seconds << " s\n";
  const std::string report = failed.report(40);
  EXPECT_TRUE(failed.size() == 0) << failed.size() << " runs failed, the first:\n" << report;
}

// An unpacked lambda run by a located EXEC inside a DIP over a hidden 7, in the root's frame and
// in a lambda's: at the PUSH int 0 after the call, the hidden cell and the call's result are named
// by their places, as the plain run says.
TEST_F(StopOracleCalls, TheResultOfACallInADipIsNotNamedItsArgument) {
  const std::string unpacked = "PUSH (lambda int int) { PUSH int 1 ; ADD } ; PACK ; UNPACK (lambda int int) ; ASSERT_SOME";
  const std::string dip = "PUSH int 7 ;\n       DIP { PUSH int 2 ; EXEC ;\n             PUSH int 0 ; ADD }";
  struct Case {
    std::string name, code;
    std::vector<std::string> cells;  // "name = value" at the PUSH int 0, line 7
  };
  const Case cases[] = {
      {"in_the_root", "parameter unit;\nstorage int;\ncode { DROP ;\n       " + unpacked + " ;\n       " + dip + " ;\n       ADD ; NIL operation ; PAIR }",
       {"Cell 1 = 7", "Cell 0 = 3"}},
      {"in_a_lambda",
       "parameter unit;\nstorage int;\ncode { DROP ; PUSH int 5 ;\n       LAMBDA int int { " + unpacked + " ;\n       " + dip +
           " ;\n       ADD ; ADD } ;\n       SWAP ; EXEC ; NIL operation ; PAIR }",
       {"Cell 2 = 7", "Cell 1 = 3", "Cell 0 = 5"}},
  };
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_dip_result_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Launchable l{c.name, dir / (c.name + ".tz"), "Unit", "0"};
    std::ofstream(l.file, std::ios::binary) << c.code;
    walk::Walked w = walk::walkLaunch(launchOf(l, std::nullopt), kMaxStops);
    ASSERT_EQ(w.oracle.setupError, "");
    const Stop* at = nullptr;
    for (const Stop& s : w.stops.stops)
      if (s.line == 7 && s.column == 14) at = &s;
    ASSERT_NE(at, nullptr);
    std::vector<std::string> cells;
    for (std::size_t k = 0; k < at->stack.size() && k < at->names.size(); ++k)
      cells.push_back(at->names[k] + " = " + at->stack[k].substr(0, at->stack[k].rfind(" : ")));
    EXPECT_EQ(cells, c.cells);
    const oracle::Entry* entry = nullptr;
    for (const oracle::Entry& e : w.oracle.entries)
      if (e.line == 6 && e.column == 13) entry = &e;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->names, oracle::Names::Cells);
    EXPECT_EQ(w.mismatch, std::nullopt);
  }
  fs::remove_all(dir);
}

}  // namespace stop_oracle_calls_test
}  // namespace
}  // namespace tarvek::test::dap
