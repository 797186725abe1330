#include "tarvek/debugger/dap/tarvek.hpp"

#include <cctype>

#include "tarvek/util/show.hpp"

namespace tarvek::debugger::dap {

namespace {

using util::Decoded;
using util::JsonCursor;
using util::RecordName;

constexpr RecordName kLaunchRequest{"TarvekLaunchRequest", "Tarvek.Debugger.DAP.Types.Tarvek.TarvekLaunchRequest"};
constexpr RecordName kLaunchArguments{"TarvekLaunchRequestArguments",
                                      "Tarvek.Debugger.DAP.Types.Tarvek.TarvekLaunchRequestArguments"};
constexpr RecordName kContractEnv{"TarvekContractEnvArguments",
                                  "Tarvek.Debugger.DAP.Types.Tarvek.TarvekContractEnvArguments"};
constexpr RecordName kVotingPowersInfo{"SimpleVotingPowersInfo",
                                       "Tarvek.Debugger.DAP.Types.Tarvek.SimpleVotingPowersInfo"};
constexpr RecordName kParseValueRequest{"TarvekParseValueRequest",
                                        "Tarvek.Debugger.DAP.Types.Tarvek.TarvekParseValueRequest"};
constexpr RecordName kParseValueArguments{"TarvekParseValueRequestArguments",
                                          "Tarvek.Debugger.DAP.Types.Tarvek.TarvekParseValueRequestArguments"};
constexpr RecordName kMetadataRequest{"TarvekGetContractMetadataRequest",
                                      "Tarvek.Debugger.DAP.Types.Tarvek.TarvekGetContractMetadataRequest"};
constexpr RecordName kMetadataArguments{"TarvekGetContractMetadataRequestArguments",
                                        "Tarvek.Debugger.DAP.Types.Tarvek.TarvekGetContractMetadataRequestArguments"};

// Runs the field readers in order; the first failure is the result.
#define TRY_FIELD(target, expr)                                \
  do {                                                         \
    auto tryField = (expr);                                    \
    if (!tryField) return util::makeUnexpected(std::move(tryField).error()); \
    target = std::move(tryField).value();                      \
  } while (0)

// ---- Michelson literals ----

// One literal of the value grammar: a decimal integer, a string or a byte sequence.
struct Literal {
  enum Kind { Int, String, Bytes } kind;
  mpz_class n;
  std::string s;
  tezos::Bytes b;
};

std::optional<Literal> lexLiteral(std::string_view text) {
  auto space = [](char ch) { return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() == '"') {
    if (text.size() < 2 || text.back() != '"') return std::nullopt;
    std::string s;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      char ch = text[i];
      if (ch == '"' || ch == '\n') return std::nullopt;
      if (ch != '\\') {
        s += ch;
        continue;
      }
      if (i + 2 >= text.size()) return std::nullopt;
      switch (text[++i]) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'b': s += '\b'; break;
        case 'r': s += '\r'; break;
        default: return std::nullopt;
      }
    }
    return Literal{Literal::String, {}, std::move(s), {}};
  }
  if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
    std::string_view hex = text.substr(2);
    if (hex.size() % 2 != 0) return std::nullopt;
    tezos::Bytes b;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
        return std::nullopt;
      b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return Literal{Literal::Bytes, {}, {}, std::move(b)};
  }
  std::size_t start = text.front() == '-' ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  return Literal{Literal::Int, mpz_class(std::string(text)), {}, {}};
}

std::string notAValue(std::string_view type, const std::string& text) {
  return "Could not read a value of type " + std::string(type) + " from \"" + text + "\"";
}

template <class T, class Read>
Decoded<MichelsonJson<T>> michelsonMember(const JsonCursor& c, Read read) {
  return michelsonJsonFromJson<T>(c, read);
}

Decoded<bool> readBoolMember(const JsonCursor& c) { return util::readBool(c); }
Decoded<std::string> readTextMember(const JsonCursor& c) { return util::readTextAs(c, "Text"); }

