/*
 * Checks the rules for NAME=VALUE texts: single assignments in a table, then unknown names and a
 * missing equals sign, then lists separated by semicolons. Messages are compared word for word, so
 * a change of wording has to be made here as well. A number outside its range gets the bare
 * message, while text that is not of the right kind gets a reason in brackets after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParameterRules.h"

TEST(ParameterRules, EachRuleWithThePanelsMessage) {
  struct Case {
    const char* Assignment;
    bool Valid;
    double Value;
    const char* Message;
  };
  // Rates include both 0 and 1, Individuals and Runs refuse 0, and MaxRuntime ends at 2147483647,
  // the largest signed 32-bit value. Texts that strtod would take, such as nan and the hexadecimal
  // 0x0.8p0, must be refused as not a number. 99999999999999999999 does not fit in 64 bits, yet
  // must be reported as out of range and not as unreadable.
  const Case cases[] = {
      {"CrossoverRate=0", true, 0.0, ""},
      {"CrossoverRate=1", true, 1.0, ""},
      {"CrossoverRate=1.0001", false, 0, "CrossoverRate is invalid!"},
      {"CrossoverMutationsRate=-0.1", false, 0, "CrossoverMutationsRate is invalid!"},
      {"CrossoverMutationsRate=2e-3", true, 0.002, ""},
      {"MutationsRate=.5", true, 0.5, ""},
      {"MutationsRate=1.5", false, 0, "MutationsRate is invalid!"},
      {"MutationsRate=abc", false, 0, "MutationsRate is invalid! (\"abc\" is not a number)"},
      {"MutationsRate=", false, 0, "MutationsRate is invalid! (\"\" is not a number)"},
      {"MutationsRate=0.5x", false, 0, "MutationsRate is invalid! (\"0.5x\" is not a number)"},
      {"MutationsRate=nan", false, 0, "MutationsRate is invalid! (\"nan\" is not a number)"},
      {"MutationsRate=0x0.8p0", false, 0,
       "MutationsRate is invalid! (\"0x0.8p0\" is not a number)"},
      {"Individuals=10", true, 10.0, ""},
      {"Individuals=0", false, 0, "Number of Individuals is invalid!"},
      {"Individuals=2.5", false, 0,
       "Number of Individuals is invalid! (\"2.5\" is not a whole number)"},
      {"Runs=-3", false, 0, "Number of Runs is invalid!"},
      {"Runs=2", true, 2.0, ""},
      {"MaxRuntime=2147483647", true, 2147483647.0, ""},
      {"MaxRuntime=2147483648", false, 0, "Max Runtime is invalid!"},
      {"MaxRuntime=99999999999999999999", false, 0, "Max Runtime is invalid!"},
      {"MaxAge=1", true, 1.0, ""},
      {"MaxAge=many", false, 0, "Max Age is invalid! (\"many\" is not a whole number)"},
      {"PingOnGeneration=0", true, 0.0, ""},
      {"PingOnGeneration=1", true, 1.0, ""},
      {"PingOnGeneration=yes", false, 0, "PingOnGeneration is invalid! (0 or 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Assignment);
    CParameterSetting s;
    std::string message;
    // A wrong verdict ends the test here, since neither the value nor the message could be judged
    // after it.
    ASSERT_EQ(CheckParameterAssignment(c.Assignment, s, message), c.Valid) << message;
    if (c.Valid)
      EXPECT_DOUBLE_EQ(s.Value, c.Value);
    else
      EXPECT_EQ(message, c.Message);
  }
}

TEST(ParameterRules, AnUnknownNameListsTheKnownOnes) {
  CParameterSetting s;
  std::string message;
  // One letter short of MutationsRate: a near miss is refused, not corrected.
  EXPECT_FALSE(CheckParameterAssignment("MutationRate=0.1", s, message));
  EXPECT_EQ(message,
            "unknown parameter \"MutationRate\"; the known ones are CrossoverRate, "
            "CrossoverMutationsRate, MutationsRate, Individuals, Runs, MaxRuntime, MaxAge, "
            "PingOnGeneration");
  // A known name without an equals sign is reported as a malformed assignment, not as an unknown
  // parameter.
  EXPECT_FALSE(CheckParameterAssignment("MutationsRate", s, message));
  EXPECT_EQ(message, "\"MutationsRate\" is not NAME=VALUE");
}

TEST(ParameterRules, ListsReadBackAsWritten) {
  std::vector<CParameterSetting> settings;
  std::string message;
  ASSERT_TRUE(ParseParameterList("Individuals=6;MutationsRate=0.05;MaxAge=2", settings, message));
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[1].Name, "MutationsRate");
  // The value is kept as typed beside the parsed number.
  EXPECT_EQ(settings[1].Text, "0.05");
  EXPECT_EQ(FormatParameterList(settings), "Individuals=6;MutationsRate=0.05;MaxAge=2");
  // settings still holds three entries here, so this also shows that parsing replaces the list
  // instead of adding to it.
  ASSERT_TRUE(ParseParameterList("", settings, message));
  EXPECT_TRUE(settings.empty());
  // An empty entry between two semicolons spoils a list, although a wholly empty list is valid.
  EXPECT_FALSE(ParseParameterList("Individuals=6;;MaxAge=2", settings, message));
  EXPECT_FALSE(ParseParameterList("Individuals=6;Runs=0", settings, message));
  // The failing entry's own message comes through, with nothing added about its place in the list.
  EXPECT_EQ(message, "Number of Runs is invalid!");
}
