/*
 * Implements JSON values with exact numbers: a shared node tree, its writers and a parser built on
 * the nlohmann SAX interface. JsonNumber holds a coefficient and a power of ten, and most
 * conversions go through decimalDigits, a normal form of digits and point position. parseJson
 * first scans the text for number tokens, then lets the library check the syntax and call Builder,
 * which matches numbers to tokens by order. Objects are kept sorted by key, which find and
 * equality need. Equality, writing and destruction walk nested values with explicit stacks instead
 * of recursion.
 */
#include "tarvek/util/json.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <variant>

#include <nlohmann/json.hpp>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/stable_sort.hpp"

namespace tarvek::util {

std::string_view jsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::Object: return "Object";
    case JsonKind::Array: return "Array";
    case JsonKind::String: return "String";
    case JsonKind::Number: return "Number";
    case JsonKind::Boolean: return "Boolean";
    case JsonKind::Null: return "Null";
  }
  return "Null";
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

// Bound on the exponent of a number's exponent form.
constexpr std::int64_t kMaxExponent = 1'000'000'000'000'000;  // 10^15
// A written exponent is read up to this, past any text's digit count beyond the bound.
constexpr std::int64_t kExponentReadCap = 4 * kMaxExponent;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

mpz_class JsonNumber::fromUint64(std::uint64_t v) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), 1, 1, sizeof v, 0, 0, &v);
  return r;
}

// A coefficient that fits long goes to small_ and any other to big_, with the unused field set to
// zero. operator== relies on this: numbers with equal exponents but different isBig_ are unequal.
void JsonNumber::setCoefficient(const mpz_class& c) {
  if (c.fits_slong_p()) {
    small_ = c.get_si();
    isBig_ = false;
    big_ = 0;
  } else {
    big_ = c;
    isBig_ = true;
    small_ = 0;
  }
}

mpz_class JsonNumber::coefficient() const {
  if (isBig_) return big_;
  return mpz_class(static_cast<long>(small_));
}

std::string JsonNumber::absDigits() const {
  if (!isBig_) {
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit the signed type.
    const std::uint64_t a = small_ < 0 ? 0 - static_cast<std::uint64_t>(small_) : static_cast<std::uint64_t>(small_);
    return std::to_string(a);
  }
  mpz_class a = abs(big_);
  return a.get_str(10);
}

std::optional<JsonNumber> JsonNumber::fromText(std::string_view t) {
  JsonNumber r;
  if (read(t, r) != TextRead::Ok) return std::nullopt;
  return r;
}

bool JsonNumber::isNumberText(std::string_view t) {
  JsonNumber r;
  return read(t, r) != TextRead::NotANumber;
}

// Reads a JSON number by hand into coefficient and exponent: 12.50 becomes 1250 with exponent -2,
// and 1.5e3 becomes 15 with exponent 2. The whole text must be the number. r is written on
// OutOfRange too, so only Ok makes it usable.
JsonNumber::TextRead JsonNumber::read(std::string_view t, JsonNumber& r) {
  constexpr auto NotANumber = TextRead::NotANumber;
  std::size_t i = 0;
  const std::size_t n = t.size();
  bool negative = false;
  if (i < n && t[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t intStart = i;
  if (i >= n || !isDigit(t[i])) return NotANumber;
  // A leading zero must stand alone, so 01 stops here and fails the check that the text is used
  // up.
  if (t[i] == '0') {
    ++i;
  } else {
    while (i < n && isDigit(t[i])) ++i;
  }
  const std::size_t intEnd = i;
  std::size_t fracStart = i, fracEnd = i;
  if (i < n && t[i] == '.') {
    ++i;
    fracStart = i;
    if (i >= n || !isDigit(t[i])) return NotANumber;
    while (i < n && isDigit(t[i])) ++i;
    fracEnd = i;
  }
  std::int64_t written = 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
      expNegative = t[i] == '-';
      ++i;
    }
    if (i >= n || !isDigit(t[i])) return NotANumber;
    while (i < n && isDigit(t[i])) {
      // Capping each step keeps the next multiplication by ten within 64 bits, however many digits
      // follow.
      written = std::min(written * 10 + (t[i] - '0'), kExponentReadCap);
      ++i;
    }
    if (expNegative) written = -written;
  }
  if (i != n) return NotANumber;

  const std::size_t count = (intEnd - intStart) + (fracEnd - fracStart);
  // Eighteen digits stay below 10^18 and fit 64 bits, so no mpz_class is needed. Leading and
  // trailing zeros count as digits here.
  if (count <= 18) {
    long v = 0;
    for (std::size_t k = intStart; k < intEnd; ++k) v = v * 10 + (t[k] - '0');
    for (std::size_t k = fracStart; k < fracEnd; ++k) v = v * 10 + (t[k] - '0');
    r.small_ = negative ? -v : v;
  } else {
    std::string digits;
    digits.reserve(count + 1);
    if (negative) digits.push_back('-');
    digits.append(t.substr(intStart, intEnd - intStart));
    digits.append(t.substr(fracStart, fracEnd - fracStart));
    mpz_class c;
    mpz_set_str(c.get_mpz_t(), digits.c_str(), 10);
    r.setCoefficient(c);
  }
  r.exponent_ = written - static_cast<std::int64_t>(fracEnd - fracStart);
  // The exponent form's exponent lies in [exponent_, exponent_ + count - 1]: the digits are
  // counted only near the bound.
  const auto last = r.exponent_ + static_cast<std::int64_t>(count) - 1;
  // Zero passes with any exponent. The cheap test can be too strict, so the exact exponent
  // decides: 0.001e1000000000000002 has last at 10^15 + 2, but its exponent form is
  // 1.0e999999999999999 and it is accepted.
  if (!r.isZero() && (r.exponent_ < -kMaxExponent || last > kMaxExponent)) {
    const std::int64_t e = r.decimalDigits().second - 1;
    if (e > kMaxExponent || e < -kMaxExponent) return TextRead::OutOfRange;
  }
  return TextRead::Ok;
}

