#pragma once
// The field codecs of the byte forms: zarith integers and naturals, 4-byte length-prefixed
// fields, remaining bytes and strict UTF-8 text, with their failure texts. Other byte formats
// (the timelock chest) reuse them.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::micheline::binary {

using Bytes = std::vector<std::uint8_t>;

// The node tags of the expression form. A primitive application with at most two arguments
// has its own tag per argument count, with or without annotations.
inline constexpr std::uint8_t kTagInt = 0x00;
inline constexpr std::uint8_t kTagString = 0x01;
inline constexpr std::uint8_t kTagSeq = 0x02;
inline constexpr std::uint8_t kTagPrim0 = 0x03;
inline constexpr std::uint8_t kTagPrim0Annots = 0x04;
inline constexpr std::uint8_t kTagPrim1 = 0x05;
inline constexpr std::uint8_t kTagPrim1Annots = 0x06;
inline constexpr std::uint8_t kTagPrim2 = 0x07;
inline constexpr std::uint8_t kTagPrim2Annots = 0x08;
// Any number of arguments in a length-prefixed field, then the annotation field.
inline constexpr std::uint8_t kTagPrimN = 0x09;
inline constexpr std::uint8_t kTagBytes = 0x0a;

// The tag of a primitive application with nargs <= 2 arguments.
constexpr std::uint8_t primTag(std::size_t nargs, bool annots) {
  return static_cast<std::uint8_t>(kTagPrim0 + 2 * nargs + (annots ? 1 : 0));
}
// The argument count of a tag from kTagPrim0 to kTagPrim2Annots, and whether annotations follow.
constexpr std::size_t primTagArgCount(std::uint8_t tag) { return static_cast<std::size_t>(tag - kTagPrim0) / 2; }
constexpr bool primTagHasAnnots(std::uint8_t tag) { return (tag - kTagPrim0) % 2 == 1; }

inline constexpr std::string_view notEnoughBytesText = "not enough bytes";
inline constexpr std::string_view trailingZeroText = "trailing zero";

// ---- writing: appends to a byte buffer ---------------------------------------------------------

inline void encodeByte(Bytes& out, std::uint8_t b) { out.push_back(b); }
inline void copyBytesToBuilder(Bytes& out, const std::uint8_t* data, std::size_t size) {
  out.insert(out.end(), data, data + size);
}
inline void copyBytesToBuilder(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void encodeTextUtf8(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
// The signed zarith form: sign bit 0x40 and 6 bits first, then 7-bit groups, 0x80 = more.
void buildInteger(Bytes& out, const mpz_class& n);
// The same for a machine word, without touching GMP.
void buildInteger(Bytes& out, std::int64_t n);
// The unsigned form: 7-bit groups. A negative number raises "arithmetic underflow".
void buildNatural(Bytes& out, const mpz_class& n);

// A length-prefixed field: beginDynamic reserves the 4-byte count, endDynamic fills it with the
// number of bytes written since ("arithmetic overflow" past 2^32 - 1).
inline std::size_t beginDynamic(Bytes& out) {
  std::size_t at = out.size();
  out.insert(out.end(), 4, 0);
  return at;
}
void endDynamic(Bytes& out, std::size_t at);

// ---- reading ----------------------------------------------------------------------------------

// A reader over one contiguous input. Every step returns false on failure, with the failure
// text in error(); a failed step may have consumed bytes (reset() goes back to a mark).
class BinaryReader {
public:
  BinaryReader(const std::uint8_t* data, std::size_t size) : pos_(data), end_(data + size) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - pos_); }
  const std::uint8_t* mark() const { return pos_; }
  void reset(const std::uint8_t* at) { pos_ = at; }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }
  std::string takeError() { return std::move(error_); }

  // At least n bytes left, else "not enough bytes"; consumes nothing.
  bool requireBytes(std::size_t n) {
    return remaining() >= n ? true : fail(std::string(notEnoughBytesText));
  }
  bool getByte(std::uint8_t& b) {
    if (!requireBytes(1)) return false;
    b = *pos_++;
    return true;
  }
  bool getWord32(std::uint32_t& w);

  // Zarith numbers; "not enough bytes", "trailing zero".
  bool getInteger(mpz_class& out);
  bool getNatural(mpz_class& out);

  // All bytes left; never fails.
  bool getRemainingBytes(Bytes& out);
  // All bytes left as strict UTF-8: "Cannot decode byte '\xNN': Data.Text.Internal.Encoding.
  // decodeUtf8: Invalid UTF-8 stream" naming the first byte of the first bad sequence.
  bool getRemainingText(std::string& out);

  // No byte left, else "Expected end of entry, unconsumed bytes (n): \"<hex>\"".
  bool expectEndOfInput();

  // A length-prefixed field: `content()` runs with the input ending after the announced count
  // (or at the real end, when sooner); it must use all of it, else "isolate: the decoder
  // consumed k bytes which is less than the expected n bytes".
  template <class F>
  bool getDynamic(F&& content) {
    std::uint32_t n = 0;
    if (!getWord32(n)) return false;
    const std::uint8_t* start = pos_;
    const std::uint8_t* outerEnd = end_;
    const std::size_t avail = remaining();
    end_ = start + (n < avail ? n : avail);
    const bool ok = content();
    const std::size_t k = static_cast<std::size_t>(pos_ - start);
    end_ = outerEnd;
    if (!ok) return false;
    if (k < n) return failIsolate(k, n);
    return true;
  }

private:
  bool failIsolate(std::size_t consumed, std::size_t expected);
  bool getZarithRest(int shift, std::uint64_t first, mpz_class& out);

  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  std::string error_;
};

// The index of the first byte of the first ill-formed UTF-8 sequence, or size when none.
std::size_t firstInvalidUtf8(const std::uint8_t* data, std::size_t size);

}  // namespace tarvek::micheline::binary
