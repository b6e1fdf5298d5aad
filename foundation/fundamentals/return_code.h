#pragma once

#include <cstdint>

namespace lum::fundamentals {

// A one-byte result code registered with Qt for other programs of the family; the pre-launcher uses none.
enum class ReturnCode : std::uint8_t {
  Success = 0,
  Failure = 1,
};

}  // namespace lum::fundamentals
