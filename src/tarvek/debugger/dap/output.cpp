#include "tarvek/debugger/dap/output.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <type_traits>

#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/server.hpp"

namespace tarvek::debugger::dap {

namespace {

constexpr std::string_view kLengthHeader = "Content-Length: ";
// The longest header: its text, twenty digits, the blank line.
constexpr std::size_t kHeaderRoom = kLengthHeader.size() + 20 + 4;

std::string frameHeader(std::size_t bodySize) {
  std::string header(kLengthHeader);
  header += std::to_string(bodySize);
  header += "\r\n\r\n";
  return header;
}

}  // namespace

std::string frameBody(std::string_view body) {
  std::string frame = frameHeader(body.size());
  frame += body;
  return frame;
}

Json withSeq(const Json& document, std::int64_t n) {
  if (!document.isObject()) return document;
  std::vector<util::JsonMember> members;
  members.reserve(document.asObject().size() + 1);
  for (const auto& m : document.asObject())
    if (m.first != "seq") members.push_back(m);
  members.emplace_back("seq", Json(n));
  return Json::object(std::move(members));
}

void appendOutputMessageText(std::string& out, const DAPOutputMessage& message, std::int64_t n) {
  const IntMember seq{"seq", n};
  auto write = [&](const auto& m) {
    using M = std::decay_t<decltype(m)>;
    if constexpr (std::is_same_v<M, ExtraResponse> || std::is_same_v<M, ExtraEvent>)
      util::encodeCompact(out, withSeq(m.payload->toJson(), n));
    else
      toDocumentTextRecord(out, protocol::describe<M>(), &m, &seq);
  };
  if (const auto* r = std::get_if<DAPResponse>(&message))
    std::visit(write, r->response);
  else
    std::visit(write, std::get<DAPEvent>(message).event);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "writing standard output");
    }
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

void writeOutputMessage(const RioContext& ctx, int outputFd) {
  std::atomic<std::int64_t> counter{0};
  // Kept from message to message: a large answer asked again at every stop (a deep stack
  // trace) is written into memory already in place.
  std::string frame;
  while (auto message = ctx.rcOutputChan->take()) {
    std::int64_t n = counter.fetch_add(1);
    logMessageWith(ctx, [&] { return "Writing response: " + logText(*message) + "\n"; });
    // The body goes after room for the longest header, and its header right before it: the
    // frame is made and written in one buffer.
    frame.assign(kHeaderRoom, ' ');
    appendOutputMessageText(frame, *message, n);
    const std::string header = frameHeader(frame.size() - kHeaderRoom);
    const std::size_t start = kHeaderRoom - header.size();
    frame.replace(start, header.size(), header);
    writeAll(outputFd, std::string_view(frame).substr(start));
  }
}

ServerEnd serveRequests(const HasSpecificMessages& language, const RioContext& ctx, RequestChannel& requests) {
  ServerEnd end = ServerEnd::Finished;
  while (auto entry = requests.take()) {
    if (std::holds_alternative<EndOfInput>(*entry)) {
      logMessage(ctx, "Finishing debug adapter");
      return end;
    }
    if (auto* error = std::get_if<InputError>(&*entry); error && error->unsupported && error->base) {
      sendErrorResponse(ctx, error->base, plainMessage("The request '" + error->base->commandRequestBase + "' is not supported"));
      continue;
    }
    if (auto* error = std::get_if<InputError>(&*entry)) {
      sendErrorResponse(ctx, error->base, own::mkMessage("Internal error in communication with adapter", error->text));
      if (error->unframed) end = ServerEnd::UnframedInput;
      continue;
    }
    auto& request = std::get<IncomingRequest>(*entry);
    logMessageWith(ctx, [&] { return "Accepted request: " + logText(request.request) + "\n"; });
    bool stop = handleRequest(language, ctx, request.base, request.request);
    if (stopsTheRun(request.request.drSpecific)) ctx.rcInterrupt->stopServed();
    if (stop) return ServerEnd::Finished;
  }
  return end;
}

namespace {

// A thread with a chosen stack size; the exception escaping its body is kept and handed to
// `done`, which runs on the thread as its last act.
class Worker {
public:
  Worker(std::size_t stackSize, std::function<void()> body, std::function<void(std::exception_ptr)> done)
      : body_(std::move(body)), done_(std::move(done)) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) pthread_attr_setstacksize(&attr, stackSize);
    int rc = pthread_create(&thread_, &attr, &Worker::run, this);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "starting a thread");
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }

  void join() {
    if (joined_) return;
    pthread_join(thread_, nullptr);
    joined_ = true;
  }
  // Valid after join().
  std::exception_ptr failure() const { return failure_; }

private:
  static void* run(void* self) {
    auto* w = static_cast<Worker*>(self);
    try {
      w->body_();
    } catch (...) {
      w->failure_ = std::current_exception();
    }
    w->done_(w->failure_);
    return nullptr;
  }

  std::function<void()> body_;
  std::function<void(std::exception_ptr)> done_;
  pthread_t thread_{};
  bool joined_ = false;
  std::exception_ptr failure_;
};

constexpr std::size_t kRequestLoopStack = std::size_t{512} << 20;

}  // namespace

ServerEnd runDapServer(const HasSpecificMessages& language, ServerIo io) {
  RequestChannel requests;
  RioContext ctx = newRioContext();
  InputCanceller canceller;
  ExtensionRequestReaders readers = language.requestReaders();

  // The writer and the request loop form a pair: when the loop ends (or fails) the writer
  // writes what is queued and stops; when the writer fails, the loop is cancelled. The end of
  // the loop, or a failing writer, cancels the reader's wait on standard input.
  Worker writer(0, [&] { writeOutputMessage(ctx, io.output); },
                [&](std::exception_ptr e) {
                  if (e) {
                    ctx.rcInterrupt->outputClosed();
                    requests.cancel();
                    canceller.cancel();
                  }
                });
  // The reader is stopped once the loop has ended: nothing reads its requests any more.
  ServerEnd end = ServerEnd::Finished;
  Worker loop(kRequestLoopStack, [&] { end = serveRequests(language, ctx, requests); },
              [&](std::exception_ptr) {
                ctx.rcOutputChan->close();
                canceller.cancel();
              });
  Worker reader(0, [&] { readRequests(readers, requests, io.input, canceller, ctx.rcInterrupt.get(), io.output); },
                [&](std::exception_ptr e) {
                  if (e) requests.cancel();
                });

  if (io.running) io.running();
  loop.join();
  writer.join();
  reader.join();
  for (auto* w : {&loop, &writer, &reader})
    if (w->failure()) std::rethrow_exception(w->failure());
  return end;
}

}  // namespace tarvek::debugger::dap
