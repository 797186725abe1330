/*
 * Decodes the debugger's launch request and the adapter's two further requests, parseValue and
 * getContractMetadata, from JSON into records, and turns requests and responses back into JSON or
 * text. A reader takes a cursor, checks that it stands on a record object, then fills its fields
 * one after another; the first failure ends the read and becomes the result. Launch requests are
 * decoded in two stages, since the outer record keeps its arguments as raw JSON for a separate
 * reader. Members holding Michelson values are typechecked while they are decoded. The text side
 * has two independent families: showsPrec appends a constructor-style rendering to a string, while
 * displayText returns nested labelled entries.
 */
#include "tarvek/debugger/dap/tarvek.hpp"

#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/michelson/typed/host.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::dap {

namespace {

using util::Decoded;
using util::JsonCursor;
using util::RecordName;

// Each RecordName pairs a record's constructor name with its qualified name. The readers hand the
// same constant to expectRecordObject and to every recordField call for that record, so both
// always speak of the same record.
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

// ---- Michelson values ----

// The text as a Michelson value of H's type, read from the source "debugger input": parsed,
// macro-expanded, typechecked and mapped to the host value; a failure is the value-read error's
// text ("... Failed to parse the value: ..." or "... Invalid value for required type: ...").
template <class H>
util::Expected<H, std::string> readMichelsonHostValue(const std::string& text) {
  // H alone fixes the expected Michelson type: isoTSing supplies the type to check against here
  // and fromVal converts the checked value back below. Both must be instantiated with the same H.
  auto v = michelson::runtime::readTypedValue(michelson::typed::host::isoTSing<H>(),
                                              michelson::runtime::debuggerInputSource(), text);
  // The structured error is flattened to text at this point, because the JSON readers that call
  // this accept only a string as the failure.
  if (!v) return util::makeUnexpected(michelson::runtime::buildValueReadError(v.error()));
  return michelson::typed::host::fromVal<H>(v.value());
}

// T is the type delivered to the record and is given explicitly, while Read is deduced from the
// reader passed in. T has to match what that reader yields, which need not be the host type:
// naturals are checked as the host Natural but delivered as mpz_class.
template <class T, class Read>
Decoded<MichelsonJson<T>> michelsonMember(const JsonCursor& c, Read read) {
  return michelsonJsonFromJson<T>(c, read);
}

// These two wrappers give the util readers the plain cursor-to-Decoded shape that recordField and
// recordOptionalField take as a callback. The text one also fixes the type label "Text" in one
// place.
Decoded<bool> readBoolMember(const JsonCursor& c) { return util::readBool(c); }
Decoded<std::string> readTextMember(const JsonCursor& c) { return util::readTextAs(c, "Text"); }

// "No 'k' field, ...", "Unknown 'k' field v, ...", "Unexpected non-string 'k' field (...), ...".
template <class F>
auto readByTag(const JsonCursor& c, std::string_view label, std::string_view tagKey,
               const std::vector<std::string_view>& names, F&& f) -> std::invoke_result_t<F&, std::size_t> {
  // The object check comes first because the tag lookup below needs an object. The label is used
  // only in this message; the later failures name the tag key instead.
  if (!c.value().isObject())
    return c.fail(util::contextMessage(label, util::typeMismatchMessage("Object", c.kind())));
  // The list of accepted names is built up front since all three failures below end with it. For
  // parseValue and getContractMetadata it reads "expected it to be one of [parseValue,
  // getContractMetadata]"; the separator is added from the second name on.
  std::string expected = "expected it to be one of [";
  for (std::size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : "") + std::string(names[i]);
  expected += "]";
  const Json* tag = c.value().find(tagKey);
  if (tag == nullptr) return c.fail("No '" + std::string(tagKey) + "' field, " + expected);
  // A tag of another JSON type is shown in its rendered form, because asString is meant for string
  // values only. This check therefore has to stay ahead of the comparison loop.
  if (!tag->isString()) {
    std::string shown;
    dap::showsPrec(shown, 0, *tag);
    return c.fail("Unexpected non-string '" + std::string(tagKey) + "' field (" + shown + "), " + expected);
  }
  // The callback gets the position of the matching name, not the name itself, so the order of the
  // names list is part of the contract with each caller. The comparison is exact, including letter
  // case.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (tag->asString() == names[i]) return f(i);
  return c.fail("Unknown '" + std::string(tagKey) + "' field " + tag->asString() + ", " + expected);
}

}  // namespace

// ---- Michelson values of the chain types ----

