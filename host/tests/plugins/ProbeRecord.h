// What the probe plug-in records of the host's calls, shared with the tests.
#pragma once

struct CProbeRecord {
  void* SensorAddress = nullptr;
  int SensorCount = 0;
  void* BodyAddress = nullptr;
  int Ms = 0;
  double Distance[8] = {};  // read at byte 128 i of the sensor records
  double Light[8] = {};     // read at byte 128 i + 96
  double Pose[6] = {};      // the body record at the last Step
  double Next[6] = {};      // what the next Step returns
  int Created = 0;
  int Releases = 0;
  void* ReleasedBody[4] = {};  // the body record of each released object, in order
  char Calls[512] = {};
};

using HostTestProbeFn = CProbeRecord* (*)();
