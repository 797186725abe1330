/*
 * Pins the binary form of Micheline expressions in both directions, with bytes written as spaced
 * hex. The first tests drive the number writers and BinaryReader directly; the later ones go
 * through encodeExpressionBytes and decodeExpression for whole trees. Tables fix exact bytes and
 * error texts, and round trips check that a written tree reads back equal. A BinaryReader is built
 * from a pointer and a length, so the tests keep the byte vector in a named variable while the
 * reader is in use. Very deep trees check that nesting does not exhaust the call stack.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/binary/internal.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::micheline {
namespace {
namespace binary_test {

// Spaces are dropped first and the digits then taken in pairs, so spacing is free in the tables.
// An odd last digit would be ignored, and empty text gives no bytes.
Bytes hex(std::string_view h) {
  Bytes out;
  std::string digits;
  for (char c : h)
    if (c != ' ') digits += c;
  // Written as i + 1 < size because size() - 1 would wrap round for empty text.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes lower-case digits with one space between bytes. Expected texts are compared as strings,
// so they must use exactly this spacing.
std::string toHex(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i > 0) out += ' ';
    // The high four bits come first: 0x3f gives '3' and then 'f'.
    out += d[b[i] >> 4];
    out += d[b[i] & 15];
  }
  return out;
}

Exp prim(std::string name, std::vector<Exp> args = {}, std::vector<Annotation> annots = {}) {
  return regularPrimApp(std::move(name), std::move(args), std::move(annots));
}

// Gives the error text, or "<ok>" when the bytes decode, so a table row that unexpectedly succeeds
// shows up as a plain mismatch.
std::string decodeError(std::string_view h) {
  auto r = decodeExpression(hex(h));
  return r ? std::string("<ok>") : r.error().unUnpackError;
}

// Builds the error for a length-prefixed field whose content used k bytes where the prefix
// announced n.
std::string isolate(int k, int n) {
  return "isolate: the decoder consumed " + std::to_string(k) + " bytes which is less than the expected " +
         std::to_string(n) + " bytes";
}

// ---- zarith -----------------------------------------------------------------------------------

TEST(MichelineZarith, IntegersEncodeAndReadBack) {
  // The first byte holds a continuation bit (80), a sign bit (40) and the six lowest bits of the
  // magnitude; later bytes hold a continuation bit and seven more bits each. So 63 fits in 3f, 64
  // needs 80 01, and 8191 = 63 + 127 * 64 is bf 7f. Negative numbers differ in the sign bit: -64
  // is c0 01.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "00"},          {"1", "01"},         {"-1", "41"},          {"63", "3f"},
      {"-63", "7f"},        {"64", "80 01"},     {"-64", "c0 01"},      {"8191", "bf 7f"},
      {"8192", "80 80 01"}, {"-8192", "c0 80 01"}, {"1000000", "80 89 7a"}, {"-1000000", "c0 89 7a"},
      {"18446744073709551616", "80 80 80 80 80 80 80 80 80 04"},
  };
  for (const auto& [v, h] : cases) {
    Bytes out;
    binary::buildInteger(out, mpz_class(v));
    EXPECT_EQ(toHex(out), h) << v;
    Bytes in = hex(h);
    binary::BinaryReader r(in.data(), in.size());
    mpz_class back;
    ASSERT_TRUE(r.getInteger(back)) << v;
    EXPECT_EQ(back, mpz_class(v));
    // The number must end exactly where its bytes end.
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(MichelineZarith, WordWriterMatchesTheGeneralWriter) {
  // Requires the whole input to be used, so stray bytes after the number give "<unread>" even if
  // the number itself was read.
  const auto readBack = [](const Bytes& b) {
    binary::BinaryReader r(b.data(), b.size());
    mpz_class v;
    return r.getInteger(v) && r.remaining() == 0 ? v.get_str() : "<unread>";
  };
  // The values sit on both sides of the points where one more byte is needed (63/64 and 8191/8192)
  // and at the ends of the 32-bit and 64-bit ranges. INT64_MIN matters because its magnitude,
  // 2^63, does not fit in a signed word.
  const std::vector<std::int64_t> words = {0,      1,     -1,        63,        -63,       64,        -64,
                                           8191,   -8191, 8192,      -8192,     INT32_MAX, INT32_MIN, INT64_MAX,
                                           INT64_MIN, INT64_MIN + 1, INT64_MAX - 1};
  for (std::int64_t w : words) {
    Bytes word, general;
    // The argument type selects the writer: a 64-bit word here, an mpz_class on the next line.
    // Both must give the same bytes.
    binary::buildInteger(word, w);
    binary::buildInteger(general, mpz_class(std::to_string(w)));
    EXPECT_EQ(toHex(word), toHex(general)) << w;
    EXPECT_EQ(readBack(word), std::to_string(w));
  }
  Bytes top, bottom;
  binary::buildInteger(top, INT64_MAX);
  binary::buildInteger(bottom, INT64_MIN);
  // The first byte takes 6 bits and the next eight take 56, which makes 62. The largest word has
  // 63 one bits, so the last byte is 01; for the smallest, 2^63 has only bit 63 set, which is the
  // second bit of the last byte, 02.
  EXPECT_EQ(toHex(top), "bf ff ff ff ff ff ff ff ff 01");
  EXPECT_EQ(toHex(bottom), "c0 80 80 80 80 80 80 80 80 02");
  // Past a word: magnitudes of one full limb, then of two.
  const std::vector<std::pair<std::string, std::string>> beyond = {
      {"9223372036854775808", "80 80 80 80 80 80 80 80 80 02"},
      {"-9223372036854775809", "c1 80 80 80 80 80 80 80 80 02"},
      {"18446744073709551615", "bf ff ff ff ff ff ff ff ff 03"},
      {"-18446744073709551615", "ff ff ff ff ff ff ff ff ff 03"},
      {"18446744073709551616", "80 80 80 80 80 80 80 80 80 04"},
      {"-18446744073709551617", "c1 80 80 80 80 80 80 80 80 04"},
  };
  for (const auto& [v, h] : beyond) {
    Bytes out;
    binary::buildInteger(out, mpz_class(v));
    EXPECT_EQ(toHex(out), h) << v;
    EXPECT_EQ(readBack(out), v);
  }
}

TEST(MichelineZarith, NaturalsEncodeAndReadBack) {
  // Naturals have no sign bit, so the first byte also carries seven bits: 127 is still one byte,
  // and 300 = 2 * 128 + 44 becomes ac 02, where ac is 44 with the continuation bit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "00"},     {"127", "7f"},      {"128", "80 01"},       {"300", "ac 02"},
      {"16383", "ff 7f"}, {"16384", "80 80 01"}, {"4294967296", "80 80 80 80 10"},
  };
  for (const auto& [v, h] : cases) {
    Bytes out;
    binary::buildNatural(out, mpz_class(v));
    EXPECT_EQ(toHex(out), h) << v;
    Bytes in = hex(h);
    binary::BinaryReader r(in.data(), in.size());
    mpz_class back;
    ASSERT_TRUE(r.getNatural(back));
    EXPECT_EQ(back, mpz_class(v));
  }
  Bytes out;
  // There is no sign bit to put a negative number in, so the writer throws.
  EXPECT_THROW(binary::buildNatural(out, mpz_class(-1)), std::exception);
}

TEST(MichelineZarith, ReadersOnOtherInput) {
  struct Case {
    std::string in, integer, natural;
  };
  // The same bytes mean different numbers to the two readers: 40 is a negative zero as an integer
  // and 64 as a natural, and 80 80 01 is 2^13 or 2^14. A last byte of 00 after a continued one
  // adds nothing and is refused. In 00 01 reading stops after the first byte, which has no
  // continuation bit.
  const std::vector<Case> cases = {
      {"", "not enough bytes", "not enough bytes"}, {"40", "0", "64"},
      {"80", "not enough bytes", "not enough bytes"}, {"ff", "not enough bytes", "not enough bytes"},
      {"80 00", "trailing zero", "trailing zero"},  {"c0 00", "trailing zero", "trailing zero"},
      {"81 80 00", "trailing zero", "trailing zero"}, {"80 80 01", "8192", "16384"},
      {"00 01", "0", "0"},
  };
  for (const auto& c : cases) {
    for (int natural = 0; natural < 2; ++natural) {
      Bytes in = hex(c.in);
      // A new reader for each pass, so the second kind of number starts again at the first byte.
      binary::BinaryReader r(in.data(), in.size());
      mpz_class v;
      bool ok = natural ? r.getNatural(v) : r.getInteger(v);
      EXPECT_EQ(ok ? v.get_str() : r.error(), natural ? c.natural : c.integer) << c.in;
    }
  }
}

TEST(MichelineBinaryFields, DynamicFieldOfOneInteger) {
  // A four-byte big-endian length comes first, and the content must use exactly that many bytes.
  // With length 2 the integer takes one byte, hence isolate(1, 2). With length 1 and 80 01 the
  // integer may not look past its field for the second byte. A length of 5 with a single byte
  // present is reported after the content is read, as isolate(1, 5).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00 00 00 01 05", "5/0"},
      {"00 00 00 01 05 07", "5/1"},
      {"00 00 00 02 05 07", isolate(1, 2)},
      {"00 00 00 01 80 01", "not enough bytes"},
      {"00 00 00", "not enough bytes"},
      {"00 00 00 05 05", isolate(1, 5)},
  };
  for (const auto& [in, want] : cases) {
    Bytes b = hex(in);
    binary::BinaryReader r(b.data(), b.size());
    mpz_class v;
    bool ok = r.getDynamic([&] { return r.getInteger(v); });
    // The number after the slash is what is left behind the field, which must be untouched.
    EXPECT_EQ(ok ? v.get_str() + "/" + std::to_string(r.remaining()) : r.error(), want) << in;
  }
}

TEST(MichelineBinaryFields, StrictUtf8) {
  const std::string tail = "': Data.Text.Internal.Encoding.decodeUtf8: Invalid UTF-8 stream";
  // Overlong forms (c0 80), surrogates (ed a0 80) and code points above U+10FFFF (f4 90 80 80) are
  // refused, and the error names the first byte of the bad sequence. A byte order mark is kept as
  // text. The literal before "a" is split because a would be taken as another hex digit of the
  // escape, and the zero byte needs an explicit length because a C string would end there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"68 c3 a9", "h\xc3\xa9"},
      {"ef bb bf 61", "\xef\xbb\xbf" "a"},
      {"00", std::string(1, '\0')},
      {"61 ff", "Cannot decode byte '\\xff" + tail},
      {"61 c3 28", "Cannot decode byte '\\xc3" + tail},
      {"61 e2 82", "Cannot decode byte '\\xe2" + tail},
      {"c0 80", "Cannot decode byte '\\xc0" + tail},
      {"ed a0 80", "Cannot decode byte '\\xed" + tail},
      {"f4 90 80 80", "Cannot decode byte '\\xf4" + tail},
      {"f0 9f 98 80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& [in, want] : cases) {
    Bytes b = hex(in);
    binary::BinaryReader r(b.data(), b.size());
    std::string text;
    EXPECT_EQ(r.getRemainingText(text) ? text : r.error(), want) << in;
  }
}

// ---- encoder ----------------------------------------------------------------------------------

TEST(MichelineBinaryEncode, PinnedForms) {
  // With up to two arguments the tag is 3 + 2 * arguments, plus 1 if there are annotations: a
  // plain Unit is 03 and an annotated Pair of two is 08. Three arguments use 09, which carries a
  // length for the arguments and one for the annotations even when there are none. Annotations are
  // one text joined by spaces: ":t %f" takes 5 bytes.
  const std::vector<std::pair<Exp, std::string>> cases = {
      {ExpInt(0), "00 00"},
      {ExpInt(-1), "00 41"},
      {ExpInt(64), "00 80 01"},
      {ExpString(""), "01 00 00 00 00"},
      {ExpBytes({}), "0a 00 00 00 00"},
      {ExpSeq({}), "02 00 00 00 00"},
      {ExpString("\xc3\xa9"), "01 00 00 00 02 c3 a9"},
      {prim("Unit"), "03 0b"},
      {prim("Pair", {ExpString("a"), ExpString("b")}), "07 07 01 00 00 00 01 61 01 00 00 00 01 62"},
      {prim("Pair", {ExpString("a"), ExpString("b")}, {AnnotationField("p")}),
       "08 07 01 00 00 00 01 61 01 00 00 00 01 62 00 00 00 02 25 70"},
      {prim("Pair", {prim("Unit"), prim("Unit"), prim("Unit")}), "09 07 00 00 00 06 03 0b 03 0b 03 0b 00 00 00 00"},
      {prim("Unit", {}, {AnnotationType("t"), AnnotationField("f")}), "04 0b 00 00 00 05 3a 74 20 25 66"},
      {prim("Some", {prim("Unit")}, {AnnotationField("p")}), "06 09 03 0b 00 00 00 02 25 70"},
      {ExpSeq({ExpSeq({ExpInt(1)}), ExpSeq({})}), "02 00 00 00 0c 02 00 00 00 02 00 01 02 00 00 00 00"},
      {prim("NAT"), "03 9c"},
      {prim("Lambda_rec"), "03 98"},
  };
  for (const auto& [e, h] : cases) {
    Bytes out = encodeExpressionBytes(e);
    EXPECT_EQ(toHex(out), h) << util::show(e);
    // The bytes are also read back, so each row checks the decoder as well.
    auto back = decodeExpression(out);
    ASSERT_TRUE(back) << back.error().unUnpackError;
    EXPECT_EQ(back.value(), e);
  }
}

TEST(MichelineBinaryEncode, UnknownPrimitiveIsRefused) {
  // The match is exact: case, a leading space and the empty name all count. The name sits inside a
  // valid Some, so the check has to reach the arguments too.
  for (std::string name : {"FOO", "pAIR", "", " PAIR"}) {
    try {
      (void)encodeExpressionBytes(prim("Some", {prim(name)}));
      // Reached only if nothing was thrown.
      ADD_FAILURE() << name;
    } catch (const UnknownPrimitiveError& e) {
      EXPECT_EQ(std::string(e.what()), "unknown Michelson/Micheline primitive: " + name);
    }
  }
}

TEST(MichelineBinaryEncode, RoundTripOfMixedTree) {
  mpz_class big;
  // 7^90 has 253 bits, so the integer spans several 64-bit limbs and cannot go through the word
  // writer.
  mpz_ui_pow_ui(big.get_mpz_t(), 7, 90);
  Exp e = ExpSeq({ExpInt(big), ExpInt(-big), ExpBytes({0, 1, 255}), ExpString("\xe6\x97\xa5 x"),
                  prim("PUSH", {prim("nat", {}, {AnnotationType("n")}), ExpInt(5)}, {AnnotationVariable("v")}),
                  prim("pair", {prim("int"), prim("int"), prim("int"), prim("int")}, {AnnotationField("%")})});
  auto back = decodeExpression(encodeExpressionBytes(e));
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), e);
}

TEST(MichelineBinaryEncode, DeepExpressionsEncodeAndGo) {
  // Deeper than the reader takes, as trees built in memory may be: writing them and letting
  // them go keep to the heap.
  const std::size_t depth = 10 * kMaxExpressionDepth;
  // A primitive application whose annotations come after its arguments, nested on the left.
  const std::string before = "08 07", after = "03 0b 00 00 00 02 25 70";
  EXPECT_EQ(toHex(encodeExpressionBytes(prim("Pair", {ExpInt(1), prim("Unit")}, {AnnotationField("p")}))),
            before + " 00 01 " + after);
  Exp annotated = ExpInt(1);
  for (std::size_t i = 0; i < depth; ++i) annotated = prim("Pair", {annotated, prim("Unit")}, {AnnotationField("p")});
  const Bytes once = hex(before), last = hex(after);
  Bytes want;
  // Nesting on the left puts all the openings first, then the innermost 00 01, then all the
  // closings.
  for (std::size_t i = 0; i < depth; ++i) want.insert(want.end(), once.begin(), once.end());
  want.push_back(0x00);
  want.push_back(0x01);
  for (std::size_t i = 0; i < depth; ++i) want.insert(want.end(), last.begin(), last.end());
  EXPECT_TRUE(encodeExpressionBytes(annotated) == want);
  // Releases the deep tree here. Destroying it by one nested call per level could exhaust the
  // stack.
  annotated = Exp();

  // One-element sequences: each length field counts what is inside it.
  Exp seq = ExpInt(1);
  for (std::size_t i = 0; i < depth; ++i) seq = ExpSeq({seq});
  const Bytes b = encodeExpressionBytes(seq);
  // Each sequence adds a tag and a four-byte length, 5 bytes, around the two bytes of the integer
  // 1.
  ASSERT_EQ(b.size(), 5 * depth + 2);
  std::size_t wrong = 0;
  // The header of level i starts at 5 * i, and its length covers what follows it. With two levels
  // there are 12 bytes, and the lengths are 12 - 5 = 7 and 12 - 10 = 2. Mismatches are counted, so
  // an error on many levels gives one failure.
  for (std::size_t i = 0; i < depth; ++i) {
    const std::uint8_t* at = b.data() + 5 * i;
    // The bytes are widened to size_t before shifting, so a high bit in the first one cannot
    // overflow an int.
    const std::size_t n = (std::size_t{at[1]} << 24) | (std::size_t{at[2]} << 16) | (std::size_t{at[3]} << 8) | at[4];
    if (at[0] != 0x02 || n != b.size() - 5 * (i + 1)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(toHex(Bytes(b.end() - 2, b.end())), "00 01");
}

// ---- decoder ----------------------------------------------------------------------------------

TEST(MichelineBinaryDecode, Values) {
  // Several rows are forms the encoder does not write but the decoder takes: negative zero (00
  // 40), an annotation field that is empty or only a space, and the general tag 09 with no
  // arguments. They give the same trees as the short forms, so decoding and encoding again need
  // not return the same bytes.
  const std::vector<std::pair<std::string, Exp>> cases = {
      {"00 00", ExpInt(0)},
      {"00 01", ExpInt(1)},
      {"00 41", ExpInt(-1)},
      {"00 3f", ExpInt(63)},
      {"00 80 01", ExpInt(64)},
      {"00 c0 01", ExpInt(-64)},
      {"00 80 80 01", ExpInt(8192)},
      {"00 40", ExpInt(0)},
      {"01 00 00 00 00", ExpString("")},
      {"02 00 00 00 00", ExpSeq({})},
      {"0a 00 00 00 03 01 02 03", ExpBytes({1, 2, 3})},
      {"03 00", prim("parameter")},
      {"03 9c", prim("NAT")},
      {"04 0b 00 00 00 00", prim("Unit")},
      {"09 0b 00 00 00 00 00 00 00 00", prim("Unit")},
      {"02 00 00 00 04 03 0b 03 0b", ExpSeq({prim("Unit"), prim("Unit")})},
      {"05 09 05 09 03 0b", prim("Some", {prim("Some", {prim("Unit")})})},
      {"07 07 03 0b 03 0b", prim("Pair", {prim("Unit"), prim("Unit")})},
      {"06 09 03 0b 00 00 00 02 25 70", prim("Some", {prim("Unit")}, {AnnotationField("p")})},
      {"09 07 00 00 00 06 03 0b 03 0b 03 0b 00 00 00 00", prim("Pair", {prim("Unit"), prim("Unit"), prim("Unit")})},
      {"04 0b 00 00 00 01 20", prim("Unit")},
      {"08 07 03 0b 03 0b 00 00 00 00", prim("Pair", {prim("Unit"), prim("Unit")})},
      // white space of the annotation field: space, tab, newline, no-break space, U+3000
      {"04 0b 00 00 00 11 20 3a 61 09 40 62 0a 25 63 20 c2 a0 25 64 e3 80 80",
       prim("Unit", {}, {AnnotationType("a"), AnnotationVariable("b"), AnnotationField("c"), AnnotationField("d")})},
      {"04 0b 00 00 00 05 25 66 20 3a 74", prim("Unit", {}, {AnnotationField("f"), AnnotationType("t")})},
  };
  for (const auto& [h, want] : cases) {
    auto r = decodeExpression(hex(h));
    ASSERT_TRUE(r) << h << ": " << r.error().unUnpackError;
    EXPECT_EQ(r.value(), want) << h;
  }
}

TEST(MichelineBinaryDecode, Failures) {
  const std::string utf8 = "Cannot decode byte '\\xff': Data.Text.Internal.Encoding.decodeUtf8: Invalid UTF-8 stream";
  // A bad element in a sequence ends the list, and the length mismatch is reported in place of its
  // own error, counting just the complete elements before it: 03 0b 03 under length 3 gives
  // isolate(2, 3). Arguments with fixed places, as in 05 00 0b, pass their error through. For
  // strings the UTF-8 error comes before the length check, so a length of 5 with one bad byte
  // reports the byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not enough bytes"},
      {"00 80 00", "trailing zero"},
      {"00 80", "not enough bytes"},
      {"03 9d", "unknown Michelson/Micheline opcode"},
      {"03 ff", "unknown Michelson/Micheline opcode"},
      {"03", "not enough bytes"},
      {"0b", "invalid Micheline expression tag"},
      {"ff", "invalid Micheline expression tag"},
      {"05 00 0b", "invalid Micheline expression tag"},
      {"02 00 00 00 01 0b", isolate(0, 1)},
      {"02 00 00 00 05 03 0b", isolate(2, 5)},
      {"02 00 00 00 03 03 0b 03", isolate(2, 3)},
      {"03 0b ff", "Expected end of entry, unconsumed bytes (1): \"ff\""},
      {"03 0b 03 0b", "Expected end of entry, unconsumed bytes (2): \"030b\""},
      {"01 00 00 00 01 ff", utf8},
      {"01 00 00 00 05 ff", utf8},
      {"0a 00 00 00 05 01 02", isolate(2, 5)},
      {"02 00 00 00 08 02 00 00 00 01 0b 03 0b", isolate(0, 8)},
      {"04 0b 00 00 00 01 61", "Unknown annotation type: a"},
      {"04 0b 00 00 00 05 3a 61 20 20 62", "Unknown annotation type: b"},
      {"04 0b 00 00 00 03 3a 2e 61", "Failed to parse annotation ':.a': Invalid first character: '.'"},
      {"04 0b 00 00 00 08 3a 61 e2 80 a8 40 62 20",
       "Failed to parse annotation ':a\xe2\x80\xa8@b': Invalid character: '\xe2\x80\xa8'"},
      {"04 0b 00 00 00", "not enough bytes"},
      // an annotation failure inside a sequence is masked by the sequence
      {"02 00 00 00 08 04 0b 00 00 00 01 61", isolate(0, 8)},
  };
  for (const auto& [h, want] : cases) EXPECT_EQ(decodeError(h), want) << h;
}

TEST(MichelineBinaryDecode, OrErrorRaisesTheText) {
  try {
    (void)decodeExpressionOrError(hex("0b"));
    // Without this a call that returned normally would let the test pass.
    ADD_FAILURE();
  } catch (const UnpackError& e) {
    // what() gives the bare text, while show() gives the whole record around it.
    EXPECT_STREQ(e.what(), "invalid Micheline expression tag");
    EXPECT_EQ(util::show(e), "UnpackError {unUnpackError = \"invalid Micheline expression tag\"}");
  }
}

TEST(MichelineBinaryDecode, DeepNestingIsAnErrorNotACrash) {
  for (std::uint8_t wrapper : {std::uint8_t{0x05}, std::uint8_t{0x02}}) {
    // 200000 levels of "Some" (or of one-element sequences) around "Unit".
    const std::size_t depth = 200000;
    Bytes b;
    if (wrapper == 0x05) {
      // Tag 05 has no length field, so the openings can simply be appended from the outside in.
      for (std::size_t i = 0; i < depth; ++i) {
        b.push_back(0x05);
        b.push_back(0x09);
      }
      b.push_back(0x03);
      b.push_back(0x0b);
    } else {
      Bytes inner = {0x03, 0x0b};
      // A length stands before its content, so the bytes are built from the inside out. Each pass
      // copies everything inside it, which makes the cost grow with the square of the number of
      // levels.
      for (std::size_t i = 0; i < 20000; ++i) {
        Bytes outer = {0x02};
        std::size_t n = inner.size();
        // The length is written high byte first; each cast keeps the low eight bits of the shifted
        // value.
        outer.push_back(static_cast<std::uint8_t>(n >> 24));
        outer.push_back(static_cast<std::uint8_t>(n >> 16));
        outer.push_back(static_cast<std::uint8_t>(n >> 8));
        outer.push_back(static_cast<std::uint8_t>(n));
        outer.insert(outer.end(), inner.begin(), inner.end());
        inner = std::move(outer);
      }
      b = std::move(inner);
    }
    auto r = decodeExpression(b);
    // Only failure is required; the wording of the error is not pinned.
    EXPECT_FALSE(r);
  }
  // Nesting just inside the limit decodes.
  Bytes ok;
  // Runs kMaxExpressionDepth - 1 times, and the Unit added after the loop is the last level, so
  // the tree is exactly kMaxExpressionDepth deep.
  for (std::size_t i = 0; i + 1 < kMaxExpressionDepth; ++i) {
    ok.push_back(0x05);
    ok.push_back(0x09);
  }
  ok.push_back(0x03);
  ok.push_back(0x0b);
  auto r = decodeExpression(ok);
  ASSERT_TRUE(r) << r.error().unUnpackError;
  // The input is already in the form the encoder writes, so encoding the tree again must return
  // the same bytes.
  EXPECT_EQ(encodeExpressionBytes(r.value()), ok);
}

TEST(MichelineBinaryDecode, LongListOfPairsRoundTrips) {
  std::vector<Exp> elems;
  // Every element differs in number and text, so a lost, repeated or swapped element would break
  // the equality below.
  for (int i = 0; i < 10000; ++i) elems.push_back(prim("Pair", {ExpInt(i), ExpString("v" + std::to_string(i))}));
  Exp e = ExpSeq(std::move(elems));
  Bytes b = encodeExpressionBytes(e);
  auto back = decodeExpression(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), e);
  // Timing is measured by bench/micheline_bench.cpp.
}

}  // namespace binary_test
}  // namespace
}  // namespace tarvek::micheline
