/*
 * Checks both directions against zlib's own functions as well as against each other, so that a
 * mistake shared by compress and decompress cannot hide in a round trip. Further tests fix the
 * exact error texts for broken streams and the behaviour right at the output limit.
 */
#include "foundation/compression/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "foundation/compression/failed_compression_error.h"

namespace lum::compression {
namespace {

// The fixed seed yields the same bytes on every run, so a failure can be repeated.
QByteArray randomBytes(int size) {
  std::mt19937 generator(1234);
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

QByteArray zlibUncompress(const QByteArray& stream, int expectedSize) {
  QByteArray output(expectedSize, Qt::Uninitialized);
  uLongf length = static_cast<uLongf>(output.size());
  EXPECT_EQ(
      ::uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                   reinterpret_cast<const Bytef*>(stream.constData()), static_cast<uLong>(stream.size())),
      Z_OK);
  output.resize(static_cast<int>(length));
  return output;
}

// The level is a parameter so that decompress also meets streams that compress does not produce;
// the round trip uses level 9.
QByteArray zlibCompress(const QByteArray& data, int level) {
  QByteArray output(static_cast<int>(compressBound(static_cast<uLong>(data.size()))), Qt::Uninitialized);
  uLongf length = static_cast<uLongf>(output.size());
  EXPECT_EQ(
      ::compress2(reinterpret_cast<Bytef*>(output.data()), &length,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), level),
      Z_OK);
  output.resize(static_cast<int>(length));
  return output;
}

// Returns the message instead of throwing, so tests compare plain text; "no error" makes an
// unexpected success readable in the failure output.
std::string failureText(const QByteArray& stream, std::uint64_t limit = kMaximumDecompressedSize) {
  try {
    internals::decompress(stream, limit);
  } catch (const FailedCompressionError& error) {
    return error.message();
  }
  return "no error";
}

struct Sample {
  const char* name;
  QByteArray data;
};

TEST(CompressionTest, RoundTripsAndInteroperatesWithPlainZlib) {
  const Sample samples[] = {
      {"empty", QByteArray()},
      {"one byte", QByteArray("x")},
      {"text", QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(40)},
      // Far more than twice its compressed size: the output buffer has to grow many times.
      {"zeros", QByteArray(3 * 1024 * 1024, '\0')},
      {"incompressible", randomBytes(100 * 1000)},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const QByteArray stream = compress(sample.data);
    // A bare zlib stream at the default level: header 78 9C, no qCompress size prefix.
    ASSERT_GE(stream.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x9C);
    EXPECT_EQ(zlibUncompress(stream, sample.data.size()), sample.data);
    EXPECT_EQ(decompress(zlibCompress(sample.data, 9)), sample.data);
    EXPECT_EQ(decompress(stream), sample.data);
  }
}

TEST(CompressionTest, BrokenStreamsFailWithZlibsCode) {
  QByteArray corrupted = compress(QByteArray("some content that is long enough to corrupt"));
  // The last byte belongs to the checksum that ends a zlib stream, so the content still unpacks
  // but the final check fails.
  corrupted[corrupted.size() - 1] = static_cast<char>(corrupted[corrupted.size() - 1] ^ 0xFF);
  // Random bytes do not shrink, so 100 bytes are only a small part of the stream. The input ends
  // while the 200-byte output buffer still has room, which zlib reports as a data error and not as
  // a full buffer.
  const QByteArray truncated = compress(randomBytes(1000)).left(100);
  const std::string dataError = "QByteArray decompression failed. ZLib error code -3.";
  // zlib reports an empty stream as a data error.
  EXPECT_EQ(failureText(QByteArray()), dataError);
  EXPECT_EQ(failureText(QByteArray("not a zlib stream")), dataError);
  EXPECT_EQ(failureText(corrupted), dataError);
  EXPECT_EQ(failureText(truncated), dataError);
}

TEST(CompressionTest, OutputLargerThanTheLimitFails) {
  // A run of one letter shrinks to a small fraction of its size, so the buffer starts well below
  // the limits used here and has to grow up to them.
  const QByteArray bomb = compress(QByteArray(1024 * 1024, 'a'));
  EXPECT_EQ(failureText(bomb, 64 * 1024),
            "QByteArray decompression failed. The decompressed data exceeds 65536 bytes.");
  // Exactly at the limit still fits.
  EXPECT_EQ(internals::decompress(bomb, 1024 * 1024).size(), 1024 * 1024);
  // One byte too few: the last try uses the whole limit, still runs out of room and throws.
  EXPECT_EQ(failureText(bomb, 1024 * 1024 - 1),
            "QByteArray decompression failed. The decompressed data exceeds 1048575 bytes.");
}

}  // namespace
}  // namespace lum::compression