// Gives digits and point with |x| = 0.digits * 10^point, without trailing zeros, so equal
// magnitudes give equal pairs. For 1250 with exponent -2 the point is 4 - 2 = 2 and the digits
// become 125, that is 0.125 * 10^2 = 12.5. The sign is left out, and zero is the pair 0 and 0.
std::pair<std::string, std::int64_t> JsonNumber::decimalDigits() const {
  if (isZero()) return {"0", 0};
  std::string d = absDigits();
  std::size_t keep = d.size();
  while (keep > 1 && d[keep - 1] == '0') --keep;
  const auto point = static_cast<std::int64_t>(d.size()) + exponent_;
  d.resize(keep);
  return {std::move(d), point};
}

bool JsonNumber::isWhole() const {
  if (exponent_ >= 0 || isZero()) return true;
  auto [digits, point] = decimalDigits();
  // A number is whole when no digit lies behind the point: 1250 with exponent -1 has digits 125
  // and point 3.
  return point >= static_cast<std::int64_t>(digits.size());
}

// Expands the value in full, so memory grows with the exponent. boundedWhole limits the size
// before it calls this.
std::optional<mpz_class> JsonNumber::toInteger() const {
  if (isZero()) return mpz_class(0);
  if (exponent_ >= 0) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(exponent_));
    return coefficient() * p;
  }
  auto [digits, point] = decimalDigits();
  if (point < static_cast<std::int64_t>(digits.size())) return std::nullopt;
  mpz_class p;
  // 1200 with exponent -1 has digits 12 and point 3, so 12 is multiplied by 10^1 to give 120.
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(point - static_cast<std::int64_t>(digits.size())));
  mpz_class r(digits, 10);
  r *= p;
  if (isNegative()) r = -r;
  return r;
}

namespace {

// The whole value if it has at most `maxDigits` digits; judged before any expansion.
std::optional<mpz_class> boundedWhole(const JsonNumber& n, std::int64_t maxDigits) {
  if (n.isZero()) return mpz_class(0);
  auto [digits, point] = n.decimalDigits();
  if (point < static_cast<std::int64_t>(digits.size())) return std::nullopt;  // fraction left
  if (point > maxDigits) return std::nullopt;
  return n.toInteger();
}

}  // namespace

static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's long must hold 64 bits");

std::optional<std::int64_t> JsonNumber::toInt64() const {
  if (!isBig_ && exponent_ == 0) return small_;
  // An int64_t has at most 19 digits, so the bound refuses only values that cannot fit, and
  // 1e1000000 is not expanded. fits_slong_p makes the exact decision.
  auto v = boundedWhole(*this, 20);
  if (!v || !v->fits_slong_p()) return std::nullopt;
  return static_cast<std::int64_t>(v->get_si());
}

std::optional<std::uint64_t> JsonNumber::toUint64() const {
  if (!isBig_ && exponent_ == 0) {
    if (small_ < 0) return std::nullopt;
    return static_cast<std::uint64_t>(small_);
  }
  // With exponent 0, values from 2^63 up are held in big_ and so take this path. The largest
  // uint64_t has 20 digits.
  auto v = boundedWhole(*this, 21);
  if (!v || sgn(*v) < 0 || !v->fits_ulong_p()) return std::nullopt;
  return static_cast<std::uint64_t>(v->get_ui());
}

