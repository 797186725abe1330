/*
 * Turns Micheline expressions into their binary form and back. Encoding walks the tree with an
 * explicit stack of pending steps, so that length fields are filled in and annotations written
 * after the arguments they follow. Decoding is recursive with a depth limit and pulls bytes from
 * one shared BinaryReader, whose methods return false on failure while the reader keeps the error
 * text. The decoding entry point then requires that no input is left and wraps that text in an
 * UnpackError. The encoder reports an unknown primitive by throwing instead.
 */
#include "tarvek/micheline/binary.hpp"

#include "tarvek/micheline/binary/internal.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::micheline {

using binary::BinaryReader;

void showsPrec(std::string& out, int prec, const UnpackError& e) {
  util::showRecord(out, prec, "UnpackError", util::field("unUnpackError", e.unUnpackError));
}

// ---- encoding ---------------------------------------------------------------------------------

namespace {

void encodeDynamicText(Bytes& out, std::string_view text) {
  const std::size_t at = binary::beginDynamic(out);
  binary::encodeTextUtf8(out, text);
  binary::endDynamic(out, at);
}

// One step of the encoder: an expression to write, a length field to close, or the annotation
// field that follows a primitive application's arguments.
struct EncodeStep {
  enum class Kind : std::uint8_t { Expression, CloseField, Annotations };
  Kind kind;
  // Points at an Exp or at a vector of annotations, depending on kind, and is null for CloseField.
  // It borrows from the caller's tree, which has to stay alive and unmodified until runEncoder
  // returns.
  const void* item;
  // Where the open length field starts, used by CloseField alone. It is an offset because out may
  // reallocate while the contents are being appended.
  std::size_t at;
};

void pushExpressions(std::vector<EncodeStep>& todo, const std::vector<Exp>& es) {
  // Pushed in reverse so that the first element ends on top: for a, b, c the stack receives c, b,
  // a and the encoder writes a, b, c.
  for (auto e = es.rbegin(); e != es.rend(); ++e) todo.push_back({EncodeStep::Kind::Expression, &*e, 0});
}

// Writes the steps from the top down; the walk keeps its own stack, so any depth encodes.
void runEncoder(Bytes& out, std::vector<EncodeStep>& todo) {
  using Kind = EncodeStep::Kind;
  while (!todo.empty()) {
    // Copied, not referenced: the pop and the pushes below would invalidate a reference into the
    // vector.
    const EncodeStep s = todo.back();
    todo.pop_back();
    if (s.kind == Kind::CloseField) {
      binary::endDynamic(out, s.at);
      continue;
    }
    if (s.kind == Kind::Annotations) {
      encodeAnnotations(out, *static_cast<const std::vector<Annotation>*>(s.item));
      continue;
    }
    const Exp& e = *static_cast<const Exp*>(s.item);
    switch (e.kind()) {
      case ExpKind::ExpInt:
        out.push_back(binary::kTagInt);
        binary::buildInteger(out, e.integer());
        break;
      case ExpKind::ExpString:
        out.push_back(binary::kTagString);
        encodeDynamicText(out, e.string());
        break;
      case ExpKind::ExpBytes: {
        out.push_back(binary::kTagBytes);
        const std::size_t at = binary::beginDynamic(out);
        binary::copyBytesToBuilder(out, e.bytes());
        binary::endDynamic(out, at);
        break;
      }
      case ExpKind::ExpSeq:
        out.push_back(binary::kTagSeq);
        // The closing step lies beneath the elements, so it runs once they and everything nested
        // in them have been written, when the length is known.
        todo.push_back({Kind::CloseField, nullptr, binary::beginDynamic(out)});
        pushExpressions(todo, e.seq());
        break;
      case ExpKind::ExpPrim: {
        const MichelinePrimAp& p = e.prim();
        const std::size_t nargs = p.mpaArgs.size();
        const bool annots = !p.mpaAnnots.empty();
        // From three arguments on, the arguments sit in a length field and the annotation field is
        // written even when empty. With fewer, the tag itself tells the argument count and whether
        // annotations follow, so neither the length nor an empty annotation field is written.
        if (nargs >= 3) {
          out.push_back(binary::kTagPrimN);
          encodePrimitive(out, p.mpaPrim);
          // Pushed in the opposite order to the output: the arguments come off the stack first,
          // then their length is closed, then the annotations are written.
          todo.push_back({Kind::Annotations, &p.mpaAnnots, 0});
          todo.push_back({Kind::CloseField, nullptr, binary::beginDynamic(out)});
        } else {
          out.push_back(binary::primTag(nargs, annots));
          encodePrimitive(out, p.mpaPrim);
          if (annots) todo.push_back({Kind::Annotations, &p.mpaAnnots, 0});
        }
        pushExpressions(todo, p.mpaArgs);
        break;
      }
    }
  }
}

}  // namespace

