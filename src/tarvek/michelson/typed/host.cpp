/*
 * Implements natural-number arithmetic on signed big integers and the internal error for a typed
 * value of an unexpected kind.
 */
#include "tarvek/michelson/typed/host.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed::host {

void isoMismatch(const char* conversion, const Value& v) {
  util::internalError(std::string(conversion) + ": unexpected value " +
                      std::string(valueKindName(v.kind)));
}

Natural naturalFromInteger(const mpz_class& n) {
  if (n < 0) util::internalError("arithmetic underflow");
  return Natural{n};
}
Natural operator+(const Natural& a, const Natural& b) { return Natural{a.unNatural + b.unNatural}; }
Natural operator-(const Natural& a, const Natural& b) {
  // The difference is formed as a signed number first and then checked: 5 - 3 gives 2, while 3 - 5
  // gives -2 and raises the underflow error.
  return naturalFromInteger(mpz_class(a.unNatural - b.unNatural));
}
Natural operator*(const Natural& a, const Natural& b) { return Natural{a.unNatural * b.unNatural}; }
Natural operator-(const Natural& a) { return naturalFromInteger(mpz_class(-a.unNatural)); }

}  // namespace tarvek::michelson::typed::host
