#pragma once

namespace lum::crash_handling {

// Given to std::set_terminate: starts the prepared fallback game before anything else, then classifies
// the current exception and triggers the process-wide crash handler with it. Returns; the runtime then
// aborts.
void terminateHandler();

// Starts the prepared fallback game before anything else, then handles a fatal signal through the
// process-wide crash handler and returns; what becomes of the process
// afterwards is up to the platform's signal set-up.
void signalHandler(int signal);

}  // namespace lum::crash_handling
