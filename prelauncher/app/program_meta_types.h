#pragma once

namespace lum::prelauncher {

// Registers with Qt every value type of the program that crosses threads: the foundation's first, then
// the HTTP client's, then the identifiers. Called by main before anything else.
void registerProgramMetaTypes();

}  // namespace lum::prelauncher
