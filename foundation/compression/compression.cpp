/*
 * Packs a byte array into a zlib stream and back, turning zlib's error codes into
 * FailedCompressionError. Compressing takes one call, because the largest possible output size is
 * known beforehand. A zlib stream does not tell its decompressed size, so decompressing tries
 * larger and larger buffers up to a limit; the public function only supplies the highest limit.
 */
#include "foundation/compression/compression.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

#include "foundation/compression/failed_compression_error.h"

namespace lum::compression {

QByteArray compress(const QByteArray& data) {
  const uLong inputSize = static_cast<uLong>(data.size());
  QByteArray output(static_cast<int>(compressBound(inputSize)), Qt::Uninitialized);
  uLongf length = static_cast<uLongf>(output.size());
  const int result = ::compress(reinterpret_cast<Bytef*>(output.data()), &length,
                                reinterpret_cast<const Bytef*>(data.constData()), inputSize);
  if (result != Z_OK) {
    throw FailedCompressionError(fmt::format("QByteArray compression failed. ZLib error code {}.", result));
  }
  // Cuts the worst-case buffer down to the bytes zlib wrote.
  output.resize(static_cast<int>(length));
  return output;
}

QByteArray decompress(const QByteArray& data) {
  return internals::decompress(data, kMaximumDecompressedSize);
}

namespace internals {

QByteArray decompress(const QByteArray& data, std::uint64_t maximumSize) {
  // zlib reports the whole buffer as used when it runs out of room, so the buffer grows 2, 4, 8 ...
  // times the input size until the stream fits. Sizes are 64-bit so the doubling cannot wrap.
  maximumSize = std::min(maximumSize, kMaximumDecompressedSize);
  std::uint64_t capacity = static_cast<std::uint64_t>(data.size());
  QByteArray output;
  uLongf length = 0;
  int result = Z_OK;
  for (;;) {
    // Each try starts the stream again from its beginning. With 100 bytes of input and a limit of
    // 1000, the tries use 200, 400, 800 and then 1000 bytes.
    capacity = std::min(capacity * 2, maximumSize);
    output.resize(static_cast<int>(capacity));
    length = static_cast<uLongf>(capacity);
    result = ::uncompress(reinterpret_cast<Bytef*>(output.data()), &length,
                          reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()));
    // Zero doubled stays zero, so without the capacity check an empty input could loop forever.
    if (result != Z_BUF_ERROR || capacity == 0) break;
    if (capacity == maximumSize) {
      throw FailedCompressionError(fmt::format(
          "QByteArray decompression failed. The decompressed data exceeds {} bytes.", maximumSize));
    }
  }
  if (result != Z_OK) {
    throw FailedCompressionError(fmt::format("QByteArray decompression failed. ZLib error code {}.", result));
  }
  output.resize(static_cast<int>(length));
  return output;
}

}  // namespace internals

}  // namespace lum::compression
