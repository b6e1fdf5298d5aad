// A child process for the process-inspection tests: it runs until its standard input is closed.
#include <unistd.h>

int main() {
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}
