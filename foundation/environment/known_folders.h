#pragma once

#include <cstdint>
#include <string>

namespace lum::environment {

// The shell's identifier of the all-users application data folder.
inline constexpr std::int32_t kCsidlCommonAppData = 0x0023;

// The shell folder; when the shell cannot give it, the value of `environmentVariable` (Poco::Environment,
// which throws Poco::NotFoundException when the variable is not set).
std::string shellFolderPath(std::int32_t csidl, const std::string& environmentVariable);

// The all-users data folder (falling back to "ALLUSERSPROFILE"), environment references expanded. Throws
// Poco::NotFoundException when it cannot be formed.
std::string allUsersDataPath();

// <all-users data>/<store folder>; throws as allUsersDataPath.
std::string storeProgramDataPath();
// <all-users data>/<store folder>/Corvane, where the store client keeps environment.json and config.json;
// throws as allUsersDataPath.
std::string clientProgramDataPath();
// The client folder with environment references expanded once more.
std::string expandedClientProgramDataPath();

// The per-user local application data folder; empty, with an error line, when it cannot be obtained.
std::string localAppDataPath();
// The text form of the local application data folder's identifier.
std::string knownFolderIdText();
// <local application data>/<store folder>/Corvane.
std::string clientLocalAppDataPath();

// The folder of the running executable; the current directory when it cannot be found.
std::string executableDirectory();

namespace internals {

// The store's folder name under both data folders, fixed by the build.
const char* storeFolderName();

// The platform's answer for the shell folder; false when it has none.
bool platformShellFolder(std::int32_t csidl, std::string& folder);
// The platform's per-user local application data folder; false when it cannot be obtained, with the
// platform's result code.
bool platformLocalAppData(std::string& folder, std::int32_t& resultCode);

}  // namespace internals

}  // namespace lum::environment
