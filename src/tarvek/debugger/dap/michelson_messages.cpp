/*
 * Answers the front end's requests about Michelson contracts: the launch, the two requests that
 * work without a session, and the session requests, which are passed on to the session's
 * functions. getContractMetadata loads a contract into the shared language server state and
 * parseValue reads it from there, so the metadata request has to succeed first. A launch does not
 * use that state: it reads the file itself, parses and typechecks the contract and its values,
 * collects the run's snapshots on a tape and builds the session over it. Requests arrive as
 * type-erased payloads, made by the readers at the end and cast back by the handlers.
 */
#include "tarvek/debugger/dap/michelson_messages.hpp"

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>

#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/core/typecheck.hpp"
#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/language_server.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/path_text.hpp"

namespace tarvek::debugger::dap {

namespace tv = tarvek::debugger::dap;
namespace t = michelson::typed;
namespace u = michelson::untyped;
namespace tc = michelson::type_check;

namespace {

// One name for three records, so that Payload finds the right writer by overload on its type R.
Json toJSONOf(const tv::TarvekLaunchRequest& r) { return tv::toJSONTarvekLaunchRequest(r); }
Json toJSONOf(const tv::TarvekSpecificRequest& r) { return tv::toJSONTarvekSpecificRequest(r); }
Json toJSONOf(const tv::TarvekSpecificResponse& r) { return tv::toJSONTarvekSpecificResponse(r); }

// A language payload around one of the extension's records: its JSON, log text, text form and
// equality are the record's own.
template <class R>
class Payload final : public LanguageMessage {
public:
  explicit Payload(R value) : value_(std::move(value)) {}
  const R& value() const { return value_; }
  Json toJson() const override { return toJSONOf(value_); }
  std::string logText() const override { return tv::displayText(value_); }
  void showsPrec(std::string& out, int prec) const override { tv::showsPrec(out, prec, value_); }
  bool equals(const LanguageMessage& other) const override {
    // The cast gives null for a payload around another record type, so payloads of different kinds
    // compare unequal instead of failing.
    const auto* o = dynamic_cast<const Payload*>(&other);
    return o != nullptr && o->value_ == value_;
  }

private:
  R value_;
};

// Goes straight to the output channel: the requests answered this way run with a RioContext alone,
// so there is no outbox to hold the message back.
void putExtraResponse(const RioContext& rio, tv::TarvekSpecificResponse response) {
  rio.rcOutputChan->put(DAPResponse{
      DAPSpecificResponse(ExtraResponse{std::make_shared<Payload<tv::TarvekSpecificResponse>>(std::move(response))})});
}

// The source given to parseValue's texts, which come from no file. It is built on first use and
// lives until the program ends, so the reference may be kept.
const michelson::MichelsonSource& unspecifiedSource() {
  static const michelson::MichelsonSource s{michelson::parser::MSUnspecified{}};
  return s;
}

// A type text of parseValue, or the short text of its first parse error.
util::Expected<u::Ty, std::string> parseTypeText(const std::string& text) {
  auto t = michelson::parseUntypedType(michelson::MichelsonSource(michelson::parser::MSName{""}), text);
  if (!t) return util::makeUnexpected(firstParseErrorText(t.error()));
  return std::move(t).value();
}

// Why a parseValue request has no value: the value's own failure, answered in a successful
// response, or a request that cannot be answered, refused with an error response.
struct ParseValueFailure {
  std::string text;
  bool refused = false;
};

// The typed value of a parseValue request, or why there is none.
util::Expected<t::ValueP, ParseValueFailure> parsedValue(const std::any& state,
                                                         const tv::TarvekParseValueRequestArguments& a) {
  using Result = util::Expected<t::ValueP, ParseValueFailure>;
  // Leaves `refused` at false, so the caller answers with a successful response that carries this
  // text. The two refusals in this function set it to true themselves.
  auto failed = [](std::string text) -> Result { return util::makeUnexpected(ParseValueFailure{std::move(text)}); };
  auto checked = [&](util::Expected<t::ValueP, std::string> r) -> Result {
    if (!r) return failed(std::move(r).error());
    return std::move(r).value();
  };
  // The pointer form of the cast gives null instead of throwing when no contract state has been
  // stored. The pointer leads into `state`, which has to stay alive while it is used.
  const auto* ls = std::any_cast<LanguageServerState>(&state);
  if (ls == nullptr)
    return util::makeUnexpected(ParseValueFailure{"No contract loaded: call getContractMetadata first", true});
  // The value is parsed before the category is looked at, so a malformed value under an unknown
  // category is answered with its parse error and not with the refusal at the end.
  auto v = michelson::parseExpandValue(unspecifiedSource(), a.valueTarvekParseValueRequestArguments);
  if (!v) return failed(firstParseErrorText(v.error()));
  const std::string& category = a.categoryTarvekParseValueRequestArguments;
  // The typechecker gives a pair here; its second part is the typed value and the first is
  // dropped. `known` is passed on as it comes: an empty table for a parameter, null for the
  // storage.
  auto ofType = [&](const tc::OriginatedContracts* known, const u::Ty& ty) -> Result {
    auto r = core::typeCheckForDebugger(
        [&](tc::TypeCheckOptions o) { return tc::typeCheckValueOfType(known, ty, *v, o); });
    if (!r) return failed(std::move(r).error());
    return std::move(r).value().second;
  };
  // A value of category contract is checked as a plain address, and no table of known contracts is
  // handed over for it.
  if (category == "address" || category == "contract")
    return checked(
        core::typeCheckForDebugger([&](tc::TypeCheckOptions o) { return tc::typeCheckValue(t::TAddress(), *v, o); }));
  if (category == "parameter") {
    // The type is chosen from the most specific down: a view's type text, then an entrypoint's,
    // then the contract's whole parameter type. With "nat" given for the view and "string" for the
    // entrypoint, the value is checked as nat and the entrypoint's text is not even parsed.
    u::Ty ty = ls->lsContract.contractParameter.ty;
    const auto& typeText = a.onChainViewTypeTarvekParseValueRequestArguments
                               ? a.onChainViewTypeTarvekParseValueRequestArguments
                               : a.entrypointTypeTarvekParseValueRequestArguments;
    if (typeText) {
      auto parsed = parseTypeText(*typeText);
      if (!parsed) return failed(std::move(parsed).error());
      ty = std::move(parsed).value();
    }
    const tc::OriginatedContracts none;
    return ofType(&none, ty);
  }
  if (category == "storage") return ofType(nullptr, ls->lsContract.contractStorage);
  return util::makeUnexpected(ParseValueFailure{
      "Unknown category: " + category + " (expected parameter, storage, address or contract)", true});
}

void handleParseValue(const RioContext& rio, const tv::TarvekParseValueRequest& q) {
  const auto& a = q.argumentsTarvekParseValueRequest;
  // Held in a local for the whole call, since parsedValue works through a pointer into it.
  std::any state = rio.rcLanguageServerState->read();
  auto result = parsedValue(state, a);
  if (!result && result.error().refused) {
    sendErrorResponse(rio, RequestBase{q.seqTarvekParseValueRequest, q.commandTarvekParseValueRequest},
                      plainMessage(result.error().text));
  } else {
    own::Response r = own::defaultResponse;
    r.request_seqResponse = q.seqTarvekParseValueRequest;
    r.commandResponse = q.commandTarvekParseValueRequest;
    // The request counts as answered even when the value did not check: the failure travels in the
    // message, which keeps its default for a good value.
    r.successResponse = true;
    if (!result) {
      std::string message = result.error().text;
      if (auto cut = message.find("Error occurred on"); cut != std::string::npos) message.resize(cut);
      while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
      r.messageResponse = message;
    }
    putExtraResponse(rio, tv::ParseValueResponse{std::move(r)});
  }
  logMessageWith(rio, [&] {
    return "Parsing value " + a.valueTarvekParseValueRequestArguments + " finished: " +
           (result ? "<Right: " + michelson::typed::buildTypedValue(*result.value()) + ">"
                   : "<Left: " + result.error().text + ">");
  });
}

void handleGetContractMetadata(const RioContext& rio, const tv::TarvekGetContractMetadataRequest& q) {
  const auto& a = q.argumentsTarvekGetContractMetadataRequest;
  const std::string& file = a.fileTarvekGetContractMetadataRequestArguments;
  // A NUL would cut the paths short: the log could land on another file, even the contract.
  std::optional<own::Message> refused = checkPathText(file);
  if (!refused && a.logDirTarvekGetContractMetadataRequestArguments)
    refused = checkPathText(*a.logDirTarvekGetContractMetadataRequestArguments);
  // Opened before the contract is loaded, so that the line about the outcome, failure included, is
  // logged after it. A refused path opens no log.
  if (!refused && a.logDirTarvekGetContractMetadataRequestArguments)
    openLogFile(rio, contractLogPath(*a.logDirTarvekGetContractMetadataRequestArguments, file));
  // A refused path skips the load but takes the same failure branch, so the client gets one form
  // of error response for both.
  auto loaded = refused ? util::Expected<LanguageServerState, own::Message>(util::makeUnexpected(*refused))
                        : initLanguageServerState(file);
  if (!loaded) {
    const own::Message& m = loaded.error();
    own::ErrorResponse e = own::defaultErrorResponse;
    e.request_seqErrorResponse = q.seqTarvekGetContractMetadataRequest;
    e.commandErrorResponse = q.commandTarvekGetContractMetadataRequest;
    e.messageErrorResponse = m.formatMessage;
    e.bodyErrorResponse.errorErrorResponseBody = m;
    rio.rcOutputChan->put(DAPResponse{DAPSpecificResponse(std::move(e))});
    logMessage(rio, "Getting metadata for a contract " + file + " finished: <Left: " + own::show(m) + ">");
    // The stored state is not touched on this way out: after a failed load parseValue goes on with
    // the contract loaded before, if there was one.
    return;
  }
  tv::TarvekGetContractMetadataResponse r;
  r.seqTarvekGetContractMetadataResponse = 0;
  r.request_seqTarvekGetContractMetadataResponse = q.seqTarvekGetContractMetadataRequest;
  r.successTarvekGetContractMetadataResponse = true;
  // The order matters. The metadata is read out before the state is moved away, and the state is
  // written before the response goes out, so that a client which sends parseValue as soon as it
  // has the answer finds the contract in place.
  r.contractMetadataTarvekGetContractMetadataResponse = contractMetadata(loaded.value().lsContract);
  rio.rcLanguageServerState->write(std::any(std::move(loaded).value()));
  putExtraResponse(rio, tv::GetContractMetadataResponse{std::move(r)});
  logMessage(rio, "Getting metadata for a contract " + file + " finished: <Right: ()>");
}

// Puts a summary over a failure and lets a success through. The three helpers here differ in the
// failure's text: this one takes it as it is, the next leads it with the value's source, the last
// renders a parser report.
template <class X>
util::Expected<X, own::Message> orFail(util::Expected<X, std::string> r, std::string_view summary) {
  if (!r) return util::makeUnexpected(own::mkMessage(summary, r.error()));
  return std::move(r).value();
}

// A value's typecheck failure, led by the line "Error at <the value's text>": its positions are
// in that text.
template <class X>
util::Expected<X, own::Message> valueCheckedOrFail(util::Expected<X, std::string> r, std::string_view summary,
                                                   const michelson::MichelsonSource& text) {
  if (!r) return util::makeUnexpected(own::mkMessage(summary, "Error at " + michelson::parser::renderMichelsonSource(text) +
                                                                  "\n" + r.error()));
  return std::move(r).value();
}

// Gives the full parser report, where parseValue keeps only the first error without its position.
template <class X>
util::Expected<X, own::Message> parsedOrFail(util::Expected<X, michelson::ParserException> r, std::string_view summary) {
  if (!r) return util::makeUnexpected(own::mkMessage(summary, michelson::parser::buildParserException(r.error())));
  return std::move(r).value();
}

// The contract file read and parsed; its text is left in `text`, whose columns the session
// counts as the front end does.
util::Expected<u::Contract<u::ExpandedOp>, own::Message> parsedContract(const michelson::MichelsonSource& source,
                                                                       const std::string& path, std::string& text) {
  // `text` is filled before the parse and so is set even when the parse fails; a failed read
  // leaves it as it was.
  auto read = readContractFile(path);
  if (!read) return util::makeUnexpected(std::move(read).error());
  text = std::move(read).value();
  return parsedOrFail(michelson::parseExpandContract(source, text), "Could not parse contract");
}

}  // namespace

// Only the file's last component counts: /work/a/main.tz with the directory /logs gives
// /logs/main.tz.log. The contract's own extension stays in the name, but contracts of the same
// name from different directories share one log path.
std::string contractLogPath(const std::string& dir, const std::string& contractFile) {
  std::filesystem::path name = std::filesystem::path(contractFile).filename();
  return (std::filesystem::path(dir) / (name.string() + ".log")).string();
}

// Nothing returned means the path can be used. A refused one is quoted as a JSON string, where the
// NUL shows as an escape instead of standing raw in the message.
std::optional<own::Message> checkPathText(const std::string& path) {
  if (util::isWholePathText(path)) return std::nullopt;
  return own::mkMessage("Path with a NUL character refused", util::jsonString(path));
}

namespace {
// What stands at a path instead of a regular file.
std::string_view fileKindText(std::filesystem::file_type t) {
  using K = std::filesystem::file_type;
  switch (t) {
    case K::directory: return "a directory";
    case K::fifo: return "a FIFO";
    case K::character: return "a character device";
    case K::block: return "a block device";
    case K::socket: return "a socket";
    default: return "no regular file";
  }
}
}  // namespace

// Nothing returned means the file passed. The tests go from the text of the path to the file's
// existence, kind and size, and the first that fails is reported. `member` says which setting held
// the path; it is needed only for an empty one, where there is no path to show.
std::optional<own::Message> checkContractFile(const std::string& path, std::string_view member) {
  if (path.empty()) return own::mkMessage("No contract file given", std::string(member) + " is empty");
  if (auto bad = checkPathText(path)) return bad;
  // Looked at, never opened: opening a FIFO would wait for a writer.
  std::error_code ec;
  // Follows symbolic links, so a link to a regular file passes. A missing file may set the error
  // code as well, which is why the type is compared with not_found before the code is looked at;
  // the other way round it would be reported as unreadable.
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) return own::mkMessage("Contract file not found", path);
  if (ec) return own::mkMessage("Could not read contract file", path + ": " + ec.message());
  if (st.type() != std::filesystem::file_type::regular)
    return own::mkMessage("Contract file is not a regular file", path + " is " + std::string(fileKindText(st.type())));
  // A size that cannot be had is no refusal: the read that comes later has the same limit and
  // reports its own errors. A file of exactly the limit passes.
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > util::limits::kMaxContractFileBytes)
    return own::mkMessage("Contract file too large",
                          path + " holds " + std::to_string(size) + " bytes, the limit is " +
                              std::to_string(util::limits::kMaxContractFileBytes));
  return std::nullopt;
}

