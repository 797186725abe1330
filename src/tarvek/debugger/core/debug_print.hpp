#pragma once
// The debugger's own notation for values shown to the user: pairs in parentheses, unit as
// "()", options as "Some x" or "None", lists in brackets, sets and maps in braces, operations as
// sentences in angle brackets. Two modes differ only in how lambdas show: "<code>", or the
// lambda's type and its Michelson code.

#include <string>

#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::debugger::core {

enum class DebugPrintMode : std::uint8_t { DpmNormal, DpmEvaluated };

// A value with the mode it is to be shown in.
template <class X>
struct DebugPrint {
  DebugPrintMode mode;
  X value;
};

// `parens`: the value is the payload of Some, Left or Right.
void renderDebugValue(std::string& out, DebugPrintMode mode, bool parens, const michelson::typed::Value& v);
// The text, bounded: past util::limits::kMaxShownText bytes it stops and ends with the elision.
std::string debugValueText(DebugPrintMode mode, const michelson::typed::Value& v);
void renderDebugOperation(std::string& out, DebugPrintMode mode, const michelson::typed::Operation& op);

}  // namespace tarvek::debugger::core
