/*
 * Checks CRegisterKhepera against a register block owned by the fixture: commands go in through K
 * and their effect is read from R, or registers are written in R and read through K. Besides plain
 * readings it covers the mode a command leaves behind, refused commands, an object with no block
 * bound, and the behaviour functions driving the same pair.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Behaviour.h"
#include "RegisterKhepera.h"

namespace {

class UmbraRegisterKhepera : public testing::Test {
 protected:
  UmbraRegisterKhepera() { K.SetRegisters(&R); }

  // Compares the raw bytes of the whole block, so a change to a register that the test doesn't
  // name shows as well.
  bool BlockIs(const CRegisterBlock& other) const { return std::memcmp(&R, &other, sizeof R) == 0; }

  // Declared before K, so the block is built first and outlives the command set bound to it.
  CRegisterBlock R;
  CRegisterKhepera K;
};

}  // namespace

TEST_F(UmbraRegisterKhepera, ReadingsAfterReset) {
  std::int32_t a = -1, b = -1;
  EXPECT_TRUE(K.ReadSpeed(&a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  a = b = -1;
  EXPECT_TRUE(K.ReadPosition(&a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  std::int32_t s[6] = {-1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(K.ReadMotionStatus(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]));
  // The block starts with MotionStatus 1, 1, 0, 0; the two ones come out as the first and fourth
  // value.
  const std::int32_t status[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], status[i]) << i;
  std::int32_t v = -1;
  EXPECT_TRUE(K.ReadAnalog(3, &v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(R.MaxSpeed[0], 127);
  EXPECT_EQ(R.MaxSpeed[1], 127);
}

TEST_F(UmbraRegisterKhepera, CommandsThatChangeTheBlock) {
  EXPECT_TRUE(K.ConfigureSpeedProfile(60, 10, 70, 20));
  EXPECT_EQ(R.MaxSpeed[0], 60);
  EXPECT_EQ(R.MaxSpeed[1], 70);
  EXPECT_EQ(R.Acceleration[0], 10);
  EXPECT_EQ(R.Acceleration[1], 20);
  // Each command leaves its own mode, so the mode is checked before the next command replaces it:
  // 3 here, then 0, 2, 1 and 4.
  EXPECT_EQ(R.Mode, 3);

  std::int32_t a = 0, b = 0;
  EXPECT_TRUE(K.SetSpeed(30, -40));
  EXPECT_TRUE(K.ReadSpeed(&a, &b));
  EXPECT_EQ(a, 30);
  EXPECT_EQ(b, -40);
  EXPECT_EQ(R.Mode, 0);

  EXPECT_TRUE(K.SetPositionCounter(5, 6));
  EXPECT_TRUE(K.ReadPosition(&a, &b));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(R.Mode, 2);

  EXPECT_TRUE(K.SetPositionTarget(100, 50));
  EXPECT_EQ(R.PositionTarget[0], 100);
  EXPECT_EQ(R.PositionTarget[1], 50);
  EXPECT_EQ(R.Mode, 1);
  // A new target leaves the counters alone: they still read 5 and 6.
  EXPECT_TRUE(K.ReadPosition(&a, &b));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);

  EXPECT_TRUE(K.SetLed(1, 1));
  EXPECT_EQ(R.Led[1], 1);
  EXPECT_EQ(R.Led[0], 0);
  EXPECT_EQ(R.Mode, 4);
}

TEST_F(UmbraRegisterKhepera, SensorsAreCopiedInRegisterOrder) {
  for (int i = 0; i < 8; ++i) {
    // The two arrays hold different values at every index (1 to 8 against 100 down to 93), so
    // swapped arrays or a shifted index would show.
    R.Proximity[i] = i + 1;
    R.Ambient[i] = 100 - i;
  }
  std::int32_t p[8] = {}, a[8] = {};
  EXPECT_TRUE(K.ReadProximity(p));
  EXPECT_TRUE(K.ReadAmbient(a));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p[i], i + 1);
    EXPECT_EQ(a[i], 100 - i);
  }
  // Words 32 and 33 are the first and fourth value, 34 and 35 the second and fifth.
  const std::int32_t words[4] = {11, 12, 13, 14};
  for (int i = 0; i < 4; ++i) R.MotionStatus[i] = words[i];
  std::int32_t s[6] = {-1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(K.ReadMotionStatus(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]));
  const std::int32_t status[6] = {11, 13, 0, 12, 14, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], status[i]) << i;
  R.Analog[5] = 9;
  std::int32_t v = 0;
  EXPECT_TRUE(K.ReadAnalog(5, &v));
  EXPECT_EQ(v, 9);
  // Starts at 1 so that the zeros below prove ReadVersion wrote them.
  float x = 1.0f, y = 1.0f;
  EXPECT_TRUE(K.ReadVersion(&x, &y));
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST_F(UmbraRegisterKhepera, RefusedCommandsChangeNothing) {
  K.SetSpeed(3, 4);  // Mode and speeds to something other than the start values
  R.Analog[0] = 11;
  const CRegisterBlock before = R;
  // Marker values: a refused reading must leave the caller's variable and buffer as they were, and
  // both are compared after every call.
  std::int32_t out = 1234;
  char reply[8] = "keep";
  struct Case {
    const char* name;
    // The lambdas capture by reference, so each acts on the fixture's K and on the out and reply
    // declared above.
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"A ConfigureSpeedController", [&] { return K.ConfigureSpeedController(1, 2, 3); }},
      {"F ConfigurePositionController", [&] { return K.ConfigurePositionController(1, 2, 3); }},
      {"P SetPwm", [&] { return K.SetPwm(1, 2); }},
      {"T SendTurretMessage", [&] { return K.SendTurretMessage(1, "ABC", reply, sizeof reply); }},
      {"R ReadExtensionBus", [&] { return K.ReadExtensionBus(1, &out); }},
      {"W WriteExtensionBus", [&] { return K.WriteExtensionBus(1, 2); }},
      {"ReadReply", [&] { return K.ReadReply(reply, sizeof reply); }},
      {"SetLed 2", [&] { return K.SetLed(2, 1); }},
      {"SetLed -1", [&] { return K.SetLed(-1, 1); }},
      {"ReadAnalog 6", [&] { return K.ReadAnalog(6, &out); }},
      {"ReadAnalog -1", [&] { return K.ReadAnalog(-1, &out); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.call());
    EXPECT_TRUE(BlockIs(before));
    EXPECT_EQ(out, 1234);
    EXPECT_STREQ(reply, "keep");
  }
}

TEST_F(UmbraRegisterKhepera, UnboundCommandSetFailsInsteadOfCrashing) {
  CRegisterKhepera unbound;
  std::int32_t a = 7, b = 7, p[8] = {};
  EXPECT_FALSE(unbound.SetSpeed(1, 2));
  EXPECT_FALSE(unbound.ReadSpeed(&a, &b));
  EXPECT_FALSE(unbound.ReadProximity(p));
  EXPECT_FALSE(unbound.ConfigureSpeedProfile(1, 2, 3, 4));
  // The failed ReadSpeed above left its output untouched.
  EXPECT_EQ(a, 7);
  EXPECT_EQ(unbound.GetRegisters(), nullptr);
  EXPECT_EQ(unbound.GetBehaviourState(), nullptr);
}

TEST_F(UmbraRegisterKhepera, BehaviourRunsOnTheRegisters) {
  // The profile command sets 60 and 10 for both wheels and is the last one given, hence
  // MODE_PROFILE. The behaviour's state starts at 0 and is 1 after a step.
  BehaviourInit(K);
  EXPECT_EQ(R.MaxSpeed[0], 60);
  EXPECT_EQ(R.MaxSpeed[1], 60);
  EXPECT_EQ(R.Acceleration[0], 10);
  EXPECT_EQ(R.Acceleration[1], 10);
  EXPECT_EQ(R.Mode, MODE_PROFILE);
  ASSERT_NE(K.GetBehaviourState(), nullptr);
  EXPECT_EQ(*K.GetBehaviourState(), 0);

  struct Case {
    std::int32_t s1, s4, left, right;
  };
  // Sensor 1 slows the right wheel and sensor 4 the left. The expected speeds fit 50 x (512 -
  // reading) / 512 truncated toward zero: 150 gives 35.35, so 35, and 1023 gives -49.9, so -49.
  const Case cases[] = {
      {0, 0, 50, 50}, {1023, 0, 50, -49}, {0, 1023, -49, 50}, {512, 512, 0, 0}, {150, 0, 50, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s1 << ", " << c.s4);
    for (int i = 0; i < 8; ++i) R.Proximity[i] = 700;  // the other sensors don't count
    R.Proximity[1] = c.s1;
    R.Proximity[4] = c.s4;
    EXPECT_TRUE(BehaviourStep(K));
    EXPECT_EQ(R.Speed[0], c.left);
    EXPECT_EQ(R.Speed[1], c.right);
    EXPECT_EQ(R.Mode, MODE_SPEED);
    EXPECT_EQ(*K.GetBehaviourState(), 1);
  }
  BehaviourDone(K);
  EXPECT_EQ(K.GetBehaviourState(), nullptr);
}
