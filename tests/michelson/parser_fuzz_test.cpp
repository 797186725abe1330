// No input crashes the parser: deep nesting, a large random text, and random inputs built from
// Michelson tokens and from mutated contracts, each parsed as a contract and as a value.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/bounds.hpp"
#include "tarvek/michelson/parser.hpp"

namespace {
namespace parser_fuzz_test {

namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;

// Parses `text` every way the front end offers; a failure must come with a positioned report.
void parseEveryWay(const std::string& text) {
  auto c = m::parseUntypedContract(p::MSName{"fuzz"}, text);
  if (!c) {
    EXPECT_EQ(p::buildParserException(c.error()).rfind("fuzz:", 0), 0u);
  }
  auto v = m::parseUntypedValue(p::MSName{"fuzz"}, text);
  if (!v) {
    EXPECT_FALSE(p::buildParserException(v.error()).empty());
  }
  auto t = m::parseUntypedType(p::MSName{"fuzz"}, text);
  if (!t) {
    EXPECT_FALSE(p::buildParserException(t.error()).empty());
  }
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ParserFuzz, DeepNestingFailsWithAMessage) {
  const std::size_t n = 100000;
  const std::vector<std::string> texts = {
      "parameter unit; storage unit; code " + repeat("{", n),
      "parameter unit; storage unit; code " + repeat("{", n) + repeat("}", n),
      "parameter unit; storage unit; code { " + repeat("DIP ", n) + "DROP }",
      "parameter unit; storage unit; code { " + repeat("IF_NONE { ", n),
      repeat("{", n) + repeat("}", n),
      repeat("(", n),
      repeat("Pair ", n) + "1 2",
      "parameter " + repeat("(pair ", n),
  };
  for (const auto& text : texts) {
    auto c = m::parseUntypedContract(p::MSName{"deep"}, text);
    auto v = m::parseUntypedValue(p::MSName{"deep"}, text);
    EXPECT_FALSE(c && v) << text.substr(0, 40);
    if (!c) {
      std::string report = p::buildParserException(c.error());
      if (text.rfind("parameter unit", 0) == 0) {
        EXPECT_NE(report.find("nesting too deep"), std::string::npos) << report.substr(0, 400);
      }
    }
  }
  // Nesting within the limit parses.
  auto ok = m::parseUntypedContract(p::MSName{"deep"}, "parameter unit; storage unit; code " +
                                                          repeat("{", 200) + repeat("}", 200));
  EXPECT_TRUE(ok);
}

// Alternatives failing at one place with one message keep it once. Blocks read both as code and
// as values, around PUSHes down to a string cut by a line break, made the message list double
// at every level: gigabytes for two hundred bytes.
TEST(ParserFuzz, AlternativesFailingAlikeKeepTheirMessageOnce) {
  std::string text = "code{ " + repeat("{", 14);
  for (int i = 0; i < 6; ++i) text += " PUSH @x key { " + repeat("{", 16) + (i % 2 ? " " + repeat("{", 16) : "");
  text += " PUSH @x key \"}\n";
  auto check = [&text] {
    auto c = m::parseUntypedContract(p::MSName{"alike"}, text);
    return !c && p::buildParserException(c.error()).find("invalid character") != std::string::npos;
  };
  TARVEK_EXPECT_WITHIN_MIB(64, check);
}

TEST(ParserFuzz, OneMegabyteOfRandomText) {
  std::mt19937 rng(20261219);
  std::string text(1 << 20, ' ');
  for (auto& ch : text) ch = static_cast<char>(rng() % 256);
  parseEveryWay(text);
  // Printable characters only, with many brackets and quotes.
  const std::string alphabet = "{}()[];:@%\"\\ \n\t#/*0123456789abcdefPairLeftEltDROPUNITxyz";
  for (auto& ch : text) ch = alphabet[rng() % alphabet.size()];
  parseEveryWay(text);
}

// Random token sequences and mutated contracts, for a bounded time.
TEST(ParserFuzz, RandomInputsForABoundedTime) {
  const std::vector<std::string> tokens = {
      "{", "}", "(", ")", ";", " ", "\n", "#c\n", "/*c*/", "/*", "\"s\"", "\"\\q\"", "0x0", "0x1",
      "1", "-2", "007", "@a", "%f", ":t", "%%", "@%", "parameter", "storage", "code", "view",
      "\"v\"", "unit", "int", "nat", "pair", "or", "option", "list", "lambda", "Pair", "Left",
      "Some", "None", "Unit", "Elt", "True", "Lambda_rec", "DROP", "DUP", "SWAP", "PUSH", "PAIR",
      "UNPAIR", "CAR", "CDR", "IF", "IF_NONE", "IF_LEFT", "IFCMPEQ", "IFEQ", "CMPLT", "EQ", "DIP",
      "DIIP", "DUUP", "CADR", "SET_CAR", "MAP_CDR", "PAPAIR", "UNPAPAIR", "ASSERT", "ASSERT_EQ",
      "FAIL", "MAP", "ITER", "LOOP", "LAMBDA", "LAMBDA_REC", "CREATE_CONTRACT", "EMIT", "VIEW",
      "SAPLING_EMPTY_STATE", "MIN_BLOCK_TIME", "NIL", "EMPTY_MAP", "GET", "UPDATE", "DIG", "2"};
  const std::string seed =
      "parameter (or (int %a) (nat %b)); storage (pair int nat);\n"
      "code { UNPAIR ; IF_LEFT { DIP { UNPAIR } ; ADD ; PAIR } { DROP ; PUSH nat 1 ; "
      "SWAP ; PAIR } ; NIL operation ; PAIR };\n"
      "view \"v\" unit int { CAR ; CAR } ;";
  std::mt19937 rng(7);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::size_t runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text;
    if (runs % 2 == 0) {
      std::size_t n = rng() % 60;
      for (std::size_t i = 0; i < n; ++i) {
        text += tokens[rng() % tokens.size()];
        if (rng() % 3) text += ' ';
      }
    } else {
      text = seed;
      std::size_t edits = 1 + rng() % 4;
      for (std::size_t i = 0; i < edits; ++i) {
        std::size_t at = rng() % (text.size() + 1);
        switch (rng() % 3) {
          case 0: text.insert(at, tokens[rng() % tokens.size()]); break;
          case 1: text.erase(at, rng() % 6); break;
          default:
            if (at < text.size()) text[at] = static_cast<char>(rng() % 128);
        }
      }
    }
    parseEveryWay(text);
    ++runs;
  }
  EXPECT_GT(runs, 100u);
}

}  // namespace parser_fuzz_test
}  // namespace
