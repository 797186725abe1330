/*
 * Does exact integer arithmetic with a 64-bit word as the quick path and GMP as the fallback. The
 * operators try the word first and turn to GMP when an operand is big or the word result
 * overflows. Those results pass through the mpz_class constructor, which goes back to a word when
 * the value fits; comparison relies on this.
 */
#include "tarvek/michelson/typed/integer.hpp"

#include <limits>

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

namespace {

// GMP tests against long, so its answer speaks for a 64-bit word only where long has 8 bytes.
bool fitsI64(const mpz_class& v) {
  if (mpz_fits_slong_p(v.get_mpz_t()) && sizeof(long) == 8) return true;
  return false;
}

mpz_class fromI64(std::int64_t v) { return mpz_class(static_cast<long>(v)); }

}  // namespace

Integer::Integer(const mpz_class& v) {
  if (fitsI64(v)) {
    s_ = mpz_get_si(v.get_mpz_t());
  } else {
    b_ = std::make_shared<const mpz_class>(v);
  }
}

Integer Integer::fromU64(std::uint64_t v) {
  // 2^63 - 1 is the last value cast to a word; 2^63 would turn negative in the cast, so it goes
  // through GMP.
  if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return Integer(static_cast<std::int64_t>(v));
  return Integer(mpz_class(static_cast<unsigned long>(v)));
}

mpz_class Integer::toMpz() const { return b_ ? *b_ : fromI64(s_); }

void Integer::toMpz(mpz_t out) const {
  if (b_) {
    mpz_set(out, b_->get_mpz_t());
  } else {
    mpz_set_si(out, static_cast<long>(s_));
  }
}

int Integer::sign() const {
  if (b_) return sgn(*b_);
  return s_ > 0 ? 1 : (s_ < 0 ? -1 : 0);
}

bool Integer::fitsU64() const {
  if (!b_) return s_ >= 0;
  // A big value can still fit: 2^63 to 2^64 - 1 lie beyond the signed word but within the unsigned
  // one.
  return sgn(*b_) >= 0 && mpz_fits_ulong_p(b_->get_mpz_t());
}

std::optional<std::uint64_t> Integer::toU64() const {
  if (!fitsU64()) return std::nullopt;
  if (!b_) return static_cast<std::uint64_t>(s_);
  return static_cast<std::uint64_t>(mpz_get_ui(b_->get_mpz_t()));
}

std::string Integer::toString() const { return b_ ? b_->get_str() : std::to_string(s_); }

Integer Integer::operator-() const {
  // The smallest word, -2^63, has no positive counterpart in 64 bits, so it is negated in GMP and
  // becomes big.
  if (!b_ && s_ != std::numeric_limits<std::int64_t>::min()) return Integer(-s_);
  return Integer(mpz_class(-toMpz()));
}

Integer Integer::abs() const { return sign() < 0 ? -*this : *this; }

Integer operator+(const Integer& a, const Integer& b) {
  std::int64_t r;
  // On overflow the builtin returns true and the wrapped r is dropped: 2^63 - 1 plus 1 is computed
  // again in GMP as 2^63.
  if (!a.b_ && !b.b_ && !__builtin_add_overflow(a.s_, b.s_, &r)) return Integer(r);
  return Integer(mpz_class(a.toMpz() + b.toMpz()));
}

Integer operator-(const Integer& a, const Integer& b) {
  std::int64_t r;
  if (!a.b_ && !b.b_ && !__builtin_sub_overflow(a.s_, b.s_, &r)) return Integer(r);
  // The result may shrink: a big 2^63 minus 1 comes back as a word.
  return Integer(mpz_class(a.toMpz() - b.toMpz()));
}

Integer operator*(const Integer& a, const Integer& b) {
  std::int64_t r;
  if (!a.b_ && !b.b_ && !__builtin_mul_overflow(a.s_, b.s_, &r)) return Integer(r);
  return Integer(mpz_class(a.toMpz() * b.toMpz()));
}

bool operator==(const Integer& a, const Integer& b) {
  if (!a.b_ && !b.b_) return a.s_ == b.s_;
  if (a.b_ && b.b_) return *a.b_ == *b.b_;
  return false;  // canonical forms: a big number never equals a word
}

std::strong_ordering operator<=>(const Integer& a, const Integer& b) {
  if (!a.b_ && !b.b_) return a.s_ <=> b.s_;
  int c;
  if (a.b_ && b.b_) {
    c = cmp(*a.b_, *b.b_);
  } else if (a.b_) {
    // The sign alone decides: 2^70 is above every word and -2^70 below. The next branch flips the
    // sign because there b is the big one.
    c = sgn(*a.b_);  // beyond every word
  } else {
    c = -sgn(*b.b_);
  }
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

void showsPrec(std::string& out, int prec, const Integer& n) {
  if (n.isSmall()) {
    util::showsPrec(out, prec, static_cast<long long>(n.small()));
  } else {
    util::showsPrec(out, prec, *n.big());
  }
}

}  // namespace tarvek::michelson::typed
