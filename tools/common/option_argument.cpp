/*
 * Splits one argument at its first '=' when it starts with "--": "--a=b=c" gives "--a" and "b=c".
 */
#include "option_argument.h"

namespace tools {

OptionArgument splitOption(const std::string& argument) {
  OptionArgument a;
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
    a.name = argument.substr(0, equals);
    a.value = argument.substr(equals + 1);
    a.hasValue = true;
  } else {
    a.name = argument;
  }
  return a;
}

}  // namespace tools
