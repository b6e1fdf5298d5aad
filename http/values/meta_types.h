#pragma once

namespace lum::http {

// Registers the HTTP client's values that cross threads in queued signals, under their qualified names
// and the shorter qualifications. Called once by main before any thread starts.
void registerMetaTypes();

}  // namespace lum::http
