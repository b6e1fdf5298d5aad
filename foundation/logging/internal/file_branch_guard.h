#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <atomic>
#include <string>

namespace lum::service_library::internals {

// Stands for a log file's branch in a splitter, so that a file that cannot be opened or written loses
// only its own lines: whatever the branch throws stays here, the channels after it in the splitter
// still get the line, and the first failure is told on std::cerr with the file's path and the reason.
// The branch is tried again with every line, so a file that becomes writable gets the lines from then on.
class FileBranchGuard final : public Poco::Channel {
 public:
  FileBranchGuard(Poco::AutoPtr<Poco::Channel> branch, std::string path);

  void open() override;
  void close() override;
  void log(const Poco::Message& message) override;

 protected:
  ~FileBranchGuard() override = default;

 private:
  // Called from inside a catch block.
  void reportFailure() noexcept;

  Poco::AutoPtr<Poco::Channel> branch_;
  const std::string path_;
  std::atomic<bool> told_{false};
};

}  // namespace lum::service_library::internals
