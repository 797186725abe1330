// The text reader of the records: reads the record syntax of the text form
// back, with any number of enclosing parentheses and any white space between
// tokens. A reading yields every (value, rest) pair; no pair means no reading.
#include <utf8proc.h>

#include <array>
#include <optional>

#include "tarvek/debugger/protocol/dap.hpp"
#include "tarvek/util/read_lex.hpp"

namespace tarvek::debugger::protocol {

namespace {

// ---- input -----------------------------------------------------------------

// The text as code points, with the byte offset of each (and of the end).
struct Input {
  // byte has one entry more than cp, so an index just past the last code point still has an
  // offset. A two-byte letter followed by "1" gives two code points and the offsets 0, 2, 3.
  std::u32string cp;
  std::vector<std::size_t> byte;

  explicit Input(std::string_view text) {
    const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
      utf8proc_int32_t c;
      auto n = utf8proc_iterate(s + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
      // An ill-formed sequence is taken as one byte and read as U+FFFD, so the loop always
      // advances and the offsets still match the source bytes.
      if (n <= 0) {
        c = 0xFFFD;
        n = 1;
      }
      cp.push_back(static_cast<char32_t>(c));
      byte.push_back(i);
      i += static_cast<std::size_t>(n);
    }
    byte.push_back(text.size());
  }
  // Zero past the end, which a real NUL in the text gives too; where the two must differ, callers
  // also ask end.
  char32_t at(std::size_t i) const { return i < cp.size() ? cp[i] : 0; }
  bool end(std::size_t i) const { return i >= cp.size(); }
};

// Each of these is a lexeme alone, so "((" is two lexemes, whereas symbol characters run together
// into one.
constexpr std::u32string_view kPunctuation = U",;()[]{}`";

// ---- lexemes ---------------------------------------------------------------

struct Lexeme {
  enum Kind { Char, String, Punc, Ident, Symbol, Number, Eof } kind;
  std::u32string text;        // the characters (Char, String, Punc, Ident, Symbol)
  std::uint64_t value = 0;    // Number: the integral value modulo 2^64
  bool integral = false;      // Number: no fraction and no exponent
};

// end is a code point index, as are all positions in the readers; readRecord and readRecordList
// turn them into byte offsets last.
struct Lexed {
  Lexeme lexeme;
  std::size_t end;
};

std::size_t skipSpace(const Input& in, std::size_t i) {
  while (!in.end(i) && util::isReadSpace(in.at(i))) ++i;
  return i;
}

// For the first 32 names the index is the character code. The last two, SP and DEL, stand for 32
// and 127 and are mapped apart in readItem.
constexpr std::array<std::u32string_view, 34> kAsciiNames = {
    U"NUL", U"SOH", U"STX", U"ETX", U"EOT", U"ENQ", U"ACK", U"BEL", U"BS",  U"HT",  U"LF",  U"VT",
    U"FF",  U"CR",  U"SO",  U"SI",  U"DLE", U"DC1", U"DC2", U"DC3", U"DC4", U"NAK", U"SYN", U"ETB",
    U"CAN", U"EM",  U"SUB", U"ESC", U"FS",  U"GS",  U"RS",  U"US",  U"SP",  U"DEL"};

// One item of a character or string literal at i (i is after any opening quote).
// Gives the character (none for the string-only empty escape and gap) and the end.
struct Item {
  std::optional<char32_t> c;
  std::size_t end;
};
std::optional<Item> readItem(const Input& in, std::size_t i, bool inString) {
  if (in.end(i)) return std::nullopt;
  char32_t c = in.at(i);
  // A quote would pass here as an ordinary character, so the caller must look for the closing
  // quote first.
  if (c != U'\\') return Item{c, i + 1};
  ++i;
  if (in.end(i)) return std::nullopt;
  c = in.at(i);
  switch (c) {
    case U'a': return Item{U'\a', i + 1};
    case U'b': return Item{U'\b', i + 1};
    case U'f': return Item{U'\f', i + 1};
    case U'n': return Item{U'\n', i + 1};
    case U'r': return Item{U'\r', i + 1};
    case U't': return Item{U'\t', i + 1};
    case U'v': return Item{U'\v', i + 1};
    case U'\\': return Item{U'\\', i + 1};
    case U'\'': return Item{U'\'', i + 1};
    case U'"': return Item{U'"', i + 1};
    default: break;
  }
  // The empty escape adds no character but ends the one before it: "\SO\&H" is SO and then H,
  // where "\SOH" is the single SOH.
  if (inString && c == U'&') return Item{std::nullopt, i + 1};
  if (inString && util::isReadSpace(c)) {
    while (!in.end(i) && util::isReadSpace(in.at(i))) ++i;
    // A gap runs from a backslash over white space to the next backslash and adds nothing, so a
    // string can be continued on another line.
    if (in.at(i) != U'\\' || in.end(i)) return std::nullopt;
    return Item{std::nullopt, i + 1};
  }
  if (c == U'^') {
    char32_t d = in.at(i + 1);
    // The range from "@" to "_" maps to 0 through 31: "\^A" is 65 - 64 = 1.
    if (!in.end(i + 1) && d >= U'@' && d <= U'_') return Item{d - 64, i + 2};
    return std::nullopt;
  }
  int base = 10;
  std::size_t j = i;
  if (c == U'x' || c == U'X') base = 16, ++j;
  else if (c == U'o' || c == U'O') base = 8, ++j;
  // Both "\65" and "\x41" (4 * 16 + 1) give the letter A. With no digit after an x or o the code
  // falls through to the names, none of which starts with those letters, and the escape is
  // refused.
  if (util::readDigitValue(in.at(j), base) >= 0 && !in.end(j)) {
    std::uint64_t v = 0;
    while (!in.end(j) && util::readDigitValue(in.at(j), base) >= 0) {
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(util::readDigitValue(in.at(j), base));
      // Tested after each digit, so v cannot grow far enough to overflow however many digits
      // follow.
      if (v > 0x10FFFF) return std::nullopt;
      ++j;
    }
    return Item{static_cast<char32_t>(v), j};
  }
  // Control names; the longest match wins (SOH, not SO and H).
  std::optional<Item> best;
  std::size_t bestLen = 0;
  for (std::size_t k = 0; k < kAsciiNames.size(); ++k) {
    auto name = kAsciiNames[k];
    // Only a longer name can replace the best so far: SOH is found first with length 3, and SO is
    // then skipped.
    if (name.size() <= bestLen) continue;
    if (std::u32string_view(in.cp).substr(i, name.size()) == name) {
      char32_t code = k == 32 ? 32 : k == 33 ? 127 : static_cast<char32_t>(k);
      best = Item{code, i + name.size()};
      bestLen = name.size();
    }
  }
  return best;
}

constexpr std::array<std::u32string_view, 10> kReservedOps = {U"..", U"::", U"=", U"\\", U"|",
                                                              U"<-", U"->", U"@", U"~", U"=>"};

// The lexeme after white space at i.
std::optional<Lexed> lexAt(const Input& in, std::size_t i) {
  i = skipSpace(in, i);
  // The end of the text is a lexeme of its own; nullopt means that what stands here is no lexeme
  // at all.
  if (in.end(i)) return Lexed{{Lexeme::Eof, {}}, i};
  char32_t c = in.at(i);
  if (c == U'\'') {
    if (in.at(i + 1) == U'\'') return std::nullopt;
    auto item = readItem(in, i + 1, false);
    // Exactly one character must stand between the quotes.
    if (!item || !item->c || in.end(item->end) || in.at(item->end) != U'\'') return std::nullopt;
    return Lexed{{Lexeme::Char, std::u32string(1, *item->c)}, item->end + 1};
  }
  if (c == U'"') {
    std::u32string s;
    std::size_t j = i + 1;
    while (true) {
      if (in.end(j)) return std::nullopt;
      // Tested before readItem, which would take the quote as text. An escaped quote is consumed
      // whole inside readItem and does not end the string.
      if (in.at(j) == U'"') break;
      auto item = readItem(in, j, true);
      if (!item) return std::nullopt;
      if (item->c) s += *item->c;
      j = item->end;
    }
    return Lexed{{Lexeme::String, std::move(s)}, j + 1};
  }
  if (kPunctuation.find(c) != std::u32string_view::npos) return Lexed{{Lexeme::Punc, std::u32string(1, c)}, i + 1};
  if (util::isReadSymbolChar(c)) {
    std::size_t j = i;
    while (!in.end(j) && util::isReadSymbolChar(in.at(j))) ++j;
    std::u32string run = in.cp.substr(i, j - i);
    bool reserved = false;
    // The whole run is compared, so "=" is punctuation but "==" is a symbol. A minus right after
    // the equals sign joins it too: "= -5" can be read as a field's value, "=-5" cannot.
    for (auto op : kReservedOps) reserved = reserved || run == op;
    return Lexed{{reserved ? Lexeme::Punc : Lexeme::Symbol, std::move(run)}, j};
  }
  if (util::isReadLetter(c) || c == U'_') {
    std::size_t j = i + 1;
    while (!in.end(j) && (util::isReadLetter(in.at(j)) || util::isReadNumberChar(in.at(j)) || in.at(j) == U'_' || in.at(j) == U'\''))
      ++j;
    return Lexed{{Lexeme::Ident, in.cp.substr(i, j - i)}, j};
  }
  if (c >= U'0' && c <= U'9') {
    Lexeme n{Lexeme::Number, {}};
    char32_t x = in.at(i + 1);
    // Base 0 stands for plain decimal. A prefix with no digit of its base after it is not one:
    // "0xg" lexes as the number 0 and ends before the x.
    int base = (c == U'0' && (x == U'x' || x == U'X')) ? 16 : (c == U'0' && (x == U'o' || x == U'O')) ? 8 : 0;
    if (base && !in.end(i + 2) && util::readDigitValue(in.at(i + 2), base) >= 0) {
      std::size_t j = i + 2;
      while (!in.end(j) && util::readDigitValue(in.at(j), base) >= 0) {
        n.value = n.value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(util::readDigitValue(in.at(j), base));
        ++j;
      }
      n.integral = true;
      return Lexed{std::move(n), j};
    }
    std::size_t j = i;
    while (!in.end(j) && util::readDigitValue(in.at(j), 10) >= 0) {
      n.value = n.value * 10 + static_cast<std::uint64_t>(in.at(j) - U'0');
      ++j;
    }
    n.integral = true;
    // The dot belongs to the number only when a digit follows; otherwise the number ends before
    // it.
    if (in.at(j) == U'.' && !in.end(j + 1) && util::readDigitValue(in.at(j + 1), 10) >= 0) {
      n.integral = false;
      j += 1;
      while (!in.end(j) && util::readDigitValue(in.at(j), 10) >= 0) ++j;
    }
    if (in.at(j) == U'e' || in.at(j) == U'E') {
      // k looks ahead and j moves only once a digit is found, so "1e+" is the number 1 ending
      // before the e. "1e2" is taken whole but is not integral, and the Int reader refuses it.
      std::size_t k = j + 1;
      if (in.at(k) == U'+' || in.at(k) == U'-') ++k;
      if (!in.end(k) && util::readDigitValue(in.at(k), 10) >= 0) {
        n.integral = false;
        while (!in.end(k) && util::readDigitValue(in.at(k), 10) >= 0) ++k;
        j = k;
      }
    }
    return Lexed{std::move(n), j};
  }
  return std::nullopt;
}

// ---- readers ---------------------------------------------------------------

using Results = std::vector<std::pair<ReadValue, std::size_t>>;

// The kind's destroy goes along as the deleter, so the value is released as its real type although
// the pointer is void.
ReadValue fresh(const Kind& kind) { return ReadValue(kind.make(), kind.destroy); }

ReadValue copyOf(const Kind& kind, const void* v) {
  ReadValue r = fresh(kind);
  kind.assign(r.get(), v);
  return r;
}

// The end of the expected lexeme at i, if it is there.
std::optional<std::size_t> expect(const Input& in, std::size_t i, Lexeme::Kind kind, std::u32string_view text) {
  auto l = lexAt(in, i);
  // The kind counts as well as the text: the string "Nothing" does not match the identifier
  // Nothing.
  if (!l || l->lexeme.kind != kind || l->lexeme.text != text) return std::nullopt;
  return l->end;
}

// Zero or more enclosing parentheses; the reader runs at prec outside, at 0 inside. The
// parentheses are walked in a loop, so any number of them costs no native stack.
template <class R, class F>
R nestedParens(const Input& in, int prec, std::size_t i, const F& reader) {
  R out;
  std::size_t depth = 0;
  for (std::size_t at = i;;) {
    for (auto& [v, j] : reader(depth == 0 ? prec : 0, at)) {
      std::optional<std::size_t> end = j;
      // A reading found under depth parentheses needs as many closing ones. For "((5))" the reader
      // fails at depths 0 and 1, reads 5 at depth 2, and two ")" are then taken.
      for (std::size_t d = 0; d < depth && end; ++d) end = expect(in, *end, Lexeme::Punc, U")");
      if (end) out.emplace_back(std::move(v), *end);
    }
    // Tried even after the reader succeeded at this depth, so that all readings are gathered. Each
    // round passes one "(", so the loop ends with the text at the latest.
    auto open = expect(in, at, Lexeme::Punc, U"(");
    if (!open) return out;
    at = *open;
    ++depth;
  }
}

template <class F>
Results optionalParens(const Input& in, int prec, std::size_t i, const F& reader) {
  return nestedParens<Results>(in, prec, i, reader);
}

Results readValue(const Input& in, const Kind& kind, int prec, std::size_t i);

// Zero or more enclosing parentheses around a reader without precedence.
template <class T, class F>
std::vector<std::pair<T, std::size_t>> withParens(const Input& in, std::size_t i, const F& reader) {
  return nestedParens<std::vector<std::pair<T, std::size_t>>>(in, 0, i,
                                                             [&](int, std::size_t at) { return reader(at); });
}

// "[" then nothing or elements separated by ",", then "]", in any number of
// parentheses; element(i) gives every (element, end) at i.
template <class T, class F>
std::vector<std::pair<std::vector<T>, std::size_t>> listForm(const Input& in, std::size_t i, const F& element) {
  using Many = std::vector<std::pair<std::vector<T>, std::size_t>>;
  return withParens<std::vector<T>>(in, i, [&](std::size_t at) {
    Many done;
    auto open = expect(in, at, Lexeme::Punc, U"[");
    if (!open) return done;
    if (auto close = expect(in, *open, Lexeme::Punc, U"]")) done.emplace_back(std::vector<T>{}, *close);
    Many partial;
    for (auto& [v, j] : element(*open)) partial.push_back({{v}, j});
    // partial holds the lists still open, one element longer each round. For "[1,2]" it is {[1]},
    // then {[1,2]}, which the "]" moves to done. A comma must be followed by an element, so "[1,]"
    // has no reading.
    while (!partial.empty()) {
      Many next;
      for (auto& [vs, j] : partial) {
        if (auto close = expect(in, j, Lexeme::Punc, U"]")) done.emplace_back(vs, *close);
        if (auto comma = expect(in, j, Lexeme::Punc, U",")) {
          for (auto& [v, k] : element(*comma)) {
            auto more = vs;
            more.push_back(v);
            next.emplace_back(std::move(more), k);
          }
        }
      }
      partial = std::move(next);
    }
    return done;
  });
}

std::vector<std::pair<std::vector<ReadValue>, std::size_t>> readList(const Input& in, const Kind& element,
                                                                     std::size_t i) {
  // Elements are read at precedence 0, since the brackets already set them apart.
  return listForm<ReadValue>(in, i, [&](std::size_t at) { return readValue(in, element, 0, at); });
}

std::u32string widen(const char* s) {
  std::u32string r;
  // Bytes are taken one for one as code points, which fits ASCII names. The unsigned cast keeps a
  // byte above 127 from turning into a huge value where char is signed.
  for (; *s; ++s) r += static_cast<char32_t>(static_cast<unsigned char>(*s));
  return r;
}

std::string toUtf8(std::u32string_view s) {
  std::string r;
  for (char32_t c : s) {
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
    r.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
  }
  return r;
}

Results readRecordAt(const Input& in, const RecordDesc& desc, const Kind& kind, int prec, std::size_t i) {
  return optionalParens(in, prec, i, [&](int p, std::size_t at) {
    Results done;
    // A record is accepted bare up to precedence 11, which is what Just passes to its argument;
    // above that it needs parentheses, inside which nestedParens starts again from 0.
    if (p > 11) return done;
    auto name = expect(in, at, Lexeme::Ident, widen(desc.constructor));
    if (!name) return done;
    auto open = expect(in, *name, Lexeme::Punc, U"{");
    if (!open) return done;
    // states holds every reading still alive: a record with the fields before f filled in, and the
    // position after them. It starts as one default record just past the "{".
    Results states{{fresh(kind), *open}};
    // The fields must all be there, in table order; mayBeAbsent plays no part in the text form.
    for (std::size_t f = 0; f < desc.count && !states.empty(); ++f) {
      const FieldDesc& field = desc.fields[f];
      std::u32string fieldName = widen(field.name);
      Results next;
      for (auto& [rec, j] : states) {
        std::size_t k = j;
        if (f > 0) {
          auto comma = expect(in, k, Lexeme::Punc, U",");
          if (!comma) continue;
          k = *comma;
        }
        auto fname = expect(in, k, Lexeme::Ident, fieldName);
        if (!fname) continue;
        auto eq = expect(in, *fname, Lexeme::Punc, U"=");
        if (!eq) continue;
        for (auto& [v, e] : readValue(in, *field.kind, 0, *eq)) {
          // Each reading gets its own copy, because one state may lead to several values and
          // writing into a shared record would mix them up.
          ReadValue r = copyOf(kind, rec.get());
          field.kind->assign(field.ref(r.get()), v.get());
          next.emplace_back(std::move(r), e);
        }
      }
      states = std::move(next);
    }
    for (auto& [rec, j] : states)
      if (auto close = expect(in, j, Lexeme::Punc, U"}")) done.emplace_back(rec, *close);
    return done;
  });
}

Results readValue(const Input& in, const Kind& kind, int prec, std::size_t i) {
  switch (kind.tag) {
    case KindTag::Int:
      // The precedence is ignored, so a negative number needs no parentheses, even after Just.
      return optionalParens(in, prec, i, [&](int, std::size_t at) {
        Results out;
        auto l = lexAt(in, at);
        if (!l) return out;
        bool negate = false;
        if (l->lexeme.kind == Lexeme::Symbol && l->lexeme.text == U"-") {
          negate = true;
          l = lexAt(in, l->end);
          if (!l) return out;
        }
        if (l->lexeme.kind != Lexeme::Number || !l->lexeme.integral) return out;
        // Negation modulo 2^64: for 5 this is 2^64 - 5, which the cast turns into -5. Literals too
        // large for 64 bits wrap instead of failing, so 2^64 + 1 reads as 1.
        std::uint64_t u = negate ? (~l->lexeme.value + 1) : l->lexeme.value;
        ReadValue v = fresh(kind);
        *static_cast<Int*>(v.get()) = static_cast<Int>(u);
        out.emplace_back(std::move(v), l->end);
        return out;
      });
    case KindTag::Flag:
      return optionalParens(in, prec, i, [&](int, std::size_t at) {
        Results out;
        for (bool b : {true, false}) {
          if (auto e = expect(in, at, Lexeme::Ident, b ? U"True" : U"False")) {
            ReadValue v = fresh(kind);
            *static_cast<bool*>(v.get()) = b;
            out.emplace_back(std::move(v), *e);
          }
        }
        return out;
      });
    case KindTag::Text:
      return optionalParens(in, prec, i, [&](int, std::size_t at) {
        Results out;
        if (auto l = lexAt(in, at); l && l->lexeme.kind == Lexeme::String) {
          ReadValue v = fresh(kind);
          *static_cast<Text*>(v.get()) = toUtf8(l->lexeme.text);
          out.emplace_back(std::move(v), l->end);
        }
        // Or a list of character literals, each in any number of parentheses.
        auto oneChar = [&](std::size_t from) {
          return withParens<char32_t>(in, from, [&](std::size_t q) {
            std::vector<std::pair<char32_t, std::size_t>> r;
            // text[0] is there, as a Char lexeme holds exactly one character.
            if (auto l = lexAt(in, q); l && l->lexeme.kind == Lexeme::Char) r.emplace_back(l->lexeme.text[0], l->end);
            return r;
          });
        };
        // "['a','b']" reads as the text ab, and "[]" as the empty text.
        for (auto& [cs, e] : listForm<char32_t>(in, at, oneChar)) {
          ReadValue v = fresh(kind);
          *static_cast<Text*>(v.get()) = toUtf8(std::u32string(cs.begin(), cs.end()));
          out.emplace_back(std::move(v), e);
        }
        return out;
      });
    case KindTag::TextMap:
      return {};  // no record with a text reader holds a map
    case KindTag::Optional:
      return optionalParens(in, prec, i, [&](int p, std::size_t at) {
        Results out;
        // Nothing is a single word and is accepted at any precedence.
        if (auto e = expect(in, at, Lexeme::Ident, U"Nothing")) out.emplace_back(fresh(kind), *e);
        // The argument is read at 11, where a bare Just is refused: "Just (Just 3)" has a reading,
        // "Just Just 3" has none.
        if (p <= 10) {
          if (auto e = expect(in, at, Lexeme::Ident, U"Just")) {
            for (auto& [v, end] : readValue(in, *kind.inner, 11, *e)) {
              ReadValue o = fresh(kind);
              // emplace must come first, as it makes the held value that assign then writes to.
              kind.inner->assign(kind.emplace(o.get()), v.get());
              out.emplace_back(std::move(o), end);
            }
          }
        }
        return out;
      });
    case KindTag::List: {
      Results out;
      for (auto& [vs, end] : readList(in, *kind.inner, i)) {
        ReadValue l = fresh(kind);
        // The slot from push is filled at once, before the next push can move it.
        for (auto& v : vs) kind.inner->assign(kind.push(l.get()), v.get());
        out.emplace_back(std::move(l), end);
      }
      return out;
    }
    case KindTag::Record:
      return readRecordAt(in, kind.record(), kind, prec, i);
  }
  return {};
}

}  // namespace

std::vector<std::pair<ReadValue, std::size_t>> readRecord(const Kind& kind, int prec, std::string_view text) {
  Input in(text);
  Results rs = readValue(in, kind, prec, 0);
  // Code point positions become byte offsets. A reading may stop short of the end of the text, and
  // what follows, white space included, is left to the caller.
  for (auto& r : rs) r.second = in.byte[r.second];
  return rs;
}

std::vector<std::pair<std::vector<ReadValue>, std::size_t>> readRecordList(const Kind& element,
                                                                           std::string_view text) {
  Input in(text);
  auto rs = readList(in, element, 0);
  for (auto& r : rs) r.second = in.byte[r.second];
  return rs;
}

}  // namespace tarvek::debugger::protocol