namespace {
// Fixes the appending overload of buildTypedValue as one plain function, whose address the two
// setters below can take.
void buildValueText(std::string& out, const t::Value& v) { t::buildTypedValue(out, v); }
}  // namespace

// The builders are set through free functions and belong to no instance, so the first object made
// sets them and later ones leave them alone. Constructors running at the same time wait until both
// are set.
MichelsonSpecificMessages::MichelsonSpecificMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    michelson::setFailureValueBuilder(&buildValueText);
    tc::setValueTextBuilder(&buildValueText);
  });
}

// Decodes the launch arguments and checks what can be judged without reading the contract.
// prepareSession dereferences program, storage and parameter without testing them again, so those
// checks have to stay ahead of it.
util::Expected<tv::TarvekLaunchRequestArguments, own::Message> prepareLaunch(const LazyJson& arguments) {
  auto decoded = decodeJsonValue(tv::readTarvekLaunchRequestArguments, arguments.unLazyJson);
  if (!decoded) return util::makeUnexpected(own::mkMessage("Error in launch.json configuration", decoded.error()));
  const auto& args = decoded.value();
  // Budgets are machine words: a larger one is refused, never wrapped.
  if (const auto& env = args.contractEnvTarvekLaunchRequestArguments) {
    // Compared as big integers, before anything is narrowed. The later get_ui keeps only the low
    // bits: with 64-bit words, 2^64 + 5 would otherwise turn into a budget of 5. A budget equal to
    // the limit is accepted, and one left out is skipped.
    const mpz_class most(std::to_string(util::limits::kMaxInstrLimit));
    for (auto [key, value] : {std::pair{"instrLimit", &env->instrLimitTarvekContractEnvArguments},
                              std::pair{"recordingLimit", &env->recordingLimitTarvekContractEnvArguments},
                              std::pair{"maxValueBytes", &env->maxValueBytesTarvekContractEnvArguments},
                              std::pair{"maxRunBytes", &env->maxRunBytesTarvekContractEnvArguments}})
      if (*value && (*value)->unMichelsonJson > most)
        return util::makeUnexpected(
            own::mkMessage("Error in launch.json configuration", std::string(key) + " is past " + most.get_str()));
  }
  // The order decides which gap is reported: a launch without storage and parameter is told about
  // the storage only.
  for (auto [key, value] : {std::pair{"program", &args.programTarvekLaunchRequestArguments},
                            std::pair{"storage", &args.storageTarvekLaunchRequestArguments},
                            std::pair{"parameter", &args.parameterTarvekLaunchRequestArguments}}) {
    auto checked = tv::checkRequiredOption(key, *value);
    if (!checked) return util::makeUnexpected(std::move(checked).error());
  }
  // Has to follow the loop above, which turns away a launch without a program before it is
  // dereferenced here.
  if (auto refused = checkContractFile(*args.programTarvekLaunchRequestArguments, "the launch's program"))
    return util::makeUnexpected(std::move(*refused));
  return std::move(decoded).value();
}

