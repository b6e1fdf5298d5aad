#include "prelauncher/command_line/argument_list_text.h"

#include <algorithm>
#include <string_view>

#include "foundation/strings/mask_for_log.h"
#include "http/values/sensitive_keys.h"

namespace lum::prelauncher_application {
namespace {

// The option name of "-name", "--name" or either with "=value"; empty for anything else.
std::string_view optionName(std::string_view argument) {
  const std::size_t start = std::min(argument.find_first_not_of('-'), argument.size());
  if (start == 0) return {};
  return argument.substr(start, argument.find('=', start) - start);
}

bool isSensitiveOption(std::string_view name) { return !name.empty() && http::isSensitiveKey(name); }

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
    const std::string_view name = optionName(argument);
    const std::size_t equals = argument.find('=');
    if (!isSensitiveOption(name)) {
      text += argument;
    } else if (equals == std::string::npos) {
      text += argument;
      valueFollows = true;
    } else {
      text += argument.substr(0, equals + 1);
      text += fundamentals::maskForLog(argument.substr(equals + 1));
    }
  }
  text += "'";
  return text;
}

}  // namespace lum::prelauncher_application
