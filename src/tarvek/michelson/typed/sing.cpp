/*
 * Writes type singletons as debug text in constructor form and words the type mismatch message.
 * showSingT and showListSingT both rely on the recursive showsPrecSingT, which appends to a string
 * supplied by the caller.
 */
#include "tarvek/michelson/typed/sing.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

util::Doc renderSingType(util::RenderContext ctx, SingT s) { return toDoc(ctx, s); }

void showsPrecSingT(std::string& out, int prec, SingT s) {
  std::string_view name = tKindName(s.kind());
  // Sapling types have no child types but do carry a memo size, so they must not take this short
  // form.
  if (s.arity() == 0 && !tKindIsSapling(s.kind())) {
    out += 'S';
    out += name;
    return;
  }
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += 'S';
    out += name;
    if (tKindIsSapling(s.kind())) {
      out += ' ';
      util::showsPrec(out, 11, util::SingNat{s.memoSize()});
      return;
    }
    for (int i = 0; i < s.arity(); ++i) {
      out += ' ';
      // Precedence 11 marks an argument position, so a child with arguments of its own gets
      // parentheses: STPair STInt (STOption STNat).
      showsPrecSingT(out, 11, s.child(i));
    }
  });
}

std::string showSingT(SingT s) {
  std::string out;
  showsPrecSingT(out, 0, s);
  return out;
}

void showListSingT(std::string& out, const std::vector<SingT>& ss) {
  out += '[';
  for (std::size_t i = 0; i < ss.size(); ++i) {
    if (i) out += ',';
    // Commas already separate the elements, so each starts at precedence 0 without outer
    // parentheses; an empty vector gives "[]".
    showsPrecSingT(out, 0, ss[i]);
  }
  out += ']';
}

std::string typeMismatchMessage(std::string_view expected, std::string_view got) {
  std::string s = "Type mismatch: expected '";
  s += expected;
  s += "', but got '";
  s += got;
  s += "'";
  return s;
}

}  // namespace tarvek::michelson::typed
