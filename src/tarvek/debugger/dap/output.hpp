#pragma once
// The server runner and the outgoing message writer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tarvek/debugger/dap/types.hpp"

namespace tarvek::debugger::dap {

// One entry of the request channel: the end marker, an input error text, or a request.
struct EndOfInput {};
// An input error keeps the seq and command of the message when they could be read.
struct InputError {
  std::string text;
  std::optional<RequestBase> base;
  // A well-formed request of a command the adapter does not support.
  bool unsupported = false;
  // Input that is no frame: nothing after it is read, and the adapter ends with a failure.
  bool unframed = false;
};
struct IncomingRequest {
  RequestBase base;
  DAPRequest request;
};
using RequestChannelEntry = std::variant<EndOfInput, InputError, IncomingRequest>;
using RequestChannel = Channel<RequestChannelEntry>;

// The file descriptors the adapter speaks DAP over.
struct ServerIo {
  int input = 0;
  int output = 1;
  // Called on the calling thread once the server's threads run.
  std::function<void()> running;
};

// The frame of one body: "Content-Length: " n "\r\n\r\n" body.
std::string frameBody(std::string_view body);
// The document with its "seq" member set to n (added or replaced); other values unchanged.
Json withSeq(const Json& document, std::int64_t n);
// Appends the message's body as the writer sends it: the text of its document form with "seq"
// set to n, the bytes util::encodeCompact(withSeq(dapOutputMessageToJson(message), n)) gives.
void appendOutputMessageText(std::string& out, const DAPOutputMessage& message, std::int64_t n);
// Writes all bytes with as few writes as the descriptor allows; throws std::system_error.
void writeAll(int fd, std::string_view bytes);

// The writer loop: numbers every message from 0, logs it, frames it and writes it. Returns
// when the output channel has been closed and drained; throws when writing fails.
void writeOutputMessage(const RioContext& ctx, int outputFd);

// How the adapter's work ended: at the end of its input or a disconnect, or after answering
// input that is no frame.
enum class ServerEnd { Finished, UnframedInput };

// The request loop: takes the entries one at a time until the end marker or a stop.
ServerEnd serveRequests(const HasSpecificMessages& language, const RioContext& ctx, RequestChannel& requests);

// Runs the adapter until the request loop and the input reader have finished; raises the
// exception that escapes one of the three threads after stopping the other two.
ServerEnd runDapServer(const HasSpecificMessages& language, ServerIo io = {});

}  // namespace tarvek::debugger::dap
