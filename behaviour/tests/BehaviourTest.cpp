// The behaviour on a command set of the tests' own, which records every call.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Behaviour.h"

namespace {

// A command set that answers ReadProximity from Readings and records what it was told.
class CRecordingCommands {
 public:
  std::array<std::int32_t, 8> Readings{};
  bool ProximityOk = true;
  bool SpeedOk = true;
  bool ProfileOk = true;
  std::vector<std::array<std::int32_t, 4>> Profiles;
  std::vector<std::pair<std::int32_t, std::int32_t>> Speeds;
  // Failed reads are counted as well, because the increment comes before the ProximityOk check.
  int ProximityCalls = 0;

  bool ConfigureSpeedProfile(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    Profiles.push_back({a, b, c, d});
    return ProfileOk;
  }
  bool ReadProximity(std::int32_t* values) {
    ++ProximityCalls;
    // The junk would show up if a step used it: slots 4 and 1 hold 1004 and 1001, which would give
    // the speeds -48 and -47 instead of no SetSpeed call.
    if (!ProximityOk) {
      // A failed read may have filled some slots with anything.
      for (int i = 0; i < 8; ++i) values[i] = 1000 + i;
      return false;
    }
    for (int i = 0; i < 8; ++i) values[i] = Readings[i];
    return true;
  }
  bool SetSpeed(std::int32_t left, std::int32_t right) {
    Speeds.emplace_back(left, right);
    return SpeedOk;
  }
  // Only the pointer is kept here. BehaviourInit allocates the word and BehaviourDone deletes it,
  // so each Init needs a Done, or the word leaks.
  void SetBehaviourState(std::int32_t* state) { State = state; }
  std::int32_t* GetBehaviourState() { return State; }

 private:
  std::int32_t* State = nullptr;
};

// The same command set with the array-reference form of ReadProximity.
struct CArrayCommands {
  bool ConfigureSpeedProfile(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return true;
  }
  // An array reference does not accept a plain pointer, so this form compiles only while
  // BehaviourStep passes its local array itself.
  bool ReadProximity(std::int32_t (&values)[8]) {
    for (auto& v : values) v = 0;
    return true;
  }
  bool SetSpeed(std::int32_t, std::int32_t) { return true; }
  void SetBehaviourState(std::int32_t* state) { State = state; }
  std::int32_t* GetBehaviourState() { return State; }
  std::int32_t* State = nullptr;
};

static_assert(BehaviourCommandSet<CRecordingCommands>);
static_assert(BehaviourCommandSet<CArrayCommands>);
// For int the member calls are invalid expressions, which makes the concept false rather than
// stopping the build.
static_assert(!BehaviourCommandSet<int>);

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override { BehaviourInit(K); }
  void TearDown() override {
    // A test may already have called BehaviourDone itself; the pointer is then null and there is
    // nothing left to free.
    if (K.GetBehaviourState() != nullptr) BehaviourDone(K);
  }
  CRecordingCommands K;
};

struct CSpeedCase {
  std::int32_t Reading;
  std::int32_t Speed;
};

// The cases sit on both sides of the truncation steps: 501 gives 11 * 50 / 512 = 1.07, so 1, while
// 502 gives 0.98, so 0. At 1023 the quotient is -49.9, and truncation toward zero makes it -49
// where rounding down would give -50.
TEST_F(BehaviourTest, SpeedTableForBothWheels) {
  const CSpeedCase cases[] = {{0, 50},   {1, 49},   {100, 40},  {256, 25},   {400, 10},
                              {500, 1},  {501, 1},  {502, 0},   {512, 0},    {522, 0},
                              {523, -1}, {600, -8}, {800, -28}, {1000, -47}, {1023, -49}};
  for (const CSpeedCase& c : cases) {
    SCOPED_TRACE(c.Reading);
    // Left wheel from sensor 4, the other wheel held at the neutral reading.
    K.Readings = {};
    K.Readings[1] = 512;
    K.Readings[4] = c.Reading;
    // Speeds grows with every step, so it is emptied to make entry 0 the result of the step that
    // follows.
    K.Speeds.clear();
    EXPECT_TRUE(BehaviourStep(K));
    ASSERT_EQ(K.Speeds.size(), 1u);
    EXPECT_EQ(K.Speeds[0], std::make_pair(c.Speed, 0));
    // Right wheel from sensor 1.
    K.Readings[1] = c.Reading;
    // Sensor 4 still holds the case's reading from the left-wheel step and must return to neutral,
    // or the left speed would not be 0.
    K.Readings[4] = 512;
    K.Speeds.clear();
    EXPECT_TRUE(BehaviourStep(K));
    ASSERT_EQ(K.Speeds.size(), 1u);
    EXPECT_EQ(K.Speeds[0], std::make_pair(0, c.Speed));
  }
}

// The speed is 0 while the distance from 512 times 50 stays below 512: a distance of 10 gives 500,
// 11 gives 550. That leaves 502 to 522, ten readings on each side of 512 and 512 itself.
TEST_F(BehaviourTest, StandstillBandIsTwentyOneReadingsWide) {
  int still = 0;
  for (std::int32_t reading = 0; reading <= 1023; ++reading) {
    if (BehaviourWheelSpeed(reading) == 0) {
      ++still;
      EXPECT_GE(reading, 502);
      EXPECT_LE(reading, 522);
    }
  }
  EXPECT_EQ(still, 21);
}

