#include "prelauncher/command_line/internal/program_argument.h"

namespace lum::prelauncher_application::internals {

// On POSIX systems the first argument is always the program, whatever its name.
void removeProgramArgument(QStringList& arguments) {
  if (!arguments.isEmpty()) arguments.removeFirst();
}

}  // namespace lum::prelauncher_application::internals
