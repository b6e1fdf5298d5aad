#pragma once

#include <QByteArray>
#include <cstdint>

namespace lum::compression {

// A plain zlib stream (RFC 1950) at zlib's default level, without the size prefix of qCompress.
// Throws FailedCompressionError.
QByteArray compress(const QByteArray& data);

// The data of a zlib stream. Throws FailedCompressionError for a broken stream and for output larger
// than kMaximumDecompressedSize.
QByteArray decompress(const QByteArray& data);

inline constexpr std::uint64_t kMaximumDecompressedSize = std::uint64_t{256} * 1024 * 1024;

namespace internals {

// decompress with a lower output limit (never above kMaximumDecompressedSize), so that reaching the
// limit is cheap to test.
QByteArray decompress(const QByteArray& data, std::uint64_t maximumSize);

}  // namespace internals

}  // namespace lum::compression
