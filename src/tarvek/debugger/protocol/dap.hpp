#pragma once
// The DAP protocol records: the adapter's own 40 records (namespace
// tarvek::debugger::protocol) and the standard records of the DAP types
// library (namespace tarvek::debugger::protocol::lib). Every record is
// declared once, in records.def or library.def; this header turns the tables
// into structs with their defaults and a defaulted equality. The text form,
// the text reader and the log text are generic code over the descriptions
// (describe.hpp); the JSON codecs live in tarvek/debugger/dap/codec.hpp.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/debugger/protocol/describe.hpp"

namespace tarvek::debugger::protocol {

// Field kinds of the tables.
using Int = std::int64_t;
using Text = std::string;
template <class T>
using Opt = std::optional<T>;
template <class T>
using List = std::vector<T>;
using TextMap = std::map<std::string, std::string>;

// A record of the tables (either family).
template <class R>
concept DapRecord = R::isDapRecord;

#define DAP_RECORD(R, C) \
  struct R {             \
    static constexpr bool isDapRecord = true;
#define DAP_FIELD(f, k, T, d) T f = d;
#define DAP_END(R)                            \
  bool operator==(const R&) const = default; \
  }                                           \
  ;

namespace lib {
#include "tarvek/debugger/protocol/library.def"
// The three arguments records by their constructor names.
using TerminateArguments = TerminateRequestArguments;
using PauseArguments = PauseRequestArguments;
using DisconnectArguments = DisconnectRequestArguments;
}  // namespace lib

// Names of the library that the adapter does not define itself.
using lib::ColumnDescriptor;
using lib::CompletionsItem;
using lib::CompletionsRequest;
using lib::CompletionsRequestArguments;
using lib::CompletionsResponse;
using lib::CompletionsResponseBody;
using lib::ConfigurationDoneRequest;
using lib::ConfigurationDoneResponse;
using lib::ContinuedEvent;
using lib::ContinuedEventBody;
using lib::ContinueRequest;
using lib::ContinueRequestArguments;
using lib::ContinueResponse;
using lib::DisconnectRequest;
using lib::DisconnectArguments;
using lib::DisconnectRequestArguments;
using lib::DisconnectResponse;
using lib::EvaluateRequest;
using lib::EvaluateRequestArguments;
using lib::EvaluateResponse;
using lib::EvaluateResponseBody;
using lib::ExceptionBreakpointsFilter;
using lib::ExitedEvent;
using lib::ExitedEventBody;
using lib::FunctionBreakpoint;
using lib::InitializedEvent;
using lib::InitializeRequest;
using lib::InitializeRequestArguments;
using lib::LaunchRequest;
using lib::LaunchRequestArguments;
using lib::LaunchResponse;
using lib::NextResponse;
using lib::PauseRequest;
using lib::PauseArguments;
using lib::PauseRequestArguments;
using lib::PauseResponse;
using lib::Request;
using lib::Response;
using lib::Scope;
using lib::ScopesRequest;
using lib::ScopesRequestArguments;
using lib::ScopesResponse;
using lib::ScopesResponseBody;
using lib::SetBreakpointsRequest;
using lib::SetBreakpointsRequestArguments;
using lib::SetExceptionBreakpointsRequest;
using lib::SetExceptionBreakpointsRequestArguments;
using lib::SetExceptionBreakpointsResponse;
using lib::SetFunctionBreakpointsRequest;
using lib::SetFunctionBreakpointsRequestArguments;
using lib::SetFunctionBreakpointsResponse;
using lib::SetFunctionBreakpointsResponseBody;
using lib::Source;
using lib::SourceBreakpoint;
using lib::StackTraceRequest;
using lib::StackTraceRequestArguments;
using lib::StepInResponse;
using lib::TerminatedEvent;
using lib::TerminatedEventBody;
using lib::TerminateRequest;
using lib::TerminateArguments;
using lib::TerminateRequestArguments;
using lib::TerminateResponse;
using lib::Thread;
using lib::ThreadsRequest;
using lib::ThreadsResponse;
using lib::ThreadsResponseBody;
using lib::VariablePresentationHint;
using lib::VariablesRequest;
using lib::VariablesRequestArguments;

#include "tarvek/debugger/protocol/records.def"

#undef DAP_RECORD
#undef DAP_FIELD
#undef DAP_END

// The descriptions, defined in dap.cpp.
#define DAP_RECORD(R, C) \
  template <>            \
  const RecordDesc& describe<DAP_NS::R>();
#define DAP_FIELD(f, k, T, d)
#define DAP_END(R)
#define DAP_NS lib
#include "tarvek/debugger/protocol/library.def"
#undef DAP_NS
#define DAP_NS protocol
#include "tarvek/debugger/protocol/records.def"
#undef DAP_NS
#undef DAP_RECORD
#undef DAP_FIELD
#undef DAP_END

// ---- defaults --------------------------------------------------------------
// The member initialisers hold the defaults; these are the named constants.
inline const InvalidatedEvent defaultInvalidatedEvent{};
inline const InvalidatedEventBody defaultInvalidatedEventBody{};
inline const StoppedEvent defaultStoppedEvent{};
inline const StoppedEventBody defaultStoppedEventBody{};
inline const OutputEvent defaultOutputEvent{};
inline const OutputEventBody defaultOutputEventBody{};
inline const StackTraceResponse defaultStackTraceResponse{};
inline const StackTraceResponseBody defaultStackTraceResponseBody{};
inline const StackFrame defaultStackFrame{};
inline const VariablesResponse defaultVariablesResponse{};
inline const VariablesResponseBody defaultVariablesResponseBody{};
inline const Variable defaultVariable{};
inline const RestartFrameResponse defaultRestartFrameResponse{};
inline const SetBreakpointsResponse defaultSetBreakpointsResponse{};
inline const SetBreakpointsResponseBody defaultSetBreakpointsResponseBody{};
inline const Breakpoint defaultBreakpoint{};
inline const ReverseContinueResponse defaultReverseContinueResponse{};
inline const StepBackResponse defaultStepBackResponse{};
inline const StepOutResponse defaultStepOutResponse{};
inline const InitializeResponse defaultInitializeResponse{};
inline const ExceptionInfoResponse defaultExceptionInfoResponse{};
inline const SourceResponse defaultSourceResponse{};
inline const InitializeResponseBody defaultInitializeResponseBody{};
inline const ErrorResponse defaultErrorResponse{};
inline const ErrorResponseBody defaultErrorResponseBody{};
inline const Message defaultMessage{};
inline const Response defaultResponse{};
inline const RestartFrameRequestArguments defaultRestartFrameRequestArguments{};
inline const ReverseContinueRequestArguments defaultReverseContinueRequestArguments{};

// defaultMessage with the format "<title>: <detail>".
Message mkMessage(std::string_view title, std::string_view detail);

// ---- generic operations over the descriptions ------------------------------

// Text form (record syntax) of a record at context precedence prec, appended.
void showsPrecRecord(std::string& out, int prec, const RecordDesc& desc, const void* record);

// Log text: the generic formatter's multi-line block, each line ending in "\n".
std::string logTextRecord(const RecordDesc& desc, const void* record);

// The "named block" rule of the formatter: label and text, split into lines.
std::string labelledText(std::string_view label, std::string_view text);

// Text reader: every reading of a value of the given kind from the front of
// text at precedence prec, each with the byte offset where the reading ended.
// readRecordList reads a bracketed list of elements of the given kind.
using ReadValue = std::shared_ptr<void>;
std::vector<std::pair<ReadValue, std::size_t>> readRecord(const Kind& kind, int prec,
                                                          std::string_view text);
std::vector<std::pair<std::vector<ReadValue>, std::size_t>> readRecordList(const Kind& element,
                                                                           std::string_view text);

template <DapRecord R>
void showsPrec(std::string& out, int prec, const R& r) {
  showsPrecRecord(out, prec, describe<R>(), &r);
}

template <DapRecord R>
std::string show(const R& r) {
  std::string out;
  showsPrecRecord(out, 0, describe<R>(), &r);
  return out;
}

template <DapRecord R>
void showList(std::string& out, const std::vector<R>& rs) {
  out += '[';
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (i) out += ',';
    showsPrecRecord(out, 0, describe<R>(), &rs[i]);
  }
  out += ']';
}

