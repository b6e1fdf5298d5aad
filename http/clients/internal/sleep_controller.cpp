#include "http/clients/internal/sleep_controller.h"

namespace lum::scheduling {

SleepController& globalSleepController() {
  static SleepController controller;
  return controller;
}

}  // namespace lum::scheduling
