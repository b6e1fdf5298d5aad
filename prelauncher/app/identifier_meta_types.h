#pragma once

namespace lum::environment {

// Registers the game, DLC and goodie identifiers with Qt under their qualified names.
void registerIdentifierMetaTypes();

}  // namespace lum::environment
