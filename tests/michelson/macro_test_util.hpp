#pragma once
// Macro tests: building parsed ops and showing expanded ops on one line with their positions
// ("@line:col" before every positioned node).

#include <string>
#include <vector>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"

namespace macro_test {

namespace m = tarvek::michelson;
namespace u = tarvek::michelson::untyped;
using m::ExpandedOp;
using m::Macro;
using m::ParsedOp;
using m::SrcPos;

// A node on one line: "@line:col " before a positioned node, "{a; b}" for a sequence (defined in
// macro_expand_test.cpp).
std::string showEx(const ExpandedOp& op);
std::string showOps(const std::vector<ExpandedOp>& ops);

inline u::VarAnn va(std::string s) { return u::VarAnn{std::move(s)}; }
inline u::FieldAnn fa(std::string s) { return u::FieldAnn{std::move(s)}; }
inline u::TypeAnn ta(std::string s) { return u::TypeAnn{std::move(s)}; }

inline ParsedOp drop(SrcPos p) { return m::PrimOp(u::DROP<ParsedOp>{}, p); }
inline ParsedOp swap(SrcPos p) { return m::PrimOp(u::SWAP<ParsedOp>{}, p); }
inline m::ParsedInstr eq(u::VarAnn v = {}) { return u::EQ<ParsedOp>{std::move(v)}; }

}  // namespace macro_test
