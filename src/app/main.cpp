// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/output.hpp"

int main() {
  // A closed standard output must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // A launch builds megabytes of trees on the request thread. A thread's own heap grows page by
  // page, a system call each time; the one shared heap grows by the pad given here.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
  try {
    tarvek::debugger::dap::MichelsonSpecificMessages language;
    tarvek::debugger::dap::runDapServer(language);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvek-dap: %s\n", e.what());
    return 1;
  }
}
