/*
 * Evaluates container, string and bytes instructions by switching on the kind of the operand;
 * updates build a new value and leave the operand as it was. evalGetAndUpdate combines evalGet,
 * itself a wrapper over evalLookup, with evalUpd. mapFlatten and mapRebuild bracket the caller's
 * loop: flatten, transform the elements in order, then rebuild against the same container.
 * iterDetachFirst is meant to be called again on the rest it returned until the element is null.
 * Strings are stored as UTF-8 but measured and cut in characters, so codePoints and byteOffset
 * convert between the two.
 */
#include "tarvek/michelson/typed/polymorphic.hpp"

#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::typed {

namespace {

// Being noreturn, it can end the default branch of a switch in a function that must return a
// value.
[[noreturn]] void badOperand(const char* what) {
  util::internalError(std::string(what) + ": operand of a type it does not serve");
}

// Characters of a UTF-8 text (bytes that do not start a sequence are not counted).
std::size_t codePoints(const std::string& s) {
  // Continuation bytes have the bit pattern 10xxxxxx, which the mask 0xC0 isolates. "é" is the
  // bytes C3 A9; only C3 is counted, giving 1.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The byte offset of the character at index i (i <= codePoints(s)).
std::size_t byteOffset(const std::string& s, std::size_t i) {
  std::size_t pos = 0;
  // Each round steps over one lead byte and then its continuation bytes. For "aéb" and i = 2, pos
  // goes 0, 1, 3, and 3 is where "b" starts. The size test stops the walk at the end of the text.
  while (pos < s.size() && i > 0) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
    --i;
  }
  return pos;
}

}  // namespace

bool evalMember(const Value& key, const Value& container) {
  switch (container.kind) {
    case ValueKind::VSet: return container.set().member(key);
    case ValueKind::VMap:
    case ValueKind::VBigMap: return container.entries().member(key);
    default: badOperand("MEM");
  }
}

// Null means that the key is absent; evalGet turns that into an option value.
ValueP evalLookup(const Value& key, const Value& container) {
  if (container.kind != ValueKind::VMap && container.kind != ValueKind::VBigMap) badOperand("GET");
  return container.entries().lookup(key);
}

ValueP evalGet(const Value& key, const Value& container) {
  return VOption(container.valueType(), evalLookup(key, container));
}

ValueP evalUpd(const ValueP& key, const Value& param, const Value& container) {
  switch (container.kind) {
    case ValueKind::VSet: {
      const PSet& s = container.set();
      // insert takes the shared pointer because the set may keep the key, while erase only needs a
      // key to compare with.
      return mkSet(container.type, param.boolean() ? s.insert(key) : s.erase(*key));
    }
    case ValueKind::VMap:
    case ValueKind::VBigMap:
      // An empty option is a null item, which removes the key; a filled one inserts or replaces.
      // withEntries takes the container as well, so that the result keeps more than the entries,
      // such as a big map's id.
      return withEntries(container, container.entries().update(key, param.option()));
    default: badOperand("UPDATE");
  }
}

GetAndUpdate evalGetAndUpdate(const ValueP& key, const Value& param, const Value& container) {
  // Both steps read the same const container, so old is the value from before the update.
  ValueP old = evalGet(*key, container);
  return GetAndUpdate{std::move(old), evalUpd(key, param, container)};
}

// Big maps are not served here and end in badOperand.
std::int64_t evalCount(const Value& c) {
  switch (c.kind) {
    case ValueKind::VString: return static_cast<std::int64_t>(codePoints(c.string().unMText));
    case ValueKind::VBytes: return static_cast<std::int64_t>(c.bytes().size());
    case ValueKind::VList: return static_cast<std::int64_t>(c.list().size());
    case ValueKind::VSet: return static_cast<std::int64_t>(c.set().size());
    case ValueKind::VMap: return static_cast<std::int64_t>(c.map().size());
    default: badOperand("SIZE");
  }
}