// Does all the work of a launch that can fail and returns the session instead of storing it, so a
// failure leaves the caller's session as it was. The contract, both values and the name are parsed
// before anything is typechecked: a syntax error in the storage is reported ahead of a type error
// in the contract. `leftovers` may be null.
util::Expected<DAPSessionState, own::Message> prepareSession(const RioContext& rio, const LazyJson& arguments,
                                                             LaunchLeftovers* leftovers) {
  auto prepared = prepareLaunch(arguments);
  if (!prepared) return util::makeUnexpected(std::move(prepared).error());
  const tv::TarvekLaunchRequestArguments& args = prepared.value();
  const std::string& path = *args.programTarvekLaunchRequestArguments;
  // Frames and breakpoints name the file by an absolute path that opens it, whatever directory the
  // client is in.
  const michelson::MichelsonSource source{michelson::parser::MSFile{util::absolutePathText(path)}};

  std::string programText;
  auto contract = parsedContract(source, path, programText);
  if (!contract) return util::makeUnexpected(std::move(contract).error());
  for (const auto& op : contract.value().contractCode) logMessageWith(rio, [&] { return u::buildExpandedOp(op); });
  // The values' errors name their own texts, as the frames of code from them do.
  const michelson::MichelsonSource parameterSource = core::valueSource(core::ValueOrigin::Parameter);
  const michelson::MichelsonSource storageSource = core::valueSource(core::ValueOrigin::Storage);
  auto parameter = parsedOrFail(michelson::parseExpandValue(parameterSource, *args.parameterTarvekLaunchRequestArguments),
                                "Could not parse parameter");
  if (!parameter) return util::makeUnexpected(std::move(parameter).error());
  auto storage = parsedOrFail(michelson::parseExpandValue(storageSource, *args.storageTarvekLaunchRequestArguments),
                              "Could not parse storage");
  if (!storage) return util::makeUnexpected(std::move(storage).error());
  // Decides between the two ways to run: the result holds either an entrypoint's name or a view's,
  // and the branches below follow it.
  auto nameType = tv::parseNameType(args.entrypointOrOnChainViewTarvekLaunchRequestArguments);
  if (!nameType) return util::makeUnexpected(std::move(nameType).error());

  auto checked = orFail(core::typeCheckForDebugger([&](tc::TypeCheckOptions o) { return tc::typeCheckContract(contract.value(), o); }),
                        "Could not typecheck contract");
  if (!checked) return util::makeUnexpected(std::move(checked).error());
  std::shared_ptr<const t::Contract> typed = checked.value();
  logMessageWith(rio, [&] { return t::buildTypedInstr(*typed->cCode); });
  // The type to check against comes from the typechecked contract, so the contract has to be
  // checked first. The typed storage then serves both the environment and the run.
  auto typedStorage = valueCheckedOrFail(core::typeCheckForDebugger([&](tc::TypeCheckOptions o) {
                                           return tc::typeCheckValue(typed->storageScope.sing, storage.value(), o);
                                         }),
                                         "Storage does not typecheck", storageSource);
  if (!typedStorage) return util::makeUnexpected(std::move(typedStorage).error());
  michelson::ContractEnv built = buildContractEnv(args.contractEnvTarvekLaunchRequestArguments, typed, typedStorage.value());
  // The environment keeps a bare pointer to this flag, so the interrupt object behind it must
  // outlive the environment. It is set here because the environment is const once it is shared.
  built.envInterrupt = &rio.rcInterrupt->flag();
  auto env = std::make_shared<const michelson::ContractEnv>(std::move(built));
  std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit;
  // The narrowing relies on prepareLaunch, which has already refused a limit too large for it.
  // Without the option the default stays.
  if (args.contractEnvTarvekLaunchRequestArguments && args.contractEnvTarvekLaunchRequestArguments->recordingLimitTarvekContractEnvArguments)
    recordingLimit = args.contractEnvTarvekLaunchRequestArguments->recordingLimitTarvekContractEnvArguments->unMichelsonJson.get_ui();

  const tc::OriginatedContracts none;
  // The parameter was parsed once, but its type is known only when the entrypoint or view has been
  // found, so each branch below calls this with its own type and summary.
  auto argumentOf = [&](t::T type, std::string_view summary) {
    return valueCheckedOrFail(core::typeCheckForDebugger([&](tc::TypeCheckOptions o) {
                                return tc::typeCheckValueWithContracts(&none, type, parameter.value(), o);
                              }),
                              summary, parameterSource);
  };
  // The code whose instructions the run goes through: the breakpoints bind in it.
  t::InstrP located = typed->cCode;
  // Where a launched view's code opens its braces: it stands there when it runs no instruction.
  std::optional<michelson::SrcPos> codeAt;
  // Called on the spot, so that each branch can return its own failure and both end in one result.
  // The view branch also changes `located` and `codeAt`; for an entrypoint they stay at the
  // contract's code and empty.
  auto run = [&]() -> util::Expected<core::Tape<core::SnapshotP>, own::Message> {
    if (const auto* e = std::get_if<tv::EntrypointName>(&nameType.value())) {
      // The argument is checked against the entrypoint's own type, not the whole parameter. For
      // the parameter or (int %add) (string %set), a launch at add takes 5 and not Left 5.
      auto call = t::entrypointCallByName(typed->paramScope, e->name, typed->cParamNotes);
      if (!call) return util::makeUnexpected(own::mkMessage("Entrypoint not found", u::buildEpName(e->name)));
      auto argument = argumentOf(call->argScope.sing, "Parameter does not typecheck");
      if (!argument) return util::makeUnexpected(std::move(argument).error());
      return core::collectContractSnapshots(source, typed, call->call, argument.value(), typedStorage.value(), env,
                                            recordingLimit);
    }
    const auto& v = std::get<tv::ViewName>(nameType.value()).name;
    const t::SomeView* view = michelson::internal::findViewByName(v, typed->cViews);
    if (view == nullptr) return util::makeUnexpected(own::mkMessage("On-chain view not found", v.unViewName));
    auto argument = argumentOf(t::notesToT((*view)->vArgument), "View argument does not typecheck");
    if (!argument) return util::makeUnexpected(std::move(argument).error());
    located = (*view)->vCode;
    codeAt = (*view)->vCodeAt;
    return core::collectViewSnapshots(source, view->view, argument.value(), typedStorage.value(), env, recordingLimit);
  }();
  if (!run) return util::makeUnexpected(std::move(run).error());
  // Nothing below uses the parsed contract, so it can be moved out. With null `leftovers` it is
  // freed when this function returns.
  if (leftovers) leftovers->contract = std::make_shared<const u::Contract<u::ExpandedOp>>(std::move(contract).value());
  // The views the run may call: its own contract's, at its own address.
  std::vector<t::InstrP> views;
  for (const auto& [name, view] : typed->cViews) views.push_back(view->vCode);
  // Code that came from the values stands in their own texts.
  ValueTexts texts{{core::ValueOrigin::Parameter, *args.parameterTarvekLaunchRequestArguments},
                   {core::ValueOrigin::Storage, *args.storageTarvekLaunchRequestArguments}};
  return mkMichelsonSession(mkDebuggerState(source, std::move(run).value(), located, std::move(views), codeAt), std::move(texts),
                            std::move(programText));
}

