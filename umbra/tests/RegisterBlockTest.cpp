/*
 * Pins the memory layout of CRegisterBlock and the values Reset leaves in it. The first test
 * compares each register's byte offset with its word index, then writes through the member and
 * reads the same word back through Word(). The second dirties a few registers, resets, and
 * compares the block word by word.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "RegisterBlock.h"

TEST(UmbraRegisterBlock, RegistersSitAtTheirWordIndices) {
  CRegisterBlock r;
  struct Case {
    const char* name;
    const std::int32_t* first;
    int word, count;
  };
  const Case cases[] = {
      {"Proximity", r.Proximity, 0, 8},
      {"Ambient", r.Ambient, 8, 8},
      {"Speed", r.Speed, 16, 2},
      {"PositionTarget", r.PositionTarget, 18, 2},
      {"PositionCounter", r.PositionCounter, 20, 2},
      {"Analog", r.Analog, 22, 6},
      {"MaxSpeed", r.MaxSpeed, 28, 2},
      {"Acceleration", r.Acceleration, 30, 2},
      {"MotionStatus", r.MotionStatus, 32, 4},
      {"Led", r.Led, 36, 2},
      {"Mode", &r.Mode, 38, 1},
  };
  int words = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto offset = reinterpret_cast<const char*>(c.first) - reinterpret_cast<const char*>(&r);
    EXPECT_EQ(offset, c.word * 4);
    // Word() reads the same register.
    for (int i = 0; i < c.count; ++i) {
      const_cast<std::int32_t*>(c.first)[i] = 1000 + c.word + i;
      EXPECT_EQ(r.Word(c.word + i), 1000 + c.word + i);
    }
    words += c.count;
  }
  // The counts must add up to kWords, so a register without a row above fails here. Outside words
  // 0 to 38 Word() gives 0.
  EXPECT_EQ(words, CRegisterBlock::kWords);
  EXPECT_EQ(r.Word(-1), 0);
  EXPECT_EQ(r.Word(39), 0);
}

TEST(UmbraRegisterBlock, ResetGivesTheStartValues) {
  CRegisterBlock r;
  for (int w = 0; w < CRegisterBlock::kWords; ++w) r.Speed[0] = w;  // scribble
  r.Mode = MODE_LED;
  r.MaxSpeed[1] = 5;
  r.Proximity[3] = 77;
  r.Reset();
  for (int w = 0; w < CRegisterBlock::kWords; ++w) {
    SCOPED_TRACE(w);
    // Words 28 and 29 are MaxSpeed, 32 and 33 the first half of MotionStatus; the rest start at 0.
    const bool maxSpeed = w == 28 || w == 29;
    const bool motionStatusOne = w == 32 || w == 33;
    EXPECT_EQ(r.Word(w), maxSpeed ? 127 : motionStatusOne ? 1 : 0);
  }
  EXPECT_EQ(r.Mode, MODE_SPEED);
  // A new block starts reset.
  const CRegisterBlock fresh;
  for (int w = 0; w < CRegisterBlock::kWords; ++w) EXPECT_EQ(fresh.Word(w), r.Word(w));
}
