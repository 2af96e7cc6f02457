// A small kit for testing plug-in libraries the way the host drives them.
//
//   CPluginLibrary lib;
//   ASSERT_TRUE(lib.Open(PluginPath("DLL_Umbra"))) << lib.Error();
//   CPluginRobot robot(lib.Create());          // one object, records lent
//   robot.SetDistance(1, 0.5);                 // others stay 1000000.0
//   const PoseChange6 d = robot.Step(10);      // Step, then pose += outputs
//   EXPECT_EQ(robot.Body().z, d[2]);
//
//   std::vector<std::string> symbols;
//   ASSERT_TRUE(DefinedDynamicSymbols(path, symbols, error)) << error;
//   EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"GetTrivaneInterface"});
//
// The library must outlive every object made from it: declare CPluginLibrary
// before CPluginRobot. The records are heap blocks of exactly eight sensor
// records and one body record, so the sanitizer build catches a read beyond them;
// the host's own doubles of each record are NaN, so reading one shows.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TrivaneInterface.h"

// Six pose-change values as the host reads them: GetMoveX ... GetTurnZ.
using PoseChange6 = std::array<double, 6>;

// One plug-in library opened with dlopen; closed when destroyed.
class CPluginLibrary {
 public:
  CPluginLibrary() = default;
  ~CPluginLibrary();
  CPluginLibrary(const CPluginLibrary&) = delete;
  CPluginLibrary& operator=(const CPluginLibrary&) = delete;

  // Loads the library at path and finds GetTrivaneInterface; false with Error() set.
  bool Open(const std::string& path);
  // Unloads the library; false when dlclose reports an error.
  bool Close();
  bool IsOpen() const { return Handle != nullptr; }
  const std::string& Error() const { return LastError; }
  const std::string& Path() const { return LibraryPath; }

  // A new object from the library's export; null if not open or the export gave null.
  TrivaneInterface* Create() const;

  // Address of any symbol the library exports, or null.
  void* Find(const char* name) const;

  // Whether the library at path is still mapped into the process.
  static bool IsLoaded(const std::string& path);

 private:
  void* Handle = nullptr;
  GetTrivaneInterfaceFn Entry = nullptr;
  std::string LastError;
  std::string LibraryPath;
};

// A plug-in object with host-owned records: eight sensor records (distance
// 1000000.0, light 0.0) and a body record at the origin, lent before the first Step.
class CPluginRobot {
 public:
  static constexpr int kSensors = 8;

  // Takes the object (may be null: then IsValid() is false) and lends it the records.
  explicit CPluginRobot(TrivaneInterface* object, int sensorCount = kSensors);
  // Releases the object unless Release() was called.
  ~CPluginRobot();
  CPluginRobot(const CPluginRobot&) = delete;
  CPluginRobot& operator=(const CPluginRobot&) = delete;

  bool IsValid() const { return Object != nullptr; }
  TrivaneInterface* operator->() const { return Object; }
  TrivaneInterface* Get() const { return Object; }

  SensorRecord* Sensors() const { return SensorBlock.get(); }
  BodyRecord& Body() const { return *BodyBlock; }
  void SetDistance(int sensor, double distance);
  void SetAllDistances(double distance);
  void SetLight(int sensor, double light);
  void SetPose(const BodyRecord& pose);

  // The six outputs as they stand now.
  PoseChange6 Outputs() const;
  // One host tick: Step(ms), read the six outputs, add them to the pose.
  PoseChange6 Step(int ms);

  // The host's last call; afterwards the object is gone.
  void Release();

 private:
  TrivaneInterface* Object;
  std::unique_ptr<SensorRecord[]> SensorBlock;
  std::unique_ptr<BodyRecord> BodyBlock;
};

// A host's configuration variables for the objects created while it lives:
// every TRIVANE_* variable is cleared, then the given ones are set; all are
// cleared again at the end.
class CConfigVariables {
 public:
  explicit CConfigVariables(const std::vector<std::pair<std::string, std::string>>& variables);
  ~CConfigVariables();
  CConfigVariables(const CConfigVariables&) = delete;
  CConfigVariables& operator=(const CConfigVariables&) = delete;

  // TRIVANE_ACCEPTED as the last object left it, "(unset)" when it is not set.
  static std::string Accepted();
};

// Full path of a built plug-in: TRIVANE_PLUGIN_DIR/name.so.
#ifdef TRIVANE_PLUGIN_DIR
inline std::string PluginPath(const std::string& name) {
  return std::string(TRIVANE_PLUGIN_DIR) + "/" + name + ".so";
}
#endif

// Names of the defined dynamic symbols of a library, as nm -D --defined-only
// lists them (mangled). False with error set if nm could not be run or failed.
bool DefinedDynamicSymbols(const std::string& path, std::vector<std::string>& symbols,
                           std::string& error);

// The symbols without those the linker defines in every library (_init, _fini,
// _edata, _end, __bss_start ...), sorted: what the library's own code exports.
std::vector<std::string> OwnSymbols(const std::vector<std::string>& symbols);