std::string JsonNumber::exponentForm() const {
  auto [digits, point] = decimalDigits();
  std::string out;
  if (isNegative()) out.push_back('-');
  if (isZero()) return "0.0e0";
  out.push_back(digits[0]);
  out.push_back('.');
  if (digits.size() == 1) out.push_back('0');
  else out.append(digits, 1, std::string::npos);
  out.push_back('e');
  out += std::to_string(point - 1);
  return out;
}

std::string JsonNumber::show() const {
  auto [digits, point] = decimalDigits();
  // Plain decimals cover 0.1 up to but not including 10^7 in magnitude, and zero; the rest uses
  // the exponent form. 0.05 has point -1 and shows as 5.0e-2.
  if (point < 0 || point > 7) return exponentForm();
  std::string out;
  if (isNegative()) out.push_back('-');
  if (point == 0) {
    out += "0.";
    out += digits;
    return out;
  }
  const auto whole = static_cast<std::size_t>(point);
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    out += ".0";
  } else {
    out.append(digits, 0, whole);
    out.push_back('.');
    out.append(digits, whole, std::string::npos);
  }
  return out;
}

std::string JsonNumber::encode() const {
  // Coefficients with an exponent from 0 to 1024 are written out as plain integers, 15 with
  // exponent 2 as 1500. A negative exponent goes to show even when the value is whole, so 1.0
  // stays 1.0; the upper bound limits the zeros appended.
  if (exponent_ < 0 || exponent_ > 1024) return show();
  std::string out = isBig_ ? big_.get_str(10) : std::to_string(small_);
  if (exponent_ == 0) return out;
  if (!isZero()) out.append(static_cast<std::size_t>(exponent_), '0');
  return out;
}

bool operator==(const JsonNumber& a, const JsonNumber& b) {
  // With equal exponents the coefficients decide. Otherwise the normal form does: 15 with exponent
  // 2 and 1500 with exponent 0 both give the digits 15 and point 4.
  if (a.exponent_ == b.exponent_)
    return a.isBig_ == b.isBig_ && (a.isBig_ ? a.big_ == b.big_ : a.small_ == b.small_);
  if (a.isZero() || b.isZero()) return a.isZero() && b.isZero();
  if (a.isNegative() != b.isNegative()) return false;
  return a.decimalDigits() == b.decimalDigits();
}

// ---------------------------------------------------------------------------------------------
// Values

struct Json::Node {
  // kind must match the alternative held in data, since the accessors check kind and then read
  // data. A null Json has no node at all.
  JsonKind kind;
  std::variant<bool, JsonNumber, std::string, JsonArray, JsonObject> data;

