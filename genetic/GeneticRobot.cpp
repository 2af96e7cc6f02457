/*
 * Turns each host tick into a pose change that the host reads after Step and adds to the body.
 * Step first moves with the wheel speeds the network left on the tick before, then either ends the
 * run or feeds the current sensor readings to the network for the next tick. WheelSpeed carries
 * that delay and starts at 0 and 1, so a new object moves before its network has run. When a run
 * ends, the way back to the origin replaces the move.
 */
#include "GeneticRobot.h"

#include <cmath>
#include <new>

#include "GenerationLog.h"
#include "MotionStep.h"
#include "PanelSeam.h"
#include "PopulationFiles.h"
#include "SensorModel.h"

namespace {

bool AllFinite(const motion::PoseChange& pose) {
  for (double v : pose) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

CGeneticRobot::CGeneticRobot(CClock& clock, std::uint32_t seed, const std::string& folder)
    : Random(seed), Clock(&clock), Net(8, 3, 2), Population(Random), Folder(folder) {
  Population.Folder = Folder;
  LogName = FormatLogName(Clock->Seconds());
  AppendCsvHeader(LogName, Folder);
  Population.Net = &Net;
  Population.Init(4, 1, 1500, 3, 0.5, 0.02, 0.002);
  // EndRun begins the later runs, so the first one has to be begun here.
  if (CRobotIndividual* first = Population.RobotMember(0)) first->BeginRun();
  PingOnGeneration = true;
}

CGeneticRobot* CGeneticRobot::Create(CClock& clock, std::uint32_t seed, const std::string& folder) {
  CGeneticRobot* robot = nullptr;
  try {
    robot = new CGeneticRobot(clock, seed, folder);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (robot->IsComplete()) return robot;
  delete robot;
  return nullptr;
}

bool CGeneticRobot::IsComplete() const {
  if (Net.Activations == nullptr || Net.Weights == nullptr || Population.Count == 0) return false;
  for (int i = 0; i < Population.Count; ++i) {
    const CRobotIndividual* member = Population.RobotMember(i);
    if (member == nullptr || member->Genome == nullptr || member->Genome->GetData() == nullptr)
      return false;
  }
  return true;
}

CGeneticRobot::~CGeneticRobot() {
  if (ControlPanel != nullptr) PanelClose(ControlPanel);
}

void CGeneticRobot::SetSensors(SensorRecord* sensors, int count) {
  Sensors = sensors;
  SensorCount = count;
}

void CGeneticRobot::ShowPanel() { ShowControlPanel(*this); }

void CGeneticRobot::Release() {
  // Saving comes first because the population goes with the object, which must live on the heap
  // and not be used after this call.
  if (!SaveBestOnRelease.empty()) SaveBestIndividual(Population, SaveBestOnRelease);
  delete this;
}

void CGeneticRobot::Step(int ms) {
  // Readings during the tick are the time at its end.
  Clock->Advance(ms);
  // Stepping without the host's records is outside the contract: stand still.
  if (Sensors == nullptr || Body == nullptr) {
    for (double& v : PoseDelta) v = 0.0;
    return;
  }
  Move(ms * 0.001);
  if (ControlTick() == 1) {
    const double pose[6] = {Body->x, Body->y, Body->z, Body->rotX, Body->rotY, Body->rotZ};
    // Replaces the change Move just stored: at x = 2 it becomes -2, which brings the body to 0.
    for (int i = 0; i < 6; ++i) PoseDelta[i] = -pose[i];
  }
}

void CGeneticRobot::Move(double dt) {
  const motion::CTickFactor tick{kWheelFactor, dt};
  const motion::CBodyAngles angles{Body->rotX, Body->rotY, Body->rotZ};
  const double sl = WheelSpeed[0];
  const double sr = WheelSpeed[1];
  motion::PoseChange pose = motion::MoveBody(sl, sr, tick, angles);
  // Speeds that differ by a subnormal amount give an infinite radius: the
  // move is then straight, to the last bit of the finite answer.
  if (!AllFinite(pose)) pose = motion::MoveBody(sl, sl, tick, angles);
  // Angles that are not finite can spoil the straight move too; the robot then stands still.
  if (!AllFinite(pose)) pose = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 6; ++i) PoseDelta[i] = pose[i];
}

int CGeneticRobot::ControlTick() {
  // Zero marks a generation not yet timed; ReportGeneration sets it back so that the next tick
  // stamps a new start.
  if (GenerationStartTime == 0) GenerationStartTime = Clock->Seconds();
  if (RunIsOver()) {
    EndRun();
    return 1;
  }
  RecordControl();
  return 0;
}

bool CGeneticRobot::RunIsOver() const {
  if (KillRequested) return true;
  if (Population.Tick >= Population.MaxRuntime) return true;
  for (int i = 0; i < motion::kSensorCount; ++i) {
    // Reads kSensorCount records whatever SensorCount holds, so the host's array must be at least
    // that long. A distance of exactly 0.05 does not end the run.
    if (Sensors[i].distance < kCollisionDistance) return true;
  }
  return std::fabs(Body->x) > kArenaLimit || std::fabs(Body->y) > kArenaLimit ||
         std::fabs(Body->z) > kArenaLimit;
}

void CGeneticRobot::RecordControl() {
  double inputs[motion::kSensorCount];
  for (int i = 0; i < motion::kSensorCount; ++i) {
    // The factor is 1/1024, so a reading of 512 enters the network as 0.5.
    inputs[i] = motion::ProximityReading(Sensors[i].distance) * 0.0009765625;
  }
  Net.Compute(inputs, WheelSpeed);
  const double distance =
      std::sqrt(std::fabs(Body->x * Body->x + Body->y * Body->y + Body->z * Body->z));
  const double left = WheelSpeed[0];
  const double right = WheelSpeed[1];
  // Speeds of 0.2 and 0.6 give 0.4; equal ones skip the sum, which could overflow for huge values.
  const double speed = left == right ? left : (left + right) / 2;
  if (CRobotIndividual* member = Population.RobotMember(Population.Current)) {
    member->RecordTick(distance, speed);
  }
  Population.Tick += 1;
}

void CGeneticRobot::EndRun() {
  KillRequested = false;
  // The finished member has to be closed before NextIndividual moves Current on.
  if (CRobotIndividual* member = Population.RobotMember(Population.Current)) member->EndRun();
  Population.NextIndividual();
  if (CRobotIndividual* member = Population.RobotMember(Population.Current)) member->BeginRun();
  if (ControlPanel != nullptr) PanelUpdateProgress(ControlPanel);
  if (Population.IsGenerationCompleted()) ReportGeneration();
}

void CGeneticRobot::ReportGeneration() {
  const int seconds = static_cast<int>(Clock->Seconds() - GenerationStartTime);
  if (ControlPanel != nullptr) PanelUpdateStatistics(ControlPanel);
  if (PingOnGeneration) PluginBeep();
  AppendCsvRow(LogName, Population.Generation, Population.Average, Population.SDev, Population.Max,
               seconds, Folder);
  GenerationStartTime = 0;
}
