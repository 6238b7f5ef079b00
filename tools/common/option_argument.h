#pragma once
// One command-line argument as the tools read it: "--name=value" gives the name and its
// value; anything else is the name alone.

#include <string>

namespace tools {

struct OptionArgument {
  std::string name;
  std::string value;
  bool hasValue = false;  // the value came after '='
};

OptionArgument splitOption(const std::string& argument);

}  // namespace tools