void encodePrimitive(Bytes& out, const MichelinePrimitive& p) {
  std::optional<std::uint8_t> code = primitiveCodeOfName(p.name);
  // During an expression the tag byte is already in out by now, so after this throw the caller's
  // buffer holds a partial encoding whose open length fields were not filled in.
  if (!code) throw UnknownPrimitiveError("unknown Michelson/Micheline primitive: " + p.name);
  binary::encodeByte(out, *code);
}

void encodeAnnotations(Bytes& out, const std::vector<Annotation>& as) {
  const std::size_t at = binary::beginDynamic(out);
  for (std::size_t i = 0; i < as.size(); ++i) {
    if (i > 0) out.push_back(' ');
    const std::string_view prefix = annotationPrefix(as[i].kind);
    // Writes just the first character of the prefix, which therefore must not be empty.
    out.push_back(static_cast<std::uint8_t>(prefix[0]));
    binary::encodeTextUtf8(out, as[i].text);
  }
  binary::endDynamic(out, at);
}

void encodeExpressionList(Bytes& out, const std::vector<Exp>& es) {
  std::vector<EncodeStep> todo;
  pushExpressions(todo, es);
  runEncoder(out, todo);
}

void encodeExpression(Bytes& out, const Exp& e) {
  std::vector<EncodeStep> todo{{EncodeStep::Kind::Expression, &e, 0}};
  runEncoder(out, todo);
}

Bytes encodeExpressionBytes(const Exp& e) {
  Bytes out;
  out.reserve(64);
  encodeExpression(out, e);
  return out;
}

// ---- decoding ---------------------------------------------------------------------------------

namespace {

// Annotation-field white space: U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A,
// U+202F, U+205F, U+3000.
bool isAnnotationSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f || c == 0x3000;
}

// One code point of valid UTF-8 at s[i]; advances i.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  // Takes the length from the lead byte and does no bounds or validity checks, so the text must
  // have passed getRemainingText first. Example: C2 A0 has length 2, and (0x02 << 6) | 0x20 gives
  // U+00A0.
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  i += len;
  return c;
}

// Reads one expression by recursive descent, the mirror of runEncoder. Results are built in locals
// and moved into the output on success, so a failed read leaves the caller's Exp as it was.
class ExpDecoder {
public:
  explicit ExpDecoder(BinaryReader& r) : r_(r) {}

