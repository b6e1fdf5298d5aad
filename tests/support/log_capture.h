#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

#include <string>
#include <vector>

namespace lum::testing {

// One message as a POCO channel received it.
struct CapturedLine {
  std::string logger;
  Poco::Message::Priority priority;
  std::string text;
};

// Routes every POCO logger (those that exist and those created later) into memory while it lives,
// at trace level, and restores the previous channels and levels when it goes. Its channel outlives
// it, closed, for a thread that was still logging into it.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedLine> lines() const;
  std::vector<std::string> texts() const;
  // True when some captured message contains `fragment`.
  bool contains(const std::string& fragment) const;
  // How many captured messages contain `fragment`.
  std::size_t count(const std::string& fragment) const;
  void clear();

 private:
  class Channel;
  struct SavedLogger {
    std::string name;
    Poco::Channel::Ptr channel;
    int level;
  };
  Poco::AutoPtr<Channel> channel_;
  std::vector<SavedLogger> saved_;
};

}  // namespace lum::testing
