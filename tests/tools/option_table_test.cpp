// The tools' option table: the grammars and messages each tool keeps, read by one function.
#include "option_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tools::ArgumentError;
using tools::OptionKind;
using tools::ParsedCommandLine;

// A small tool: a flag, a text, a whole number in 1..9, a decimal in 0..1, operands.
struct Tool {
  // The table's functions write into these fields, so a test reads the parse result from the Tool
  // itself and not from the table.
  bool quiet = false, sloppy = false;
  std::string name;
  long long laps = 0;
  double share = 0;
  std::vector<std::string> operands;

  // The two lambdas keep this, so the Tool must stay at its address and outlive the table it
  // returns. A table made from one Tool never fills another.
  std::vector<tools::Option> table() {
    return {
        {.name = "--quiet", .help = "  --quiet\n", .apply = tools::setFlag(quiet)},
        {.name = "--sloppy", .apply = tools::setFlag(sloppy), .ignoresValue = true},
        {.name = "--name", .kind = OptionKind::Text, .help = "  --name TEXT\n", .apply = tools::keepText(name)},
        {.name = "--laps",
         .kind = OptionKind::Whole,
         .min = 1,
         .max = 9,
         .apply =
             [this](const tools::OptionValue& v, std::string&) {
               // No range check here: the bounds stand in the entry, and 10 has to end in the
               // entry's badValue text without reaching this line.
               laps = v.whole;
               return true;
             },
         .badValue = "--laps takes 1 to 9"},
        {.name = "--share",
         .kind = OptionKind::Decimal,
         .min = 0,
         .max = 1,
         .apply =
             [this](const tools::OptionValue& v, std::string& error) {
               // An apply function can refuse a value that passed the range. The 0.5 is inside
               // 0..1, so only this text and the false returned below turn it into a BadValue
               // error; share is stored even then.
               if (v.number == 0.5) error = "not a half";
               share = v.number;
               return v.number != 0.5;
             }},
    };
  }
};

// Text with no number at its start, the empty string included, makes stod throw, as does a number
// too large for a double; both give false.
bool decimalText(const std::string& text, double& value) {
  std::size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (...) {
    return false;
  }
  // stod stops at the first character it can't use: for "0.5x" used is 3 and the size 4, so the
  // text is refused although value already holds 0.5.
  return used == text.size();
}

// The operand rule keeps a reference to tool, so tool must outlive the rules. The style picks the
// grammar and its messages; the number readers, badNumber and the operand limit are set after that
// choice and hold for the three styles.
tools::CommandLineRules rulesFor(const std::string& style, Tool& tool) {
  tools::CommandLineRules rules;
  if (style == "strict") {
    rules = tools::strictRules();
  } else {
    // Off for "plain", where --name=x is looked up whole and reported as the unknown option
    // --name=x.
    rules.valueAfterEquals = style == "equals";
    // With this set, a number option without its value reports BadValue with its range message, as
    // --laps does. The text option --name still reports MissingValue.
    rules.missingIsBadValue = true;
    rules.unknown = [](const std::string& n) { return "unknown option " + n; };
    rules.missingValue = [](const std::string& n) { return n + " needs a value"; };
    rules.unwantedValue = [](const std::string& n) { return n + " takes no value"; };
  }
  rules.readWhole = tools::digitsOnly<9>;
  rules.readDecimal = decimalText;
  // Used for an entry without a badValue text of its own: --share 2 gives "--share out of range",
  // while --laps 10 gives the text from the table.
  rules.badNumber = [](const tools::Option& o) { return std::string(o.name) + " out of range"; };
  rules.operand = [&tool](const char* operand, std::string& error) {
    // Checked before the push, so the third operand is the one refused. In {"a", "-", "c"} the
    // lone dash counts as an operand and "c" fails.
    if (tool.operands.size() == 2) {
      error = "two at most";
      return false;
    }
    tool.operands.push_back(operand);
    return true;
  };
  return rules;
}

struct Case {
  std::string style;  // strict, equals (--name=value, other messages), plain (no '=')
  std::vector<std::string> args;
  ParsedCommandLine::Outcome outcome;
  ArgumentError error;
  std::string message;
};