util::Expected<mpz_class, std::string> readMichelsonNatural(const std::string& text) {
  // The host type Natural is a wrapper around the big integer, so a successful read is unwrapped
  // here. An error passes through map untouched.
  return readMichelsonHostValue<michelson::typed::host::Natural>(text).map(
      [](michelson::typed::host::Natural n) { return std::move(n.unNatural); });
}

// Unlike Natural, Mutez is used directly as the host type and needs no unwrapping. The timestamp,
// chain id and key hash readers below follow the same pattern, and differ only in the type the
// text is checked against.
util::Expected<Mutez, std::string> readMichelsonMutez(const std::string& text) {
  return readMichelsonHostValue<Mutez>(text);
}

util::Expected<Timestamp, std::string> readMichelsonTimestamp(const std::string& text) {
  return readMichelsonHostValue<Timestamp>(text);
}

util::Expected<ChainId, std::string> readMichelsonChainId(const std::string& text) {
  return readMichelsonHostValue<ChainId>(text);
}

util::Expected<tezos::crypto::KeyHash, std::string> readMichelsonKeyHash(const std::string& text) {
  return readMichelsonHostValue<tezos::crypto::KeyHash>(text);
}

// ---- launch records ----

util::Decoded<TarvekLaunchRequest> readTarvekLaunchRequest(const JsonCursor& c) {
  // The type and command members are only required to be text here; their values are stored
  // without being compared to anything.
  if (auto o = util::expectRecordObject(c, kLaunchRequest); !o) return util::makeUnexpected(std::move(o).error());
  TarvekLaunchRequest r;
  TRY_FIELD(r.seqTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "seq", util::readInt64));
  TRY_FIELD(r.typeTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "type", readTextMember));
  TRY_FIELD(r.commandTarvekLaunchRequest, util::recordField(c, kLaunchRequest, "command", readTextMember));
  // The arguments are copied as raw JSON, not decoded, so badly formed launch arguments do not
  // make this read fail. Their errors appear only when readTarvekLaunchRequestArguments is run on
  // them.
  TRY_FIELD(r.argumentsTarvekLaunchRequest,
            util::recordField(c, kLaunchRequest, "arguments",
                              [](const JsonCursor& a) -> Decoded<LazyJson> { return LazyJson{a.value()}; }));
  return r;
}

namespace {
// Lua clients write an empty table as an empty array: an object with no members.
bool isEmptyLuaTable(const JsonCursor& c) { return c.value().isArray() && c.value().asArray().empty(); }
}  // namespace

// The "kind" member selects the form of voting powers before anything else is read. As "simple" is
// the only accepted name, the callback ignores the index; a second name in the list would need a
// branch on it.
util::Decoded<TarvekVotingPowers> readTarvekVotingPowers(const JsonCursor& c) {
  return readByTag(c, "VotingPowers", "kind", {"simple"}, [&](std::size_t) -> Decoded<TarvekVotingPowers> {
    if (auto o = util::expectRecordObject(c, kVotingPowersInfo); !o) return util::makeUnexpected(std::move(o).error());
    SimpleVotingPowersInfo info;
    // The contents are read into a separate record, which is moved into info only after every
    // member has decoded. A failure part way through the map therefore never yields a partly
    // filled result.
    auto contents = util::recordField(c, kVotingPowersInfo, "contents", [](const JsonCursor& m) -> Decoded<SimpleVotingPowersInfo> {
      SimpleVotingPowersInfo i;
      // An empty array has to be caught before forEachMember, which is given the value as a "Map"
      // of members. The result is then a record with no voting powers, the same as for an empty
      // object.
      if (isEmptyLuaTable(m)) return i;
      auto all = util::forEachMember(m, "Map", [&](const std::string& key, const JsonCursor& v) -> Decoded<void> {
        // The key hash comes from the member's name, not from its value. The value's cursor is
        // passed along with the name, since a name has no cursor of its own.
        auto k = michelsonJsonFromJsonKey<tezos::crypto::KeyHash>(v, key, readMichelsonKeyHash);
        if (!k) return util::makeUnexpected(std::move(k).error());
        auto n = michelsonMember<mpz_class>(v, readMichelsonNatural);
        if (!n) return util::makeUnexpected(std::move(n).error());
        // Entries are keyed by the decoded hash, not by the text. If two member names decode to
        // equal hashes, the one visited later replaces the earlier number instead of causing an
        // error.
        i.contentsSimpleVotingPowersInfo.insert_or_assign(std::move(k).value(), std::move(n).value());
        return {};
      });
      if (!all) return util::makeUnexpected(std::move(all).error());
      return i;
    });
    // The decoded contents already hold either a record or an error, so the same macro that
    // handles field readers can unwrap them and return the error from the callback.
    TRY_FIELD(info, std::move(contents));
    return TarvekVotingPowers(SimpleVotingPowers{std::move(info)});
  });
}

