#include "KheperaSimulator.h"

#include <algorithm>
#include <bit>
#include <new>

#include "Behaviour.h"
#include "MotionStep.h"
#include "PositionRule.h"
#include "SensorModel.h"

CKheperaSimulator::CKheperaSimulator(EController controller)
    : PoseDelta{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, TickLength(0.01), Controller(controller) {
  // Registers was reset on construction and Commands is unbound until here.
  Commands.SetRegisters(&Registers);
  for (int i = 0; i < CRegisterBlock::kSensors; ++i) {
    Registers.Proximity[i] = 0;
    Registers.Ambient[i] = 0;
    LastProximity[i] = motion::ProximityReading(LastDistance[i]);
  }
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourInit(Commands);
}

CKheperaSimulator* CKheperaSimulator::Create() {
  CKheperaSimulator* object = new (std::nothrow) CKheperaSimulator;
  // Without its behaviour state word the object would run without it.
  if (object != nullptr && object->Commands.GetBehaviourState() == nullptr) {
    object->Release();
    return nullptr;
  }
  return object;
}

CKheperaSimulator::~CKheperaSimulator() = default;

const char* CKheperaSimulator::GetName() { return "UMBRAM"; }
const char* CKheperaSimulator::GetVersion() { return "1.0"; }
const char* CKheperaSimulator::GetAuthor() { return "QVL-MARBECK"; }
const char* CKheperaSimulator::GetDescription() { return "Khepera Simulator"; }
void CKheperaSimulator::SetParameter(int) {}
void CKheperaSimulator::SetSensors(SensorRecord* sensors, int) { Sensors = sensors; }
void CKheperaSimulator::SetBody(BodyRecord* body) { Body = body; }
void CKheperaSimulator::Reserved1() {}
int CKheperaSimulator::GetStatus() { return 0; }
double CKheperaSimulator::GetMoveX() { return PoseDelta[0]; }
double CKheperaSimulator::GetMoveY() { return PoseDelta[1]; }
double CKheperaSimulator::GetMoveZ() { return PoseDelta[2]; }
double CKheperaSimulator::GetTurnX() { return PoseDelta[3]; }
double CKheperaSimulator::GetTurnY() { return PoseDelta[4]; }
double CKheperaSimulator::GetTurnZ() { return PoseDelta[5]; }
void CKheperaSimulator::ShowPanel() {}
void CKheperaSimulator::Reserved2() {}

void CKheperaSimulator::Release() {
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourDone(Commands);
  Commands.SetRegisters(nullptr);
  delete this;
}

void CKheperaSimulator::Step(int ms) {
  TickLength = ms * 0.001;
  if (Sensors == nullptr || Body == nullptr) {
    // Stepped before the host lent its records: nothing to read, no motion.
    std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
    return;
  }
  Registers.Lock();
  UpdateSensorRegisters();
  if (Controller == CONTROLLER_BEHAVIOUR) BehaviourStep(Commands);
  DriveByMode();
  Registers.Unlock();
}

void CKheperaSimulator::UpdateSensorRegisters() {
  // A distance that stays the same (nothing in range reads 1000000.0 tick
  // after tick) keeps its reading.
  for (int i = 0; i < CRegisterBlock::kSensors; ++i) {
    const double d = Sensors[i].distance;
    if (std::bit_cast<std::uint64_t>(d) != std::bit_cast<std::uint64_t>(LastDistance[i])) {
      LastDistance[i] = d;
      LastProximity[i] = motion::ProximityReading(d);
    }
    Registers.Proximity[i] = LastProximity[i];
  }
  for (int i = 0; i < CRegisterBlock::kSensors; ++i)
    Registers.Ambient[i] = motion::AmbientReading(Sensors[i].light);
}

void CKheperaSimulator::DriveByMode() {
  switch (Registers.Mode) {
    case MODE_SPEED: {
      // Only a speed above its maximum is cut; a negative one passes unchanged.
      const std::int32_t left = std::min(Registers.Speed[0], Registers.MaxSpeed[0]);
      const std::int32_t right = std::min(Registers.Speed[1], Registers.MaxSpeed[1]);
      Registers.Speed[0] = left;
      Registers.Speed[1] = right;
      MoveRobot(left, right);
      break;
    }
    case MODE_POSITION: {
      const CWheelSpeeds s = PositionSpeeds(Registers);
      Registers.Speed[0] = s.Left;
      Registers.Speed[1] = s.Right;
      MoveRobot(s.Left, s.Right);
      break;
    }
    default:
      // No motion this tick: clear the pose change so that the host does not
      // repeat the last one.
      std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
      break;
  }
}

void CKheperaSimulator::MoveRobot(std::int32_t left, std::int32_t right) {
  const std::int32_t maxLeft = Registers.MaxSpeed[0];
  const std::int32_t maxRight = Registers.MaxSpeed[1];
  const bool drivable = maxLeft != 0 && maxRight != 0;
  // motion::MoveRobot of these speeds: the same normalised speeds, worked
  // out once and kept while the speeds and maxima stay, and the same step.
  if (left != LastSpeeds[0] || right != LastSpeeds[1] || maxLeft != LastSpeeds[2] ||
      maxRight != LastSpeeds[3]) {
    LastSpeeds = {left, right, maxLeft, maxRight};
    NormalisedSpeed[0] = drivable ? motion::NormaliseSpeed(left, maxLeft) : 0.0;
    NormalisedSpeed[1] = drivable ? motion::NormaliseSpeed(right, maxRight) : 0.0;
  }
  if (!drivable) {
    std::fill(std::begin(PoseDelta), std::end(PoseDelta), 0.0);
    return;
  }
  const motion::PoseChange d =
      Motion.Move(NormalisedSpeed[0], NormalisedSpeed[1], {motion::kSpeedHalving, TickLength},
                  {Body->rotX, Body->rotY, Body->rotZ});
  std::copy(d.begin(), d.end(), PoseDelta);
}
