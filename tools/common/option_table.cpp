/*
 * Reads a tool's command line against its option table and turns common options into small
 * closures. parseCommandLine looks each name up, gets its value from after '=' or from the next
 * argument, checks the range and calls the option's apply. Results go straight into the variables
 * the closures refer to, so those must outlive the table, and options before an error have already
 * taken effect. answerHelpOrVersion then turns the outcome into an exit status.
 */
#include "option_table.h"

#include "kartivo_version.h"

namespace tools {

namespace {

// The first entry wins when a name is in the table twice; null when there is none.
const Option* findOption(std::span<const Option> options, const std::string& name) {
  for (const Option& o : options)
    if (o.name == name) return &o;
  return nullptr;
}

ParsedCommandLine refused(ArgumentError error, std::string message) {
  ParsedCommandLine r;
  r.outcome = ParsedCommandLine::Error;
  r.error = error;
  r.message = std::move(message);
  return r;
}

// May return an empty text, which the missing-value path takes as a sign to use missingValue
// instead. badNumber is asked only for number options without a badValue of their own.
std::string badValueText(const Option& o, const CommandLineRules& rules) {
  if (!o.badValue.empty() || !rules.badNumber) return o.badValue;
  return o.kind == OptionKind::Whole || o.kind == OptionKind::Decimal ? rules.badNumber(o) : std::string();
}

}  // namespace

OptionAction setFlag(bool& to, bool value) {
  return [&to, value](const OptionValue&, std::string&) {
    to = value;
    return true;
  };
}

OptionAction keepFolder(std::string& to) {
  return [&to](const OptionValue& v, std::string&) {
    to = v.text.back() == '/' ? v.text : v.text + "/";
    return true;
  };
}

OptionAction keepText(std::string& to) {
  return [&to](const OptionValue& v, std::string&) {
    to = v.text;
    return true;
  };
}

std::string optionsHelp(std::span<const Option> options) {
  std::string text;
  for (const Option& o : options) text += o.help;
  return text;
}

// With valueAfterEquals and emptyIsMissing both on, "--name=" is refused as a missing value rather
// than passed on as empty text.
CommandLineRules strictRules() {
  CommandLineRules rules;
  rules.valueAfterEquals = true;
  rules.equalsOnFlagsFirst = true;
  rules.emptyIsMissing = true;
  rules.missingValue = [](const std::string& name) { return "option " + name + " needs a value"; };
  rules.unwantedValue = [](const std::string& name) { return "option " + name + " takes no value"; };
  return rules;
}

ParsedCommandLine parseCommandLine(int argc, char** argv, std::span<const Option> options,
                                   const CommandLineRules& rules) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    OptionValue value;
    bool hasValue = false;
    // Only names starting with "--" are cut, so an operand such as "a=b" stays whole.
    if (rules.valueAfterEquals && name.rfind("--", 0) == 0) {
      if (const std::size_t equals = name.find('='); equals != std::string::npos) {
        value.text = name.substr(equals + 1);
        name.resize(equals);
        hasValue = true;
      }
    }
    const Option* option = findOption(options, name);
    const bool takesValue = option && option->kind != OptionKind::Flag;
    // Comes before the help test so that "--help=x" is refused under these rules instead of
    // showing help.
    if (hasValue && !takesValue && rules.equalsOnFlagsFirst)
      return refused(ArgumentError::UnwantedValue, rules.unwantedValue(name));
    if (name == "--help" || name == "-h") return {ParsedCommandLine::Help, ArgumentError::None, {}};
    if (name == "--version") return {ParsedCommandLine::Version, ArgumentError::None, {}};

    if (!option) {
      const bool looksLikeOption = name.size() > 1 && name[0] == '-';
      if (looksLikeOption || !rules.operand) return refused(ArgumentError::Unknown, rules.unknown(name));
      std::string error;
      if (!rules.operand(argv[i], error)) return refused(ArgumentError::Operand, error);
      continue;
    }
    if (option->kind == OptionKind::Flag) {
      // Reached with a value only when equalsOnFlagsFirst is off, so ignoresValue has no effect
      // under strict rules.
      if (hasValue && !option->ignoresValue) return refused(ArgumentError::UnwantedValue, rules.unwantedValue(name));
      std::string error;
      if (!option->apply(value, error)) return refused(ArgumentError::BadValue, error);
      continue;
    }

    // The next argument is taken whatever it looks like: in "--track --help", "--help" becomes the
    // value of --track and no help is shown.
    if (!hasValue && i + 1 < argc) {
      value.text = argv[++i];
      hasValue = true;
    }
    if (!hasValue || (rules.emptyIsMissing && value.text.empty())) {
      std::string message = rules.missingIsBadValue ? badValueText(*option, rules) : std::string();
      if (!message.empty()) return refused(ArgumentError::BadValue, message);
      return refused(ArgumentError::MissingValue, rules.missingValue(name));
    }
    // Both bounds are inclusive. A number that can't be read or is out of range never reaches
    // apply, and its error text stays empty, so badValueText gives the message.
    bool read = true;
    if (option->kind == OptionKind::Whole) {
      read = rules.readWhole(value.text, value.whole) && value.whole >= option->min && value.whole <= option->max;
    } else if (option->kind == OptionKind::Decimal) {
      read = rules.readDecimal && rules.readDecimal(value.text, value.number) && value.number >= option->min &&
             value.number <= option->max;
    }
    std::string error;
    if (!read || !option->apply(value, error))
      return refused(ArgumentError::BadValue, error.empty() ? badValueText(*option, rules) : error);
  }
  return {};
}

// An empty result covers Error as well as Run, so the caller still has to test the outcome before
// running.
std::optional<int> answerHelpOrVersion(const ParsedCommandLine& parsed, const std::function<void()>& printUsage,
                                       const char* program) {
  if (parsed.outcome == ParsedCommandLine::Help) {
    printUsage();
    return 0;
  }
  if (parsed.outcome == ParsedCommandLine::Version) {
    printKartivoVersion(program);
    return 0;
  }
  return std::nullopt;
}

}  // namespace tools