// Every member of the environment is optional, so an empty object is as acceptable as the empty
// array that a Lua client sends. Fields are read in the order written, and when several are wrong
// only the first one in this order is reported.
util::Decoded<TarvekContractEnvArguments> readTarvekContractEnvArguments(const JsonCursor& c) {
  // This test must stay ahead of the record check, which asks for an object. Only an empty array
  // gets the default record; an array with elements goes on to that check.
  if (isEmptyLuaTable(c)) return TarvekContractEnvArguments{};
  if (auto o = util::expectRecordObject(c, kContractEnv); !o) return util::makeUnexpected(std::move(o).error());
  TarvekContractEnvArguments r;
  // The contract's own address is parsed for the contract kind alone, while source and sender
  // below may be either implicit accounts or contracts. Using the wider parser for self would let
  // an implicit account stand as the running contract.
  auto self = [](const JsonCursor& a) { return tezos::parseJSONAddress(tezos::address::AddressKindContract, a); };
  auto party = [](const JsonCursor& a) {
    return tezos::parseJSONAddressOfKinds(std::vector<tezos::address::AddressKind>{tezos::address::AddressKindImplicit, tezos::address::AddressKindContract}, a);
  };
  // The chain values go through michelsonMember, so each is checked against its own Michelson
  // type: a timestamp here, then mutez for balance and amount, a chain id and a natural for the
  // level.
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
  // The four limits share one reader. Reading them as Michelson naturals into mpz_class rules out
  // negative numbers and sets no upper bound here, so code that needs a machine integer has to do
  // its own range check.
  auto natural = [](const JsonCursor& a) { return michelsonMember<mpz_class>(a, readMichelsonNatural); };
  TRY_FIELD(r.instrLimitTarvekContractEnvArguments, util::recordOptionalField(c, "instrLimit", natural));
  TRY_FIELD(r.maxValueBytesTarvekContractEnvArguments, util::recordOptionalField(c, "maxValueBytes", natural));
  TRY_FIELD(r.maxRunBytesTarvekContractEnvArguments, util::recordOptionalField(c, "maxRunBytes", natural));
  TRY_FIELD(r.recordingLimitTarvekContractEnvArguments, util::recordOptionalField(c, "recordingLimit", natural));
  return r;
}

// This is the second stage of reading a launch request, run on the JSON kept in its arguments
// member. All members are optional, so deciding whether a missing one matters is left to the
// caller.
util::Decoded<TarvekLaunchRequestArguments> readTarvekLaunchRequestArguments(const JsonCursor& c) {
  if (auto o = util::expectRecordObject(c, kLaunchArguments); !o) return util::makeUnexpected(std::move(o).error());
  TarvekLaunchRequestArguments r;
  TRY_FIELD(r.noDebugTarvekLaunchRequestArguments, util::recordOptionalField(c, "noDebug", readBoolMember));
  TRY_FIELD(r.programTarvekLaunchRequestArguments, util::recordOptionalField(c, "program", readTextMember));
  // The combined name stays one string at this stage. parseNameType later splits it into a name
  // and a kind, and applies the default when it is absent.
  TRY_FIELD(r.entrypointOrOnChainViewTarvekLaunchRequestArguments,
            util::recordOptionalField(c, "entrypointOrOnChainView", readTextMember));
  // Storage and parameter are kept as the user's text. Their Michelson types depend on the
  // contract, which this reader does not have, so unlike the environment values they are not
  // typechecked here.
  TRY_FIELD(r.storageTarvekLaunchRequestArguments, util::recordOptionalField(c, "storage", readTextMember));
  TRY_FIELD(r.parameterTarvekLaunchRequestArguments, util::recordOptionalField(c, "parameter", readTextMember));
  // The nested environment is decoded at once, in contrast to the arguments of the launch request
  // itself. A bad address or amount inside it therefore fails the whole arguments record.
  TRY_FIELD(r.contractEnvTarvekLaunchRequestArguments,
            util::recordOptionalField(c, "contractEnv", readTarvekContractEnvArguments));
  return r;
}

// Like the other showsPrec overloads here, this appends to out and leaves what is already there.
// The field labels are literal strings, so renaming a member does not change the shown text unless
// the label is edited too.
void showsPrec(std::string& out, int prec, const SimpleVotingPowersInfo& r) {
  util::showRecord(out, prec, "SimpleVotingPowersInfo",
                   util::field("contentsSimpleVotingPowersInfo", r.contentsSimpleVotingPowersInfo));
}

