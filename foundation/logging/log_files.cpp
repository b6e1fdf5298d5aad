#include "foundation/logging/log_files.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include "foundation/logging/internal/archive_purge.h"

namespace lum::service_library {

Poco::AutoPtr<Poco::PatternFormatter> makePatternFormatter() {
  Poco::AutoPtr<Poco::PatternFormatter> formatter(
      new Poco::PatternFormatter("%Y-%m-%d %H:%M:%S.%i [%p][%T (%I)] %t"));
  // POCO formats the time in UTC unless this is set.
  formatter->setProperty(Poco::PatternFormatter::PROP_TIMES, "local");
  return formatter;
}

bool createLogDirectory(const file_system::Path& logFilePath) {
  const std::string& path = logFilePath.string();
  try {
    Poco::File folder(Poco::Path(path).parent());
    if (folder.exists()) {
      if (folder.isDirectory()) return true;
      // Not recursive, as only something other than a folder gets here; the name has to be free
      // before the folder can be created.
      folder.remove(false);
    }
    folder.createDirectories();
    return true;
  } catch (const Poco::Exception& exception) {
    // `Poco::Exception` derives from `std::exception`, so its handler comes first; otherwise the
    // message text would be lost.
    std::cerr << "Could not create directory for log at " << path << ". " << exception.what() << ' '
              << exception.message() << '\n';
  } catch (const std::exception& exception) {
    std::cerr << "Could not create directory for log at " << path << ". " << exception.what() << '\n';
  } catch (...) {
    std::cerr << "Could not create directory for log at " << path << ".\n";
  }
  return false;
}

file_system::Path channelLogFilePath(const file_system::Path& logFilePath,
                                     const environment::ChannelSetting& channel) {
  Poco::Path path(logFilePath.string());
  // Only the part before the last dot changes, so the extension stays at the end.
  path.setBaseName(fmt::format("{}-{}", path.getBaseName(), channel.name));
  return file_system::Path(path.toString());
}

bool isPlainChannelName(std::string_view name) {
  if (name.empty()) return false;
  // Compared as plain ranges, independent of the locale; the bytes of a non-ASCII letter match
  // none of them and fail the name.
  return std::all_of(name.begin(), name.end(), [](char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '_' || character == '-' || character == '.';
  });
}

Poco::AutoPtr<Poco::FileChannel> makeFileChannel(const file_system::Path& path, std::uint32_t purgeCount,
                                                 std::uint32_t rotationMegabytes) {
  const std::uint32_t count = internals::acceptedPurgeCount(purgeCount);
  internals::purgeArchivesBeyond(path, count);
  Poco::AutoPtr<Poco::FileChannel> channel(new Poco::FileChannel(path.string()));
  channel->setProperty(Poco::FileChannel::PROP_FLUSH, "true");
  channel->setProperty(Poco::FileChannel::PROP_ROTATION,
                       fmt::format("{} M", internals::acceptedRotationMegabytes(rotationMegabytes)));
  channel->setProperty(Poco::FileChannel::PROP_PURGECOUNT, std::to_string(count));
  return channel;
}

namespace internals {

// 2047 MB is 2146435072 bytes and fits the signed 32-bit count; 2048 MB is 2147483648 and does
// not. Zero becomes 1.
std::uint32_t acceptedRotationMegabytes(std::uint32_t megabytes) {
  return std::clamp<std::uint32_t>(megabytes, 1, kLargestRotationMegabytes);
}

std::uint32_t acceptedPurgeCount(std::uint32_t count) {
  return std::clamp<std::uint32_t>(count, 1, kLargestPurgeCount);
}

}  // namespace internals

}  // namespace lum::service_library
