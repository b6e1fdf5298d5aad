#include "foundation/logging/internal/file_branch_guard.h"

#include <Poco/Exception.h>

#include <exception>
#include <iostream>
#include <utility>

namespace lum::service_library::internals {

FileBranchGuard::FileBranchGuard(Poco::AutoPtr<Poco::Channel> branch, std::string path)
    : branch_(std::move(branch)), path_(std::move(path)) {}

void FileBranchGuard::open() {
  try {
    branch_->open();
  } catch (...) {
    reportFailure();
  }
}

void FileBranchGuard::close() {
  try {
    branch_->close();
  } catch (...) {
    reportFailure();
  }
}

void FileBranchGuard::log(const Poco::Message& message) {
  try {
    branch_->log(message);
  } catch (...) {
    reportFailure();
  }
}

void FileBranchGuard::reportFailure() noexcept {
  if (told_.exchange(true)) return;
  try {
    std::cerr << "Could not write to log file at " << path_ << ". ";
    try {
      throw;
    } catch (const Poco::Exception& exception) {
      std::cerr << exception.displayText() << '\n';
    } catch (const std::exception& exception) {
      std::cerr << exception.what() << '\n';
    } catch (...) {
      std::cerr << "Unknown error.\n";
    }
  } catch (...) {
    // The error stream itself failed; there is nowhere left to report to.
  }
}

}  // namespace lum::service_library::internals
