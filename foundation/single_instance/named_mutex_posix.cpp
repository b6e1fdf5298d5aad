/*
 * Turns a mutex name into an abstract Unix socket address, which the holder binds and mutexExists
 * tries to connect to. Both sides use the same address function, and since it puts the user id
 * into the name, they meet only when run by the same user. The kernel frees the address when the
 * bound socket's last descriptor is closed, so nothing is left to clean up after a crash.
 */
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include "foundation/processes/handle.h"
#include "foundation/single_instance/named_mutex.h"
#include "foundation/single_instance/single_instance_error.h"

namespace lum::single_instance {
namespace {

using process_launching::closeHandle;
using process_launching::invalidHandleValue;
using process_launching::NativeHandle;

// The abstract socket address of the mutex; none when the name does not fit.
struct MutexAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

std::optional<MutexAddress> mutexAddress(std::string_view name) {
  const std::string socketName = fmt::format("lum-mutex-{}-{}", ::getuid(), name);
  MutexAddress result;
  // An abstract name starts with a zero byte and is exactly as long as the address says.
  if (socketName.size() + 1 > sizeof result.address.sun_path) return std::nullopt;
  result.address.sun_family = AF_UNIX;
  std::memcpy(result.address.sun_path + 1, socketName.data(), socketName.size());
  // All bytes within the length belong to an abstract name, so padding must not be counted. For
  // user id 1000 and the name "M", "lum-mutex-1000-M" has 16 characters, and the length is 2 + 1 +
  // 16 = 19.
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + socketName.size());
  return result;
}

// Without SOCK_CLOEXEC a program started by the holder would keep the socket open, and with it the
// mutex.
NativeHandle openDatagramSocket() { return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

}  // namespace

bool mutexExists(std::string_view name) noexcept {
  try {
    const auto address = mutexAddress(name);
    if (!address) return false;
    NativeHandle probe = openDatagramSocket();
    if (probe == invalidHandleValue) return false;
    // Connecting a datagram socket sends nothing and needs no action by the holder.
    const bool held =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    closeHandle(probe);
    return held;
  } catch (...) {
    return false;
  }
}

NamedMutex::NamedMutex(std::string name) : name_(std::move(name)), socket_(invalidHandleValue) {
  const auto address = mutexAddress(name_);
  if (!address) throw SingleInstanceError(fmt::format("The mutex name '{}' is too long.", name_));
  socket_ = openDatagramSocket();
  if (socket_ == invalidHandleValue) {
    throw SingleInstanceError(fmt::format("Could not create the mutex '{}', error {}.", name_, errno));
  }
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
    // Saved first because closing may change errno. The close is needed here, as the destructor
    // does not run when the constructor throws.
    const int error = errno;
    closeHandle(socket_);
    if (error == EADDRINUSE) {
      throw SingleInstanceError(fmt::format("The mutex '{}' is held by another process.", name_));
    }
    throw SingleInstanceError(fmt::format("Could not create the mutex '{}', error {}.", name_, error));
  }
}

NamedMutex::~NamedMutex() { closeHandle(socket_); }

}  // namespace lum::single_instance