// "No 'k' field, ...", "Unknown 'k' field v, ...", "Unexpected non-string 'k' field (...), ...".
template <class F>
auto readByTag(const JsonCursor& c, std::string_view label, std::string_view tagKey,
               const std::vector<std::string_view>& names, F&& f) -> std::invoke_result_t<F&, std::size_t> {
  if (!c.value().isObject())
    return c.fail(util::contextMessage(label, util::typeMismatchMessage("Object", c.kind())));
  std::string expected = "expected it to be one of [";
  for (std::size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : "") + std::string(names[i]);
  expected += "]";
  const Json* tag = c.value().find(tagKey);
  if (tag == nullptr) return c.fail("No '" + std::string(tagKey) + "' field, " + expected);
  if (!tag->isString()) {
    std::string shown;
    dap::showsPrec(shown, 0, *tag);
    return c.fail("Unexpected non-string '" + std::string(tagKey) + "' field (" + shown + "), " + expected);
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (tag->asString() == names[i]) return f(i);
  return c.fail("Unknown '" + std::string(tagKey) + "' field " + tag->asString() + ", " + expected);
}

}  // namespace

// ---- Michelson literals of the chain types ----

util::Expected<mpz_class, std::string> readMichelsonNatural(const std::string& text) {
  auto l = lexLiteral(text);
  if (!l || l->kind != Literal::Int || l->n < 0) return util::makeUnexpected(notAValue("nat", text));
  return l->n;
}

util::Expected<Mutez, std::string> readMichelsonMutez(const std::string& text) {
  auto l = lexLiteral(text);
  if (!l || l->kind != Literal::Int) return util::makeUnexpected(notAValue("mutez", text));
  auto m = tezos::mkMutez(l->n);
  if (!m) return util::makeUnexpected(notAValue("mutez", text));
  return m.value();
}

util::Expected<Timestamp, std::string> readMichelsonTimestamp(const std::string& text) {
  auto l = lexLiteral(text);
  if (l && l->kind == Literal::Int) return tezos::secondsToTimestamp(l->n);
  if (l && l->kind == Literal::String)
    if (auto t = tezos::timestampFromText(l->s)) return *t;
  return util::makeUnexpected(notAValue("timestamp", text));
}

util::Expected<ChainId, std::string> readMichelsonChainId(const std::string& text) {
  auto l = lexLiteral(text);
  if (l && (l->kind == Literal::String || l->kind == Literal::Bytes)) {
    auto c = l->kind == Literal::String ? tezos::parseChainId(l->s) : tezos::mkChainId(l->b);
    if (c) return c.value();
    return util::makeUnexpected(tezos::displayParseChainIdError(c.error()));
  }
  return util::makeUnexpected(notAValue("chain_id", text));
}

util::Expected<tezos::crypto::KeyHash, std::string> readMichelsonKeyHash(const std::string& text) {
  auto l = lexLiteral(text);
  if (l && (l->kind == Literal::String || l->kind == Literal::Bytes)) {
    auto k = l->kind == Literal::String ? tezos::crypto::parseKeyHash(l->s) : tezos::crypto::keyHashFromRawBytes(l->b);
    if (k) return k.value();
    return util::makeUnexpected(tezos::crypto::buildCryptoParseError(k.error()));
  }
  return util::makeUnexpected(notAValue("key_hash", text));
}

// ---- launch records ----

util::Decoded<TarvekLaunchRequest> readTarvekLaunchRequest(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kLaunchRequest); !o) return util::makeUnexpected(std::move(o).error());
  TarvekLaunchRequest r;
  TRY_FIELD(r.seqTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "seq", util::readInt64));
  TRY_FIELD(r.typeTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "type", readTextMember));
  TRY_FIELD(r.commandTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "command", readTextMember));
  TRY_FIELD(r.argumentsTarvekLaunchRequest,
            util::recordField(c, kLaunchRequest, "arguments",
                              [](const JsonCursor& a) -> Decoded<LazyJson> { return LazyJson{a.value()}; }));
  return r;
}

util::Decoded<TarvekVotingPowers> readTarvekVotingPowers(const JsonCursor& c) {
  return readByTag(c, "VotingPowers", "kind", {"simple"}, [&](std::size_t) -> Decoded<TarvekVotingPowers> {
    if (auto o = util::expectRecordObject(c, kVotingPowersInfo); !o) return util::makeUnexpected(std::move(o).error());
    SimpleVotingPowersInfo info;
    auto contents = util::recordField(c, kVotingPowersInfo, "contents", [](const JsonCursor& m) -> Decoded<SimpleVotingPowersInfo> {
      SimpleVotingPowersInfo i;
      auto all = util::forEachMember(m, "Map", [&](const std::string& key, const JsonCursor& v) -> Decoded<void> {
        auto k = michelsonJsonFromJsonKey<tezos::crypto::KeyHash>(v, key, readMichelsonKeyHash);
        if (!k) return util::makeUnexpected(std::move(k).error());
        auto n = michelsonMember<mpz_class>(v, readMichelsonNatural);
        if (!n) return util::makeUnexpected(std::move(n).error());
        i.contentsSimpleVotingPowersInfo.insert_or_assign(std::move(k).value(), std::move(n).value());
        return {};
      });
      if (!all) return util::makeUnexpected(std::move(all).error());
      return i;
    });
    TRY_FIELD(info, std::move(contents));
    return TarvekVotingPowers(SimpleVotingPowers{std::move(info)});
  });
}