// std::get throws if the variant holds a different alternative. This is sound while
// SimpleVotingPowers is the only form that exists; a new form needs a branch here as well as a new
// name in readTarvekVotingPowers.
void showsPrec(std::string& out, int prec, const TarvekVotingPowers& r) {
  util::showCon(out, prec, "SimpleVotingPowers", std::get<SimpleVotingPowers>(r).info);
}

// The order of the fields here is the order of the output and is independent of the order of
// reading: recordingLimit is shown before the two byte limits but read after them.
void showsPrec(std::string& out, int prec, const TarvekContractEnvArguments& r) {
  util::showRecord(out, prec, "TarvekContractEnvArguments",
                   util::field("nowTarvekContractEnvArguments", r.nowTarvekContractEnvArguments),
                   util::field("balanceTarvekContractEnvArguments", r.balanceTarvekContractEnvArguments),
                   util::field("amountTarvekContractEnvArguments", r.amountTarvekContractEnvArguments),
                   util::field("selfTarvekContractEnvArguments", r.selfTarvekContractEnvArguments),
                   util::field("sourceTarvekContractEnvArguments", r.sourceTarvekContractEnvArguments),
                   util::field("senderTarvekContractEnvArguments", r.senderTarvekContractEnvArguments),
                   util::field("chainIdTarvekContractEnvArguments", r.chainIdTarvekContractEnvArguments),
                   util::field("levelTarvekContractEnvArguments", r.levelTarvekContractEnvArguments),
                   util::field("votingPowersTarvekContractEnvArguments", r.votingPowersTarvekContractEnvArguments),
                   util::field("instrLimitTarvekContractEnvArguments", r.instrLimitTarvekContractEnvArguments),
                   util::field("recordingLimitTarvekContractEnvArguments", r.recordingLimitTarvekContractEnvArguments),
                   util::field("maxValueBytesTarvekContractEnvArguments", r.maxValueBytesTarvekContractEnvArguments),
                   util::field("maxRunBytesTarvekContractEnvArguments", r.maxRunBytesTarvekContractEnvArguments));
}

void showsPrec(std::string& out, int prec, const TarvekLaunchRequestArguments& r) {
  util::showRecord(
      out, prec, "TarvekLaunchRequestArguments",
      util::field("noDebugTarvekLaunchRequestArguments", r.noDebugTarvekLaunchRequestArguments),
      util::field("programTarvekLaunchRequestArguments", r.programTarvekLaunchRequestArguments),
      util::field("entrypointOrOnChainViewTarvekLaunchRequestArguments",
                  r.entrypointOrOnChainViewTarvekLaunchRequestArguments),
      util::field("storageTarvekLaunchRequestArguments", r.storageTarvekLaunchRequestArguments),
      util::field("parameterTarvekLaunchRequestArguments", r.parameterTarvekLaunchRequestArguments),
      util::field("contractEnvTarvekLaunchRequestArguments", r.contractEnvTarvekLaunchRequestArguments));
}

// The arguments are shown from the raw JSON they are stored as, so this works even when they would
// not decode as launch arguments.
void showsPrec(std::string& out, int prec, const TarvekLaunchRequest& r) {
  util::showRecord(out, prec, "TarvekLaunchRequest", util::field("seqTarvekLaunchRequest", r.seqTarvekLaunchRequest),
                   util::field("typeTarvekLaunchRequest", r.typeTarvekLaunchRequest),
                   util::field("commandTarvekLaunchRequest", r.commandTarvekLaunchRequest),
                   util::field("argumentsTarvekLaunchRequest", r.argumentsTarvekLaunchRequest));
}

// Because the arguments are written back from the stored JSON value, members that the arguments
// reader does not know survive a decode and encode unchanged.
Json toJSONTarvekLaunchRequest(const TarvekLaunchRequest& r) {
  return Json::object({{"seq", Json(r.seqTarvekLaunchRequest)},
                       {"type", Json(r.typeTarvekLaunchRequest)},
                       {"command", Json(r.commandTarvekLaunchRequest)},
                       {"arguments", r.argumentsTarvekLaunchRequest.unLazyJson}});
}