template <DapRecord R>
std::string logText(const R& r) {
  return logTextRecord(describe<R>(), &r);
}

// Every reading of R from the front of text, each with the rest of the text.
template <DapRecord R>
std::vector<std::pair<R, std::string>> readFromText(int prec, std::string_view text) {
  std::vector<std::pair<R, std::string>> out;
  for (auto& [v, end] : readRecord(describe<R>().kind(), prec, text))
    out.emplace_back(*static_cast<const R*>(v.get()), std::string(text.substr(end)));
  return out;
}

// Every reading of a bracketed list of R from the front of text.
template <DapRecord R>
std::vector<std::pair<std::vector<R>, std::string>> readListFromText(std::string_view text) {
  std::vector<std::pair<std::vector<R>, std::string>> out;
  for (auto& [vs, end] : readRecordList(describe<R>().kind(), text)) {
    std::vector<R> list;
    for (auto& v : vs) list.push_back(*static_cast<const R*>(v.get()));
    out.emplace_back(std::move(list), std::string(text.substr(end)));
  }
  return out;
}

// The same readers under the names of the Read interface.
template <DapRecord R>
std::vector<std::pair<R, std::string>> readsAtPrecedence(int prec, std::string_view text) {
  return readFromText<R>(prec, text);
}
template <DapRecord R>
std::vector<std::pair<std::vector<R>, std::string>> readsList(std::string_view text) {
  return readListFromText<R>(text);
}

namespace lib {
using protocol::logText;
using protocol::show;
using protocol::showList;
using protocol::showsPrec;
}  // namespace lib

}  // namespace tarvek::debugger::protocol