void MichelsonSpecificMessages::handleLaunch(HandlerContext& hc, const LanguageMessage& request) const {
  // An unchecked cast: it rests on the launch reader in requestReaders making exactly this payload
  // type.
  const auto& q = static_cast<const Payload<tv::TarvekLaunchRequest>&>(request).value();
  // Freed last, once the response is on its way.
  LaunchLeftovers leftovers;
  auto session = prepareSession(hc.rio, q.argumentsTarvekLaunchRequest, &leftovers);
  if (!session) {
    // Sends the preparation's message as it is and stops there: the old session, if there is one,
    // stays, and no initialized event follows.
    sendErrorResponse(hc, RequestBase{q.seqTarvekLaunchRequest, q.commandTarvekLaunchRequest}, session.error());
    return;
  }
  logMessage(hc.rio, "Launching contract with arguments\n");
  logMessageWith(hc.rio, [&] { return logText(q.argumentsTarvekLaunchRequest) + "\n"; });
  // The session has to be in place before the response and the event go out, because the
  // breakpoints a client sends on that event are bound in it.
  hc.session = std::move(session).value();
  lib::LaunchResponse r;
  r.typeLaunchResponse = "response";
  r.commandLaunchResponse = "launch";
  r.request_seqLaunchResponse = q.seqTarvekLaunchRequest;
  r.successLaunchResponse = true;
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
  sendInitializedEvent(hc);
}

