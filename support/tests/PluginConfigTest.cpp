/*
 * Checks how configuration texts become a CPluginConfig and how the names taken up are reported
 * back. The first two tests parse texts alone; those on the fixture go through the real process
 * environment. That environment outlives each test, so the fixture clears it before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PluginConfig.h"

namespace {

// Clears every configuration variable around each test.
class PluginConfigTest : public ::testing::Test {
 protected:
  // Variables inherited from the shell that started the tests would otherwise make AnySet true.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    // kAcceptedVariable is the plug-in's answer and not in kConfigVariables, so it needs its own
    // unsetenv after the loop.
    for (const char* name : kConfigVariables) ::unsetenv(name);
    ::unsetenv(kAcceptedVariable);
  }
};

}  // namespace

TEST(PluginConfigText, Seeds) {
  struct Case {
    const char* Text;
    bool Valid;
    std::uint32_t Seed;
  };
  // 4294967295 is the largest 32-bit value, and one more must be refused, not wrapped to 0.
  // strtoul would skip the blank, take the signs and stop quietly at trailing text, so these cases
  // demand a stricter reading.
  const Case cases[] = {
      {"0", true, 0},           {"42", true, 42},  {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"-1", false, 0},  {"+1", false, 0},
      {" 1", false, 0},         {"1x", false, 0},  {"0x10", false, 0},
      {"", false, 0},           {"1.0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // 7 is a marker: a refused text must leave the caller's seed as it was.
    std::uint32_t seed = 7;
    EXPECT_EQ(ParseSeedText(c.Text, seed), c.Valid);
    EXPECT_EQ(seed, c.Valid ? c.Seed : 7u);
  }
}

TEST(PluginConfigText, Clocks) {
  struct Case {
    const char* Text;
    bool Valid;
    EClockKind Kind;
    std::int64_t Epoch;
  };
  // The epochs on both sides of each limit are tried: 1 and 253402300799 pass, 0 and 253402300800
  // do not. In the refused rows the kind and epoch are fillers that are not compared.
  const Case cases[] = {
      {"wall", true, EClockKind::Wall, kDefaultClockEpoch},
      {"simulated", true, EClockKind::Simulated, kDefaultClockEpoch},
      {"simulated:1", true, EClockKind::Simulated, 1},
      {"simulated:1797731575", true, EClockKind::Simulated, 1797731575},
      {"simulated:253402300799", true, EClockKind::Simulated, kLastClockEpoch},
      {"simulated:253402300800", false, EClockKind::System, 0},
      {"simulated:0", false, EClockKind::System, 0},
      {"simulated:", false, EClockKind::System, 0},
      {"simulated:-5", false, EClockKind::System, 0},
      {"simulated5", false, EClockKind::System, 0},
      {"Wall", false, EClockKind::System, 0},
      {"", false, EClockKind::System, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    CClockSetting clock;
    EXPECT_EQ(ParseClockText(c.Text, clock), c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(clock.Kind, c.Kind);
    if (c.Kind == EClockKind::Simulated) {
      EXPECT_EQ(clock.Epoch, c.Epoch);
    }
    // Written out and read back, the setting must be the same; plain "simulated" makes the trip as
    // "simulated:946684800".
    CClockSetting again;
    EXPECT_TRUE(ParseClockText(ClockText(clock), again));
    EXPECT_EQ(again.Kind, clock.Kind);
    EXPECT_EQ(again.Epoch, clock.Epoch);
  }
}

TEST_F(PluginConfigTest, NothingSetMeansNothingAskedAndNothingAcknowledged) {
  const CPluginConfig config = ReadPluginConfig();
  EXPECT_FALSE(config.AnySet);
  EXPECT_FALSE(config.SeedGiven);
  EXPECT_EQ(config.Clock.Kind, EClockKind::System);
  EXPECT_EQ(MakeConfiguredClock(config), nullptr);
  // The list names a seed, but no variable was set, so the environment must stay untouched
  // whatever the list holds.
  AcknowledgeConfig(config, {kSeedVariable});
  EXPECT_EQ(std::getenv(kAcceptedVariable), nullptr);
}

TEST_F(PluginConfigTest, ReadsEachVariableAndLeavesOutMalformedOnes) {
  ::setenv(kSeedVariable, "12", 1);
  ::setenv(kClockVariable, "simulated:5000", 1);
  ::setenv(kParamsVariable, "MutationsRate=0.1", 1);
  ::setenv(kLoadOneVariable, "/tmp/one.csv", 1);
  ::setenv(kGenerationLogVariable, "1", 1);
  CPluginConfig c = ReadPluginConfig();
  EXPECT_TRUE(c.AnySet);
  EXPECT_TRUE(c.SeedGiven);
  EXPECT_EQ(c.Seed, 12u);
  EXPECT_EQ(c.Clock.Kind, EClockKind::Simulated);
  EXPECT_EQ(c.Clock.Epoch, 5000);
  EXPECT_TRUE(c.ParamsGiven);
  EXPECT_EQ(c.Params, "MutationsRate=0.1");
  EXPECT_EQ(c.LoadOne, "/tmp/one.csv");
  EXPECT_TRUE(c.GenerationLog);
  const auto clock = MakeConfiguredClock(c);
  ASSERT_NE(clock, nullptr);
  // A new simulated clock stands at its epoch until it is advanced.
  EXPECT_EQ(clock->Seconds(), 5000);

  ::setenv(kSeedVariable, "twelve", 1);
  ::setenv(kClockVariable, "sundial", 1);
  ::setenv(kGenerationLogVariable, "yes", 1);
  // Only three variables were overwritten with malformed texts; the parameters and the load path
  // are still set. The fields must fall back to their defaults, not keep the values of the first
  // reading.
  c = ReadPluginConfig();
  EXPECT_TRUE(c.AnySet);
  EXPECT_FALSE(c.SeedGiven);
  EXPECT_EQ(c.Seed, 1u) << "the default seed";
  EXPECT_EQ(c.Clock.Kind, EClockKind::System);
  EXPECT_FALSE(c.GenerationLog);
}

TEST_F(PluginConfigTest, AcknowledgementListsTheUsedNamesEvenWhenNone) {
  ::setenv(kSeedVariable, "3", 1);
  const CPluginConfig config = ReadPluginConfig();
  // Only the seed was set, yet both names are expected: the list is written as passed, in its
  // order, without a check against config.
  AcknowledgeConfig(config, {kSeedVariable, kClockVariable});
  ASSERT_NE(std::getenv(kAcceptedVariable), nullptr);
  EXPECT_STREQ(std::getenv(kAcceptedVariable), "TRIVANE_SEED,TRIVANE_CLOCK");
  // The second call must replace the earlier list. An empty list still leaves the variable set,
  // which a host can tell from one that is absent.
  AcknowledgeConfig(config, {});
  ASSERT_NE(std::getenv(kAcceptedVariable), nullptr);
  EXPECT_STREQ(std::getenv(kAcceptedVariable), "");
}
