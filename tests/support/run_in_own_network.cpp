// run_in_own_network <program> [arguments...]
// Runs a test program in a network namespace of its own, whose loopback interface is up. Abstract Unix
// sockets (and so the launcher family's named mutexes) and loopback ports belong to a network namespace,
// so tests that hold them machine-wide cannot meet those of another test run on the same machine.
// Where no namespace can be made (it takes root), it warns and runs the program as it is.
//
// run_in_own_network --check
// Exits with 0 when a namespace with its loopback up can be made here, and with 1 otherwise.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A new network namespace has a loopback interface, down; bringing it up gives it 127.0.0.1 and ::1.
bool bringUpLoopback() {
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
  }
  ::close(socket);
  return up;
}

bool enterOwnNetwork() { return ::unshare(CLONE_NEWNET) == 0 && bringUpLoopback(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program> [arguments...] | --check\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "--check") == 0) return enterOwnNetwork() ? 0 : 1;
  if (!enterOwnNetwork()) {
    std::fprintf(stderr, "%s: no network namespace of its own (%s); running %s in the shared one\n", argv[0],
                 std::strerror(errno), argv[1]);
  }
  ::execv(argv[1], argv + 1);
  std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], argv[1], std::strerror(errno));
  return 127;
}