  Node(JsonKind k, decltype(data) d) : kind(k), data(std::move(d)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Deep documents are taken apart with an explicit stack, not by recursion.
  ~Node() {
    // Taking the children out before a node dies leaves its own destructor nothing to descend
    // into, so the nesting of destructor calls stays flat.
    std::vector<std::shared_ptr<const Node>> pending;
    detachChildren(*this, pending);
    while (!pending.empty()) {
      std::shared_ptr<const Node> n = std::move(pending.back());
      pending.pop_back();
      // Another owner may still read n; only the last reference may be emptied.
      if (n.use_count() == 1) detachChildren(const_cast<Node&>(*n), pending);
    }
  }

  static void detachChild(Json& child, std::vector<std::shared_ptr<const Node>>& pending) {
    // Only containers owned by this child alone are moved out; a shared node must stay intact for
    // its other owners.
    if (child.node_ && child.node_.use_count() == 1 &&
        (child.node_->kind == JsonKind::Array || child.node_->kind == JsonKind::Object))
      pending.push_back(std::move(child.node_));
  }

  static void detachChildren(Node& n, std::vector<std::shared_ptr<const Node>>& pending) {
    if (auto* a = std::get_if<JsonArray>(&n.data)) {
      for (Json& child : *a) detachChild(child, pending);
    } else if (auto* o = std::get_if<JsonObject>(&n.data)) {
      // makeNode creates nodes as non-const objects, so the const can be cast away here, and at
      // this point the node has no other owner.
      for (auto& m : const_cast<std::vector<JsonMember>&>(o->members())) detachChild(m.second, pending);
    }
  }
};

namespace {

std::shared_ptr<const Json::Node> makeNode(JsonKind kind, auto&& data) {
  return std::shared_ptr<const Json::Node>(
      std::make_shared<Json::Node>(kind, std::forward<decltype(data)>(data)));
}

const std::shared_ptr<const Json::Node>& boolNode(bool b) {
  static const std::shared_ptr<const Json::Node> yes = makeNode(JsonKind::Boolean, true);
  static const std::shared_ptr<const Json::Node> no = makeNode(JsonKind::Boolean, false);
  return b ? yes : no;
}

}  // namespace

Json::Json(bool b) : node_(boolNode(b)) {}
Json::Json(const mpz_class& v) : Json(JsonNumber(v)) {}
Json::Json(JsonNumber n) : node_(makeNode(JsonKind::Number, std::move(n))) {}
Json::Json(std::string s) : node_(makeNode(JsonKind::String, std::move(s))) {}
Json::Json(JsonArray elements) : node_(makeNode(JsonKind::Array, std::move(elements))) {}
Json::Json(JsonObject object) : node_(makeNode(JsonKind::Object, std::move(object))) {}

Json Json::array(std::initializer_list<Json> elements) { return Json(JsonArray(elements)); }
Json Json::object(std::initializer_list<JsonMember> members) {
  return Json(JsonObject(std::vector<JsonMember>(members)));
}
Json Json::object(std::vector<JsonMember> members) { return Json(JsonObject(std::move(members))); }
Json Json::record(std::initializer_list<JsonMember> members) {
  return Json(JsonObject::record(std::vector<JsonMember>(members)));
}
Json Json::record(std::vector<JsonMember> members) {
  return Json(JsonObject::record(std::move(members)));
}

JsonKind Json::kind() const { return node_ ? node_->kind : JsonKind::Null; }

namespace {
[[noreturn]] void wrongKind(std::string_view wanted, JsonKind found) {
  throw InternalError("Json: expected " + std::string(wanted) + ", found " +
                      std::string(jsonKindName(found)));
}
}  // namespace

bool Json::asBool() const {
  // kind() answers Null for a missing node, so this check also guards the access to node_->data.
  // The accessors below work the same way and give references into the node, which live as long as
  // it does.
  if (kind() != JsonKind::Boolean) wrongKind("Boolean", kind());
  return std::get<bool>(node_->data);
}
const JsonNumber& Json::asNumber() const {
  if (kind() != JsonKind::Number) wrongKind("Number", kind());
  return std::get<JsonNumber>(node_->data);
}
const std::string& Json::asString() const {
  if (kind() != JsonKind::String) wrongKind("String", kind());
  return std::get<std::string>(node_->data);
}
const JsonArray& Json::asArray() const {
  if (kind() != JsonKind::Array) wrongKind("Array", kind());
  return std::get<JsonArray>(node_->data);
}
const JsonObject& Json::asObject() const {
  if (kind() != JsonKind::Object) wrongKind("Object", kind());
  return std::get<JsonObject>(node_->data);
}

const Json* Json::find(std::string_view key) const {
  if (kind() != JsonKind::Object) return nullptr;
  return asObject().find(key);
}

// Compared with an explicit stack, so deep values compare without deep recursion.
bool operator==(const Json& a, const Json& b) {
  std::vector<std::pair<const Json*, const Json*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    // Values that share a node are equal without a walk; two nulls also match here, as neither has
    // a node.
    if (x->node_ == y->node_) continue;
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case JsonKind::Null: break;
      case JsonKind::Boolean:
        if (x->asBool() != y->asBool()) return false;
        break;
      case JsonKind::Number:
        if (!(x->asNumber() == y->asNumber())) return false;
        break;
      case JsonKind::String:
        if (x->asString() != y->asString()) return false;
        break;
      case JsonKind::Array: {
        const JsonArray& p = x->asArray();
        const JsonArray& q = y->asArray();
        if (p.size() != q.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i) pending.emplace_back(&p[i], &q[i]);
        break;
      }
      case JsonKind::Object: {
        const auto& p = x->asObject().members();
        const auto& q = y->asObject().members();
        if (p.size() != q.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i) {
          // Both lists are sorted by key, so equal objects have the same key at each index. The
          // declared order of a record is not compared.
          if (p[i].first != q[i].first) return false;
          pending.emplace_back(&p[i].second, &q[i].second);
        }
        break;
      }
    }
  }
  return true;
}

bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.members_[i].first != b.members_[i].first || !(a.members_[i].second == b.members_[i].second))
      return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Objects

namespace {

bool keyLess(const JsonMember& a, const JsonMember& b) { return a.first < b.first; }

}  // namespace

JsonObject::JsonObject(std::vector<JsonMember> members) {
  // The sort must be stable: among equal keys the one added last stays last and wins below. Keys
  // a, b, a with values 1, 2, 3 leave a: 3 and b: 2.
  stableSort(members, keyLess);
  // A run of equal keys keeps its last member.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
  members_ = std::move(members);
}

