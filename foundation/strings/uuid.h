#pragma once

#include <QString>

namespace lum::fundamentals {

// A new random (version 4) UUID as 36 lower-case characters 8-4-4-4-12, without braces.
QString createUuidString();

}  // namespace lum::fundamentals
