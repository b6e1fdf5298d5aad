// One native stand-in for every program of the launcher family and for the game: installed under each
// name (launcher, updater, setup, legacy uninstaller, msiexec, game executables), it records how it was
// called and then behaves as its behaviour file says (see fake_protocol.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/single_instance/named_mutex.h"
#include "tests/fakes/fake_protocol.h"
#include "tests/fakes/program_files.h"
#include "tests/support/version_block.h"

// Installed copies get their own version (setFileVersion); this is the version of the built program.
LUM_TESTING_EMBED_VERSION(1, 0, 0, 0);

namespace {

namespace fs = std::filesystem;
namespace protocol = lum::testing::fake_protocol;

// What the fake got from its parent, taken before any library of the process runs its initialisers
// (POCO blocks SIGPIPE in every process that loads it), with system calls only.
struct InheritedState {
  std::uint64_t blocked = 0;
  std::uint64_t ignored = 0;
  int descriptors[256] = {};
  int descriptorCount = 0;
};
InheritedState inherited;

// The kernel's form of a signal action, as rt_sigaction reads it.
struct KernelSignalAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  std::uint64_t mask;
};

void captureInheritedState(int, char**, char**) {
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, nullptr, &inherited.blocked, sizeof(std::uint64_t));
  for (int signal = 1; signal <= 64; ++signal) {
    KernelSignalAction action{};
    if (::syscall(SYS_rt_sigaction, signal, nullptr, &action, sizeof(std::uint64_t)) == 0 &&
        action.handler == SIG_IGN) {
      inherited.ignored |= std::uint64_t{1} << (signal - 1);
    }
  }
  const long folder = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  alignas(8) char buffer[4096];
  for (long size; (size = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0;) {
    for (long at = 0; at < size;) {
      const unsigned short length = *reinterpret_cast<unsigned short*>(buffer + at + 16);
      const char* name = buffer + at + 19;
      if (name[0] >= '0' && name[0] <= '9') {
        int descriptor = 0;
        for (const char* c = name; *c != '\0'; ++c) descriptor = descriptor * 10 + (*c - '0');
        if (descriptor != folder && inherited.descriptorCount < 256) {
          inherited.descriptors[inherited.descriptorCount++] = descriptor;
        }
      }
      at += length;
    }
  }
  ::syscall(SYS_close, folder);
}

// The executable's pre-initialisers run before those of every shared library.
[[gnu::section(".preinit_array"), gnu::used]] void (*const captureAtStart)(int, char**, char**) =
    captureInheritedState;

// One line of the behaviour file after its mode is cut off. "run: exit 3" gives the name "exit"
// and the argument "3"; an action without an argument leaves that field empty.
struct Action {
  std::string name;
  std::string argument;
};

// Ends the process at once through _Exit, so no destructors run, not even those of the mutexes
// main holds.
[[noreturn]] void failBehaviour(const std::string& problem) {
  std::fprintf(stderr, "fake program: %s\n", problem.c_str());
  std::_Exit(protocol::badBehaviourExitCode);
}

// Only the first argument decides. The verify flag must match exactly, while the migrate flag is
// matched as a prefix because its value follows the equals sign.
std::string modeOf(int argc, char** argv) {
  if (argc < 2) return "run";
  const std::string_view first = argv[1];
  if (first == "--launcher-verify") return "verify";
  if (first.starts_with("--launcher-migrate-data-from=")) return "migrate";
  return "run";
}

// Returns the actions of one mode in file order. A behaviour file that cannot be opened yields an
// empty list, so such a fake just writes its record and exits with 0.
std::vector<Action> readBehaviour(const std::string& file, const std::string& mode) {
  std::vector<Action> actions;
  std::ifstream input(file);
  std::string line;
  while (std::getline(input, line)) {
    if (line.empty() || line.front() == '#') continue;
    // The first colon ends the mode, so an argument may contain more of them. A line without one
    // ends the fake whatever mode it was meant for, because this check comes before the mode is
    // compared.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) failBehaviour("no mode in line '" + line + "'");
    if (line.substr(0, colon) != mode) continue;
    std::string rest = line.substr(colon + 1);
    // With nothing but blanks after the colon, find_first_not_of gives npos and the whole rest is
    // erased. The action then has an empty name, which main rejects as unknown.
    rest.erase(0, rest.find_first_not_of(' '));
    // Split at the first blank only: "mutex A B" becomes the name "mutex" and the argument "A B".
    const std::size_t blank = rest.find(' ');
    actions.push_back({rest.substr(0, blank), blank == std::string::npos ? "" : rest.substr(blank + 1)});
  }
  return actions;
}

