#pragma once
// Unbounded integers of typed values (int, nat, ticket amounts, big-map ids). A value that fits
// a signed 64-bit word is held inline; a larger one in a shared, immutable GMP number. The
// form is canonical (a big number never fits a word), so equality compares the forms.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gmpxx.h>

namespace tarvek::michelson::typed {

class Integer {
public:
  Integer() = default;
  Integer(std::int64_t v) : s_(v) {}  // NOLINT: implicit from a word
  Integer(int v) : s_(v) {}           // NOLINT
  explicit Integer(const mpz_class& v);
  static Integer fromU64(std::uint64_t v);

  bool isSmall() const { return !b_; }
  // The word of a small value.
  std::int64_t small() const { return s_; }
  // The GMP number of a big value (null for a small one).
  const mpz_class* big() const { return b_.get(); }
  mpz_class toMpz() const;
  void toMpz(mpz_t out) const;

  int sign() const;
  bool isZero() const { return !b_ && s_ == 0; }
  bool fitsU64() const;
  // The value when it fits (else nothing).
  std::optional<std::uint64_t> toU64() const;
  std::optional<std::int64_t> toI64() const {
    return b_ ? std::nullopt : std::optional<std::int64_t>(s_);
  }
  std::string toString() const;

  Integer operator-() const;
  friend Integer operator+(const Integer& a, const Integer& b);
  friend Integer operator-(const Integer& a, const Integer& b);
  friend Integer operator*(const Integer& a, const Integer& b);
  Integer abs() const;

  friend bool operator==(const Integer& a, const Integer& b);
  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b);

private:
  std::int64_t s_ = 0;
  std::shared_ptr<const mpz_class> b_;
};

// Decimal digits, a negative number in parentheses at precedence above 6.
void showsPrec(std::string& out, int prec, const Integer& n);

}  // namespace tarvek::michelson::typed
