// The simulated Khepera that DLL_Umbra hands to the host: each tick turns the
// host's sensor records into register readings, runs the obstacle-avoidance
// behaviour on the register command set and moves the body by the wheel speeds.
#pragma once

#include <array>
#include <cstdint>

#include "MotionStep.h"
#include "RegisterBlock.h"
#include "RegisterKhepera.h"
#include "TrivaneDefaults.h"

class CKheperaSimulator final : public CTrivaneDefaults {
 public:
  // Who sets the wheel speeds: the obstacle-avoidance behaviour, run in every
  // Step (the plug-in), or a controller outside the object that speaks to the
  // register command set between steps (a client on a serial line). An
  // external controller finds the registers as Reset leaves them.
  enum EController { CONTROLLER_BEHAVIOUR, CONTROLLER_EXTERNAL };

  explicit CKheperaSimulator(EController controller = CONTROLLER_BEHAVIOUR);
  CKheperaSimulator(const CKheperaSimulator&) = delete;
  // A new object, or null when any of its allocations fails.
  static CKheperaSimulator* Create();
  CKheperaSimulator& operator=(const CKheperaSimulator&) = delete;

  const char* GetName() override;
  const char* GetVersion() override;
  const char* GetAuthor() override;
  const char* GetDescription() override;
  void SetSensors(SensorRecord* sensors, int count) override;
  void SetBody(BodyRecord* body) override;
  void Step(int ms) override;
  double GetMoveX() override;
  double GetMoveY() override;
  double GetMoveZ() override;
  double GetTurnX() override;
  double GetTurnY() override;
  double GetTurnZ() override;
  // Ends the behaviour, unbinds the command set and frees the object.
  void Release() override;

  // Readings of sensor records 0 to 7 into the Proximity and Ambient registers.
  void UpdateSensorRegisters();
  // Chooses the tick's wheel speeds by Mode and moves; in a mode without
  // motion the pose change is cleared.
  void DriveByMode();
  // One motion step with these speeds under the MaxSpeed registers.
  void MoveRobot(std::int32_t left, std::int32_t right);

  CRegisterBlock& GetRegisters() { return Registers; }
  CRegisterKhepera& GetCommands() { return Commands; }
  double GetTickLength() const { return TickLength; }
  const double* GetNormalisedSpeed() const { return NormalisedSpeed; }

 private:
  ~CKheperaSimulator();

  double PoseDelta[6];
  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  double TickLength;
  CRegisterBlock Registers;
  CRegisterKhepera Commands;
  double NormalisedSpeed[2] = {0.0, 0.0};
  EController Controller;
  // What the last step worked out, kept while its inputs stay the same: the
  // speeds and maxima the normalised speeds are of (none at first), the
  // motion step's parts.
  std::array<std::int32_t, 4> LastSpeeds = {0, 0, 0, 0};
  motion::CMoveBodyCache Motion;
};
