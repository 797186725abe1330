/*
 * Tests which form a pair of singleton and natural has, and prints it. The singleton is tested
 * before the natural is reduced, so a zero singleton gives a plain no whatever the natural is.
 */
#include "tarvek/util/peano_natural.hpp"

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

namespace {
std::uint64_t minusOne(std::uint64_t n) {
  if (n == 0) throw InternalError("arithmetic underflow");
  return n - 1;
}
}  // namespace

bool matchPeanoZero(const PeanoNatural& p) { return p.sing.count == 0 && p.value == 0; }

bool matchPeanoOne(const PeanoNatural& p) {
  if (p.sing.count == 0) return false;
  std::uint64_t k1 = minusOne(p.value);
  return p.sing.count == 1 && k1 == 0;
}

bool matchPeanoTwo(const PeanoNatural& p) {
  if (p.sing.count == 0) return false;
  std::uint64_t k1 = minusOne(p.value);
  // Must come before the second subtraction: the pair 1 and 1 leaves k1 at 0, which would throw
  // instead of answering false.
  if (p.sing.count == 1) return false;
  std::uint64_t k2 = minusOne(k1);
  return p.sing.count == 2 && k2 == 0;
}

std::optional<PeanoNatural> matchPeanoSucc(const PeanoNatural& p) {
  if (p.sing.count == 0) return std::nullopt;
  // Each field drops by one on its own, so a disagreement carries over: 3 with 5 gives 2 with 4.
  return PN(SingNat{p.sing.count - 1}, minusOne(p.value));
}

void showsPrec(std::string& out, int prec, const PeanoNatural& p) {
  showCon(out, prec, "PN", p.sing, p.value);
}

Doc toDoc(RenderContext, const PeanoNatural& p) { return text(std::to_string(p.value)); }

}  // namespace tarvek::util
