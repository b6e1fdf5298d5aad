/*
 * Checks version reading against real images, hand-built blocks and files that shrink at awkward
 * moments. The fixture writes or copies files into a temporary folder, and failures are compared
 * as complete message texts. Tests of shrinking files work at two levels: one keeps a FileBytes
 * open across the cut, the other replaces the functions in a VersionInfoApi so that the cut falls
 * between finding the size and reading the block.
 */
#include "foundation/platform/file_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/file_system/file_system_errors.h"
#include "foundation/platform/file_bytes.h"
#include "foundation/platform/version_info_api.h"
#include "foundation/platform/version_resource.h"
#include "tests/support/version_block.h"

namespace lum::file_system {
namespace {

const std::string kPeImages = LUM_TEST_PE_IMAGES;

// Returns a plain text when nothing is thrown, so a missing failure shows up as a readable
// mismatch. Exceptions other than FileError pass through to the test framework.
std::string failureMessage(const std::string& path) {
  try {
    getFileVersion(path);
  } catch (const FileError& error) {
    return error.message();
  }
  return "no error";
}

std::string fileMessage(const std::string& path, const std::string& reason) {
  return "Failed performing an operation upon the file '" + path + "'.\nSpecific Reason: " + reason;
}

// Writes the lowest byte first, so 0x7FFFFFF0 is stored as F0 FF FF 7F. The four bytes must
// already exist, as the vector isn't grown.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class FileVersionTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = directory_.filePath(QString::fromStdString(name)).toStdString();
    // The stream is a temporary that closes at the end of this statement, so the content is
    // written out before the caller opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // A file with `prefix` bytes of filler, then `block`, then some trailing bytes.
  std::string writeWithBlock(const std::string& name, std::size_t prefix,
                             const std::vector<std::uint8_t>& block) {
    // Callers that expect the block to be found need an aligned prefix such as 8; a block at
    // offset 2 is skipped by the scan.
    std::vector<std::uint8_t> bytes(prefix, 0x5A);
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), 16, 0x00);
    return write(name, bytes);
  }

  static std::vector<std::uint8_t> block(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                                         std::uint16_t build) {
    const lum::testing::VersionBlock array = lum::testing::makeVersionBlock(major, minor, patch, build);
    return {array.begin(), array.end()};
  }

  // A copy of `source` in the test's folder, and where its version block starts.
  std::string copyOf(const std::string& source, std::uint64_t& blockOffset) {
    const std::string path =
        directory_.filePath(QString::fromStdString(std::filesystem::path(source).filename().string()))
            .toStdString();
    std::filesystem::copy_file(source, path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::u16string key = u"VS_VERSION_INFO";
    const auto found = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(key.data()),
                                   reinterpret_cast<const std::uint8_t*>(key.data() + key.size()));
    EXPECT_NE(found, bytes.end());
    // The key follows three 16-bit fields, so the block starts 6 bytes earlier: a key found at
    // 1006 means a block at 1000.
    blockOffset = static_cast<std::uint64_t>(found - bytes.begin()) - 6;
    return path;
  }

  // Each test gets its own fixture and therefore its own folder, which is removed with its files
  // when the fixture is destroyed.
  QTemporaryDir directory_;
};

TEST_F(FileVersionTest, ReadsTheFileVersionOfAPeImageFromItsVersionResource) {
  const FixedFileInfo info = getFileVersion(kPeImages + "/versioned.exe");
  EXPECT_EQ(info.signature, kFixedFileInfoSignature);
  // The major number sits in the high word and the minor in the low one: 7.3 is 0x00070003, and
  // 1.250 below is 0x000100FA.
  EXPECT_EQ(info.fileVersionMs, (7u << 16) | 3u);
  EXPECT_EQ(info.fileVersionLs, (1u << 16) | 250u);
  // The product version's major number differs from the file version's 7, so confusing the two
  // fields would be noticed.
  EXPECT_EQ(info.productVersionMs, 8u << 16);
  EXPECT_EQ(info.fileOs, 0x40004u);
  EXPECT_EQ(info.fileType, 1u);
  EXPECT_EQ(fileVersionOf(info), (fundamentals::Version{7, 3, 1, 250}));

  // The whole resource comes back, string tables included.
  const std::vector<std::uint8_t> block = readVersionInfo(kPeImages + "/versioned.exe");
  // The block's first two bytes hold its own length, low byte first, so equality shows that
  // nothing was cut off or added.
  EXPECT_EQ(block.size(), block[0] | (block[1] << 8));
  const std::u16string expected = u"7.3.1.250";
  const auto found =
      std::search(block.begin(), block.end(), reinterpret_cast<const std::uint8_t*>(expected.data()),
                  reinterpret_cast<const std::uint8_t*>(expected.data() + expected.size()));
  EXPECT_NE(found, block.end());
}

