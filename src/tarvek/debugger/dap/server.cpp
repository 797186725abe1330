/*
 * Turns the bytes of an input descriptor into entries on the request channel, in the order they
 * arrive. The read loop first empties the parser of finished messages, then polls the input, the
 * canceller's pipe and, when asked, the output. Each body is decoded in stages, and the stage that
 * fails decides how much of the request its error entry can name. Stop requests and a closed
 * output also go straight to the run interrupt, ahead of whatever is still queued.
 */
#include "tarvek/debugger/dap/server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tarvek/debugger/dap/framing.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::dap {

InputCanceller::InputCanceller() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
}

InputCanceller::~InputCanceller() {
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void InputCanceller::cancel() {
  // The byte is never read back, so the pipe stays readable: a cancel made before the wait begins
  // still ends it.
  char b = 1;
  while (::write(pipe_[1], &b, 1) < 0 && errno == EINTR) {
  }
}

namespace {

// The seq and command of a message whose base fields do not decode, as far as they can be
// read, so that its error response still names the request.
std::optional<RequestBase> readableBase(const Json& json) {
  if (!json.isObject()) return std::nullopt;
  RequestBase base;
  // One readable field is enough: a message with just a whole seq of 7 gives a base holding 7 and
  // a default command.
  bool any = false;
  if (const Json* seq = json.find("seq"); seq != nullptr && seq->isNumber())
    if (auto n = seq->asNumber().toInt64(); n && seq->asNumber().isWhole()) {
      base.seqRequestBase = *n;
      any = true;
    }
  if (const Json* command = json.find("command"); command != nullptr && command->isString()) {
    base.commandRequestBase = command->asString();
    any = true;
  }
  if (!any) return std::nullopt;
  return base;
}

}  // namespace

RequestChannelEntry requestEntry(const ExtensionRequestReaders& readers, std::string_view body) {
  auto json = util::parseJson(body);
  if (!json) return InputError{"No base fields for request", std::nullopt};
  auto base = parseRequestBase(json.value());
  if (!base) return InputError{"No base fields for request", readableBase(json.value())};
  // Checked before the full parse, so an unsupported command is reported as such whatever its
  // arguments look like.
  if (isUnsupportedCommand(readers, base.value().commandRequestBase))
    return InputError{"Unsupported command", base.value(), true};
  auto request = parseDAPRequest(readers, json.value());
  if (!request) return InputError{request.error().text(), base.value()};
  return IncomingRequest{std::move(base).value(), std::move(request).value()};
}

bool stopsTheRun(const DAPSpecificRequest& request) {
  return std::holds_alternative<lib::DisconnectRequest>(request) || std::holds_alternative<lib::TerminateRequest>(request);
}

namespace {

// Whether the descriptor reports its reader gone (an error or hang-up with no events asked).
bool closedOutput(const pollfd& p) { return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0; }

// After the end of input: waits for the output to close, or for the cancel.
void watchOutput(const InputCanceller& canceller, RunInterrupt& interrupt, int outputFd) {
  for (;;) {
    // No events are asked of the output, yet poll still reports errors and hang-ups, which are
    // what closedOutput tests.
    pollfd fds[2] = {{outputFd, 0, 0}, {canceller.waitFd(), POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The cancel is looked at first, so a cancel and a closed output seen together raise no
    // interrupt.
    if (fds[1].revents != 0) return;
    if (closedOutput(fds[0])) {
      interrupt.outputClosed();
      return;
    }
  }
}

}  // namespace

void readRequests(const ExtensionRequestReaders& readers, RequestChannel& requests, int inputFd,
                  const InputCanceller& canceller, RunInterrupt* interrupt, int outputFd) {
  RequestParser parser;
  std::string chunk(kInputChunkSize, '\0');
  // The output is watched while there is an interrupt to raise and it has not closed yet.
  int watched = interrupt ? outputFd : -1;
  for (;;) {
    // One read can bring several messages; polling before the parser is empty would leave finished
    // ones waiting for further input.
    auto step = parser.next();
    if (auto* body = std::get_if<RequestParser::Body>(&step)) {
      RequestChannelEntry entry = requestEntry(readers, body->bytes);
      // Raised before the put, because the request loop may still be busy with an earlier request,
      // and because r points into the entry that is moved away below.
      if (auto* r = std::get_if<IncomingRequest>(&entry); r && interrupt && stopsTheRun(r->request.drSpecific))
        interrupt->stopRequested(r->base.commandRequestBase);
      requests.put(std::move(entry));
      continue;
    }
    if (auto* failed = std::get_if<RequestParser::Failed>(&step)) {
      requests.put(InputError{"Could not parse input: " + failed->message + " in []", std::nullopt, false, true});
      break;
    }
    if (auto* large = std::get_if<RequestParser::TooLarge>(&step)) {
      requests.put(InputError{"Message of " + std::to_string(large->length) + " bytes refused: the limit is " +
                                  std::to_string(util::limits::kMaxFrameBytes) + " bytes",
                              std::nullopt});
      // A refused message does not end the reading, unlike a framing failure.
      continue;
    }
    pollfd fds[3] = {{inputFd, POLLIN, 0}, {canceller.waitFd(), POLLIN, 0}, {watched, 0, 0}};
    int rc = ::poll(fds, 3, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "waiting for standard input");
    }
    if (fds[1].revents != 0) return;
    if (watched >= 0 && closedOutput(fds[2])) {
      interrupt->outputClosed();
      // A hang-up stays reported, so polling on would return at once every time; poll skips a
      // negative descriptor and leaves its revents 0.
      watched = -1;
    }
    if (fds[0].revents == 0) continue;
    ssize_t n = ::read(inputFd, chunk.data(), chunk.size());
    if (n < 0) {
      // Nothing was read, so a non-blocking input goes back to the poll.
      if (errno == EINTR || errno == EAGAIN) continue;
      throw std::system_error(errno, std::generic_category(), "reading standard input");
    }
    if (n == 0) break;
    parser.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  if (interrupt) interrupt->inputEnded();
  requests.put(EndOfInput{});
  // Queued requests may still be running after the input ends, so a closed output must still reach
  // them. With the output open this waits until cancel is called, so whoever joins this thread has
  // to make sure that happens.
  if (watched >= 0) watchOutput(canceller, *interrupt, watched);
}

}  // namespace tarvek::debugger::dap
