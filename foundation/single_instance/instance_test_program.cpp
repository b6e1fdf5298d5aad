// A child process for the single-instance tests that looks like a running program of the launcher
// family: with "--mutex <name>" it holds that named mutex, with "--lock-file <path>" it writes its pid
// and a line break there. It prints "ready" once both are in place and runs until its standard input
// is closed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "foundation/single_instance/named_mutex.h"

int main(int argc, char** argv) {
  std::unique_ptr<lum::single_instance::NamedMutex> mutex;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--mutex") == 0) {
      mutex = std::make_unique<lum::single_instance::NamedMutex>(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--lock-file") == 0) {
      std::ofstream(argv[i + 1], std::ios::binary | std::ios::trunc) << ::getpid() << '\n';
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::puts("ready");
  std::fflush(stdout);

  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
