#include "tests/support/temporary_user_folders.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace lum::testing {

TemporaryUserFolders::TemporaryUserFolders() : TemporaryUserFolders(true) {}

TemporaryUserFolders::TemporaryUserFolders(bool restoresVariables) : restoresVariables_(restoresVariables) {
  if (!folder_.isValid()) {
    throw std::runtime_error("Cannot make a temporary folder: " + folder_.errorString().toStdString());
  }
  const std::pair<const char*, std::string> folders[] = {
      {"LOCALAPPDATA", perUser()}, {"PROGRAMDATA", allUsers()}, {"SystemRoot", system()}};
  for (const auto& [name, path] : folders) {
    if (!QDir().mkpath(QString::fromStdString(path))) throw std::runtime_error("Cannot make " + path);
  }
  for (const auto& [name, path] : folders) {
    const char* previous = std::getenv(name);
    saved_.push_back({name, previous ? std::optional<std::string>(previous) : std::nullopt});
    ::setenv(name, path.c_str(), 1);
  }
}

TemporaryUserFolders::~TemporaryUserFolders() {
  if (!restoresVariables_) return;
  for (const SavedVariable& variable : saved_) {
    if (variable.value) {
      ::setenv(variable.name, variable.value->c_str(), 1);
    } else {
      ::unsetenv(variable.name);
    }
  }
}

const TemporaryUserFolders& TemporaryUserFolders::forTheProcess() {
  static const TemporaryUserFolders folders(false);
  return folders;
}

std::string TemporaryUserFolders::root() const { return folder_.path().toStdString(); }
std::string TemporaryUserFolders::perUser() const { return root() + "/local"; }
std::string TemporaryUserFolders::allUsers() const { return root() + "/programdata"; }
std::string TemporaryUserFolders::system() const { return root() + "/windows"; }

}  // namespace lum::testing