// From here to sourceColumns the members mostly hand over to functions that work on the session.
// Of these calls only reportStop's passes the object itself along, so that the function can use
// the language's hooks.
void MichelsonSpecificMessages::reportStepOutput(HandlerContext& hc, const std::any& passedSteps) const {
  reportMichelsonStepOutput(hc, passedSteps);
}
void MichelsonSpecificMessages::reportStop(HandlerContext& hc, const StoppedReason& reason) const {
  reportMichelsonStop(*this, hc, reason);
}
void MichelsonSpecificMessages::handleStackTraceRequest(HandlerContext& hc, const lib::StackTraceRequest& q) const {
  handleMichelsonStackTrace(hc, q);
}
void MichelsonSpecificMessages::handleScopesRequest(HandlerContext& hc, const lib::ScopesRequest& q) const {
  handleMichelsonScopes(hc, q);
}
void MichelsonSpecificMessages::handleVariablesRequest(HandlerContext& hc, const lib::VariablesRequest& q) const {
  handleMichelsonVariables(hc, q);
}
// Every move keeps the stack of the stop it leaves (processStep), single steps included.
void MichelsonSpecificMessages::beforeStep(HandlerContext&) const {}
bool MichelsonSpecificMessages::stopHasFrame(HandlerContext& hc, std::int64_t frameId) const {
  return michelsonStopHasFrame(hc, frameId);
}
StepOutcome MichelsonSpecificMessages::processStep(HandlerContext& hc, const StepCommand<StepParameter>& command) const {
  return processMichelsonStep(hc, command);
}
void MichelsonSpecificMessages::handleExceptionInfoRequest(HandlerContext& hc, const own::ExceptionInfoRequest& q) const {
  handleMichelsonExceptionInfo(hc, q);
}
void MichelsonSpecificMessages::handleSourceRequest(HandlerContext& hc, const own::SourceRequest& q) const {
  handleMichelsonSource(hc, q);
}
// Points into the session's own state: a change made through it shows in the session, and the
// pointer is good no longer than that state.
core::Sources* MichelsonSpecificMessages::sessionSources(DAPSessionState& session) const {
  return &michelsonState(session)._dsSources;
}
const SourceColumns& MichelsonSpecificMessages::sourceColumns(DAPSessionState& session, const core::MichelsonSource& source) const {
  return sessionColumns(session).of(source);
}

