#pragma once

#include <string>

namespace lum::testing {

// The path of OpenSSL settings of a machine that allows TLS 1.0 and keys and signatures of any strength.
std::string loosenedOpenSslSettings();

// Makes this process use those settings. OpenSSL reads its settings once, when it starts, so this must run
// before anything in the process uses it (for example in the initialiser of a namespace-scope variable).
// True when the environment was set.
bool useLoosenedOpenSslSettings();

}  // namespace lum::testing