  bool getExpression(Exp& out, std::size_t depth) {
    // The root has depth 0 and each nesting level adds one, which bounds the recursion and with it
    // the native stack used by hostile or damaged input.
    if (depth >= kMaxExpressionDepth) return r_.fail("Micheline expression nested too deeply");
    std::uint8_t tag = 0;
    if (!r_.getByte(tag)) return false;
    switch (tag) {
      case binary::kTagInt: {
        mpz_class n;
        if (!r_.getInteger(n)) return false;
        out = ExpInt(std::move(n));
        return true;
      }
      case binary::kTagString: {
        std::string s;
        if (!r_.getDynamic([&] { return r_.getRemainingText(s); })) return false;
        out = ExpString(std::move(s));
        return true;
      }
      case binary::kTagSeq: {
        std::vector<Exp> xs;
        if (!r_.getDynamic([&] { return getExpList(xs, depth); })) return false;
        out = ExpSeq(std::move(xs));
        return true;
      }
      case binary::kTagBytes: {
        Bytes b;
        if (!r_.getDynamic([&] { return r_.getRemainingBytes(b); })) return false;
        out = ExpBytes(std::move(b));
        return true;
      }
      default:
        // The tags left at this point, up to kTagPrimN, are primitive applications.
        if (tag > binary::kTagPrimN) return r_.fail("invalid Micheline expression tag");
        return getPrim(tag, out, depth);
    }
  }

private:
  bool getPrim(std::uint8_t tag, Exp& out, std::size_t depth) {
    MichelinePrimAp p;
    if (!getPrimitive(p.mpaPrim)) return false;
    // This form takes any number of arguments, even fewer than three. Such input encodes again
    // with a shorter tag, so the bytes may differ after a round trip.
    if (tag == binary::kTagPrimN) {
      if (!r_.getDynamic([&] { return getExpList(p.mpaArgs, depth); })) return false;
      if (!getAnnotations(p.mpaAnnots)) return false;
    } else {
      const std::size_t nargs = binary::primTagArgCount(tag);
      // Sized up front so that each argument is decoded straight into its slot.
      p.mpaArgs.resize(nargs);
      for (std::size_t i = 0; i < nargs; ++i)
        if (!getExpression(p.mpaArgs[i], depth + 1)) return false;
      if (binary::primTagHasAnnots(tag) && !getAnnotations(p.mpaAnnots)) return false;
    }
    out = ExpPrim(std::move(p));
    return true;
  }

  bool getPrimitive(MichelinePrimitive& p) {
    std::uint8_t code = 0;
    if (!r_.getByte(code)) return false;
    std::optional<std::string_view> name = primitiveNameOfCode(code);
    if (!name) return r_.fail("unknown Michelson/Micheline opcode");
    p.name.assign(name->data(), name->size());
    return true;
  }

  // Elements until the first one that does not read; never fails (the enclosing field then
  // reports the bytes left).
  bool getExpList(std::vector<Exp>& xs, std::size_t depth) {
    for (;;) {
      const std::uint8_t* at = r_.mark();
      if (r_.remaining() == 0) return true;
      Exp e;
      if (!getExpression(e, depth + 1)) {
        // Goes back to the start of the element that did not read, so its bytes count as unread in
        // the enclosing field.
        r_.reset(at);
        return true;
      }
      xs.push_back(std::move(e));
    }
  }

  bool getAnnotations(std::vector<Annotation>& as) {
    std::string text;
    if (!r_.getDynamic([&] { return r_.getRemainingText(text); })) return false;
    std::size_t i = 0;
    while (i < text.size()) {
      // Splits the text into words at white space. Leading, trailing and repeated spaces give no
      // empty annotation. For "ab cd" the first word is [0, 2), the space at 2 is skipped, and the
      // second word is [3, 5).
      std::size_t wordStart = i;
      std::size_t j = i;
      char32_t c = nextCodePoint(text, j);
      if (isAnnotationSpace(c)) {
        i = j;
        continue;
      }
      std::size_t wordEnd = j;
      while (wordEnd < text.size()) {
        // Looks ahead with a separate index, so wordEnd stays on a code point boundary and stops
        // before the white space.
        std::size_t k = wordEnd;
        if (isAnnotationSpace(nextCodePoint(text, k))) break;
        wordEnd = k;
      }
      auto a = annotationFromText(std::string_view(text).substr(wordStart, wordEnd - wordStart));
      if (!a) return r_.fail(std::move(a).error());
      as.push_back(std::move(a).value());
      i = wordEnd;
    }
    return true;
  }

  BinaryReader& r_;
};

}  // namespace

util::Expected<Exp, UnpackError> decodeExpression(std::span<const std::uint8_t> bytes) {
  BinaryReader r(bytes.data(), bytes.size());
  ExpDecoder d(r);
  Exp e;
  // The end-of-input check runs only after a successful read, so leftover bytes are not reported
  // in place of the decoding error.
  if (!d.getExpression(e, 0) || !r.expectEndOfInput()) return util::Unexpected(UnpackError(r.takeError()));
  return e;
}

Exp decodeExpressionOrError(std::span<const std::uint8_t> bytes) {
  auto r = decodeExpression(bytes);
  if (!r) throw std::move(r).error();
  return std::move(r).value();
}

}  // namespace tarvek::micheline