TEST_F(FileVersionTest, ReadsTheVersionThatANativeProgramCarries) {
  EXPECT_EQ(fileVersionOf(getFileVersion(LUM_TEST_VERSIONED_PROGRAM)), (fundamentals::Version{4, 2, 0, 4}));
}

TEST_F(FileVersionTest, ScansOtherFilesForTheFirstAlignedBlock) {
  // Unaligned copies are skipped; of two aligned ones the first counts.
  std::vector<std::uint8_t> bytes(2, 0);
  const auto unaligned = block(9, 9, 9, 9);
  bytes.insert(bytes.end(), unaligned.begin(), unaligned.end());
  // Puts the next block at offset 100, a multiple of four, while the one before it starts at
  // offset 2.
  bytes.resize(100, 0);
  for (const auto& aligned : {block(1, 2, 3, 4), block(5, 6, 7, 8)})
    bytes.insert(bytes.end(), aligned.begin(), aligned.end());
  EXPECT_EQ(fileVersionOf(getFileVersion(write("scan.bin", bytes))), (fundamentals::Version{1, 2, 3, 4}));

  // "MZ" without a valid PE header is any other file.
  std::vector<std::uint8_t> fakeImage(0x40, 0);
  fakeImage[0] = 'M';
  fakeImage[1] = 'Z';
  // The field at 0x3C gives the position of the PE header; this value points far past the end of
  // the file, so no header can be found there.
  putU32(fakeImage, 0x3C, 0x7FFFFFF0u);
  // Values near the top of the 16-bit range show that the words are neither sign-extended nor
  // mixed with their neighbours.
  const auto carried = block(65535, 0, 1, 65534);
  fakeImage.insert(fakeImage.end(), carried.begin(), carried.end());
  EXPECT_EQ(fileVersionOf(getFileVersion(write("mz.bin", fakeImage))),
            (fundamentals::Version{65535, 0, 1, 65534}));
}

TEST_F(FileVersionTest, EachFailureHasItsReason) {
  // Changes one byte of an otherwise valid block. Offset 2 is the low byte of the value's length,
  // normally 52, and offset 40 is the low byte of the signature: 0xBC there gives 0xFEEF04BC,
  // which is the 4277077180 in the expected message.
  auto broken = [](std::size_t offset, std::uint8_t value) {
    auto bytes = block(1, 2, 3, 4);
    bytes[offset] = value;
    return bytes;
  };
  const std::string missing = directory_.filePath("missing.exe").toStdString();
  const std::string withoutBlock = write("plain.txt", {'{', '}', '\n'});
  const std::string empty = write("empty.bin", {});
  const std::string badSignature = writeWithBlock("signature.bin", 8, broken(40, 0xBC));
  const std::string noValue = writeWithBlock("novalue.bin", 8, broken(2, 0));
  const std::string shortValue = writeWithBlock("shortvalue.bin", 8, broken(2, 20));
  auto overlong = block(1, 2, 3, 4);
  overlong[0] = 0xFF;  // wLength runs past the end of the file
  const std::string truncated = write("truncated.bin", overlong);

  struct Case {
    std::string path;
    std::string reason;
  };
  // The numbered errors come from looking for the block: 2 for a missing path, 5 for a directory,
  // since it isn't a regular file, and 1812 or 1813 when no version resource is found. The last
  // four cases do have a block, and fail when its content is checked.
  const Case cases[] = {
      {missing, "Failed to get file version information size, error 2."},
      {directory_.path().toStdString(), "Failed to get file version information size, error 5."},
      {withoutBlock, "Failed to get file version information size, error 1812."},
      {empty, "Failed to get file version information size, error 1812."},
      {kPeImages + "/unversioned.exe", "Failed to get file version information size, error 1812."},
      {kPeImages + "/other_resource.exe", "Failed to get file version information size, error 1813."},
      {truncated, "The file contains an invalid version resource."},
      {shortValue, "The file contains an invalid version resource."},
      {noValue, "No version information found."},
      {badSignature, "Unexpected signature in the version information '4277077180'."},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.path);
    EXPECT_EQ(failureMessage(testCase.path), fileMessage(testCase.path, testCase.reason));
  }
}

TEST_F(FileVersionTest, AFailedReadAfterASizeIsReported) {
  const internals::VersionInfoApi api{[](const std::string&, std::uint32_t&) -> std::uint32_t { return 92; },
                                      [](const std::string&, std::span<std::uint8_t>, std::uint32_t& error) {
                                        error = 2;
                                        return false;
                                      }};
  try {
    internals::readVersionInfo("gone.exe", api);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.message(), fileMessage("gone.exe", "Failed to get version information, error 2."));
  }
}

