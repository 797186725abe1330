#pragma once
// Running one parser on a text in tests: "ok@<offset>" or "fail@<offset> consumed|empty: <message
// block with ' | ' between lines>".

#include <string>
#include <string_view>

#include "tarvek/michelson/parser/error.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/util/text.hpp"

namespace parser_test {

namespace p = tarvek::michelson::parser;

inline std::string describeFailure(p::Ctx& c, std::size_t start) {
  auto e = tarvek::michelson::parser::kernel::finish(c.err);
  std::string block = p::errorMessageBlock(e);
  if (!block.empty() && block.back() == '\n') block.pop_back();
  std::string flat;
  for (char ch : block) {
    if (ch == '\n')
      flat += " | ";
    else
      flat.push_back(ch);
  }
  return "fail@" + std::to_string(e.offset) + (c.offset != start ? " consumed: " : " empty: ") +
         flat;
}

// `run(c, out)` is the parser; `input` UTF-8.
template <class F, class T>
std::string run(F&& f, std::string_view input, T& out) {
  std::u32string in = tarvek::util::decodeUtf8(input);
  p::Ctx c(in);
  bool ok = f(c, out);
  if (ok) return "ok@" + std::to_string(c.offset);
  return describeFailure(c, 0);
}

// The parser followed by a token that never matches: shows the hints left at the end.
template <class F, class T>
std::string runThenFail(F&& f, std::string_view input, T& out) {
  std::u32string in = tarvek::util::decodeUtf8(input);
  p::Ctx c(in);
  tarvek::michelson::parser::kernel::Seq s(c);
  if (!s(f, out)) return describeFailure(c, 0);
  std::size_t at = c.offset;
  s([](p::Ctx& cc) { return cc.failEmpty(); });
  return "ok@" + std::to_string(at) + " then " + describeFailure(c, at);
}

}  // namespace parser_test
