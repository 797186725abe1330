#pragma once
// The input reader: standard input cut into requests on the request channel.

#include "tarvek/debugger/dap/output.hpp"

namespace tarvek::debugger::dap {

// Interrupts a reader waiting on its input descriptor.
class InputCanceller {
public:
  InputCanceller();
  ~InputCanceller();
  InputCanceller(const InputCanceller&) = delete;
  InputCanceller& operator=(const InputCanceller&) = delete;
  void cancel();
  int waitFd() const { return pipe_[0]; }

private:
  int pipe_[2] = {-1, -1};
};

// The most one read of standard input asks for.
inline constexpr std::size_t kInputChunkSize = 32752;

// Puts one entry per framed message on the channel (the request, or an input error text),
// and the end marker at the end of input or after a framing failure (whose entry is marked
// unframed). Returns early, without the end marker, when cancelled. Bad input never makes it
// raise. A terminate or disconnect raises the interrupt as it is read (when one is given). With
// an output descriptor, a closed output (nobody reads the answers) raises it too: that is
// watched until cancelled, the end of input included.
void readRequests(const ExtensionRequestReaders& readers, RequestChannel& requests, int inputFd,
                  const InputCanceller& canceller, RunInterrupt* interrupt = nullptr, int outputFd = -1);

// Whether a request stops the session's run: terminate and disconnect.
bool stopsTheRun(const DAPSpecificRequest& request);

// The entry for one message body.
RequestChannelEntry requestEntry(const ExtensionRequestReaders& readers, std::string_view body);

}  // namespace tarvek::debugger::dap
