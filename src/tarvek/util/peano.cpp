/*
 * Writes both kinds of count as nested successor text through one shared loop, so a large count
 * needs no recursion and the text grows linearly with it.
 */
#include "tarvek/util/peano.hpp"

namespace tarvek::util {

namespace {

// zero / succ are the constructor names; the successor's field is shown at precedence 11.
void showsUnary(std::string& out, int prec, std::uint64_t count, std::string_view zero,
                std::string_view succ) {
  if (count == 0) {
    out += zero;
    return;
  }
  bool outer = prec >= 11;
  out.reserve(out.size() + count * (succ.size() + 3) + zero.size() + 2);
  if (outer) out += '(';
  out += succ;
  out += ' ';
  for (std::uint64_t i = 1; i < count; ++i) {
    out += '(';
    out += succ;
    out += ' ';
  }
  out += zero;
  // The loop opened count - 1 parentheses: 3 gives S (S (S Z)). Zero returned earlier, so this
  // cannot wrap.
  out.append(count - 1, ')');
  if (outer) out += ')';
}

}  // namespace

void showsPrec(std::string& out, int prec, const Nat& n) { showsUnary(out, prec, n.count, "Z", "S"); }
void showsPrec(std::string& out, int prec, const SingNat& n) {
  showsUnary(out, prec, n.count, "SZ", "SS");
}

}  // namespace tarvek::util