// Splits text of the form "name,kind" into an entrypoint or an on-chain view.
// "transfer,entrypoint" gives the entrypoint transfer and "total,on-chain view" gives the view
// total. Absent text, a different number of parts or an unknown kind all give the default
// entrypoint without an error; an error arises only when the kind is recognised and the name is
// rejected.
util::Expected<NameType, own::Message> parseNameType(const std::optional<std::string>& text) {
  NameType fallback = EntrypointName{michelson::untyped::defaultEpName()};
  if (!text) return fallback;
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Empty parts are kept, so the count is always one more than the number of commas. For "a,b" the
  // first pass finds the comma at 1, stores "a" and continues from 2; the second finds none,
  // stores "b" and stops. "a," yields "a" and an empty part, and empty text yields a single empty
  // part.
  for (;;) {
    std::size_t comma = text->find(',', from);
    parts.push_back(text->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Exactly two parts are needed, so "a" and "a,b,entrypoint" both fall back to the default.
  // Nothing is trimmed either: "a, entrypoint" has the kind " entrypoint" with a leading space,
  // which matches neither case below.
  if (parts.size() != 2) return fallback;
  if (parts[1] == "entrypoint") {
    auto e = michelson::untyped::epNameFromText(parts[0]);
    if (!e) return util::makeUnexpected(own::mkMessage("Could not parse entrypoint", e.error()));
    return NameType(EntrypointName{e.value()});
  }
  // View names are checked by mkViewName, not by the entrypoint rules, and its error is rendered
  // to text before it is wrapped in the message.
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

// The value and its category are mandatory, while the two type texts are optional. The category is
// taken as any text and the optional types are not checked against it, so whoever handles the
// request must do that matching.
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

// Only the file is mandatory. A missing log directory is kept as an absent optional, which stays
// distinct from an empty path.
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
  // Shared by both adapter requests: A is the type of the arguments and readArgs its reader. A
  // failure inside the arguments is returned as the failure of the whole request.
  if (auto o = util::expectRecordObject(c, name); !o) return util::makeUnexpected(std::move(o).error());
  std::int64_t seq = 0;
  std::string type, command;
  A args;
  TRY_FIELD(seq, util::recordField(c, name, "seq", util::readInt64));
  TRY_FIELD(type, util::recordField(c, name, "type", readTextMember));
  TRY_FIELD(command, util::recordField(c, name, "command", readTextMember));
  TRY_FIELD(args, util::recordField(c, name, "arguments", readArgs));
  // R is initialised by position, so its members must be declared in the order seq, type, command,
  // arguments. As type and command are both strings, swapping them in the record would still
  // compile and silently exchange their values.
  return R{seq, std::move(type), std::move(command), std::move(args)};
}

}  // namespace

// The "command" member picks the record to decode, and index 0 is parseValue because it stands
// first in the list. Every other index is treated as getContractMetadata, so a third command needs
// its own branch as well as a name. The member is then read again as an ordinary field of the
// chosen record.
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

// The default entrypoint is held as an empty name internally and written as "default" in JSON.
// fromJSONKeyEpName does the reverse, and the two must change together or keys will not survive a
// round trip.
std::string toJSONKeyEpName(const michelson::untyped::EpName& e) {
  return e.unEpName.empty() ? std::string("default") : e.unEpName;
}

// "default" turns into the empty name, so a lookup by it finds the default entrypoint. Any other
// key becomes the name unchanged.
michelson::untyped::EpName fromJSONKeyEpName(std::string_view key) {
  if (key == "default") return michelson::untyped::EpName{};
  return michelson::untyped::EpName{std::string(key)};
}

// Entrypoints and views become objects keyed by name, with the type text as each value. Only
// entrypoint names need translating, as an empty one must appear as "default"; view names are used
// as they are.
Json contractMetadataToJson(const ContractMetadata& m) {
  std::vector<util::JsonMember> eps, views;
  for (const auto& [name, ty] : m.entrypointsContractMetadata) eps.push_back({toJSONKeyEpName(name), Json(ty)});
  for (const auto& [name, ty] : m.onChainViewsContractMetadata) views.push_back({name, Json(ty)});
  return Json::object({{"entrypoints", Json::object(std::move(eps))},
                       {"onChainViews", Json::object(std::move(views))},
                       {"parameterType", Json(m.parameterTypeContractMetadata)},
                       {"storageType", Json(m.storageTypeContractMetadata)}});
}

Json getContractMetadataResponseToJson(const TarvekGetContractMetadataResponse& r) {
  // A standard response, the metadata in its body; the top-level copy stays for older callers.
  Json metadata = contractMetadataToJson(r.contractMetadataTarvekGetContractMetadataResponse);
  // The command and type are fixed literals, as the record does not carry them, whereas the
  // sequence numbers and success flag come from the record. request_seq is what lets a client
  // match the response to its request. The metadata is used twice in this expression, so it is
  // copied and not moved.
  return Json::object({{"body", Json::object({{"contractMetadata", metadata}})},
                       {"command", Json("getContractMetadata")},
                       {"contractMetadata", metadata},
                       {"request_seq", Json(r.request_seqTarvekGetContractMetadataResponse)},
                       {"seq", Json(r.seqTarvekGetContractMetadataResponse)},
                       {"success", Json(r.successTarvekGetContractMetadataResponse)},
                       {"type", Json("response")}});
}

void showsPrec(std::string& out, int prec, const TarvekParseValueRequestArguments& r) {
  util::showRecord(
      out, prec, "TarvekParseValueRequestArguments",
      util::field("valueTarvekParseValueRequestArguments", r.valueTarvekParseValueRequestArguments),
      util::field("categoryTarvekParseValueRequestArguments", r.categoryTarvekParseValueRequestArguments),
      util::field("onChainViewTypeTarvekParseValueRequestArguments", r.onChainViewTypeTarvekParseValueRequestArguments),
      util::field("entrypointTypeTarvekParseValueRequestArguments", r.entrypointTypeTarvekParseValueRequestArguments));
}

void showsPrec(std::string& out, int prec, const TarvekParseValueRequest& r) {
  util::showRecord(out, prec, "TarvekParseValueRequest",
                   util::field("seqTarvekParseValueRequest", r.seqTarvekParseValueRequest),
                   util::field("typeTarvekParseValueRequest", r.typeTarvekParseValueRequest),
                   util::field("commandTarvekParseValueRequest", r.commandTarvekParseValueRequest),
                   util::field("argumentsTarvekParseValueRequest", r.argumentsTarvekParseValueRequest));
}

void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataRequestArguments& r) {
  util::showRecord(
      out, prec, "TarvekGetContractMetadataRequestArguments",
      util::field("fileTarvekGetContractMetadataRequestArguments", r.fileTarvekGetContractMetadataRequestArguments),
      util::field("logDirTarvekGetContractMetadataRequestArguments", r.logDirTarvekGetContractMetadataRequestArguments));
}