util::Decoded<TarvekContractEnvArguments> readTarvekContractEnvArguments(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kContractEnv); !o) return util::makeUnexpected(std::move(o).error());
  TarvekContractEnvArguments r;
  auto self = [](const JsonCursor& a) { return tezos::parseJSONAddress(tezos::address::AddressKindContract, a); };
  auto party = [](const JsonCursor& a) {
    return tezos::parseJSONAddressOfKinds(std::vector<tezos::address::AddressKind>{tezos::address::AddressKindImplicit, tezos::address::AddressKindContract}, a);
  };
  TRY_FIELD(r.nowTarvekContractEnvArguments, util::recordOptionalField(c, "now", [](const JsonCursor& a) {
              return michelsonMember<Timestamp>(a, readMichelsonTimestamp);
            }));
  TRY_FIELD(r.balanceTarvekContractEnvArguments, util::recordOptionalField(c, "balance", [](const JsonCursor& a) {
              return michelsonMember<Mutez>(a, readMichelsonMutez);
            }));
  TRY_FIELD(r.amountTarvekContractEnvArguments, util::recordOptionalField(c, "amount", [](const JsonCursor& a) {
              return michelsonMember<Mutez>(a, readMichelsonMutez);
            }));
  TRY_FIELD(r.selfTarvekContractEnvArguments, util::recordOptionalField(c, "self", self));
  TRY_FIELD(r.sourceTarvekContractEnvArguments, util::recordOptionalField(c, "source", party));
  TRY_FIELD(r.senderTarvekContractEnvArguments, util::recordOptionalField(c, "sender", party));
  TRY_FIELD(r.chainIdTarvekContractEnvArguments, util::recordOptionalField(c, "chainId", [](const JsonCursor& a) {
              return michelsonMember<ChainId>(a, readMichelsonChainId);
            }));
  TRY_FIELD(r.levelTarvekContractEnvArguments, util::recordOptionalField(c, "level", [](const JsonCursor& a) {
              return michelsonMember<mpz_class>(a, readMichelsonNatural);
            }));
  TRY_FIELD(r.votingPowersTarvekContractEnvArguments, util::recordOptionalField(c, "votingPowers", readTarvekVotingPowers));
  auto natural = [](const JsonCursor& a) { return michelsonMember<mpz_class>(a, readMichelsonNatural); };
  TRY_FIELD(r.instrLimitTarvekContractEnvArguments, util::recordOptionalField(c, "instrLimit", natural));
  TRY_FIELD(r.maxValueBytesTarvekContractEnvArguments, util::recordOptionalField(c, "maxValueBytes", natural));
  TRY_FIELD(r.maxRunBytesTarvekContractEnvArguments, util::recordOptionalField(c, "maxRunBytes", natural));
  return r;
}

util::Decoded<TarvekLaunchRequestArguments> readTarvekLaunchRequestArguments(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kLaunchArguments); !o) return util::makeUnexpected(std::move(o).error());
  TarvekLaunchRequestArguments r;
  TRY_FIELD(r.noDebugTarvekLaunchRequestArguments, util::recordOptionalField(c, "noDebug", readBoolMember));
  TRY_FIELD(r.programTarvekLaunchRequestArguments, util::recordOptionalField(c, "program", readTextMember));
  TRY_FIELD(r.entrypointOrOnChainViewTarvekLaunchRequestArguments,
            util::recordOptionalField(c, "entrypointOrOnChainView", readTextMember));
  TRY_FIELD(r.storageTarvekLaunchRequestArguments, util::recordOptionalField(c, "storage", readTextMember));
  TRY_FIELD(r.parameterTarvekLaunchRequestArguments, util::recordOptionalField(c, "parameter", readTextMember));
  TRY_FIELD(r.contractEnvTarvekLaunchRequestArguments,
            util::recordOptionalField(c, "contractEnv", readTarvekContractEnvArguments));
  return r;
}