// Sorts like a plain object but also remembers the order in which keys first appeared, as indexes
// into the sorted members. b: 1, a: 2, b: 3 gives the members a: 2, b: 3 and the indexes 1, 0.
JsonObject JsonObject::record(std::vector<JsonMember> members) {
  std::vector<std::string> order;
  order.reserve(members.size());
  for (const auto& m : members)
    if (std::find(order.begin(), order.end(), m.first) == order.end()) order.push_back(m.first);
  JsonObject o(std::move(members));
  o.declared_.reserve(order.size());
  for (const auto& key : order) {
    auto it = std::lower_bound(o.members_.begin(), o.members_.end(), key,
                               [](const JsonMember& m, const std::string& k) { return m.first < k; });
    o.declared_.push_back(static_cast<std::uint32_t>(it - o.members_.begin()));
  }
  return o;
}

const Json* JsonObject::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const JsonMember& m, std::string_view k) { return m.first < k; });
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

std::vector<const JsonMember*> JsonObject::declaredMembers() const {
  std::vector<const JsonMember*> out;
  out.reserve(members_.size());
  // A plain object has no declared order and is listed by key. The pointers aim into members_ and
  // are valid only while this object lives unchanged.
  if (declared_.empty()) {
    for (const auto& m : members_) out.push_back(&m);
  } else {
    for (auto i : declared_) out.push_back(&members_[i]);
  }
  return out;
}

JsonObjectBuilder& JsonObjectBuilder::add(std::string key, Json value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}
// Both build functions move the members out, so a builder is used once. Repeated keys are settled
// in JsonObject.
Json JsonObjectBuilder::build() && { return Json::object(std::move(members_)); }
Json JsonObjectBuilder::buildRecord() && { return Json::record(std::move(members_)); }

// ---------------------------------------------------------------------------------------------
// Writing

void writeJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // start marks the first byte not yet written; plain runs are appended in one piece when an
  // escape or the end comes.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8 and is not checked.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text, start, std::string_view::npos);
  out.push_back('"');
}

std::string jsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  writeJsonString(out, text);
  return out;
}

std::string jsonKeyText(std::string_view key) {
  std::string out = jsonString(key);
  out.push_back(':');
  return out;
}

void writeJsonNumber(std::string& out, const JsonNumber& n) { out += n.encode(); }

namespace {

// Above 10^19 in magnitude, the pretty writer switches to exponent form.
bool aboveTenToNineteen(const JsonNumber& n) {
  if (n.isZero()) return false;
  auto [digits, point] = n.decimalDigits();
  // |x| = 0.digits * 10^point; 10^19 = 0.1 * 10^20.
  if (point != 20) return point > 20;
  // At point 20 only 10^19 itself has the single digit 1; 1.5e19 has digits 15 and counts as
  // above.
  return digits != "1";
}

// The writers walk the value with an explicit stack, so any depth can be written.
struct WriteFrame {
  const Json* value;
  std::size_t next = 0;
  std::vector<const JsonMember*> declared;  // record objects in the direct encoding
};

// Writes a scalar, or opens a container and pushes its frame.
void enterValue(std::string& out, const Json& v, std::vector<WriteFrame>& stack, bool direct, bool pretty) {
  switch (v.kind()) {
    case JsonKind::Null: out += "null"; return;
    case JsonKind::Boolean: out += v.asBool() ? "true" : "false"; return;
    case JsonKind::Number: {
      const JsonNumber& n = v.asNumber();
      out += pretty && aboveTenToNineteen(n) ? n.exponentForm() : n.encode();
      return;
    }
    case JsonKind::String: writeJsonString(out, v.asString()); return;
    case JsonKind::Array:
      out.push_back('[');
      stack.push_back(WriteFrame{&v, 0, {}});
      return;
    case JsonKind::Object: {
      out.push_back('{');
      WriteFrame f{&v, 0, {}};
      if (direct && v.asObject().hasDeclaredOrder()) f.declared = v.asObject().declaredMembers();
      stack.push_back(std::move(f));
      return;
    }
  }
}

// `indent` < 0: compact.
void writeValue(std::string& out, const Json& root, bool direct, int indent) {
  // Each turn of the loop handles the innermost open container: it writes the next child or, when
  // none is left, the closing bracket. Opening a nested container only pushes a frame, which the
  // next turn picks up.
  const bool pretty = indent >= 0;
  auto newline = [&](std::size_t level) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * level, ' ');
  };
  std::vector<WriteFrame> stack;
  enterValue(out, root, stack, direct, pretty);
  while (!stack.empty()) {
    WriteFrame& f = stack.back();
    const std::size_t level = stack.size() - 1;
    const bool isArray = f.value->kind() == JsonKind::Array;
    const std::size_t size = isArray ? f.value->asArray().size() : f.value->asObject().size();
    if (f.next == size) {
      if (pretty && size > 0) newline(level);
      out.push_back(isArray ? ']' : '}');
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out.push_back(',');
    if (pretty) newline(level + 1);
    // next must move on before enterValue, which can push a frame and leave f dangling.
    const std::size_t i = f.next++;
    if (isArray) {
      enterValue(out, f.value->asArray()[i], stack, direct, pretty);  // f may move now
      continue;
    }
    const JsonMember& m = f.declared.empty() ? f.value->asObject().members()[i] : *f.declared[i];
    writeJsonString(out, m.first);
    out += pretty ? ": " : ":";
    enterValue(out, m.second, stack, direct, pretty);
  }
}

}  // namespace

