#include "tarvek/debugger/dap/codec.hpp"

#include <charconv>

namespace tarvek::debugger::dap {

using protocol::FieldDesc;
using protocol::Kind;
using protocol::KindTag;
using protocol::RecordDesc;

namespace {

bool isOptional(const FieldDesc& f) { return f.kind->tag == KindTag::Optional; }

// ---- document form ----

util::Json toJSONValue(const Kind& kind, const void* v) {
  switch (kind.tag) {
    case KindTag::Int:
      return util::Json(*static_cast<const protocol::Int*>(v));
    case KindTag::Flag:
      return util::Json(*static_cast<const bool*>(v));
    case KindTag::Text:
      return util::Json(*static_cast<const protocol::Text*>(v));
    case KindTag::TextMap: {
      std::vector<util::JsonMember> members;
      for (const auto& [k, val] : *static_cast<const protocol::TextMap*>(v)) members.emplace_back(k, util::Json(val));
      return util::Json::object(std::move(members));
    }
    case KindTag::Optional:
      return kind.has(v) ? toJSONValue(*kind.inner, kind.get(v)) : util::Json();
    case KindTag::List: {
      util::JsonArray a;
      std::size_t n = kind.size(v);
      a.reserve(n);
      for (std::size_t i = 0; i < n; ++i) a.push_back(toJSONValue(*kind.inner, kind.at(v, i)));
      return util::Json(std::move(a));
    }
    case KindTag::Record:
      return toJSONRecord(kind.record(), v);
  }
  return util::Json();
}

// ---- text forms ----

// The direct form (records as toEncodingRecord writes them) or the document form as compact
// text (records in key order, as the JSON value's writer gives them).
enum class TextForm : std::uint8_t { Direct, Document };

void writeInt(std::string& out, protocol::Int n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void writeValue(std::string& out, const Kind& kind, const void* v, TextForm form) {
  switch (kind.tag) {
    case KindTag::Int:
      writeInt(out, *static_cast<const protocol::Int*>(v));
      return;
    case KindTag::Flag:
      out += *static_cast<const bool*>(v) ? "true" : "false";
      return;
    case KindTag::Text:
      util::writeJsonString(out, *static_cast<const protocol::Text*>(v));
      return;
    case KindTag::TextMap: {
      // std::map orders UTF-8 keys by byte, which is code point order.
      out += '{';
      bool first = true;
      for (const auto& [k, val] : *static_cast<const protocol::TextMap*>(v)) {
        if (!first) out += ',';
        first = false;
        util::writeJsonString(out, k);
        out += ':';
        util::writeJsonString(out, val);
      }
      out += '}';
      return;
    }
    case KindTag::Optional:
      if (kind.has(v))
        writeValue(out, *kind.inner, kind.get(v), form);
      else
        out += "null";  // only inside lists; a field that is absent is left out
      return;
    case KindTag::List: {
      out += '[';
      std::size_t n = kind.size(v);
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        writeValue(out, *kind.inner, kind.at(v, i), form);
      }
      out += ']';
      return;
    }
    case KindTag::Record:
      if (form == TextForm::Direct)
        toEncodingRecord(out, kind.record(), v);
      else
        toDocumentTextRecord(out, kind.record(), v, nullptr);
      return;
  }
}

}  // namespace

void toDocumentTextRecord(std::string& out, const RecordDesc& desc, const void* record, const IntMember* set) {
  out += '{';
  bool first = true;
  auto comma = [&] {
    if (!first) out += ',';
    first = false;
  };
  auto writeSet = [&] {
    comma();
    util::writeJsonString(out, set->key);
    out += ':';
    writeInt(out, set->value);
    set = nullptr;
  };
  for (std::size_t j = 0; j < desc.count; ++j) {
    const FieldDesc& f = desc.fields[desc.keyOrder[j]];
    if (set && std::string_view(f.key) >= set->key) {
      const bool replaced = std::string_view(f.key) == set->key;
      writeSet();
      if (replaced) continue;
    }
    const void* v = f.cref(record);
    if (isOptional(f) && !f.kind->has(v)) continue;
    comma();
    out += f.quotedKey;
    writeValue(out, *f.kind, v, TextForm::Document);
  }
  if (set) writeSet();
  out += '}';
}

namespace {

// ---- decoding ----

util::Decoded<void> parseValue(const Kind& kind, const util::JsonCursor& c, void* out) {
  switch (kind.tag) {
    case KindTag::Int: {
      auto r = util::readInt(c);
      if (!r) return util::Unexpected(std::move(r).error());
      *static_cast<protocol::Int*>(out) = r.value();
      return {};
    }
    case KindTag::Flag: {
      auto r = util::readBool(c);
      if (!r) return util::Unexpected(std::move(r).error());
      *static_cast<bool*>(out) = r.value();
      return {};
    }
    case KindTag::Text: {
      auto r = util::readText(c);
      if (!r) return util::Unexpected(std::move(r).error());
      *static_cast<protocol::Text*>(out) = std::move(r).value();
      return {};
    }
    case KindTag::TextMap: {
      protocol::TextMap m;
      auto r = util::forEachMember(c, "Map", [&](const std::string& key, const util::JsonCursor& mc) -> util::Decoded<void> {
        auto t = util::readText(mc);
        if (!t) return util::Unexpected(std::move(t).error());
        m[key] = std::move(t).value();
        return {};
      });
      if (!r) return r;
      *static_cast<protocol::TextMap*>(out) = std::move(m);
      return {};
    }
    case KindTag::Optional:
      if (c.kind() == util::JsonKind::Null) {
        kind.reset(out);
        return {};
      }
      return parseValue(*kind.inner, c, kind.emplace(out));
    case KindTag::List: {
      if (c.kind() != util::JsonKind::Array) return util::typeMismatch(c, "[]", "Array");
      kind.reset(out);
      const util::JsonArray& a = c.value().asArray();
      for (std::size_t i = 0; i < a.size(); ++i) {
        auto r = parseValue(*kind.inner, c.index(i, a[i]), kind.push(out));
        if (!r) return r;
      }
      return {};
    }
    case KindTag::Record:
      return parseRecordInto(kind.record(), c, out);
  }
  return {};
}

}  // namespace

util::Json toJSONRecord(const RecordDesc& desc, const void* record) {
  util::JsonObjectBuilder b;
  for (std::size_t i = 0; i < desc.count; ++i) {
    const FieldDesc& f = desc.fields[i];
    const void* v = f.cref(record);
    if (isOptional(f) && !f.kind->has(v)) continue;
    b.add(f.key, toJSONValue(*f.kind, v));
  }
  return std::move(b).build();
}

void toEncodingRecord(std::string& out, const RecordDesc& desc, const void* record) {
  out += '{';
  bool first = true;
  auto member = [&](const FieldDesc& f, const void* v) {
    if (!first) out += ',';
    first = false;
    out += f.quotedKey;
    writeValue(out, *f.kind, v, TextForm::Direct);
  };
  // Present optional members first, then the required ones.
  for (std::size_t i = 0; i < desc.count; ++i) {
    const FieldDesc& f = desc.fields[i];
    if (isOptional(f) && f.kind->has(f.cref(record))) member(f, f.cref(record));
  }
  for (std::size_t i = 0; i < desc.count; ++i) {
    const FieldDesc& f = desc.fields[i];
    if (!isOptional(f)) member(f, f.cref(record));
  }
  out += '}';
}

util::Decoded<void> parseRecordInto(const RecordDesc& desc, const util::JsonCursor& c, void* out) {
  const util::RecordName name{desc.constructor, desc.typeName};
  if (auto r = util::expectRecordObject(c, name); !r) return r;
  for (std::size_t i = 0; i < desc.count; ++i) {
    const FieldDesc& f = desc.fields[i];
    void* field = f.ref(out);
    const util::Json* v = c.value().find(f.key);
    if (isOptional(f)) {
      // Absent and null both give an absent field.
      if (v == nullptr || v->isNull()) {
        f.kind->reset(field);
        continue;
      }
      auto r = parseValue(*f.kind->inner, c.key(f.key, *v), f.kind->emplace(field));
      if (!r) return r;
      continue;
    }
    if (v == nullptr && f.mayBeAbsent) continue;  // the record's default stays
    if (v == nullptr) return c.fail(util::recordKeyMissingMessage(desc.constructor, desc.typeName, f.key));
    auto r = parseValue(*f.kind, c.key(f.key, *v), field);
    if (!r) return r;
  }
  return {};
}

}  // namespace tarvek::debugger::dap
