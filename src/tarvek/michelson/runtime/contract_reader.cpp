/*
 * Gets contract text from a file or standard input, parses it and optionally expands its macros.
 * The parse functions return a failure as a value, while the load functions turn it into an
 * exception. Both load functions take text and source together from one reader, so error positions
 * name the place the text came from.
 */
#include "tarvek/michelson/runtime/contract_reader.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/runtime/import.hpp"

namespace tarvek::michelson::runtime {

util::Expected<untyped::Contract<ParsedOp>, parser::ParserException> parseContractFromSource(
    const parser::MichelsonSource& src, std::string_view text) {
  return parseUntypedContract(src, text);
}

util::Expected<untyped::Contract<untyped::ExpandedOp>, parser::ParserException> contractFromText(
    const parser::MichelsonSource& src, std::string_view text) {
  return parseExpandContract(src, text);
}

namespace {

std::string readStandardInput() {
  std::string out;
  char buf[65536];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
    // Appended before the end test, so a last partial block is kept.
    out.append(buf, n);
    // A short read means end of input or an error, and ferror tells them apart. Input of exactly
    // 65536 bytes takes a second round that reads 0 bytes and ends the loop.
    if (n < sizeof buf) {
      if (std::ferror(stdin)) throw std::system_error(errno, std::generic_category(), "reading standard input");
      break;
    }
  }
  return out;
}

std::pair<parser::MichelsonSource, std::string> readContractText(const std::optional<std::string>& path) {
  if (path) return {parser::MichelsonSource(parser::MSFile{*path}), readUtf8File(*path)};
  return {parser::MichelsonSource(parser::MSUnspecified{}), readStandardInput()};
}

}  // namespace

untyped::Contract<ParsedOp> loadParsedContract(const std::optional<std::string>& path) {
  auto [src, text] = readContractText(path);
  auto r = parseContractFromSource(src, text);
  if (!r) throwParserException(r.error());
  return std::move(r).value();
}

untyped::Contract<untyped::ExpandedOp> loadContract(const std::optional<std::string>& path) {
  auto [src, text] = readContractText(path);
  auto r = contractFromText(src, text);
  if (!r) throwParserException(r.error());
  return std::move(r).value();
}

void throwParserException(const parser::ParserException& e) { throw e; }

const tezos::crypto::KeyHash& fixedOriginationDelegate() {
  // Built on the first call and kept for the program's life, so callers may hold the reference.
  static const tezos::crypto::KeyHash h{
      tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeEd25519},
      {0x3a, 0x51, 0x0c, 0x7e, 0x92, 0x44, 0xd8, 0x1f, 0x6b, 0x05,
       0xe3, 0x27, 0xa9, 0x70, 0x1d, 0xc4, 0x58, 0x8e, 0x36, 0xfb}};
  return h;
}

}  // namespace tarvek::michelson::runtime