Detached iterDetachFirst(const Value& c) {
  switch (c.kind) {
    case ValueKind::VList: {
      const PList& l = c.list();
      // An empty container gives a null element and an equally empty rest, which is how a loop
      // knows to stop.
      if (l.empty()) return {nullptr, mkList(c.type, l)};
      return {l.head(), mkList(c.type, l.tail())};
    }
    case ValueKind::VSet: {
      const PSet& s = c.set();
      const PTree::Node* m = s.tree().min();
      if (!m) return {nullptr, mkSet(c.type, s)};
      // The smallest key goes first, so repeated calls visit a set in ascending order: {1, 2}
      // gives 1 and {2}, then 2 and {}.
      return {m->key, mkSet(c.type, s.erase(*m->key))};
    }
    case ValueKind::VMap: {
      const PMap& mp = c.map();
      const PTree::Node* m = mp.tree().min();
      if (!m) return {nullptr, mkMap(c.type, mp)};
      ValueP elem = mkPair(TPair(c.keyType(), c.valueType()), m->key, m->value);
      return {std::move(elem), mkMap(c.type, mp.erase(*m->key))};
    }
    default: badOperand("ITER");
  }
}

Notes iterElemNotes(Notes n) {
  switch (n.kind()) {
    case TKind::TOption:
    case TKind::TList:
    case TKind::TSet: return n.child(0);
    case TKind::TMap:
      return NTPair(TypeAnn{}, FieldAnn{}, FieldAnn{}, VarAnn{}, VarAnn{}, n.child(0), n.child(1));
    default: badOperand("element notes");
  }
}

// The order of the result is a contract with mapRebuild: list order, or ascending keys for a map.
// An option gives one element or none.
std::vector<ValueP> mapFlatten(const Value& c) {
  switch (c.kind) {
    case ValueKind::VOption:
      if (c.option()) return {c.option()};
      return {};
    case ValueKind::VList: return c.list().toVector();
    case ValueKind::VMap: {
      std::vector<ValueP> out;
      out.reserve(c.map().size());
      T pairType = TPair(c.keyType(), c.valueType());
      for (const auto& e : c.map()) out.push_back(mkPair(pairType, e.key, e.value));
      return out;
    }
    default: badOperand("MAP");
  }
}

// The elements must come in the order mapFlatten gave them, since they are matched to list
// positions or map keys by index alone.
ValueP mapRebuild(T b, const Value& c, const std::vector<ValueP>& elems) {
  switch (c.kind) {
    case ValueKind::VOption: return VOption(b, elems.empty() ? nullptr : elems.front());
    case ValueKind::VList: return VList(b, PList::fromVector(elems));
    case ValueKind::VMap: {
      std::vector<std::pair<ValueP, ValueP>> es;
      es.reserve(std::min(elems.size(), c.map().size()));
      std::size_t i = 0;
      for (const auto& e : c.map()) {
        // With fewer elements than keys, the remaining keys are left out and the index never runs
        // past the vector.
        if (i == elems.size()) break;
        es.emplace_back(e.key, elems[i++]);
      }
      return VMap(c.keyType(), b, PMap::fromSortedUnique(es));  // keys stay ascending
    }
    default: badOperand("MAP");
  }
}

// Only the kind of a is tested; b must be of the same kind.
ValueP evalConcatPair(const Value& a, const Value& b) {
  if (a.kind == ValueKind::VString) {
    if (b.string().unMText.empty()) return VString(a.string());
    if (a.string().unMText.empty()) return VString(b.string());
    return VString(MText{a.string().unMText + b.string().unMText});
  }
  if (a.kind != ValueKind::VBytes) badOperand("CONCAT");
  Bytes out = a.bytes();
  out.insert(out.end(), b.bytes().begin(), b.bytes().end());
  return VBytes(std::move(out));
}

