#include "prelauncher/command_line/argument_list_text.h"

#include <algorithm>
#include <string_view>

#include "foundation/strings/mask_for_log.h"
#include "foundation/strings/sensitive_key.h"

namespace lum::prelauncher_application {
namespace {

// An option as the argument names it: "-name", "--name", either with "=value", or the Windows forms
// "/name=value" and "/name:value". `separator` is where the value starts, less one.
struct Option {
  std::string_view name;  // empty for an argument that is no option
  std::size_t separator = std::string_view::npos;
};

Option optionOf(std::string_view argument) {
  if (argument.starts_with('/')) {
    // A bare "/name" is more likely a path than an option; only the forms with a value count.
    const std::size_t separator = argument.find_first_of("=:", 1);
    if (separator == std::string_view::npos) return {};
    return {argument.substr(1, separator - 1), separator};
  }
  const std::size_t start = std::min(argument.find_first_not_of('-'), argument.size());
  if (start == 0) return {};
  const std::size_t equals = argument.find('=', start);
  return {argument.substr(start, equals - start), equals};
}

bool isSensitiveOption(std::string_view name) { return !name.empty() && fundamentals::isSensitiveKey(name); }

}  // namespace

std::string argumentListForLog(const QStringList& arguments) {
  std::string text = "'";
  // Set after a sensitive option written without "=", whose value is the next argument.
  bool valueFollows = false;
  for (qsizetype index = 0; index < arguments.size(); ++index) {
    if (index > 0) text += "', '";
    std::string argument = arguments[index].toStdString();
    const bool isValue = valueFollows && !std::string_view(argument).starts_with("--");
    valueFollows = false;
    if (isValue) {
      text += fundamentals::maskForLog(std::move(argument));
      continue;
    }
    const Option option = optionOf(argument);
    if (!isSensitiveOption(option.name)) {
      text += argument;
    } else if (option.separator == std::string::npos) {
      text += argument;
      valueFollows = true;
    } else {
      text += argument.substr(0, option.separator + 1);
      text += fundamentals::maskForLog(argument.substr(option.separator + 1));
    }
  }
  text += "'";
  return text;
}

}  // namespace lum::prelauncher_application
