// run_without_null_device <program> [arguments...]
// Runs a program in a mount namespace of its own whose /dev holds no null device, as in a sandbox: a
// fresh tmpfs with only the random and zero devices bound in. Exits with 77 where no such namespace can
// be made (it takes root), so that the test can tell that from a failure of the program.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kNoNamespace = 77;
constexpr const char* kKeptDevices[] = {"random", "urandom", "zero"};

[[noreturn]] void fail(const char* step) {
  std::fprintf(stderr, "run_without_null_device: %s: %s\n", step, std::strerror(errno));
  std::exit(kNoNamespace);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
    return 2;
  }
  if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
  // Nothing done here reaches the other namespaces.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
  // The new /dev is made aside while the real devices can still be reached, then moved over /dev.
  char staging[] = "/tmp/lum-dev-XXXXXX";
  if (::mkdtemp(staging) == nullptr) fail("staging folder");
  if (::mount("tmpfs", staging, "tmpfs", 0, "mode=755") != 0) fail("tmpfs");
  for (const char* device : kKeptDevices) {
    const std::string target = std::string(staging) + "/" + device;
    const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) fail("device file");
    ::close(file);
    if (::mount(("/dev/" + std::string(device)).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      fail("device bind");
    }
  }
  if (::mount(staging, "/dev", nullptr, MS_MOVE, nullptr) != 0) fail("move over /dev");
  ::rmdir(staging);
  ::execv(argv[1], argv + 1);
  std::fprintf(stderr, "run_without_null_device: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
