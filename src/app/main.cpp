// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.

#include <csignal>
#include <cstdio>
#include <exception>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/output.hpp"

int main() {
  // A closed standard output must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    tarvek::debugger::dap::MichelsonSpecificMessages language;
    tarvek::debugger::dap::runDapServer(language);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvek-dap: %s\n", e.what());
    return 1;
  }
}
