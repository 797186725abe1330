// The text form (record syntax) of any record, over its description.
#include "tarvek/debugger/protocol/dap.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::protocol {

namespace {

// Dispatches on the tag and casts the untyped pointer to match, so v must point at a value of the
// type that kind describes. Lists, optionals and records recurse, with prec deciding whether the
// nested value needs parentheses.
void showValue(std::string& out, int prec, const Kind& kind, const void* v) {
  switch (kind.tag) {
    case KindTag::Int:
      util::showsPrec(out, prec, static_cast<long long>(*static_cast<const Int*>(v)));
      return;
    case KindTag::Flag:
      out += *static_cast<const bool*>(v) ? "True" : "False";
      return;
    case KindTag::Text:
      util::showStringLit(out, std::string_view(*static_cast<const Text*>(v)));
      return;
    case KindTag::TextMap:
      util::showsPrec(out, prec, *static_cast<const TextMap*>(v));
      return;
    case KindTag::Optional:
      if (!kind.has(v)) {
        out += "Nothing";
        return;
      }
      // The payload is shown at appPrec1, so a nested optional gets its own parentheses: Just
      // (Just 3), not Just Just 3.
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "Just ";
        showValue(out, util::appPrec1, *kind.inner, kind.get(v));
      });
      return;
    case KindTag::List: {
      out += '[';
      std::size_t n = kind.size(v);
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ',';
        // Precedence 0, since the brackets and commas already delimit an element.
        showValue(out, 0, *kind.inner, kind.at(v, i));
      }
      out += ']';
      return;
    }
    case KindTag::Record:
      showsPrecRecord(out, prec, kind.record(), v);
      return;
  }
}

}  // namespace

// Calls showValue for the field values, which comes back here for nested records. A description
// with no fields gives the constructor followed by {}.
void showsPrecRecord(std::string& out, int prec, const RecordDesc& desc, const void* record) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += desc.constructor;
    out += " {";
    for (std::size_t i = 0; i < desc.count; ++i) {
      const FieldDesc& f = desc.fields[i];
      if (i) out += ", ";
      out += f.name;
      out += " = ";
      showValue(out, 0, *f.kind, f.cref(record));
    }
    out += '}';
  });
}

}  // namespace tarvek::debugger::protocol