void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataRequest& r) {
  util::showRecord(out, prec, "TarvekGetContractMetadataRequest",
                   util::field("seqTarvekGetContractMetadataRequest", r.seqTarvekGetContractMetadataRequest),
                   util::field("typeTarvekGetContractMetadataRequest", r.typeTarvekGetContractMetadataRequest),
                   util::field("commandTarvekGetContractMetadataRequest", r.commandTarvekGetContractMetadataRequest),
                   util::field("argumentsTarvekGetContractMetadataRequest", r.argumentsTarvekGetContractMetadataRequest));
}

// Shows the variant's constructor around the inner record. The else branch relies on there being
// exactly two alternatives, since std::get would throw for a third; the response overload further
// down has the same dependency.
void showsPrec(std::string& out, int prec, const TarvekSpecificRequest& r) {
  if (const auto* p = std::get_if<ParseValueRequest>(&r))
    util::showCon(out, prec, "ParseValueRequest", p->request);
  else
    util::showCon(out, prec, "GetContractMetadataRequest", std::get<GetContractMetadataRequest>(r).request);
}

void showsPrec(std::string& out, int prec, const ContractMetadata& r) {
  util::showRecord(out, prec, "ContractMetadata",
                   util::field("parameterTypeContractMetadata", r.parameterTypeContractMetadata),
                   util::field("storageTypeContractMetadata", r.storageTypeContractMetadata),
                   util::field("entrypointsContractMetadata", r.entrypointsContractMetadata),
                   util::field("onChainViewsContractMetadata", r.onChainViewsContractMetadata));
}

void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataResponse& r) {
  util::showRecord(
      out, prec, "TarvekGetContractMetadataResponse",
      util::field("seqTarvekGetContractMetadataResponse", r.seqTarvekGetContractMetadataResponse),
      util::field("request_seqTarvekGetContractMetadataResponse", r.request_seqTarvekGetContractMetadataResponse),
      util::field("successTarvekGetContractMetadataResponse", r.successTarvekGetContractMetadataResponse),
      util::field("contractMetadataTarvekGetContractMetadataResponse",
                  r.contractMetadataTarvekGetContractMetadataResponse));
}

void showsPrec(std::string& out, int prec, const TarvekSpecificResponse& r) {
  if (const auto* p = std::get_if<ParseValueResponse>(&r))
    util::showCon(out, prec, "ParseValueResponse", p->response);
  else
    util::showCon(out, prec, "GetContractMetadataResponse", std::get<GetContractMetadataResponse>(r).response);
}

