#pragma once

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace lum::testing {

// Temporary stand-ins for the Windows folders a test would otherwise share with the machine: while it
// lives, LOCALAPPDATA (the per-user folder), PROGRAMDATA (the all-users folder) and SystemRoot (the
// system folder) name the folders "local", "programdata" and "windows" of one new temporary folder.
// When it goes, the variables get their earlier values back (or are unset again) and the folder goes.
class TemporaryUserFolders {
 public:
  TemporaryUserFolders();  // throws std::runtime_error when the folders cannot be made
  ~TemporaryUserFolders();
  TemporaryUserFolders(const TemporaryUserFolders&) = delete;
  TemporaryUserFolders& operator=(const TemporaryUserFolders&) = delete;

  // The folders of the rest of the test process, made at the first call, for what the program reads
  // once and keeps (its settings, the launcher's folders). The variables keep naming them until the
  // process has ended, so that no thread sees them change while it ends.
  static const TemporaryUserFolders& forTheProcess();

  // The temporary folder that holds the three.
  std::string root() const;
  std::string perUser() const;
  std::string allUsers() const;
  std::string system() const;

 private:
  struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
  };

  explicit TemporaryUserFolders(bool restoresVariables);

  QTemporaryDir folder_;
  bool restoresVariables_;
  std::vector<SavedVariable> saved_;
};

}  // namespace lum::testing
