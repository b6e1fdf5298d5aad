/*
 * Builds the error by moving the message into the TracedError base; the copy constructor is the
 * memberwise one, defined here.
 */
#include "prelauncher/launch/internal/launcher_verification_failed.h"

#include <utility>

namespace lum::prelauncher_application {

LauncherVerificationFailed::LauncherVerificationFailed(std::string message)
    : TracedError(std::move(message)) {}

LauncherVerificationFailed::LauncherVerificationFailed(const LauncherVerificationFailed& other) = default;

}  // namespace lum::prelauncher_application