TEST(OptionTable, GrammarsAndMessages) {
  using P = ParsedCommandLine;
  using E = ArgumentError;
  // Arguments are taken from left to right and the first error, help or version ends the parse:
  // --help before --bogus gives Help, the other way round gives Unknown, and --laps 0 after
  // --version is not reported.
  const std::vector<Case> cases = {
      {"strict", {"--quiet", "--name", "a b", "--laps=3", "run"}, P::Run, E::None, ""},
      {"strict", {"--name="}, P::Error, E::MissingValue, "option --name needs a value"},
      {"strict", {"--name"}, P::Error, E::MissingValue, "option --name needs a value"},
      {"strict", {"--quiet=1"}, P::Error, E::UnwantedValue, "option --quiet takes no value"},
      {"strict", {"--bogus=1"}, P::Error, E::UnwantedValue, "option --bogus takes no value"},
      {"strict", {"--help=x"}, P::Error, E::UnwantedValue, "option --help takes no value"},
      {"strict", {"--bogus", "--help"}, P::Error, E::Unknown, "unknown option --bogus"},
      {"strict", {"--help", "--bogus"}, P::Help, E::None, ""},
      {"strict", {"-h"}, P::Help, E::None, ""},
      {"strict", {"--version", "--laps", "0"}, P::Version, E::None, ""},
      {"strict", {"--laps", "10"}, P::Error, E::BadValue, "--laps takes 1 to 9"},
      {"strict", {"--laps", "-1"}, P::Error, E::BadValue, "--laps takes 1 to 9"},
      {"strict", {"--share", "2"}, P::Error, E::BadValue, "--share out of range"},
      {"strict", {"--share", "0.5"}, P::Error, E::BadValue, "not a half"},
      {"strict", {"a", "-", "c"}, P::Error, E::Operand, "two at most"},
      {"strict", {"--"}, P::Error, E::Unknown, "unknown option --"},
      {"equals", {"--help=x"}, P::Help, E::None, ""},
      {"equals", {"--bogus=1"}, P::Error, E::Unknown, "unknown option --bogus"},
      {"equals", {"--quiet=1"}, P::Error, E::UnwantedValue, "--quiet takes no value"},
      {"equals", {"--sloppy=1", "--name="}, P::Run, E::None, ""},
      {"equals", {"--laps"}, P::Error, E::BadValue, "--laps takes 1 to 9"},
      {"equals", {"--share"}, P::Error, E::BadValue, "--share out of range"},
      {"equals", {"--name"}, P::Error, E::MissingValue, "--name needs a value"},
      {"plain", {"--name=x"}, P::Error, E::Unknown, "unknown option --name=x"},
      {"plain", {"--name", "--quiet"}, P::Run, E::None, ""},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    SCOPED_TRACE(c.style + joined);
    Tool tool;
    std::vector<std::string> args = c.args;
    // Index 0 is the program's name, as in main. It must go in before the pointers are taken,
    // since inserting moves the strings.
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, hence the loop by reference; args must stay
    // unchanged until the parse is over.
    for (std::string& a : args) argv.push_back(a.data());
    const std::vector<tools::Option> table = tool.table();
    const P parsed =
        tools::parseCommandLine(static_cast<int>(argv.size()), argv.data(), table, rulesFor(c.style, tool));
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.message, c.message);
  }
}

TEST(OptionTable, ValuesReachTheirOptionsInOrder) {
  Tool tool;
  // The option --name comes twice and the later value wins. The operand "first" stands between
  // options without ending them.
  std::vector<std::string> args = {"tool", "--name=x=y", "first", "--laps", "7", "--share=0.25", "--name", "-z", "-"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const std::vector<tools::Option> table = tool.table();
  const auto parsed =
      tools::parseCommandLine(static_cast<int>(argv.size()), argv.data(), table, rulesFor("strict", tool));
  EXPECT_EQ(parsed.outcome, ParsedCommandLine::Run);
  EXPECT_EQ(tool.name, "-z");  // the value after the name, whatever it looks like
  EXPECT_EQ(tool.laps, 7);
  EXPECT_DOUBLE_EQ(tool.share, 0.25);
  EXPECT_EQ(tool.operands, (std::vector<std::string>{"first", "-"}));
  // The help is joined in table order, and the entries without a help text add nothing.
  EXPECT_EQ(tools::optionsHelp(table), "  --quiet\n  --name TEXT\n");
}

TEST(OptionTable, DigitsOnlyWholeNumbers) {
  // Starts at a value digitsOnly can't produce, so a success that left it untouched would show.
  long long v = -1;
  // Nine characters is the limit and leading zeros count towards it; the ten digits below are
  // refused for their length alone.
  EXPECT_TRUE(tools::digitsOnly<9>("000000012", v));
  EXPECT_EQ(v, 12);
  for (const char* bad : {"", "1234567890", "+1", "-1", " 1", "1.0", "1e3"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tools::digitsOnly<9>(bad, v));
  }
}

}  // namespace
