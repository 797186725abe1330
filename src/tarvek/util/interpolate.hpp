#pragma once
// Text templates with splices: "Sum: #{a}" with the value of `a` spliced in. A template is
// compiled once (escape decoding with warnings, unindenting, trimming, splitting into literals
// and splices) and rendered with the values of its names; a multi-line value is indented to the
// column of its splice.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/util/expected.hpp"

namespace tarvek::util {

// The optional steps of a template facility, in their fixed order.
enum class Transformation : std::uint8_t { Unescaping, Unindenting, Trimming, Polymorphic };

void showsPrec(std::string& out, int prec, Transformation t);
// Enumeration; failures raise InternalError with the enumeration's messages.
Transformation succTransformation(Transformation t);
Transformation predTransformation(Transformation t);
Transformation toEnumTransformation(std::int64_t n);
std::vector<Transformation> enumFromTransformation(Transformation from);
std::vector<Transformation> enumFromToTransformation(Transformation from, Transformation to);
std::vector<Transformation> enumFromThenTransformation(Transformation from, Transformation then);
std::vector<Transformation> enumFromThenToTransformation(Transformation from, Transformation then,
                                                         Transformation to);

// A set of transformations (each at most once, iterated in ascending order).
class TransformationSet {
public:
  constexpr TransformationSet() = default;
  constexpr TransformationSet(std::initializer_list<Transformation> ts) {
    for (auto t : ts) bits_ |= bit(t);
  }
  constexpr bool contains(Transformation t) const { return (bits_ & bit(t)) != 0; }
  constexpr TransformationSet with(Transformation t) const {
    TransformationSet s = *this;
    s.bits_ |= bit(t);
    return s;
  }
  std::vector<Transformation> members() const;
  friend constexpr bool operator==(TransformationSet, TransformationSet) = default;

private:
  static constexpr std::uint8_t bit(Transformation t) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(t));
  }
  std::uint8_t bits_ = 0;
};

// "l" unless unescaping, "i", "t" if trimming, "u" if unindenting, "b" unless polymorphic.
std::string templateFacilityName(TransformationSet set);
// All 16 sets, ascending as lists of members (lib, ib, iub, itub, itu, ...).
const std::vector<TransformationSet>& allTransformationSets();
// The set published under a facility name ("itu", "lib", ...).
std::optional<TransformationSet> facilityByName(std::string_view name);

// Escape decoding: one warning "Unrecognized escape sequence near '...'" per bad sequence.
struct Unescaped {
  std::u32string text;
  std::vector<std::string> warnings;
};
Unescaped unescapeText(std::u32string_view text);

// Drops one leading newline and the common indentation (spaces only) of the non-empty lines.
std::u32string unindentText(std::u32string_view text);
// Drops leading and trailing lines made only of spaces.
std::u32string trimBlankLines(std::u32string_view text);

// Pieces between the characters that satisfy `cut`; always at least one piece.
std::vector<std::u32string> splitTextLazy(const std::function<bool(char32_t)>& cut,
                                          std::u32string_view text);

// Every non-empty continuation line of `value` prefixed by n spaces (none when n <= 0).
std::string indentF(std::int64_t n, std::string_view value);
void appendIndented(std::string& out, std::int64_t n, std::string_view value);

class Template {
public:
  struct Splice {
    std::string literal;   // UTF-8, before the splice
    std::string name;      // as written between "#{" and "}"
    std::int64_t column;   // code points after the literal's last newline
  };

  // Never fails: bad escapes become warnings, malformed splices literal text.
  static Template compile(std::string_view text, TransformationSet set);

  const std::vector<Splice>& splices() const { return splices_; }
  const std::string& finalLiteral() const { return final_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // `lookup(name)` gives a value's text or nothing; the first splice whose name is unknown fails
  // with "Variable '<name>' is not in scope".
  Expected<std::string, std::string> render(
      const std::function<std::optional<std::string>(std::string_view)>& lookup) const;
  Expected<std::string, std::string> render(
      std::initializer_list<std::pair<std::string_view, std::string_view>> values) const;

private:
  std::vector<Splice> splices_;
  std::string final_;
  std::vector<std::string> warnings_;
};

// compile + render in one step.
Expected<std::string, std::string> interpolate(
    TransformationSet set, std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// The messages of facilities used where only expressions are allowed.
inline constexpr std::string_view cannotBeUsedAtPatternPosition = "Cannot be used at pattern position";
inline constexpr std::string_view cannotBeUsedAtTypePosition = "Cannot be used at type position";
inline constexpr std::string_view cannotBeUsedAsDeclaration = "Cannot be used as declaration";

}  // namespace tarvek::util
