/*
 * Builds the store client's folder paths below the all-users and the per-user data folder. Nothing
 * is cached: a call asks the platform functions in internals for the base folder and appends the
 * store and client folder names to it. The two branches report failure differently, as the
 * all-users chain lets Poco::NotFoundException through while the per-user one logs an error and
 * yields an empty base.
 */
#include "foundation/environment/known_folders.h"

#include <Poco/Environment.h>
#include <Poco/Path.h>
#include <fmt/format.h>

#include "foundation/logging/log.h"

namespace lum::environment {
namespace {

constexpr const char* kClientFolderName = "Corvane";

// FOLDERID_LocalAppData.
struct FolderId {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
constexpr FolderId kLocalAppDataId{
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

}  // namespace

std::string shellFolderPath(std::int32_t csidl, const std::string& environmentVariable) {
  std::string folder;
  if (internals::platformShellFolder(csidl, folder)) return folder;
  return Poco::Environment::get(environmentVariable);
}

std::string allUsersDataPath() {
  // Expansion applies to whichever source answered, so a value such as "$ROOT/data" is resolved in
  // both cases.
  return Poco::Path::expand(shellFolderPath(kCsidlCommonAppData, "ALLUSERSPROFILE"));
}

std::string storeProgramDataPath() { return allUsersDataPath() + "/" + internals::storeFolderName(); }

std::string clientProgramDataPath() { return storeProgramDataPath() + "/" + kClientFolderName; }

std::string expandedClientProgramDataPath() { return Poco::Path::expand(clientProgramDataPath()); }

std::string localAppDataPath() {
  std::string folder;
  std::int32_t resultCode = 0;
  if (!internals::platformLocalAppData(folder, resultCode)) {
    service_library::logError("Failed to get known directory path for Folder ID '{}', error {}.",
                              knownFolderIdText(), resultCode);
    return {};
  }
  return folder;
}

std::string knownFolderIdText() {
  const FolderId& id = kLocalAppDataId;
  // Doubled braces print one literal brace. The hexadecimal fields are zero-padded to their full
  // width, and the first two bytes of data4 form a group of their own, as in "9D55-7B8E7F157091".
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}", id.data1,
                     id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                     id.data4[5], id.data4[6], id.data4[7]);
}

std::string clientLocalAppDataPath() {
  return localAppDataPath() + "/" + internals::storeFolderName() + "/" + kClientFolderName;
}

namespace internals {

const char* storeFolderName() { return LUM_STORE_FOLDER_NAME; }

}  // namespace internals

}  // namespace lum::environment