// Every request that is not a parseValue is taken for a metadata request. If the variant gained a
// third kind without a branch here, std::get would throw std::bad_variant_access.
void MichelsonSpecificMessages::handleExtraRequest(const RioContext& rio, const LanguageMessage& request) const {
  const auto& r = static_cast<const Payload<tv::TarvekSpecificRequest>&>(request).value();
  if (const auto* p = std::get_if<tv::ParseValueRequest>(&r))
    handleParseValue(rio, p->request);
  else
    handleGetContractMetadata(rio, std::get<tv::GetContractMetadataRequest>(r).request);
}

// The std::any must hold exactly a core::SnapshotP; any other content makes the cast throw
// std::bad_any_cast. Casting to a reference avoids copying the pointer.
std::string MichelsonSpecificMessages::snapshotDisplay(const std::any& snapshot) const {
  return core::displayInterpretSnapshot(*std::any_cast<const core::SnapshotP&>(snapshot));
}

// Gives the reader of the extension's own requests, the reader of the launch, and the names of the
// extension's commands. handleExtraRequest and handleLaunch cast to the payload types made here
// without a check, so a type changed on one side has to change on the other. A decoding failure is
// returned as it is, and no payload is made.
ExtensionRequestReaders MichelsonSpecificMessages::requestReaders() const {
  return {[](const Json& v) -> util::Decoded<LanguagePayload> {
            auto r = tv::readTarvekSpecificRequest(util::JsonCursor(v));
            if (!r) return util::makeUnexpected(std::move(r).error());
            return LanguagePayload(std::make_shared<Payload<tv::TarvekSpecificRequest>>(std::move(r).value()));
          },
          [](const Json& v) -> util::Decoded<LanguagePayload> {
            auto r = tv::readTarvekLaunchRequest(util::JsonCursor(v));
            if (!r) return util::makeUnexpected(std::move(r).error());
            return LanguagePayload(std::make_shared<Payload<tv::TarvekLaunchRequest>>(std::move(r).value()));
          },
          {"parseValue", "getContractMetadata"}};
}

}  // namespace tarvek::debugger::dap
