#pragma once
// Contract text to an untyped contract: the parse from a named source, with or without macro
// expansion, and the same after reading a file or standard input.

#include <optional>
#include <string>
#include <string_view>

#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::runtime {

// The contract grammar to the end of the text, positions from line 1, column 1, named by the
// source's rendering.
util::Expected<untyped::Contract<ParsedOp>, parser::ParserException> parseContractFromSource(
    const parser::MichelsonSource& src, std::string_view text);
// The same, then the macros of the code and of every view expanded.
util::Expected<untyped::Contract<untyped::ExpandedOp>, parser::ParserException> contractFromText(
    const parser::MichelsonSource& src, std::string_view text);

// Reads the file (MSFile of the path) or, without a path, all of standard input
// (MSUnspecified), then parses; a parse failure is thrown as the ParserException. Input
// failures throw std::system_error.
untyped::Contract<ParsedOp> loadParsedContract(const std::optional<std::string>& path);
untyped::Contract<untyped::ExpandedOp> loadContract(const std::optional<std::string>& path);

[[noreturn]] void throwParserException(const parser::ParserException& e);

// The Ed25519 key hash given as delegate to contracts originated from origination data.
const tezos::crypto::KeyHash& fixedOriginationDelegate();

}  // namespace tarvek::michelson::runtime
