/*
 * Checks how system versions are classified and detected, what detection logs on the running
 * system, and how the values are turned into text. A table runs every version through both the
 * plain classification and the detection, since the two differ for systems that are too old. The
 * detection test expects a 64-bit system that is neither Windows nor macOS.
 */
#include "foundation/platform/operating_system.h"

#include <Poco/Logger.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/platform/windows_version.h"
#include "tests/support/log_capture.h"

namespace lum::fundamentals {
namespace {

// One version with the two answers expected for it.
struct Case {
  QOperatingSystemVersion version;
  OperatingSystem classified;
  OperatingSystem detected;  // what detection answers for the same running system
};

TEST(OperatingSystemTest, ClassifiesWindowsAndMacOsVersions) {
  using V = QOperatingSystemVersion;
  using OS = OperatingSystem;
  // The rows sit on both sides of the limits, such as builds 21999 and 22000. The two columns
  // differ for Windows 6.0 and 5.1 and for macOS 10.11, which classification calls unrecognized
  // and detection unsupported. The last three rows show that other system types are unsupported
  // whatever their numbers, even 6.1, which would be Windows 7.
  const Case cases[] = {
      {V(V::Windows, 10, 0, 19045), OS::win10, OS::win10},
      {V(V::Windows, 10, 0, 21999), OS::win10, OS::win10},
      {V(V::Windows, 10, 0, 22000), OS::win11, OS::win11},
      {V(V::Windows, 10, 0, 22631), OS::win11, OS::win11},
      {V(V::Windows, 11, 0, 0), OS::win10, OS::win10},  // only the build tells 11 from 10
      {V(V::Windows, 6, 3), OS::win81, OS::win81},
      {V(V::Windows, 6, 2), OS::win8, OS::win8},
      {V(V::Windows, 6, 1), OS::win7, OS::win7},
      {V(V::Windows, 6, 0), OS::winUnrecognized, OS::unsupported},
      {V(V::Windows, 5, 1), OS::winUnrecognized, OS::unsupported},
      {V(V::MacOS, 15, 0), OS::osxUnrecognized, OS::osxUnrecognized},
      {V(V::MacOS, 14, 4), OS::macOSSonoma, OS::macOSSonoma},
      {V(V::MacOS, 13, 0), OS::macOSVentura, OS::macOSVentura},
      {V(V::MacOS, 12, 6), OS::macOSMonterey, OS::macOSMonterey},
      {V(V::MacOS, 11, 7), OS::macOSBigSur, OS::macOSBigSur},
      {V(V::MacOS, 10, 16), OS::macOSBigSur, OS::macOSBigSur},
      {V(V::MacOS, 10, 15, 7), OS::osx1015, OS::osx1015},
      {V(V::MacOS, 10, 14), OS::osx1014, OS::osx1014},
      {V(V::MacOS, 10, 13), OS::osx1013, OS::osx1013},
      {V(V::MacOS, 10, 12), OS::osx1012, OS::osx1012},
      {V(V::MacOS, 10, 11), OS::osxUnrecognized, OS::unsupported},
      {V(V::IOS, 17, 0), OS::unsupported, OS::unsupported},
      {V(V::Android, 14, 0), OS::unsupported, OS::unsupported},
      {V(V::Unknown, 6, 1), OS::unsupported, OS::unsupported},
  };
  for (const Case& testCase : cases) {
    // Names the version in a failure message, as the rows share the same two expectations.
    SCOPED_TRACE(fmt::format("{} {}.{}.{}", testCase.version.name().toStdString(),
                             testCase.version.majorVersion(), testCase.version.minorVersion(),
                             testCase.version.microVersion()));
    EXPECT_EQ(classifyOperatingSystem(testCase.version), testCase.classified);
    EXPECT_EQ(internals::identifyOperatingSystem(testCase.version), testCase.detected);
  }
}

TEST(OperatingSystemTest, DetectionOnThisSystemIsUnsupportedAndLogged) {
  Poco::Logger::root();  // LogCapture reaches only loggers made below an existing root
  // Must exist before the detection runs, or its log line would be missed.
  lum::testing::LogCapture capture;
  EXPECT_EQ(detectOperatingSystem(), OperatingSystem::unsupported);
  // The expected line is built from the same source that detection uses, so the test does not
  // depend on the version of the machine. The leading "]: " ties the text to the start of the
  // message.
  const QOperatingSystemVersion current = QOperatingSystemVersion::current();
  EXPECT_TRUE(capture.contains(fmt::format("]: Detected operating system: '{}', version: '{}.{}.{}'.",
                                           current.name().toStdString(), current.majorVersion(),
                                           current.minorVersion(), current.microVersion())));
  // A 64-bit build answers this from its pointer size alone, without asking the kernel.
  EXPECT_EQ(detectOsBitness(), OsBitness::bits64);
  EXPECT_FALSE(process_launching::isWindowsVistaOrLater());
}

TEST(OperatingSystemTest, TextsAndFormats) {
  EXPECT_EQ(toString(OperatingSystem::osx108), "osx108");
  EXPECT_EQ(toString(OperatingSystem::macOSBigSur), "macOS Big Sur");
  EXPECT_EQ(toString(OperatingSystem::macOSSonoma), "macOS Sonoma");
  EXPECT_EQ(toString(OperatingSystem::win81), "win81");
  EXPECT_EQ(toString(OperatingSystem::unsupported), "unsupported");
  EXPECT_EQ(toString(OsBitness::bits32), "32");

  // Without a specifier the text is used, as with "n"; "f" adds the number in brackets and "r"
  // gives the number alone.
  EXPECT_EQ(fmt::format("{}", OperatingSystem::win11), "win11");
  EXPECT_EQ(fmt::format("{:n}", OperatingSystem::macOSVentura), "macOS Ventura");
  EXPECT_EQ(fmt::format("{:f}", OperatingSystem::win11), "win11 (19)");
  EXPECT_EQ(fmt::format("{:r}", OperatingSystem::win11), "19");
  EXPECT_EQ(fmt::format("{:n}", OsBitness::bits64), "64");
  EXPECT_EQ(fmt::format("{:f}", OsBitness::bits32), "32 (0)");
  // The format string is passed at run time because a literal with an unknown specifier could be
  // rejected during compilation, and the exception could then not be tested.
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:q}"), OperatingSystem::win10), fmt::format_error);
}

// Uses the first number after the last enumerator of each type, 22 and 2. The casts are well
// defined because both enumerations have a fixed underlying type.
TEST(OperatingSystemTest, ValuesOutsideTheTablesHaveNoText) {
  try {
    (void)toString(static_cast<OperatingSystem>(22));
    // FAIL leaves the test function, so a missing exception does not run on into the next check.
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    // Comparing the whole message covers both the type name and the number put into it.
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type OperatingSystem(22) to its weak "
                 "type mapping.");
  }
  try {
    (void)toString(static_cast<OsBitness>(2));
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(
        error.what(),
        "Unrecognised conversion of the strong enumeration type OsBitness(2) to its weak type mapping.");
  }
}

}  // namespace
}  // namespace lum::fundamentals