void encodeCompact(std::string& out, const Json& value) { writeValue(out, value, false, -1); }
std::string encodeCompact(const Json& value) {
  std::string out;
  writeValue(out, value, false, -1);
  return out;
}
void encodeDirect(std::string& out, const Json& value) { writeValue(out, value, true, -1); }
std::string encodeDirect(const Json& value) {
  std::string out;
  writeValue(out, value, true, -1);
  return out;
}
std::string encodePretty(const Json& value, int indent) {
  std::string out;
  // A negative indent would mean compact output to writeValue; as 0 it still gives line breaks,
  // without spaces.
  writeValue(out, value, false, indent < 0 ? 0 : indent);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

std::string JsonParseError::describe() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

std::string JsonParseError::message() const {
  std::string out = "Error in $: " + describe();
  if (!excerpt.empty()) out += " at '" + excerpt + "'";
  return out;
}

namespace {

// A number token of the input: where it starts and how long it is.
struct NumberToken {
  std::size_t offset;
  std::size_t length;
  bool outOfRange = false;  // in the grammar, but refused by JsonNumber::fromText
};

bool isNumberChar(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Would the double parser of the library overflow on this (grammatical) token?
bool mayOverflowDouble(std::string_view tok) {
  // Estimates the decimal exponent from the integer digits and the written exponent, and stays
  // well below the double limit near 1.8 * 10^308. 1e400 gives 1 + 400 = 401 and is true. A false
  // alarm, as for 0.001e300, changes no result, since the value is read from the original token
  // anyway.
  std::size_t i = tok[0] == '-' ? 1 : 0;
  std::size_t intDigits = 0;
  while (i < tok.size() && isDigit(tok[i])) {
    ++intDigits;
    ++i;
  }
  while (i < tok.size() && tok[i] != 'e' && tok[i] != 'E') ++i;
  std::int64_t e = 0;
  if (i < tok.size()) {
    ++i;
    bool neg = false;
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) neg = tok[i++] == '-';
    while (i < tok.size()) {
      e = e * 10 + (tok[i] - '0');
      // This stops e from overflowing; a huge negative exponent also answers true, which only
      // causes a needless replacement.
      if (e > 100000) return true;
      ++i;
    }
    if (neg) e = -e;
  }
  return static_cast<std::int64_t>(intDigits) + e > 290;
}

// Finds the number tokens outside strings, in document order. The library's number values are
// not exact (and it refuses numbers beyond the double range), so the parser reads every number
// from its token text instead. Tokens the library would refuse are replaced in `patched` by an
// equally long zero ("0e000"), which keeps every position. The library takes a NUL byte for
// the end of the input: outside strings one becomes U+0001, which it refuses where it stands.
std::vector<NumberToken> scanNumbers(std::string_view text, std::string& patched) {
  std::vector<NumberToken> tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '"') {
      // A backslash skips the next byte too, so an escaped quote does not end the string. An
      // unclosed string runs past n, which ends the outer loop.
      ++i;
      while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      ++i;
    } else if (c == '-' || isDigit(c)) {
      const std::size_t start = i;
      while (i < n && isNumberChar(text[i])) ++i;
      std::string_view tok = text.substr(start, i - start);
      // Malformed tokens are listed too; Builder pairs the entries with the library's number
      // callbacks by position.
      NumberToken& t = tokens.emplace_back(NumberToken{start, i - start});
      // Tokens of one or two characters cannot overflow, and the shortest replacement, 0e0, needs
      // three.
      if (tok.size() < 3) continue;
      const bool valid = JsonNumber::fromText(tok).has_value();
      // An example is 1e9999999999999999: it is in the grammar but past the exponent bound. The
      // zero put in its place gets it through the library, so that Builder can report the range
      // error.
      t.outOfRange = !valid && JsonNumber::isNumberText(tok);
      if (t.outOfRange || (valid && mayOverflowDouble(tok))) {
        // The copy is made at the first replacement; an empty patched tells parseJson to use the
        // text itself.
        if (patched.empty()) patched.assign(text);
        patched.replace(start, tok.size(), "0e" + std::string(tok.size() - 2, '0'));
      }
    } else if (c == '\0') {
      if (patched.empty()) patched.assign(text);
      patched[i++] = '\x01';
    } else {
      ++i;
    }
  }
  return tokens;
}

