#include "tarvek/debugger/dap/server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tarvek/debugger/dap/framing.hpp"

namespace tarvek::debugger::dap {

InputCanceller::InputCanceller() {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
}

InputCanceller::~InputCanceller() {
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void InputCanceller::cancel() {
  char b = 1;
  while (::write(pipe_[1], &b, 1) < 0 && errno == EINTR) {
  }
}

RequestChannelEntry requestEntry(const ExtensionRequestReaders& readers, std::string_view body) {
  auto json = util::parseJson(body);
  if (!json) return InputError{"No base fields for request"};
  auto base = parseRequestBase(json.value());
  if (!base) return InputError{"No base fields for request"};
  auto request = parseDAPRequest(readers, json.value());
  if (!request) return InputError{request.error().text()};
  return IncomingRequest{std::move(base).value(), std::move(request).value()};
}

void readRequests(const ExtensionRequestReaders& readers, RequestChannel& requests, int inputFd,
                  const InputCanceller& canceller) {
  RequestParser parser;
  std::string chunk(kInputChunkSize, '\0');
  for (;;) {
    auto step = parser.next();
    if (auto* body = std::get_if<RequestParser::Body>(&step)) {
      requests.put(requestEntry(readers, body->bytes));
      continue;
    }
    if (auto* failed = std::get_if<RequestParser::Failed>(&step)) {
      requests.put(InputError{"Could not parse input: " + failed->message + " in []"});
      break;
    }
    pollfd fds[2] = {{inputFd, POLLIN, 0}, {canceller.waitFd(), POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "waiting for standard input");
    }
    if (fds[1].revents != 0) return;
    ssize_t n = ::read(inputFd, chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw std::system_error(errno, std::generic_category(), "reading standard input");
    }
    if (n == 0) break;
    parser.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  requests.put(EndOfInput{});
}

}  // namespace tarvek::debugger::dap
