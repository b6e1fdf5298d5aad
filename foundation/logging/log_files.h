#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/FileChannel.h>
#include <Poco/PatternFormatter.h>

#include <cstdint>
#include <string_view>

#include "foundation/environment/channel_setting.h"
#include "foundation/file_system/path.h"

namespace lum::service_library {

// "%Y-%m-%d %H:%M:%S.%i [%p][%T (%I)] %t" in local time.
Poco::AutoPtr<Poco::PatternFormatter> makePatternFormatter();

// Makes the folder that will hold the log file, replacing a file of that name. False, with a line on
// std::cerr, when that fails.
bool createLogDirectory(const file_system::Path& logFilePath);

// <folder>/<base name>-<channel name><extension>: RADeveveveroru.log and HttpTraffic give
// RADeveveveroru-HttpTraffic.log.
file_system::Path channelLogFilePath(const file_system::Path& logFilePath,
                                     const environment::ChannelSetting& channel);

// Whether a channel name may become part of a file name: letters, digits, '_', '-' and '.' only.
bool isPlainChannelName(std::string_view name);

// A file channel rotated by size and purged by count, flushing every line so that the lines written just
// before a crash reach the file. Sizes and counts beyond what the rotation accepts are clamped. The
// archives beyond the count are deleted here, before the channel opens, so that POCO's own purge, which
// is quadratic in the archives it finds, has at most one to delete at each rotation.
Poco::AutoPtr<Poco::FileChannel> makeFileChannel(const file_system::Path& path, std::uint32_t purgeCount,
                                                 std::uint32_t rotationMegabytes);

namespace internals {

// POCO computes the rotation size in a signed 32-bit byte count.
inline constexpr std::uint32_t kLargestRotationMegabytes = 2047;
inline constexpr std::uint32_t kLargestPurgeCount = 0x7FFFFFFF;

// The value clamped to what the rotation and purging accept (1 and up to the limits above).
std::uint32_t acceptedRotationMegabytes(std::uint32_t megabytes);
std::uint32_t acceptedPurgeCount(std::uint32_t count);

}  // namespace internals

}  // namespace lum::service_library