void showsPrec(std::string& out, int prec, const TarvekLaunchRequest& r) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "TarvekLaunchRequest {seqTarvekLaunchRequest = ";
    util::showsAt(out, 0, r.seqTarvekLaunchRequest);
    out += ", typeTarvekLaunchRequest = ";
    util::showsAt(out, 0, r.typeTarvekLaunchRequest);
    out += ", commandTarvekLaunchRequest = ";
    util::showsAt(out, 0, r.commandTarvekLaunchRequest);
    out += ", argumentsTarvekLaunchRequest = ";
    showsPrec(out, 0, r.argumentsTarvekLaunchRequest);
    out += '}';
  });
}

util::Expected<NameType, own::Message> parseNameType(const std::optional<std::string>& text) {
  NameType fallback = EntrypointName{michelson::untyped::defaultEpName()};
  if (!text) return fallback;
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = text->find(',', from);
    parts.push_back(text->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (parts.size() != 2) return fallback;
  if (parts[1] == "entrypoint") {
    auto e = michelson::untyped::epNameFromText(parts[0]);
    if (!e) return util::makeUnexpected(own::mkMessage("Could not parse entrypoint", e.error()));
    return NameType(EntrypointName{e.value()});
  }
  if (parts[1] == "on-chain view") {
    auto v = michelson::internal::mkViewName(parts[0]);
    if (!v) return util::makeUnexpected(own::mkMessage("Could not parse on-chain view",
                                                       michelson::internal::renderBadViewNameError(v.error())));
    return NameType(ViewName{v.value()});
  }
  return fallback;
}

// ---- the adapter's own requests ----

namespace {

Decoded<TarvekParseValueRequestArguments> readParseValueArguments(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kParseValueArguments); !o) return util::makeUnexpected(std::move(o).error());
  TarvekParseValueRequestArguments r;
  TRY_FIELD(r.valueTarvekParseValueRequestArguments, util::recordField(c, kParseValueArguments, "value", readTextMember));
  TRY_FIELD(r.categoryTarvekParseValueRequestArguments,
            util::recordField(c, kParseValueArguments, "category", readTextMember));
  TRY_FIELD(r.onChainViewTypeTarvekParseValueRequestArguments,
            util::recordOptionalField(c, "onChainViewType", readTextMember));
  TRY_FIELD(r.entrypointTypeTarvekParseValueRequestArguments,
            util::recordOptionalField(c, "entrypointType", readTextMember));
  return r;
}

Decoded<TarvekGetContractMetadataRequestArguments> readMetadataArguments(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kMetadataArguments); !o) return util::makeUnexpected(std::move(o).error());
  TarvekGetContractMetadataRequestArguments r;
  TRY_FIELD(r.fileTarvekGetContractMetadataRequestArguments,
            util::recordField(c, kMetadataArguments, "file", readTextMember));
  TRY_FIELD(r.logDirTarvekGetContractMetadataRequestArguments, util::recordOptionalField(c, "logDir", readTextMember));
  return r;
}

// The four members of a request record of the extension.
template <class R, class A, class ReadArgs>
Decoded<R> readRequestRecord(const JsonCursor& c, RecordName name, ReadArgs readArgs) {
  if (auto o = util::expectRecordObject(c, name); !o) return util::makeUnexpected(std::move(o).error());
  std::int64_t seq = 0;
  std::string type, command;
  A args;
  TRY_FIELD(seq, util::recordField(c, name, "seq", util::readInt64));
  TRY_FIELD(type, util::recordField(c, name, "type", readTextMember));
  TRY_FIELD(command, util::recordField(c, name, "command", readTextMember));
  TRY_FIELD(args, util::recordField(c, name, "arguments", readArgs));
  return R{seq, std::move(type), std::move(command), std::move(args)};
}

}  // namespace