// The updater may rewrite the launcher while its version is read: the file then ends before what its
// headers point at, and the reader answers with an error instead of faulting.
TEST_F(FileVersionTest, AFileCutShortWhileItIsReadGivesAnError) {
  struct Case {
    std::string source;
    std::int64_t cutFromBlock;  // where the file is cut, relative to the start of its version block
    std::uint32_t sizeError;    // 0: the size is still found, from the headers
    std::uint32_t readError;
  };
  // A cut at 60 leaves only part of the block. In versioned.exe the size still comes from the
  // headers, so only the copy fails, with end of file; the native program cut at the same place
  // already fails at the size.
  const Case cases[] = {
      {LUM_TEST_VERSIONED_PROGRAM, -100000, internals::kErrorResourceDataNotFound,
       internals::kErrorResourceDataNotFound},
      {LUM_TEST_VERSIONED_PROGRAM, 10, internals::kErrorResourceDataNotFound,
       internals::kErrorResourceDataNotFound},
      {LUM_TEST_VERSIONED_PROGRAM, 60, internals::kErrorResourceDataNotFound,
       internals::kErrorResourceDataNotFound},
      {kPeImages + "/versioned.exe", -100000, internals::kErrorResourceDataNotFound,
       internals::kErrorResourceDataNotFound},
      {kPeImages + "/versioned.exe", -40, internals::kErrorResourceDataNotFound,
       internals::kErrorResourceDataNotFound},
      {kPeImages + "/versioned.exe", 60, 0, internals::kErrorHandleEof},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.source + " cut at " + std::to_string(testCase.cutFromBlock));
    std::uint64_t blockOffset = 0;
    const std::string path = copyOf(testCase.source, blockOffset);
    std::uint32_t error = 0;
    // The file must be opened before it is cut: FileBytes keeps the old size, so its range check
    // still passes and the shortage appears only in pread.
    const auto file = internals::FileBytes::open(path, error);
    ASSERT_TRUE(file);
    // A large negative cut is clamped to an empty file: a block at 3000 with -100000 gives 0.
    const auto cut = std::max<std::int64_t>(0, static_cast<std::int64_t>(blockOffset) + testCase.cutFromBlock);
    ASSERT_EQ(truncate(path.c_str(), cut), 0);

    // Cleared before each call, so that the value checked afterwards comes from that call alone;
    // the case whose size is found expects 0.
    error = 0;
    const std::uint32_t size = internals::versionBlockSize(*file, error);
    EXPECT_EQ(error, testCase.sizeError);
    EXPECT_EQ(size == 0, testCase.sizeError != 0);
    // When no size was found, the buffer still gets 92 bytes, the 40 before the fixed value plus
    // its 52, so the copy is tried in every case.
    std::vector<std::uint8_t> block(std::max<std::uint32_t>(size, 92), 0);
    error = 0;
    EXPECT_FALSE(internals::copyVersionBlock(*file, block, error));
    EXPECT_EQ(error, testCase.readError);
    // Several cases copy the same source to the same name, and copy_file fails if the target
    // already exists.
    std::filesystem::remove(path);
  }
}

TEST_F(FileVersionTest, AFileShorterThanItsHeadersSayHasNoVersion) {
  std::uint64_t blockOffset = 0;
  const std::string image = copyOf(kPeImages + "/versioned.exe", blockOffset);
  // Here the cut comes before the file is opened, so the recorded size is already the short one
  // and even finding the size fails, unlike the same cut on an open file above.
  ASSERT_EQ(truncate(image.c_str(), static_cast<off_t>(blockOffset + 60)), 0);
  EXPECT_EQ(failureMessage(image),
            fileMessage(image, "Failed to get file version information size, error 1812."));

  // Cut between the two calls, as an updater rewriting the file would.
  const std::string program = copyOf(LUM_TEST_VERSIONED_PROGRAM, blockOffset);
  const internals::VersionInfoApi& platform = internals::platformVersionInfoApi();
  // Wraps the platform's size function to shorten the file right after a successful answer. The
  // platform's read function then opens the shortened file itself, and the copy ends in error 38.
  // The lambda sees the offset of the second copy, because copyOf has overwritten blockOffset by
  // then.
  const internals::VersionInfoApi cutAfterSize{
      [&](const std::string& path, std::uint32_t& error) {
        const std::uint32_t size = platform.size(path, error);
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(blockOffset + 60)), 0);
        return size;
      },
      platform.read};
  try {
    internals::readVersionInfo(program, cutAfterSize);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.message(), fileMessage(program, "Failed to get version information, error 38."));
  }
}

// Nobody opens the FIFO for writing, so a blocking open would hang this test. The non-blocking one
// returns at once, and the check for a regular file then gives error 5.
TEST_F(FileVersionTest, AFifoIsRefusedWithoutBlocking) {
  const std::string path = directory_.filePath("fifo").toStdString();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(failureMessage(path), fileMessage(path, "Failed to get file version information size, error 5."));
}

}  // namespace
}  // namespace lum::file_system
