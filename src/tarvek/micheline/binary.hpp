#pragma once
// The Micheline binary form, as PACK writes it after its 0x05 byte, UNPACK reads it back and
// operation hashing digests it: one tag byte per node, zarith integers, 4-byte length fields,
// one-byte primitive codes and space-separated annotation texts.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>

#include "tarvek/micheline/expression.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::micheline {

// The failure of a binary decoding: the text exactly as the failing step produced it.
class UnpackError : public std::exception {
public:
  UnpackError() = default;
  explicit UnpackError(std::string text) : unUnpackError(std::move(text)) {}
  const char* what() const noexcept override { return unUnpackError.c_str(); }
  friend bool operator==(const UnpackError& a, const UnpackError& b) {
    return a.unUnpackError == b.unUnpackError;
  }

  std::string unUnpackError;
};

// UnpackError {unUnpackError = "..."}
void showsPrec(std::string& out, int prec, const UnpackError& e);

// Raised by the encoder for a primitive outside the table:
// "unknown Michelson/Micheline primitive: <name>".
class UnknownPrimitiveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- encoding ---------------------------------------------------------------------------------

// Appends the binary form of the expression.
void encodeExpression(Bytes& out, const Exp& e);
Bytes encodeExpressionBytes(const Exp& e);
// The elements' encodings one after another (no tag or length of the list itself).
void encodeExpressionList(Bytes& out, const std::vector<Exp>& es);
// The primitive's one-byte code.
void encodePrimitive(Bytes& out, const MichelinePrimitive& p);
// The annotation field: a length and the annotation texts joined by single spaces.
void encodeAnnotations(Bytes& out, const std::vector<Annotation>& as);

// ---- decoding ---------------------------------------------------------------------------------

// Exactly one expression filling the whole input (no 0x05 byte in front).
util::Expected<Exp, UnpackError> decodeExpression(std::span<const std::uint8_t> bytes);
// The same; a failure is raised as the UnpackError.
Exp decodeExpressionOrError(std::span<const std::uint8_t> bytes);

}  // namespace tarvek::micheline
