// The contract as a host that knows only the table of operations sees it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "PluginKit.h"
#include "TrivaneDefaults.h"

namespace {

const std::string kProbe = std::string(TRIVANE_PROBE_DIR) + "/ContractProbe.so";

// Operation n of the object's table, called with the object as first argument.
template <class R, class... A>
R CallSlot(TrivaneInterface* object, int n, A... args) {
  // The object's first word is read as the address of its table, and entry n as a plain function
  // taking the object first. This rests on the platform's C++ ABI, not on the language.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<R (*)(TrivaneInterface*, A...)>(table[n])(object, args...);
}

// Takes every operation from the defaults.
class CBare final : public CTrivaneDefaults {};

// Overrides three operations, one in each part of the table, and keeps the
// defaults of the others.
class CPartial final : public CTrivaneDefaults {
 public:
  const char* GetVersion() override { return "partial-version"; }
  double GetTurnX() override { return 7.5; }
  void Release() override { ++Releases; }
  int Releases = 0;
};

static_assert(sizeof(CBare) == sizeof(void*) && sizeof(CPartial) == 2 * sizeof(void*));

// What the operations of an object made from the defaults give, by slot:
// strings for 0 to 3, the status for 8, the pose change for 10 to 15.
struct CDefaultsSeen {
  const char* Strings[4];
  int Status;
  double PoseChange[6];
};

// Calls all 19 slots in table order, with records lent as a host lends them.
CDefaultsSeen CallEverySlot(TrivaneInterface* object) {
  CDefaultsSeen seen{};
  for (int n = 0; n < 4; ++n) seen.Strings[n] = CallSlot<const char*>(object, n);
  SensorRecord sensors[8] = {};
  BodyRecord body{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  CallSlot<void>(object, 4, 5);           // SetParameter
  CallSlot<void>(object, 5, sensors, 8);  // SetSensors
  CallSlot<void>(object, 6, &body);       // SetBody
  CallSlot<void>(object, 7);              // Reserved1
  seen.Status = CallSlot<int>(object, 8);
  CallSlot<void>(object, 9, 10);  // Step
  for (int n = 10; n <= 15; ++n) seen.PoseChange[n - 10] = CallSlot<double>(object, n);
  CallSlot<void>(object, 16);  // ShowPanel
  CallSlot<void>(object, 17);  // Reserved2
  CallSlot<void>(object, 18);  // Release
  return seen;
}

}  // namespace

TEST(PluginContract, RecordsAreLaidOutAsTheHostLaysThem) {
  SensorRecord records[2] = {};
  records[1].distance = 3.5;
  records[1].light = 0.75;
  // Two records of 128 bytes make 32 doubles, so record 1 begins at raw[16]; its light lies 12
  // doubles further, at byte 96 of the record.
  double raw[32];
  std::memcpy(raw, records, sizeof records);
  EXPECT_EQ(raw[16 + 0], 3.5);
  EXPECT_EQ(raw[16 + 12], 0.75);

  const BodyRecord body{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  double pose[6];
  std::memcpy(pose, &body, sizeof pose);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pose[i], i + 1.0);
  EXPECT_EQ(kNoObstacle, 1000000.0);
}

TEST(PluginContract, NineteenOperationsInTableOrder) {
  CPluginLibrary lib;
  ASSERT_TRUE(lib.Open(kProbe)) << lib.Error();
  TrivaneInterface* object = lib.Create();
  ASSERT_NE(object, nullptr);

  EXPECT_STREQ(CallSlot<const char*>(object, 0), "probe-name");
  EXPECT_STREQ(CallSlot<const char*>(object, 1), "probe-version");
  EXPECT_STREQ(CallSlot<const char*>(object, 2), "probe-author");
  EXPECT_STREQ(CallSlot<const char*>(object, 3), "probe-description");
  CallSlot<void>(object, 4, 5);  // SetParameter
  SensorRecord sensors[8] = {};
  // Records 7 and 2 are the ones the probe reads in Step, so a wrong record size or offset shows
  // in operations 11 and 12.
  sensors[7].distance = 0.5;
  sensors[2].light = 0.25;
  BodyRecord body{9.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  CallSlot<void>(object, 5, sensors, 8);  // SetSensors
  CallSlot<void>(object, 6, &body);       // SetBody
  CallSlot<void>(object, 7);              // Reserved1
  // The base 1000, parameter 5, trace 7 left by Reserved1, and 100 times the count of 8.
  EXPECT_EQ(CallSlot<int>(object, 8), 1000 + 5 + 7 + 800);
  CallSlot<void>(object, 9, 10);  // Step
  const double want[6] = {10.0, 0.5, 0.25, 1.0, -2.0, 9.0};
  for (int n = 10; n <= 15; ++n) EXPECT_EQ(CallSlot<double>(object, n), want[n - 10]) << n;
  CallSlot<void>(object, 16);  // ShowPanel
  EXPECT_EQ(CallSlot<int>(object, 8), 1000 + 5 + 16 + 800);
  CallSlot<void>(object, 17);  // Reserved2
  EXPECT_EQ(CallSlot<int>(object, 8), 1000 + 5 + 17 + 800);

  // The object deletes itself in operation 18, so its end can be seen only through the library's
  // own counter.
  auto live = reinterpret_cast<int (*)()>(lib.Find("ProbeLiveObjects"));
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live(), 1);
  CallSlot<void>(object, 18);  // Release
  EXPECT_EQ(live(), 0);
}

TEST(PluginContract, TheDefaultsFillEverySlotAndAnOverrideOnlyItsOwn) {
  CBare bare;
  CPartial partial;
  // The defaults add nothing in front of the interface: the host's pointer
  // is the object's address.
  EXPECT_EQ(static_cast<void*>(static_cast<TrivaneInterface*>(&bare)), static_cast<void*>(&bare));
  struct CCase {
    const char* Name;
    TrivaneInterface* Object;
    const char* Version;
    double TurnX;
  } cases[] = {
      {"no overrides", &bare, "", 0.0},
      {"three overrides", &partial, "partial-version", 7.5},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CDefaultsSeen seen = CallEverySlot(c.Object);
    EXPECT_STREQ(seen.Strings[0], "");
    EXPECT_STREQ(seen.Strings[1], c.Version);
    EXPECT_STREQ(seen.Strings[2], "");
    EXPECT_STREQ(seen.Strings[3], "");
    EXPECT_EQ(seen.Status, 0);
    const double want[6] = {0.0, 0.0, 0.0, c.TurnX, 0.0, 0.0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.PoseChange[i], want[i]) << "slot " << 10 + i;
  }
  // Release went to the override; the defaults' Release freed nothing (the
  // objects live on this stack frame, which a sanitizer build would report).
  EXPECT_EQ(partial.Releases, 1);
}
