/*
 * Both functions take the path from the same macro; the final 1 lets setenv replace an
 * OPENSSL_CONF that is already set.
 */
#include "tests/servers/loosened_openssl.h"

#include <stdlib.h>

namespace lum::testing {

std::string loosenedOpenSslSettings() { return LUM_LOOSENED_OPENSSL_CONF; }

bool useLoosenedOpenSslSettings() { return ::setenv("OPENSSL_CONF", LUM_LOOSENED_OPENSSL_CONF, 1) == 0; }

}  // namespace lum::testing
