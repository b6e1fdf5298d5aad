#include "tests/support/log_capture.h"

#include <Poco/Logger.h>

#include <algorithm>
#include <mutex>

namespace lum::testing {

class LogCapture::Channel : public Poco::Channel {
 public:
  void log(const Poco::Message& message) override {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    lines_.push_back({message.getSource(), message.getPriority(), message.getText()});
  }

  std::vector<CapturedLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

  // Drops what it holds and everything that still arrives.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    lines_.clear();
    lines_.shrink_to_fit();
  }

 private:
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<CapturedLine> lines_;
};

namespace {

// A POCO logger calls its channel through a plain pointer that setChannel swaps without any
// synchronisation, so a thread that is logging while a capture ends may still be inside the capture's
// channel after the loggers have been given their old channels back. The channels of captures that
// ended are therefore kept, closed, until the process exits; they are small once closed.
class RetiredChannels {
 public:
  static void keep(Poco::Channel::Ptr channel) {
    // Never destroyed, so that no thread still running at exit finds its channel gone.
    static auto* retired = new RetiredChannels;
    std::lock_guard lock(retired->mutex_);
    retired->channels_.push_back(std::move(channel));
  }

 private:
  std::mutex mutex_;
  std::vector<Poco::Channel::Ptr> channels_;
};

}  // namespace

// The loggers get shared references to the channel, so their releases do not take away the one
// held here.
LogCapture::LogCapture() : channel_(new Channel) {
  // Creating the root first lets loggers made later inherit the capture from it.
  Poco::Logger::root();
  std::vector<std::string> names;
  Poco::Logger::names(names);
  for (const auto& name : names) {
    auto& logger = Poco::Logger::get(name);
    saved_.push_back({name, logger.getChannel(), logger.getLevel()});
  }
  // An empty name addresses the root logger and every logger below it.
  Poco::Logger::setChannel("", Poco::Channel::Ptr(channel_.get(), /*shared=*/true));
  Poco::Logger::setLevel("", Poco::Message::PRIO_TRACE);
}

LogCapture::~LogCapture() {
  Poco::Logger::setChannel("", nullptr);
  for (const auto& saved : saved_) {
    auto& logger = Poco::Logger::get(saved.name);
    logger.setChannel(saved.channel);
    logger.setLevel(saved.level);
  }
  channel_->close();
  RetiredChannels::keep(Poco::Channel::Ptr(channel_.get(), /*shared=*/true));
}
std::vector<CapturedLine> LogCapture::lines() const { return channel_->lines(); }

std::vector<std::string> LogCapture::texts() const {
  std::vector<std::string> texts;
  // The lines are a copy made for this call, so moving their texts out leaves the capture intact.
  for (auto& line : channel_->lines()) texts.push_back(std::move(line.text));
  return texts;
}

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

// Counts messages, not occurrences: a text holding the fragment twice adds one.
std::size_t LogCapture::count(const std::string& fragment) const {
  const auto lines = channel_->lines();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const CapturedLine& line) {
    return line.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::clear() { channel_->clear(); }

}  // namespace lum::testing
