#include "foundation/strings/random_characters.h"

#include <random>

#include "foundation/error_handling/traced_error.h"

namespace lum::fundamentals {

std::string generateRandomCharacters(std::uint8_t count) {
  if (count == 0) throw error_handling::TracedError("Cannot generate zero random characters.");
  std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> letter{0, 25};
  std::string characters(count, 'A');
  for (char& c : characters) c = static_cast<char>('A' + letter(generator));
  return characters;
}

}  // namespace lum::fundamentals
