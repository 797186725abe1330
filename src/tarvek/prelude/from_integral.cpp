/*
 * Gives arithmetic failures their fixed texts, shared by the debug output and the raised internal
 * error, and checks unbounded integers for being natural.
 */
#include "tarvek/prelude/from_integral.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::prelude {

std::string_view displayText(ArithmeticFailure f) {
  switch (f) {
    case ArithmeticFailure::Overflow: return "arithmetic overflow";
    case ArithmeticFailure::Underflow: return "arithmetic underflow";
    case ArithmeticFailure::LossOfPrecision: return "loss of precision";
    case ArithmeticFailure::DivideByZero: return "divide by zero";
    case ArithmeticFailure::Denormal: return "denormal";
    case ArithmeticFailure::RatioZeroDenominator: return "Ratio has zero denominator";
  }
  // Reached only by a value outside the enumerators, which an enum can hold through a cast.
  return "arithmetic failure";
}

void showsPrec(std::string& out, int, ArithmeticFailure f) { out += displayText(f); }

void unsafeFailure(ArithmeticFailure f) { throw util::InternalError(std::string(displayText(f))); }

util::Expected<mpz_class, ArithmeticFailure> toNatural(const mpz_class& n) {
  // Zero passes and -1 gives Underflow; there is no upper limit.
  if (sgn(n) < 0) return util::makeUnexpected(ArithmeticFailure::Underflow);
  return n;
}

}  // namespace tarvek::prelude
