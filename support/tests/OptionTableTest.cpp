// The option table: what it takes, the usage errors it gives and the help it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTable.h"

namespace {

// The targets the table under test writes to. Pictures starts true because --no-pictures clears
// it, while --quiet sets its flag.
struct COptions {
  std::string Name, File;
  bool Quiet = false, Pictures = true;
  int Count = 3;
  double Rate = 1.0;
};

// The table fills o during Parse, so o has to outlive the table's use. The entries differ on
// purpose: --count brings its own message for a missing value where --file relies on the general
// one, and --rate and --no-pictures have empty help lines.
COptionTable Table(COptions& o, bool equals) {
  COptionTable t("Usage: tool [OPTIONS] NAME\n\n", "\nEnd.\n");
  t.Positional(OneArgument(o.Name, "name"), "  NAME        the name\n")
      .Value("--file", o.File, "  --file F    a file\n")
      .Value("--count",
             WholeNumberInto(o.Count, 1, 10, "--count needs a whole number from 1 to 10"),
             "  --count N   how many\n", "--count needs a count")
      .Value("--rate", NumberInto(o.Rate, 0.0, 5.0, "--rate needs a number above 0 up to 5"), "")
      .Flag("--quiet", o.Quiet, "  --quiet     say nothing\n")
      .Flag("--no-pictures", o.Pictures, "", false)
      .Help("  --help      this text\n");
  if (equals) t.ValuesAfterEquals();
  return t;
}

// Fixes equals to false, which gives the one-parameter function that TableHelp takes as a template
// argument.
COptionTable PlainTable(COptions& o) { return Table(o, false); }

// Parsing goes left to right and stops at the first help or error, so "--bogus --help" is an error
// but "--help --bogus" is help. An option's value is taken as it stands, even "--help" after
// --file, and only the first "=" splits, so --file=x=y is accepted. The rate's lower bound is
// exclusive and its upper one inclusive: 0 is refused, 5 is taken. An empty name still counts as
// not given, which is why "b" may follow "".
TEST(OptionTable, TakesArgumentsOrRefusesThemWithTheirMessage) {
  struct Case {
    std::vector<std::string> Args;
    bool Equals;
    EOptionsParsed Parsed;
    std::string Error;
  } cases[] = {
      {{"a", "--file", "f", "--count", "10", "--rate", "5", "--quiet", "--no-pictures"},
       false,
       EOptionsParsed::Taken,
       ""},
      {{"--count=4", "--file=x=y"}, true, EOptionsParsed::Taken, ""},
      {{"--count=4"}, false, EOptionsParsed::UsageError, "unknown option --count=4"},
      {{"--quiet=1"}, true, EOptionsParsed::UsageError, "unknown option --quiet=1"},
      {{"--bogus", "--help"}, false, EOptionsParsed::UsageError, "unknown option --bogus"},
      {{"--help", "--bogus"}, false, EOptionsParsed::Help, ""},
      {{"-h"}, false, EOptionsParsed::Help, ""},
      {{"--file", "--help"}, false, EOptionsParsed::Taken, ""},
      {{"--file"}, false, EOptionsParsed::UsageError, "--file needs a value"},
      {{"--count"}, false, EOptionsParsed::UsageError, "--count needs a count"},
      {{"--count", "0"},
       false,
       EOptionsParsed::UsageError,
       "--count needs a whole number from 1 to 10, not \"0\""},
      {{"--count", "2x"},
       false,
       EOptionsParsed::UsageError,
       "--count needs a whole number from 1 to 10, not \"2x\""},
      {{"--rate", "0"},
       false,
       EOptionsParsed::UsageError,
       "--rate needs a number above 0 up to 5, not \"0\""},
      {{"--rate", "inf"},
       false,
       EOptionsParsed::UsageError,
       "--rate needs a number above 0 up to 5, not \"inf\""},
      {{"a", "b"}, false, EOptionsParsed::UsageError, "unexpected argument \"b\" (one name only)"},
      {{"", "b"}, false, EOptionsParsed::Taken, ""},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.Args) name += "[" + a + "]";
    // Names the failing row by its arguments, in brackets so that an empty one shows as [].
    SCOPED_TRACE(name);
    // Fresh options for each row, since a name left from an earlier row would make the next
    // positional unexpected.
    COptions o;
    std::string error;
    EXPECT_EQ(Table(o, c.Equals).Parse(c.Args, error), c.Parsed);
    EXPECT_EQ(error, c.Error);
  }
}

TEST(OptionTable, FillsTheOptionsItWasMadeFor) {
  COptions o;
  std::string error;
  // With ValuesAfterEquals on, the separate form still works: --count=7 and --rate 2.5 are mixed
  // here, and the positional may stand between options.
  ASSERT_EQ(
      Table(o, true).Parse(
          {"--no-pictures", "n", "--count=7", "--rate", "2.5", "--file", "", "--quiet"}, error),
      EOptionsParsed::Taken);
  EXPECT_EQ(o.Name, "n");
  EXPECT_EQ(o.File, "");
  EXPECT_EQ(o.Count, 7);
  EXPECT_EQ(o.Rate, 2.5);
  EXPECT_TRUE(o.Quiet);
  EXPECT_FALSE(o.Pictures);
}

// Without a positional, plain words and the empty argument reach the Unknown handler just as "--x"
// does, and its text becomes the whole error.
TEST(OptionTable, UnknownMessageAndNoPositional) {
  COptionTable t("");
  t.Unknown([](const std::string& arg) { return "unknown argument '" + arg + "'"; });
  for (const std::string arg : {"x", "", "--x"}) {
    std::string error;
    EXPECT_EQ(t.Parse({arg}, error), EOptionsParsed::UsageError);
    EXPECT_EQ(error, "unknown argument '" + arg + "'");
  }
}

TEST(OptionTable, HelpIsTheHeaderTheLinesInOrderAndTheFooter) {
  COptions o;
  // The options with empty help lines leave no trace, not even a blank line.
  EXPECT_EQ(Table(o, false).HelpText(),
            "Usage: tool [OPTIONS] NAME\n\n"
            "  NAME        the name\n"
            "  --file F    a file\n"
            "  --count N   how many\n"
            "  --quiet     say nothing\n"
            "  --help      this text\n"
            "\nEnd.\n");
  const char* once = TableHelp<COptions, PlainTable>();
  // Compares the characters, not the pointers, because HelpText gives a std::string.
  EXPECT_EQ(once, Table(o, false).HelpText());
}

}  // namespace