ValueP evalConcatList(const Value& list) {
  T elem = list.elemType();
  if (elem.kind() == TKind::TString) {
    // The first pass adds up the sizes so that the second can append without reallocating.
    std::size_t n = 0;
    for (const ValueP& x : list.list()) n += x->string().unMText.size();
    std::string out;
    out.reserve(n);
    for (const ValueP& x : list.list()) out += x->string().unMText;
    return VString(MText{std::move(out)});
  }
  if (elem.kind() != TKind::TBytes) badOperand("CONCAT");
  std::size_t n = 0;
  for (const ValueP& x : list.list()) n += x->bytes().size();
  Bytes out;
  out.reserve(n);
  for (const ValueP& x : list.list()) out.insert(out.end(), x->bytes().begin(), x->bytes().end());
  return VBytes(std::move(out));
}

ValueP evalSliceRange(const Value& offset, const Value& length, const Value& s) {
  bool isString = s.kind == ValueKind::VString;
  if (!isString && s.kind != ValueKind::VBytes) badOperand("SLICE");
  T optType = TOption(s.type);
  std::size_t size = isString ? codePoints(s.string().unMText) : s.bytes().size();
  // Both numbers are naturals, so neither is expected to be negative.
  const Integer& off = offset.integer();
  const Integer& len = length.integer();
  Integer sz = Integer::fromU64(size);
  // The range is tested on Integer values before narrowing, so the conversions below only see
  // numbers up to size. For "hello", offset 1 and length 3 give "ell"; offset 3 and length 3 reach
  // 6 > 5 and give None. An offset equal to the size gives None even for length 0.
  if (off >= sz || off + len > sz) return mkOption(optType, nullptr);
  std::size_t o = static_cast<std::size_t>(*off.toU64());
  std::size_t l = static_cast<std::size_t>(*len.toU64());
  if (isString) {
    const std::string& t = s.string().unMText;
    std::size_t b0 = byteOffset(t, o);
    // The second walk starts at b0, so l counts characters from there. In "aéb" with o = 1 and l =
    // 1, b0 is 1 and b1 is 1 + 2 = 3, which cuts out the two bytes of "é".
    std::size_t b1 = b0 + byteOffset(t.substr(b0), l);
    return mkOption(optType, VString(MText{t.substr(b0, b1 - b0)}));
  }
  const Bytes& b = s.bytes();
  return mkOption(optType, VBytes(Bytes(b.begin() + static_cast<std::ptrdiff_t>(o),
                                        b.begin() + static_cast<std::ptrdiff_t>(o + l))));
}

ValueP atView(const Value& c, const Value& key) {
  switch (c.kind) {
    // A set has no item to return, so unit stands for presence and keeps null free to mean
    // absence.
    case ValueKind::VSet: return c.set().member(key) ? VUnit() : nullptr;
    case ValueKind::VMap:
    case ValueKind::VBigMap: return c.entries().lookup(key);
    default: badOperand("at");
  }
}

ValueP atSet(const Value& c, const ValueP& key, ValueP item) {
  switch (c.kind) {
    case ValueKind::VSet: {
      const PSet& s = c.set();
      bool member = s.member(*key);
      // Membership already matches the request (present and wanted, or absent and to be removed),
      // so there is nothing to insert or erase.
      if (member == static_cast<bool>(item)) return mkSet(c.type, s);
      return mkSet(c.type, item ? s.insert(key) : s.erase(*key));
    }
    case ValueKind::VMap:
    case ValueKind::VBigMap: return withEntries(c, c.entries().update(key, std::move(item)));
    default: badOperand("at");
  }
}

ValueP wrapByLiftSequence(const EpLiftSequence& path, ValueP arg) {
  ValueP v = std::move(arg);
  // Wrapping starts at the innermost step, hence the reverse walk. For the path Left, Right the
  // argument first becomes Right arg and then Left (Right arg).
  for (auto it = path.steps.rbegin(); it != path.steps.rend(); ++it)
    v = VOr(it->l, it->r, it->right, std::move(v));
  return v;
}

ValueP wrapEntrypointArg(const EntrypointCallT& call, ValueP arg) {
  return wrapByLiftSequence(call.epcLiftSequence, std::move(arg));
}

}  // namespace tarvek::michelson::typed