// Keeps valid UTF-8 sequences and puts U+FFFD for every other byte, so failure texts can go
// into JSON strings.
std::string sanitizeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; 0 marks a continuation byte or an invalid lead byte, which
    // cannot start a sequence.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len > 1) {
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms, values past the last code point and surrogates: the bytes C0 80
      // decode to 0, below the minimum of 0x80.
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// The offset of the bracket that opens nesting level `depth` (from 1), outside strings.
std::size_t offsetOfDepth(std::string_view text, std::size_t depth) {
  std::size_t level = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    } else if (c == '[' || c == '{') {
      if (++level == depth) return i;
    } else if (c == ']' || c == '}') {
      if (level > 0) --level;
    }
  }
  return 0;
}

// Receives the parser's events and builds the value bottom up. Containers open a frame, finished
// values go through put to the enclosing frame, and a finished container is itself such a value. A
// callback that returns false stops the parse; the ones below that do so have recorded an error.
class Builder final : public nlohmann::json_sax<nlohmann::json> {
public:
  Builder(std::string_view text, std::vector<NumberToken> numbers)
      : text_(text), numbers_(std::move(numbers)) {}

  bool null() override { return put(Json()); }
  bool boolean(bool b) override { return put(Json(b)); }
  bool number_integer(number_integer_t v) override {
    // The library gives integers of up to 64 bits exactly, so the token is not needed, but the
    // index must still advance to stay in step with numbers_.
    ++nextNumber_;
    return put(Json(JsonNumber(static_cast<std::int64_t>(v))));
  }
  bool number_unsigned(number_unsigned_t v) override {
    ++nextNumber_;
    return put(Json(JsonNumber(static_cast<std::uint64_t>(v))));
  }
  // Called for numbers with a fraction or exponent and for integers beyond 64 bits. The double is
  // ignored, since it may be rounded or come from a patched zero; the exact value is read from the
  // token in the original text.
  bool number_float(number_float_t, const string_t& raw) override {
    std::string_view tok = raw;
    bool outOfRange = false;
    if (nextNumber_ < numbers_.size()) {
      const auto& t = numbers_[nextNumber_];
      tok = text_.substr(t.offset, t.length);
      outOfRange = t.outOfRange;
    }
    // Advanced before any failure, because failNumber looks at the entry before nextNumber_.
    ++nextNumber_;
    auto n = JsonNumber::fromText(tok);
    if (!n && !outOfRange) n = JsonNumber::fromText(raw);
    if (!n) return failNumber("number out of range: " + std::string(tok));
    return put(Json(std::move(*n)));
  }
  bool string(string_t& s) override { return put(Json(std::move(s))); }
  bool binary(binary_t&) override {
    setError(0, "unexpected binary value");
    return false;
  }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    // The key waits in the object's frame until put uses it. A nested container works in a frame
    // of its own, so the key survives until that container ends.
    frames_[depth_ - 1].key = std::move(k);
    return true;
  }
  bool end_object() override {
    // Lowering depth_ first makes put deliver the finished object to the enclosing frame. f stays
    // valid, as put does not add frames.
    Frame& f = frames_[--depth_];
    std::vector<JsonMember> members(std::make_move_iterator(f.members.begin()),
                                    std::make_move_iterator(f.members.end()));
    f.members.clear();
    return put(Json(JsonObject(std::move(members))));
  }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override {
    Frame& f = frames_[--depth_];
    JsonArray elements(std::make_move_iterator(f.elements.begin()), std::make_move_iterator(f.elements.end()));
    f.elements.clear();
    return put(Json(std::move(elements)));
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (error_) return false;
    std::string reason = ex.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 4: <reason>"
    if (auto p = reason.find(", column "); p != std::string::npos) {
      if (auto q = reason.find(": ", p); q != std::string::npos) reason = reason.substr(q + 2);
    } else if (auto r = reason.find("] "); r != std::string::npos) {
      reason = reason.substr(r + 2);
    }
    // The library counts the bytes read, the end of input included: the failure is at the last
    // byte read, or at the end. An unexpected number or literal is shown from its first byte.
    std::size_t start = position > text_.size() ? text_.size() : (position > 0 ? position - 1 : 0);
    if (start < text_.size() && reason.find("unexpected") != std::string::npos) {
      auto wordChar = [](char c) {
        return isNumberChar(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      };
      if (wordChar(text_[start]))
        while (start > 0 && wordChar(text_[start - 1])) --start;
    }
    // A NUL byte was read as U+0001 (see scanNumbers): name the byte that is there.
    if (start < text_.size() && text_[start] == '\0')
      if (auto p = reason.rfind("<U+0001>"); p != std::string::npos) reason.replace(p, 8, "<U+0000>");
    setError(start, std::move(reason));
    return false;
  }

  bool failed() const { return error_.has_value(); }
  JsonParseError error() const { return *error_; }
  Json result() { return std::move(result_); }

private:
  struct Frame {
    bool isObject = false;
    std::vector<Json> elements;
    std::vector<JsonMember> members;
    std::string key;
  };

  // Frames are kept for reuse: their vectors keep their capacity, and each finished container
  // gets a vector of exactly its size.
  bool open(bool isObject) {
    if (depth_ >= kMaxJsonDepth) return tooDeep();
    // frames_ grows only when a depth is reached for the first time; closed frames were emptied
    // and can be used again at once.
    if (depth_ == frames_.size()) frames_.emplace_back();
    frames_[depth_++].isObject = isObject;
    return true;
  }

  bool put(Json v) {
    if (depth_ == 0) {
      result_ = std::move(v);
      return true;
    }
    Frame& f = frames_[depth_ - 1];
    if (f.isObject) f.members.emplace_back(std::move(f.key), std::move(v));
    else f.elements.push_back(std::move(v));
    return true;
  }

  // The failure is at the bracket that opens one level too many.
  bool tooDeep() {
    // Level kMaxJsonDepth + 1 is the first one refused, and the parse ends there, so the first
    // bracket at that level is the right one.
    setError(offsetOfDepth(text_, kMaxJsonDepth + 1),
             "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return false;
  }

  // A failure of the current number token.
  bool failNumber(std::string reason) {
    std::size_t offset = 0;
    if (nextNumber_ > 0 && nextNumber_ - 1 < numbers_.size()) offset = numbers_[nextNumber_ - 1].offset;
    setError(offset, std::move(reason));
    return false;
  }

  void setError(std::size_t offset, std::string reason) {
    JsonParseError e;
    e.offset = offset;
    e.reason = sanitizeUtf8(reason);
    // Line and column come from walking the text up to the offset. UTF-8 continuation bytes do not
    // count, so the column counts code points.
    for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++e.line;
        e.column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++e.column;
      }
    }
    std::string_view rest = text_.substr(std::min(offset, text_.size()), 100);
    if (auto lf = rest.find('\n'); lf != std::string_view::npos) rest = rest.substr(0, lf);
    e.excerpt = sanitizeUtf8(rest);
    error_ = std::move(e);
  }

  // The original text, not the patched one: both have equal length, so offsets from the library
  // fit here. It must outlive the builder.
  std::string_view text_;
  std::vector<NumberToken> numbers_;
  std::size_t nextNumber_ = 0;
  std::vector<Frame> frames_;
  // Number of open containers, which can be fewer than frames_.size(), as closed frames are kept.
  std::size_t depth_ = 0;
  Json result_;
  std::optional<JsonParseError> error_;
};

}  // namespace

Expected<Json, JsonParseError> parseJson(std::string_view text) {
  std::string patched;
  std::vector<NumberToken> numbers = scanNumbers(text, patched);
  // Builder gets the original text, so that numbers and excerpts show what was written and not the
  // replacements.
  Builder builder(text, std::move(numbers));
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    // The library would skip a byte order mark; a JSON text does not start with one.
    JsonParseError e;
    e.reason = "syntax error while parsing value - unexpected byte order mark";
    e.excerpt = std::string(text.substr(0, std::min<std::size_t>(text.find('\n'), 100)));
    return makeUnexpected(std::move(e));
  }
  std::string_view input = patched.empty() ? text : std::string_view(patched);
  // sax_parse also demands the end of input after the value, so trailing text is an error.
  const bool ok = nlohmann::json::sax_parse(input.begin(), input.end(), &builder);
  if (!ok || builder.failed()) {
    if (builder.failed()) return makeUnexpected(builder.error());
    JsonParseError e;
    e.reason = "syntax error";
    return makeUnexpected(std::move(e));
  }
  return builder.result();
}

}  // namespace tarvek::util
