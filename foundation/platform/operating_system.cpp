/*
 * Maps a Qt system version to one of the program's own system values and gives those values their
 * texts. Detection passes the current version to identifyOperatingSystem, which logs it, turns
 * away systems that are too old and leaves the rest to classifyOperatingSystem, which branches by
 * system type. The classifiers compare against minimum versions from newest to oldest, so the
 * order of their tests decides the result.
 */
#include "foundation/platform/operating_system.h"

#include <iterator>

#include "foundation/formatting/enum_conversion_error.h"
#include "foundation/logging/log.h"

namespace lum::fundamentals {
namespace {

// Of the same type as `minimum` and not older than it.
bool atLeast(const QOperatingSystemVersion& version, const QOperatingSystemVersion& minimum) {
  // The type is compared as well, so a macOS version cannot satisfy a Windows minimum.
  return version.type() == minimum.type() && version >= minimum;
}

// Each test accepts everything newer too, so the newest must come first. Version 6.2 fails the
// Windows 8.1 test and is taken by the Windows 8 one.
OperatingSystem classifyWindows(const QOperatingSystemVersion& version) {
  if (atLeast(version, QOperatingSystemVersion::Windows10)) {
    // Windows 11 still reports major version 10, so the build number decides: 21999 is win10,
    // 22000 is win11.
    return version.microVersion() >= 22000 ? OperatingSystem::win11 : OperatingSystem::win10;
  }
  if (atLeast(version, QOperatingSystemVersion::Windows8_1)) return OperatingSystem::win81;
  if (atLeast(version, QOperatingSystemVersion::Windows8)) return OperatingSystem::win8;
  if (atLeast(version, QOperatingSystemVersion::Windows7)) return OperatingSystem::win7;
  return OperatingSystem::winUnrecognized;
}

OperatingSystem classifyMacOs(const QOperatingSystemVersion& version) {
  const int major = version.majorVersion();
  // Has to precede the minimum tests below, or version 15 would pass as Big Sur.
  if (major > 14) return OperatingSystem::osxUnrecognized;
  if (major == 14) return OperatingSystem::macOSSonoma;
  if (major == 13) return OperatingSystem::macOSVentura;
  if (major == 12) return OperatingSystem::macOSMonterey;
  // Major version 11 has no equality test above and is taken here.
  if (atLeast(version, QOperatingSystemVersion::MacOSBigSur)) return OperatingSystem::macOSBigSur;
  if (atLeast(version, QOperatingSystemVersion::MacOSCatalina)) return OperatingSystem::osx1015;
  if (atLeast(version, QOperatingSystemVersion::MacOSMojave)) return OperatingSystem::osx1014;
  if (atLeast(version, QOperatingSystemVersion::MacOSHighSierra)) return OperatingSystem::osx1013;
  if (atLeast(version, QOperatingSystemVersion::MacOSSierra)) return OperatingSystem::osx1012;
  return OperatingSystem::osxUnrecognized;
}

}  // namespace

// The position in the table is the enumerator's value, as with macOSBigSur, which is 8 and has the
// ninth text. A new enumerator needs its text at the same position.
std::string toString(OperatingSystem system) {
  // Indexed by value.
  static constexpr const char* kTexts[] = {
      "osx108",          "osx109",  "osx1010",         "osx1011",        "osx1012",       "osx1013",
      "osx1014",         "osx1015", "macOS Big Sur",   "macOS Monterey", "macOS Ventura", "macOS Sonoma",
      "osxUnrecognized", "winxp",   "vista",           "win7",           "win8",          "win81",
      "win10",           "win11",   "winUnrecognized", "unsupported",
  };

  // Checked as a signed number before indexing, since a cast can produce a negative value or one
  // past the end, such as 22.
  const auto value = static_cast<std::int32_t>(system);
  if (value < 0 || value >= static_cast<std::int32_t>(std::size(kTexts))) {
    throwUnrecognisedEnumConversion("OperatingSystem", value);
  }
  return kTexts[value];
}

std::string toString(OsBitness bitness) {
  switch (bitness) {
    case OsBitness::bits32:
      return "32";
    case OsBitness::bits64:
      return "64";
  }
  // Reached only by a value that is not an enumerator, because both cases above return.
  throwUnrecognisedEnumConversion("OsBitness", static_cast<std::int32_t>(bitness));
}

OperatingSystem classifyOperatingSystem(const QOperatingSystemVersion& version) {
  switch (version.type()) {
    case QOperatingSystemVersion::Windows:
      return classifyWindows(version);
    case QOperatingSystemVersion::MacOS:
      return classifyMacOs(version);
    default:
      return OperatingSystem::unsupported;
  }
}

namespace internals {

OperatingSystem identifyOperatingSystem(const QOperatingSystemVersion& version) {
  // Logged before any decision, so the exact version is on record even when the answer is
  // unsupported.
  service_library::logTrace("Detected operating system: '{}', version: '{}.{}.{}'.",
                            version.name().toStdString(), version.majorVersion(), version.minorVersion(),
                            version.microVersion());
  // Without this test, Windows 6.0 would come back as winUnrecognized. The same holds for macOS
  // 10.11 and osxUnrecognized below, whereas macOS 15 passes and stays osxUnrecognized.
  if (version.type() == QOperatingSystemVersion::Windows &&
      !atLeast(version, QOperatingSystemVersion::Windows7)) {
    return OperatingSystem::unsupported;
  }
  if (version.type() == QOperatingSystemVersion::MacOS &&
      !atLeast(version, QOperatingSystemVersion::MacOSSierra)) {
    return OperatingSystem::unsupported;
  }
  return classifyOperatingSystem(version);
}

}  // namespace internals

OperatingSystem detectOperatingSystem() {
  return internals::identifyOperatingSystem(QOperatingSystemVersion::current());
}

}  // namespace lum::fundamentals
