#pragma once

#include <QOperatingSystemVersion>
#include <QString>
#include <cstdint>
#include <string>

#include "foundation/formatting/enum_formatter.h"

namespace lum::fundamentals {

// The systems the program tells apart; the enumerators are named after their texts.
enum class OperatingSystem : std::int32_t {
  osx108 = 0,
  osx109 = 1,
  osx1010 = 2,
  osx1011 = 3,
  osx1012 = 4,
  osx1013 = 5,
  osx1014 = 6,
  osx1015 = 7,
  macOSBigSur = 8,
  macOSMonterey = 9,
  macOSVentura = 10,
  macOSSonoma = 11,
  osxUnrecognized = 12,
  winxp = 13,
  vista = 14,
  win7 = 15,
  win8 = 16,
  win81 = 17,
  win10 = 18,
  win11 = 19,
  winUnrecognized = 20,
  unsupported = 21,
};

enum class OsBitness : std::int32_t {
  bits32 = 0,
  bits64 = 1,
};

// The running system; anything but Windows 7 or later and macOS 10.12 or later is unsupported.
OperatingSystem detectOperatingSystem();
OperatingSystem classifyOperatingSystem(const QOperatingSystemVersion& version);
OsBitness detectOsBitness();

// Throw std::logic_error for a value outside the enumeration.
std::string toString(OperatingSystem system);
std::string toString(OsBitness bitness);

namespace internals {

// detectOperatingSystem for the given version (logged as detected).
OperatingSystem identifyOperatingSystem(const QOperatingSystemVersion& version);

}  // namespace internals

}  // namespace lum::fundamentals

// By the enumeration convention: the text ("{}", "{:n}"), the number ("{:r}"), or both ("{:f}").
template <>
struct fmt::formatter<lum::fundamentals::OperatingSystem>
    : lum::fundamentals::EnumFormatter<lum::fundamentals::OperatingSystem> {};
template <>
struct fmt::formatter<lum::fundamentals::OsBitness>
    : lum::fundamentals::EnumFormatter<lum::fundamentals::OsBitness> {};
