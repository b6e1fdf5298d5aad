#pragma once

#include <cstdint>
#include <string>

namespace lum::fundamentals {

// `count` upper-case letters "A" to "Z", uniformly distributed, from a freshly seeded generator.
// Throws TracedError for a count of 0.
std::string generateRandomCharacters(std::uint8_t count);

}  // namespace lum::fundamentals
