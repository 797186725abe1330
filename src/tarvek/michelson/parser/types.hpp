#pragma once
// Where a parsed text came from: the name a parse error report gives as its origin.

#include <cstdint>
#include <string>
#include <variant>

namespace tarvek::michelson::parser {

struct SrcLoc {
  std::string srcLocPackage;
  std::string srcLocModule;
  std::string srcLocFile;
  std::int64_t srcLocStartLine = 0;
  std::int64_t srcLocStartCol = 0;
  std::int64_t srcLocEndLine = 0;
  std::int64_t srcLocEndCol = 0;
  friend bool operator==(const SrcLoc&, const SrcLoc&) = default;
};

struct MSFile {
  std::string path;
  friend bool operator==(const MSFile&, const MSFile&) = default;
};
struct MSName {
  std::string name;
  friend bool operator==(const MSName&, const MSName&) = default;
};
struct MSCode {
  SrcLoc loc;
  friend bool operator==(const MSCode&, const MSCode&) = default;
};
struct MSUnspecified {
  friend bool operator==(const MSUnspecified&, const MSUnspecified&) = default;
};

struct MichelsonSource {
  std::variant<MSFile, MSName, MSCode, MSUnspecified> v;

  MichelsonSource() : v(MSUnspecified{}) {}
  MichelsonSource(MSFile f) : v(std::move(f)) {}
  MichelsonSource(MSName n) : v(std::move(n)) {}
  MichelsonSource(MSCode c) : v(std::move(c)) {}
  MichelsonSource(MSUnspecified u) : v(u) {}
  // A text literal names the source.
  MichelsonSource(const char* name) : v(MSName{name}) {}
  friend bool operator==(const MichelsonSource&, const MichelsonSource&) = default;
};

// The text rendering: the path, "<user input>" for the name "<stdin>", "<user input via CLI>"
// for "<cli>", other names as they are, "file:line:col" for code, nothing when unspecified.
void buildMichelsonSource(std::string& out, const MichelsonSource& s);
std::string renderMichelsonSource(const MichelsonSource& s);

void showsPrec(std::string& out, int prec, const SrcLoc& l);
void showsPrec(std::string& out, int prec, const MichelsonSource& s);
inline void showsPrecMichelsonSource(std::string& out, int prec, const MichelsonSource& s) {
  showsPrec(out, prec, s);
}

}  // namespace tarvek::michelson::parser