// Writes the layout that readTarvekSpecificRequest reads. The command comes from the record and
// not from the variant's alternative, so a request built in code must carry the matching command,
// or it would be read back as the other kind or rejected.
Json toJSONTarvekSpecificRequest(const TarvekSpecificRequest& r) {
  util::JsonObjectBuilder args;
  std::int64_t seq = 0;
  // These point into the request to avoid copying its strings, and stay valid because r outlives
  // the call. Both branches must set them, since they are dereferenced without a test at the end.
  const std::string *type = nullptr, *command = nullptr;
  if (const auto* p = std::get_if<ParseValueRequest>(&r)) {
    const auto& q = p->request;
    const auto& a = q.argumentsTarvekParseValueRequest;
    seq = q.seqTarvekParseValueRequest;
    type = &q.typeTarvekParseValueRequest;
    command = &q.commandTarvekParseValueRequest;
    args.add("value", Json(a.valueTarvekParseValueRequestArguments))
        .add("category", Json(a.categoryTarvekParseValueRequestArguments))
        .addOptional("onChainViewType", a.onChainViewTypeTarvekParseValueRequestArguments)
        .addOptional("entrypointType", a.entrypointTypeTarvekParseValueRequestArguments);
  } else {
    const auto& q = std::get<GetContractMetadataRequest>(r).request;
    const auto& a = q.argumentsTarvekGetContractMetadataRequest;
    seq = q.seqTarvekGetContractMetadataRequest;
    type = &q.typeTarvekGetContractMetadataRequest;
    command = &q.commandTarvekGetContractMetadataRequest;
    args.add("file", Json(a.fileTarvekGetContractMetadataRequestArguments))
        .addOptional("logDir", a.logDirTarvekGetContractMetadataRequestArguments);
  }
  // The seq, type, command and arguments envelope is common to both kinds, so only the arguments
  // are assembled per branch. Calling build on the moved builder uses it up; nothing may be added
  // afterwards.
  return Json::object(
      {{"seq", Json(seq)}, {"type", Json(*type)}, {"command", Json(*command)}, {"arguments", std::move(args).build()}});
}

Json toJSONTarvekSpecificResponse(const TarvekSpecificResponse& r) {
  if (const auto* p = std::get_if<ParseValueResponse>(&r)) {
    // The message also in the body, where clients hand a response's result to the caller.
    std::vector<util::JsonMember> members;
    // The encoded response is kept in a local so that it stays alive while its members are walked.
    // They are copied in their existing order and "body" is added last, which leaves the ordinary
    // response members as they were.
    Json header = recordToJson(p->response);
    for (const auto& m : header.asObject()) members.push_back(m);
    members.emplace_back("body", Json::object({{"message", Json(p->response.messageResponse)}}));
    return Json::object(std::move(members));
  }
  // The metadata response builds its own body, so it needs none of the extra work done above.
  return getContractMetadataResponseToJson(std::get<GetContractMetadataResponse>(r).response);
}

// ---- display texts ----

namespace {

using own::labelledText;

// These overloads turn field values into text for displayRecord. The bool one is needed: without
// it a flag would convert to an integer and print as 1 or 0. An absent optional prints a marker,
// which keeps it apart from an empty string.
std::string textOf(std::int64_t n) { return std::to_string(n); }
std::string textOf(bool b) { return b ? "True" : "False"; }
std::string textOf(const std::optional<std::string>& s) { return s ? *s : std::string("<Nothing>"); }
template <class K>
std::string textOf(const std::map<K, std::string>& m) {
  // The output starts as one character, so a size above 1 means an entry has been written and a
  // comma is due. Entries follow the map's key order: types unit for the empty entrypoint name and
  // nat for "mint" give "{default: unit, mint: nat}", and an empty map gives "{}".
  std::string out = "{";
  for (const auto& [k, v] : m) {
    if (out.size() > 1) out += ", ";
    // Entrypoint names go through the same translation as JSON keys, so the default one shows as
    // "default" and not as a blank. The test is made at compile time because the key types support
    // different operations: a string key is appended directly.
    if constexpr (std::is_same_v<K, michelson::untyped::EpName>)
      out += toJSONKeyEpName(k);
    else
      out += k;
    out += ": " + v;
  }
  return out + "}";
}

// The labelled entry of each (name, text) pair under the constructor name.
std::string displayRecord(std::string_view constructor,
                          std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  // Each field is labelled by itself and joined in the order given, then the whole body is
  // labelled with the constructor. A nested record is passed in as text that displayText has
  // already produced, which is how the nesting arises.
  std::string body;
  for (const auto& [name, text] : fields) body += labelledText(name, text);
  return labelledText(constructor, body);
}

}  // namespace

// The arguments are raw JSON with no record type at this stage, so they go through logText instead
// of a displayText overload.
std::string displayText(const TarvekLaunchRequest& r) {
  return displayRecord("TarvekLaunchRequest", {{"seqTarvekLaunchRequest", textOf(r.seqTarvekLaunchRequest)},
                                               {"typeTarvekLaunchRequest", r.typeTarvekLaunchRequest},
                                               {"commandTarvekLaunchRequest", r.commandTarvekLaunchRequest},
                                               {"argumentsTarvekLaunchRequest", logText(r.argumentsTarvekLaunchRequest)}});
}