// Every byte from 0x80 up is written as the character of that number, so that the record keeps names
// and arguments byte for byte, UTF-8 or not (the reader takes each character back as one byte).
std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (const auto byte = static_cast<unsigned char>(c); byte < 0x20 || byte >= 0x80) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// One line, appended with a single write so that fakes running side by side never interleave.
void writeRecord(const std::string& self, const std::string& mode, int argc, char** argv) {
  const char* recordFile = std::getenv(protocol::recordFileVariable);
  if (recordFile == nullptr || *recordFile == '\0') return;
  std::error_code error;
  std::string line = "{\"name\":" + jsonString(fs::path(self).filename().string()) +
                     ",\"path\":" + jsonString(self) + ",\"mode\":" + jsonString(mode) + ",\"arguments\":[";
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "," : "") + jsonString(argv[i]);
  line += "],\"workingDirectory\":" + jsonString(fs::current_path(error).string()) +
          ",\"pid\":" + std::to_string(::getpid()) + ",\"environment\":{";
  bool first = true;
  for (const std::string_view name : protocol::recordedVariables) {
    const char* value = std::getenv(std::string(name).c_str());
    line += (first ? "" : ",") + jsonString(name) + ":" + (value ? jsonString(value) : "null");
    first = false;
  }
  line += "},\"descriptors\":[";
  for (int i = 0; i < inherited.descriptorCount; ++i) {
    line += (i > 0 ? "," : "") + std::to_string(inherited.descriptors[i]);
  }
  line += "],\"standardStreams\":[";
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    line += (descriptor > 0 ? "," : "") + (error ? std::string("null") : jsonString(target.string()));
  }
  // The C library's own signals (from 32 up to SIGRTMIN) are left out: no program can set them through
  // it, its posix_spawn leaves them ignored in every child, and the child's C library sets them up itself.
  const auto signalList = [](std::uint64_t set) {
    std::string list;
    for (int signal = 1; signal <= 64; ++signal) {
      if (signal > 31 && signal < SIGRTMIN) continue;
      if (set & (std::uint64_t{1} << (signal - 1))) list += (list.empty() ? "" : ",") + std::to_string(signal);
    }
    return "[" + list + "]";
  };
  line += "],\"blockedSignals\":" + signalList(inherited.blocked) +
          ",\"ignoredSignals\":" + signalList(inherited.ignored) + "}\n";
  const int descriptor = ::open(recordFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0 || ::write(descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    failBehaviour(std::string("cannot write the record file: ") + std::strerror(errno));
  }
  ::close(descriptor);
}

// The file is named after the executable, so copies under different names in one folder keep
// separate locks. A pid left by an earlier run is replaced.
void writeLockFile(const fs::path& self) {
  const fs::path locks = self.parent_path() / "locks";
  std::error_code error;
  fs::create_directories(locks, error);
  std::ofstream(locks / (self.filename().string() + ".lock"), std::ios::binary | std::ios::trunc)
      << ::getpid() << '\n';
}

// Plays the installer: checks the version and the target folder first, so that bad input leaves
// nothing half installed, then copies the program and last its behaviour.
void installLauncher(const fs::path& self, const std::string& versionText) {
  const auto version = lum::testing::parseVersion(versionText);
  if (!version) failBehaviour("bad version '" + versionText + "'");
  const char* localAppData = std::getenv("LOCALAPPDATA");
  if (localAppData == nullptr || *localAppData == '\0') failBehaviour("LOCALAPPDATA is not set");
  const fs::path launcher = fs::path(localAppData) / protocol::launcherInstallFolder /
                            protocol::launcherExecutableName;
  lum::testing::installProgramCopy(self.string(), launcher.string(), version);
  const fs::path payload = self.string() + protocol::payloadFileEnding;
  std::error_code error;
  // Without a payload, a behaviour file already lying beside the installed launcher stays in
  // force, as only the executable is replaced.
  if (fs::exists(payload, error)) {
    fs::copy_file(payload, launcher.string() + protocol::behaviourFileEnding,
                  fs::copy_options::overwrite_existing, error);
    if (error) failBehaviour("cannot install the payload: " + error.message());
  }
}

[[noreturn]] void crash() {
  // The default action, not a sanitizer's handler, so that the parent sees a crash.
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
  // Reached only if raise returns, for instance while the signal is blocked; it keeps the promise
  // not to return.
  std::_Exit(protocol::badBehaviourExitCode);
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) failBehaviour("cannot find its own executable");
  const std::string mode = modeOf(argc, argv);
  const std::vector<Action> actions = readBehaviour(self.string() + protocol::behaviourFileEnding, mode);

  std::vector<std::unique_ptr<lum::single_instance::NamedMutex>> mutexes;
  try {
    for (const Action& action : actions) {
      if (action.name == "mutex") {
        mutexes.push_back(std::make_unique<lum::single_instance::NamedMutex>(action.argument));
      } else if (action.name == "lock-file") {
        writeLockFile(self);
      }
    }
    writeRecord(self.string(), mode, argc, argv);
    // Then it sets up its signals as the launcher's programs do: nothing blocked, SIGPIPE's default action.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);

    for (const Action& action : actions) {
      if (action.name == "mutex" || action.name == "lock-file") continue;
      if (action.name == "hang") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(action.argument)));
      } else if (action.name == "delete-self") {
        fs::remove(self, error);
      } else if (action.name == "install-launcher") {
        installLauncher(self, action.argument);
      } else if (action.name == "print") {
        // Blocks on a full pipe, or ends by SIGPIPE when nobody reads it any more.
        const std::string text = action.argument + "\n";
        for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
          if (::write(stream, text.data(), text.size()) < 0) failBehaviour("cannot print");
        }
      } else if (action.name == "touch") {
        std::ofstream(action.argument, std::ios::app).flush();
      } else if (action.name == "crash") {
        crash();
      } else if (action.name == "exit") {
        return std::stoi(action.argument);
      } else {
        failBehaviour("unknown action '" + action.name + "'");
      }
    }
  } catch (const std::exception& exception) {
    failBehaviour(exception.what());
  }
  return 0;
}
