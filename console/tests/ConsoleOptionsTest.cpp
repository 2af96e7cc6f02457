// wirewalk's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleOptions.h"

namespace {

// The vector is taken by value, so putting the program name in front as argv[0] leaves the
// caller's case unchanged. 9600 is the default rate that rows without --baud expect back.
CConsoleOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "wirewalk");
  return ParseConsoleOptions(static_cast<int>(args.size()), args.data(), 9600);
}

// Two rows fix how options combine: --help wins over a --version given before it, and a --port
// given before --help is still stored.
TEST(ConsoleOptions, Table) {
  using A = CConsoleOptions::EAction;
  struct Case {
    std::vector<const char*> Args;
    A Action;
    std::string Device;
    std::uint32_t Baud;
  } cases[] = {
      {{}, A::ACTION_RUN, "", 9600},
      {{"--port", "/dev/ttyUSB0"}, A::ACTION_RUN, "/dev/ttyUSB0", 9600},
      {{"--port=/dev/ttyACM1", "--baud", "115200"}, A::ACTION_RUN, "/dev/ttyACM1", 115200},
      {{"--baud=19200"}, A::ACTION_RUN, "", 19200},
      {{"--help"}, A::ACTION_HELP, "", 9600},
      {{"--version"}, A::ACTION_VERSION, "", 9600},
      {{"--version", "--help"}, A::ACTION_HELP, "", 9600},
      {{"--port", "/dev/x", "--help"}, A::ACTION_HELP, "/dev/x", 9600},
      {{"--bogus"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"ttyS1"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--port"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--port="}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--baud"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--baud", "fast"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--baud", "0"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--baud", "-9600"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--baud", "123456789"}, A::ACTION_USAGE_ERROR, "", 0},
      {{"--portx", "a"}, A::ACTION_USAGE_ERROR, "", 0},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.Args) name += std::string(a) + " ";
    SCOPED_TRACE(name);
    const CConsoleOptions o = Parse(c.Args);
    EXPECT_EQ(o.Action, c.Action);
    // A refused command line only has to carry some message. Device and Baud are not compared for
    // it, so the "" and 0 in those rows are fillers.
    if (c.Action == A::ACTION_USAGE_ERROR) {
      EXPECT_FALSE(o.Error.empty());
    } else {
      EXPECT_EQ(o.Device, c.Device);
      EXPECT_EQ(o.BaudRate, c.Baud);
    }
  }
}

// Being a number is not enough: 9601 and 4000001 lie one above accepted rates and are still
// refused, so a rate is neither rounded nor clamped to a neighbour.
TEST(ConsoleOptions, OnlyRatesTheLineCanRunAtAreAccepted) {
  struct Case {
    const char* Baud;
    bool Accepted;
  } cases[] = {{"50", true},       {"9600", true},     {"115200", true}, {"4000000", true},
               {"12345", false},   {"1234", false},    {"1", false},     {"9601", false},
               {"4000001", false}, {"99999999", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Baud);
    const CConsoleOptions o = Parse({"--baud", c.Baud});
    if (c.Accepted) {
      EXPECT_EQ(o.Action, CConsoleOptions::ACTION_RUN);
    } else {
      EXPECT_EQ(o.Action, CConsoleOptions::ACTION_USAGE_ERROR);
      // The message has to repeat the rate as it was typed; a search leaves room for more text
      // around it.
      EXPECT_NE(o.Error.find(std::string("unsupported baud rate ") + c.Baud), std::string::npos)
          << o.Error;
    }
  }
}

// The last two strings are the defaults, device and rate, so the usage text must name them along
// with the options.
TEST(ConsoleOptions, UsageNamesEveryOption) {
  const std::string usage = ConsoleUsage();
  for (const char* option :
       {"--port PATH", "--baud N", "--help", "--version", "/dev/ttyS1", "9600"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