// Mandatory texts are passed as they are, while the optional types go through textOf so that a
// missing one is visible in the output.
std::string displayText(const TarvekParseValueRequestArguments& r) {
  return displayRecord(
      "TarvekParseValueRequestArguments",
      {{"valueTarvekParseValueRequestArguments", r.valueTarvekParseValueRequestArguments},
       {"categoryTarvekParseValueRequestArguments", r.categoryTarvekParseValueRequestArguments},
       {"onChainViewTypeTarvekParseValueRequestArguments", textOf(r.onChainViewTypeTarvekParseValueRequestArguments)},
       {"entrypointTypeTarvekParseValueRequestArguments", textOf(r.entrypointTypeTarvekParseValueRequestArguments)}});
}

// The arguments are rendered first by their own overload and then embedded as one field, so a
// change to the arguments' layout shows up here without further edits.
std::string displayText(const TarvekParseValueRequest& r) {
  return displayRecord("TarvekParseValueRequest",
                       {{"seqTarvekParseValueRequest", textOf(r.seqTarvekParseValueRequest)},
                        {"typeTarvekParseValueRequest", r.typeTarvekParseValueRequest},
                        {"commandTarvekParseValueRequest", r.commandTarvekParseValueRequest},
                        {"argumentsTarvekParseValueRequest", displayText(r.argumentsTarvekParseValueRequest)}});
}

std::string displayText(const TarvekGetContractMetadataRequestArguments& r) {
  return displayRecord(
      "TarvekGetContractMetadataRequestArguments",
      {{"fileTarvekGetContractMetadataRequestArguments", r.fileTarvekGetContractMetadataRequestArguments},
       {"logDirTarvekGetContractMetadataRequestArguments", textOf(r.logDirTarvekGetContractMetadataRequestArguments)}});
}

std::string displayText(const TarvekGetContractMetadataRequest& r) {
  return displayRecord(
      "TarvekGetContractMetadataRequest",
      {{"seqTarvekGetContractMetadataRequest", textOf(r.seqTarvekGetContractMetadataRequest)},
       {"typeTarvekGetContractMetadataRequest", r.typeTarvekGetContractMetadataRequest},
       {"commandTarvekGetContractMetadataRequest", r.commandTarvekGetContractMetadataRequest},
       {"argumentsTarvekGetContractMetadataRequest", displayText(r.argumentsTarvekGetContractMetadataRequest)}});
}

// The variant's constructor name is added outside the record's own label, so a parse request reads
// as ParseValueRequest around TarvekParseValueRequest around its fields.
std::string displayText(const TarvekSpecificRequest& r) {
  if (const auto* p = std::get_if<ParseValueRequest>(&r)) return labelledText("ParseValueRequest", displayText(p->request));
  return labelledText("GetContractMetadataRequest", displayText(std::get<GetContractMetadataRequest>(r).request));
}

// The two maps are flattened to one brace-enclosed text each by textOf, while the parameter and
// storage types are already text.
std::string displayText(const ContractMetadata& r) {
  return displayRecord("ContractMetadata",
                       {{"parameterTypeContractMetadata", r.parameterTypeContractMetadata},
                        {"storageTypeContractMetadata", r.storageTypeContractMetadata},
                        {"entrypointsContractMetadata", textOf(r.entrypointsContractMetadata)},
                        {"onChainViewsContractMetadata", textOf(r.onChainViewsContractMetadata)}});
}

std::string displayText(const TarvekGetContractMetadataResponse& r) {
  return displayRecord(
      "TarvekGetContractMetadataResponse",
      {{"seqTarvekGetContractMetadataResponse", textOf(r.seqTarvekGetContractMetadataResponse)},
       {"request_seqTarvekGetContractMetadataResponse", textOf(r.request_seqTarvekGetContractMetadataResponse)},
       {"successTarvekGetContractMetadataResponse", textOf(r.successTarvekGetContractMetadataResponse)},
       {"contractMetadataTarvekGetContractMetadataResponse", displayText(r.contractMetadataTarvekGetContractMetadataResponse)}});
}

// The parse response is rendered by own::logText, while the metadata response has a displayText
// overload in this namespace. Both get the name of their alternative as the outer label.
std::string displayText(const TarvekSpecificResponse& r) {
  if (const auto* p = std::get_if<ParseValueResponse>(&r)) return labelledText("ParseValueResponse", own::logText(p->response));
  return labelledText("GetContractMetadataResponse", displayText(std::get<GetContractMetadataResponse>(r).response));
}

}  // namespace tarvek::debugger::dap
