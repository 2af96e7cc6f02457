// A plug-in library for testing the contract and the test kit: each operation
// leaves a trace that a test can read back, and Step echoes what it reads from
// the host's records at their byte offsets.
#include <cstring>

#include "TrivaneInterface.h"

namespace {

int LiveObjects = 0;

double ReadDouble(const void* base, std::size_t byteOffset) {
  double v;
  std::memcpy(&v, static_cast<const char*>(base) + byteOffset, sizeof v);
  return v;
}

class CContractProbe final : public TrivaneInterface {
 public:
  CContractProbe() { ++LiveObjects; }

  const char* GetName() override { return "probe-name"; }
  const char* GetVersion() override { return "probe-version"; }
  const char* GetAuthor() override { return "probe-author"; }
  const char* GetDescription() override { return "probe-description"; }
  void SetParameter(int value) override { Parameter = value; }
  void SetSensors(SensorRecord* sensors, int count) override {
    Sensors = sensors;
    Count = count;
  }
  void SetBody(BodyRecord* body) override { Body = body; }
  void Reserved1() override { Trace = 7; }
  int GetStatus() override { return 1000 + Parameter + Trace + 100 * Count; }
  // Move x: ms; y: distance of record 7; z: light of record 2; turn x: 1;
  // turn y: -2; turn z: the body's position x.
  void Step(int ms) override {
    Out[0] = ms;
    Out[1] = ReadDouble(Sensors, 7 * 128 + 0);
    Out[2] = ReadDouble(Sensors, 2 * 128 + 96);
    Out[3] = 1.0;
    Out[4] = -2.0;
    Out[5] = ReadDouble(Body, 0);
  }
  double GetMoveX() override { return Out[0]; }
  double GetMoveY() override { return Out[1]; }
  double GetMoveZ() override { return Out[2]; }
  double GetTurnX() override { return Out[3]; }
  double GetTurnY() override { return Out[4]; }
  double GetTurnZ() override { return Out[5]; }
  void ShowPanel() override { Trace = 16; }
  void Reserved2() override { Trace = 17; }
  void Release() override {
    --LiveObjects;
    delete this;
  }

 private:
  double Out[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  int Parameter = 0;
  int Count = 0;
  int Trace = 0;
};

}  // namespace

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() { return new CContractProbe; }
TRIVANE_EXPORT int ProbeLiveObjects() { return LiveObjects; }
