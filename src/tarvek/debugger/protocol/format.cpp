// The generic formatter: the multi-line log text of any record.
#include <string>

#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::protocol {

namespace {

// Declared ahead because it and logTextRecord call each other when records nest.
void valueText(std::string& out, const Kind& kind, const void* v);

}  // namespace

// For the label "a", the text "x" gives "a: x\n", an empty text gives "a:\n", and "x\ny" gives
// "a:\n  x\n  y\n".
std::string labelledText(std::string_view label, std::string_view text) {
  // Cut at "\n"; a final "\n" starts no further line, an empty text has none.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    // Past a final newline start equals the size and the loop ends, while an empty line in the
    // middle is kept: "x\n\ny" makes three lines.
    start = nl + 1;
  }
  std::string out(label);
  if (lines.empty()) {
    out += ":\n";
  } else if (lines.size() == 1) {
    out.append(": ").append(lines[0]).append("\n");
  } else {
    out += ":\n";
    for (auto line : lines) out.append("  ").append(line).append("\n");
  }
  return out;
}

// Each field becomes a labelled block, and the blocks together are the text under the
// constructor's name. Every nesting inside a text of several lines thus indents by two more
// spaces. A record whose only field fits one line stays on one line: "C: f: v\n".
std::string logTextRecord(const RecordDesc& desc, const void* record) {
  std::string body;
  for (std::size_t i = 0; i < desc.count; ++i) {
    const FieldDesc& f = desc.fields[i];
    std::string value;
    valueText(value, *f.kind, f.cref(record));
    body += labelledText(f.name, value);
  }
  return labelledText(desc.constructor, body);
}

namespace {

void valueText(std::string& out, const Kind& kind, const void* v) {
  switch (kind.tag) {
    case KindTag::Int:
      out += std::to_string(*static_cast<const Int*>(v));
      return;
    case KindTag::Flag:
      out += *static_cast<const bool*>(v) ? "True" : "False";
      return;
    case KindTag::Text:
      out += *static_cast<const Text*>(v);
      return;
    case KindTag::TextMap: {
      out += '{';
      bool first = true;
      // The map is ordered, so the entries come out by key whatever the order of insertion.
      for (const auto& [k, val] : *static_cast<const TextMap*>(v)) {
        if (!first) out += ", ";
        first = false;
        out.append(k).append(": ").append(val);
      }
      out += '}';
      return;
    }
    case KindTag::Optional:
      if (kind.has(v))
        valueText(out, *kind.inner, kind.get(v));
      else
        out += "<Nothing>";
      return;
    case KindTag::List: {
      out += '[';
      std::size_t n = kind.size(v);
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        // Elements that are records bring their own newlines, so the list's text then spans
        // several lines and labelledText indents them.
        valueText(out, *kind.inner, kind.at(v, i));
      }
      out += ']';
      return;
    }
    case KindTag::Record:
      // The nested text ends in a newline, which labelledText drops when it cuts the value into
      // lines.
      out += logTextRecord(kind.record(), v);
      return;
  }
}

}  // namespace

}  // namespace tarvek::debugger::protocol