util::Decoded<TarvekSpecificRequest> readTarvekSpecificRequest(const JsonCursor& c) {
  return readByTag(c, "Request", "command", {"parseValue", "getContractMetadata"},
                   [&](std::size_t i) -> Decoded<TarvekSpecificRequest> {
                     if (i == 0) {
                       auto r = readRequestRecord<TarvekParseValueRequest, TarvekParseValueRequestArguments>(
                           c, kParseValueRequest, readParseValueArguments);
                       if (!r) return util::makeUnexpected(std::move(r).error());
                       return TarvekSpecificRequest(ParseValueRequest{std::move(r).value()});
                     }
                     auto r = readRequestRecord<TarvekGetContractMetadataRequest,
                                                TarvekGetContractMetadataRequestArguments>(c, kMetadataRequest,
                                                                                           readMetadataArguments);
                     if (!r) return util::makeUnexpected(std::move(r).error());
                     return TarvekSpecificRequest(GetContractMetadataRequest{std::move(r).value()});
                   });
}

Json contractMetadataToJson(const ContractMetadata& m) {
  std::vector<util::JsonMember> eps, views;
  for (const auto& [name, ty] : m.entrypointsContractMetadata)
    eps.push_back({name.unEpName.empty() ? std::string("default") : name.unEpName, Json(ty)});
  for (const auto& [name, ty] : m.onChainViewsContractMetadata) views.push_back({name, Json(ty)});
  return Json::object({{"entrypoints", Json::object(std::move(eps))},
                       {"onChainViews", Json::object(std::move(views))},
                       {"parameterType", Json(m.parameterTypeContractMetadata)},
                       {"storageType", Json(m.storageTypeContractMetadata)}});
}

Json getContractMetadataResponseToJson(const TarvekGetContractMetadataResponse& r) {
  return Json::object({{"contractMetadata", contractMetadataToJson(r.contractMetadataTarvekGetContractMetadataResponse)},
                       {"request_seq", Json(r.request_seqTarvekGetContractMetadataResponse)},
                       {"seq", Json(r.seqTarvekGetContractMetadataResponse)},
                       {"success", Json(r.successTarvekGetContractMetadataResponse)}});
}

void showsPrec(std::string& out, int prec, const TarvekSpecificRequest& r) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    if (const auto* p = std::get_if<ParseValueRequest>(&r)) {
      const auto& q = p->request;
      const auto& a = q.argumentsTarvekParseValueRequest;
      out += "ParseValueRequest (TarvekParseValueRequest {seqTarvekParseValueRequest = " +
             std::to_string(q.seqTarvekParseValueRequest) + ", typeTarvekParseValueRequest = ";
      util::showsAt(out, 0, q.typeTarvekParseValueRequest);
      out += ", commandTarvekParseValueRequest = ";
      util::showsAt(out, 0, q.commandTarvekParseValueRequest);
      out += ", argumentsTarvekParseValueRequest = TarvekParseValueRequestArguments {valueTarvekParseValueRequestArguments = ";
      util::showsAt(out, 0, a.valueTarvekParseValueRequestArguments);
      out += ", categoryTarvekParseValueRequestArguments = ";
      util::showsAt(out, 0, a.categoryTarvekParseValueRequestArguments);
      out += ", onChainViewTypeTarvekParseValueRequestArguments = ";
      util::showsAt(out, 0, a.onChainViewTypeTarvekParseValueRequestArguments);
      out += ", entrypointTypeTarvekParseValueRequestArguments = ";
      util::showsAt(out, 0, a.entrypointTypeTarvekParseValueRequestArguments);
      out += "}})";
    } else {
      const auto& q = std::get<GetContractMetadataRequest>(r).request;
      const auto& a = q.argumentsTarvekGetContractMetadataRequest;
      out += "GetContractMetadataRequest (TarvekGetContractMetadataRequest {seqTarvekGetContractMetadataRequest = " +
             std::to_string(q.seqTarvekGetContractMetadataRequest) + ", typeTarvekGetContractMetadataRequest = ";
      util::showsAt(out, 0, q.typeTarvekGetContractMetadataRequest);
      out += ", commandTarvekGetContractMetadataRequest = ";
      util::showsAt(out, 0, q.commandTarvekGetContractMetadataRequest);
      out += ", argumentsTarvekGetContractMetadataRequest = TarvekGetContractMetadataRequestArguments "
             "{fileTarvekGetContractMetadataRequestArguments = ";
      util::showsAt(out, 0, a.fileTarvekGetContractMetadataRequestArguments);
      out += ", logDirTarvekGetContractMetadataRequestArguments = ";
      util::showsAt(out, 0, a.logDirTarvekGetContractMetadataRequestArguments);
      out += "}})";
    }
  });
}

}  // namespace tarvek::debugger::dap
