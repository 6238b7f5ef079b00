#pragma once
// The command line of a tool as a table of its options, read by one function. Each tool
// keeps its own grammar and messages (CommandLineRules); the table says, per option, what
// it takes, in what range, and what it does with it.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

enum class OptionKind {
  Flag,     // no value
  Text,     // any text
  Whole,    // a whole number within [min, max], read by the tool's readWhole
  Decimal,  // a number within [min, max], read by the tool's readDecimal
};

struct OptionValue {
  std::string text;  // as given
  long long whole = 0;
  double number = 0;
};

using OptionAction = std::function<bool(const OptionValue&, std::string& error)>;

struct Option {
  std::string_view name;  // "--track"
  OptionKind kind = OptionKind::Flag;
  double min = 0, max = 0;  // Whole and Decimal
  // Its lines in the usage text, each ending in '\n' (empty when another option's lines or
  // the prose tell of it).
  std::string_view help = {};
  // What the option does with its value. False refuses it: with `error` set, that is the
  // message; left empty, the option's badValue (or the rules' badNumber) is.
  OptionAction apply;
  // The message for a missing value (when the rules take it as a bad one) and for a
  // number out of range.
  std::string badValue = {};
  bool ignoresValue = false;  // a Flag that takes "--name=value" as "--name"
};

// Whole numbers written in digits only, at most `Digits` of them.
template <std::size_t Digits>
bool digitsOnly(const std::string& text, long long& value) {
  static_assert(Digits <= 18);
  if (text.empty() || text.size() > Digits) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// How a tool's arguments read, and what it says about the wrong ones.
struct CommandLineRules {
  bool valueAfterEquals = false;  // "--name=value" as well as "--name value"
  // "--name=value" is refused for every name that takes no value, known or not, --help
  // and --version too, before anything else; otherwise --help=x and --version=x are
  // --help and --version.
  bool equalsOnFlagsFirst = false;
  bool emptyIsMissing = false;     // an empty value is a missing one
  bool missingIsBadValue = false;  // a missing value gets the option's badValue message when it has one
  std::function<std::string(const std::string& name)> unknown = [](const std::string& name) {
    return "unknown option " + name;
  };
  std::function<std::string(const std::string& name)> missingValue = [](const std::string& name) {
    return name + " needs a value";
  };
  std::function<std::string(const std::string& name)> unwantedValue = [](const std::string& name) {
    return name + " takes no value";
  };
  // A Whole or Decimal option's message when it has no badValue.
  std::function<std::string(const Option& option)> badNumber;
  // An operand (an argument not starting with '-', or "-"); false refuses it with `error`.
  // Without it, an operand is an unknown option.
  std::function<bool(const char* operand, std::string& error)> operand;
  // How the tool writes numbers; without readDecimal no Decimal value is taken.
  bool (*readWhole)(const std::string& text, long long& value) = digitsOnly<18>;
  bool (*readDecimal)(const std::string& text, double& value) = nullptr;
};

enum class ArgumentError { None, Unknown, MissingValue, UnwantedValue, BadValue, Operand };

struct ParsedCommandLine {
  enum Outcome { Run, Help, Version, Error } outcome = Run;
  ArgumentError error = ArgumentError::None;
  std::string message;  // the error's text
};

// The rules of kartivo-laps, -view and -export: "--name=value" or "--name value", an
// empty value is none, "--name=value" for a name that takes none is refused first;
// "unknown option --x", "option --x needs a value", "option --x takes no value".
CommandLineRules strictRules();

// The answer to --help (`printUsage`) or --version ("NAME (Kartivo) VERSION"), on standard
// output: the exit status, or none when the command line asks for a run or is in error.
std::optional<int> answerHelpOrVersion(const ParsedCommandLine& parsed, const std::function<void()>& printUsage,
                                       const char* program);

// Reads argv[1..argc-1] in order, applying each option as it comes; stops at --help, -h,
// --version or the first error.
ParsedCommandLine parseCommandLine(int argc, char** argv, std::span<const Option> options,
                                   const CommandLineRules& rules);

// The usual actions: a flag setting `to` to `value`; a value kept as text.
OptionAction setFlag(bool& to, bool value = true);
OptionAction keepText(std::string& to);
// A folder kept with its trailing '/' (added when not given).
OptionAction keepFolder(std::string& to);

// The help lines of `options`, in table order.
std::string optionsHelp(std::span<const Option> options);

}  // namespace tools