struct CScenarioCase {
  const char* Name;
  std::array<std::int32_t, 8> Readings;
  std::int32_t Left;
  std::int32_t Right;
};

// In the last case sensor 4 reads 800, so the left speed is -288 * 50 / 512 = -28.1, cut to -28,
// and sensor 1 reads 256, so the right speed is 25. The other six values must have no effect.
TEST_F(BehaviourTest, OnlySensorsOneAndFourSteer) {
  const CScenarioCase cases[] = {
      {"all clear", {0, 0, 0, 0, 0, 0, 0, 0}, 50, 50},
      {"obstacle at 4: turn left", {0, 0, 0, 0, 1023, 0, 0, 0}, -49, 50},
      {"obstacle at 1: turn right", {0, 1023, 0, 0, 0, 0, 0, 0}, 50, -49},
      {"both at neutral: stop", {0, 512, 0, 0, 512, 0, 0, 0}, 0, 0},
      {"other sensors saturated", {1023, 0, 1023, 1023, 0, 1023, 1023, 1023}, 50, 50},
      {"other sensors mixed", {7, 256, 900, 3, 800, 1023, 1, 600}, -28, 25},
  };
  for (const CScenarioCase& c : cases) {
    SCOPED_TRACE(c.Name);
    K.Readings = c.Readings;
    K.Speeds.clear();
    EXPECT_TRUE(BehaviourStep(K));
    ASSERT_EQ(K.Speeds.size(), 1u);
    EXPECT_EQ(K.Speeds[0], std::make_pair(c.Left, c.Right));
  }
}

TEST_F(BehaviourTest, ReadingsOutsideTheSensorRangeStillTruncateTowardZero) {
  EXPECT_EQ(BehaviourWheelSpeed(-512), 100);
  EXPECT_EQ(BehaviourWheelSpeed(2047), -149);
  // Extreme 32-bit readings neither overflow nor wrap.
  EXPECT_EQ(BehaviourWheelSpeed(INT32_MIN), 209715250);
  // 512 - 2147483647 times 50 would not fit in 32 bits, but in double it is exact; divided by 512
  // it is about -209715149.9, which truncates to this value.
  EXPECT_EQ(BehaviourWheelSpeed(INT32_MAX), -209715149);
}

TEST_F(BehaviourTest, InitConfiguresProfileOnceAndCreatesStateZero) {
  ASSERT_EQ(K.Profiles.size(), 1u);
  EXPECT_EQ(K.Profiles[0], (std::array<std::int32_t, 4>{60, 10, 60, 10}));
  ASSERT_NE(K.GetBehaviourState(), nullptr);
  EXPECT_EQ(*K.GetBehaviourState(), 0);
  EXPECT_TRUE(K.Speeds.empty());
  EXPECT_EQ(K.ProximityCalls, 0);
}

// The address is compared as well as the value, since a step must write into the existing word and
// not replace it.
TEST_F(BehaviourTest, StateWordBecomesOneAtFirstStepAndStaysOne) {
  std::int32_t* state = K.GetBehaviourState();
  for (int step = 0; step < 3; ++step) {
    BehaviourStep(K);
    EXPECT_EQ(K.GetBehaviourState(), state);
    EXPECT_EQ(*state, 1);
  }
}

// This uses a plain TEST because ProfileOk has to be false before BehaviourInit runs, and the
// fixture's SetUp would call it too early. Without the fixture, BehaviourDone must be called by
// hand.
TEST(BehaviourInitTest, FailedProfileIsIgnored) {
  CRecordingCommands k;
  k.ProfileOk = false;
  BehaviourInit(k);
  ASSERT_NE(k.GetBehaviourState(), nullptr);
  EXPECT_TRUE(BehaviourStep(k));
  EXPECT_EQ(k.Speeds.size(), 1u);
  BehaviourDone(k);
}

TEST_F(BehaviourTest, FailedProximityReadSkipsSetSpeed) {
  K.Readings = {0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(BehaviourStep(K));
  K.ProximityOk = false;
  EXPECT_FALSE(BehaviourStep(K));
  EXPECT_EQ(K.ProximityCalls, 2);
  // The count is still 1, from the first step: the failed read returned before SetSpeed.
  EXPECT_EQ(K.Speeds.size(), 1u);
  EXPECT_EQ(*K.GetBehaviourState(), 1);
  K.ProximityOk = true;
  EXPECT_TRUE(BehaviourStep(K));
  EXPECT_EQ(K.Speeds.size(), 2u);
}

TEST_F(BehaviourTest, StepGivesTheResultOfSetSpeed) {
  K.SpeedOk = false;
  EXPECT_FALSE(BehaviourStep(K));
  EXPECT_EQ(K.Speeds.size(), 1u);
  K.SpeedOk = true;
  EXPECT_TRUE(BehaviourStep(K));
}

TEST_F(BehaviourTest, DoneDetachesTheStateWord) {
  BehaviourStep(K);
  BehaviourDone(K);
  EXPECT_EQ(K.GetBehaviourState(), nullptr);
}

TEST(BehaviourArrayTest, ArrayReferenceCommandSetRunsTheSameBehaviour) {
  CArrayCommands k;
  BehaviourInit(k);
  EXPECT_TRUE(BehaviourStep(k));
  EXPECT_EQ(*k.GetBehaviourState(), 1);
  BehaviourDone(k);
  EXPECT_EQ(k.State, nullptr);
}

}  // namespace
