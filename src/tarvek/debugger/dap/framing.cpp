/*
 * Cuts a byte stream into message bodies by their length header. Input goes in through feed, which
 * appends it to one buffer, and next reads that buffer from the front, giving one result a call.
 * An incomplete header stays in place and is read again from its first byte on the next call,
 * while a complete one is remembered in length_ and headerSize_ until its body has arrived.
 */
#include "tarvek/debugger/dap/framing.hpp"

#include <limits>

#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::dap {
namespace {

constexpr std::string_view kHeader = "Content-Length: ";
constexpr std::string_view kSeparator = "\r\n\r\n";
constexpr std::size_t kMaxLengthDigits = 64;

std::string describeByte(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7F) return std::string("'") + c + "'";
  static const char* hex = "0123456789abcdef";
  return std::string("byte 0x") + hex[b >> 4] + hex[b & 0xF];
}

// Compares a literal against the buffer from pos; 1 = matched, 0 = needs more, -1 = mismatch
// (with its offset in mismatchAt).
int matchLiteral(const std::string& buf, std::size_t pos, std::string_view lit, std::size_t& mismatchAt) {
  // Going byte by byte reports a wrong literal before all of it has arrived: "Contx" against the
  // header fails at offset 4, while "Cont" asks for more.
  for (std::size_t k = 0; k < lit.size(); ++k) {
    if (pos + k >= buf.size()) return 0;
    if (buf[pos + k] != lit[k]) { mismatchAt = pos + k; return -1; }
  }
  return 1;
}

}  // namespace

void RequestParser::feed(std::string_view bytes) {
  // What is left of a refused body comes first in the piece: with skip_ at 10, a piece of 4 bytes
  // is dropped whole and skip_ becomes 6.
  if (skip_ != 0) {
    std::size_t dropped = skip_ < bytes.size() ? static_cast<std::size_t>(skip_) : bytes.size();
    skip_ -= dropped;
    bytes.remove_prefix(dropped);
  }
  buffer_.append(bytes);
}

RequestParser::Step RequestParser::next() {
  if (failure_) return Failed{*failure_};
  auto fail = [&](std::string msg) -> Step {
    failure_ = std::move(msg);
    return Failed{*failure_};
  };
  if (!length_) {
    std::size_t at = 0;
    int m = matchLiteral(buffer_, 0, kHeader, at);
    if (m == 0) return NeedMore{};
    if (m < 0)
      return fail("offset " + std::to_string(at) + ": unexpected " + describeByte(buffer_[at]) +
                  ", expecting \"Content-Length: \"");
    std::size_t pos = kHeader.size();
    std::int64_t n = 0;
    std::size_t digits = 0;
    while (pos < buffer_.size() && buffer_[pos] >= '0' && buffer_[pos] <= '9') {
      int d = buffer_[pos] - '0';
      // Tested before multiplying, since signed overflow is undefined: at n = 922337203685477580
      // the digit 7 still fits and 8 does not.
      if (n > (std::numeric_limits<std::int64_t>::max() - d) / 10)
        return fail("offset " + std::to_string(pos) + ": content length does not fit a 64-bit integer");
      n = n * 10 + d;
      ++pos;
      // Leading zeros keep the value small but would be buffered without end.
      if (++digits > kMaxLengthDigits)
        return fail("offset " + std::to_string(pos) + ": content length has more than " +
                    std::to_string(kMaxLengthDigits) + " digits");
    }
    if (pos == buffer_.size()) return NeedMore{};
    if (digits == 0)
      return fail("offset " + std::to_string(pos) + ": unexpected " + describeByte(buffer_[pos]) +
                  ", expecting digit");
    m = matchLiteral(buffer_, pos, kSeparator, at);
    if (m == 0) return NeedMore{};
    if (m < 0)
      return fail("offset " + std::to_string(at) + ": unexpected " + describeByte(buffer_[at]) +
                  (at == pos ? ", expecting digit or \"\\r\\n\\r\\n\"" : ", expecting \"\\r\\n\\r\\n\""));
    headerSize_ = pos + kSeparator.size();
    if (static_cast<std::uint64_t>(n) > util::limits::kMaxFrameBytes) {
      std::uint64_t here = buffer_.size() - headerSize_;
      // The part of the refused body already here is erased with its header, and feed drops the
      // rest: with 100 bytes here, skip_ becomes n - 100.
      std::uint64_t now = here < static_cast<std::uint64_t>(n) ? here : static_cast<std::uint64_t>(n);
      buffer_.erase(0, headerSize_ + static_cast<std::size_t>(now));
      skip_ = static_cast<std::uint64_t>(n) - now;
      headerSize_ = 0;
      return TooLarge{static_cast<std::uint64_t>(n)};
    }
    length_ = n;
  }
  auto need = static_cast<std::uint64_t>(*length_);
  // The subtraction cannot wrap: the buffer held the whole header when headerSize_ was set, and
  // feed only adds to it.
  if (buffer_.size() - headerSize_ < need) return NeedMore{};
  Body body{buffer_.substr(headerSize_, static_cast<std::size_t>(need))};
  buffer_.erase(0, headerSize_ + static_cast<std::size_t>(need));
  length_.reset();
  headerSize_ = 0;
  return body;
}

}  // namespace tarvek::debugger::dap
