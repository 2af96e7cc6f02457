// The Khepera command set answered in-process from a CRegisterBlock: the same
// operations, arguments and results as the serial CKhepera, without a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RegisterBlock.h"

class CRegisterKhepera {
 public:
  CRegisterKhepera() = default;
  ~CRegisterKhepera() { Registers = nullptr; }
  CRegisterKhepera(const CRegisterKhepera&) = delete;
  CRegisterKhepera& operator=(const CRegisterKhepera&) = delete;

  // Binds the command set to a block, which stays its owner's. Unbound, every
  // command that needs the block fails.
  void SetRegisters(CRegisterBlock* registers) { Registers = registers; }
  CRegisterBlock* GetRegisters() const { return Registers; }
  void SetBehaviourState(std::int32_t* state) { BehaviourState = state; }
  std::int32_t* GetBehaviourState() const { return BehaviourState; }

  // There is no line to read from: always false.
  bool ReadReply(char* text, std::size_t size);

  bool ConfigureSpeedController(std::int32_t value1, std::int32_t value2, std::int32_t value3);
  bool ReadVersion(float* x, float* y);
  bool SetPositionTarget(std::int32_t left, std::int32_t right);
  // Inline, as ReadProximity: the behaviour's two commands of every step.
  bool SetSpeed(std::int32_t left, std::int32_t right) {
    if (Registers == nullptr) return false;
    Registers->Lock();
    Registers->Speed[0] = left;
    Registers->Speed[1] = right;
    Registers->Mode = MODE_SPEED;
    Registers->Unlock();
    return true;
  }
  bool ReadSpeed(std::int32_t* left, std::int32_t* right);
  bool ConfigurePositionController(std::int32_t value1, std::int32_t value2, std::int32_t value3);
  bool SetPositionCounter(std::int32_t left, std::int32_t right);
  bool ReadPosition(std::int32_t* left, std::int32_t* right);
  // Channels 0 to 5; any other channel is refused with false.
  bool ReadAnalog(std::int32_t channel, std::int32_t* value);
  bool ConfigureSpeedProfile(std::int32_t maxSpeedLeft, std::int32_t accelerationLeft,
                             std::int32_t maxSpeedRight, std::int32_t accelerationRight);
  bool ReadMotionStatus(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3, std::int32_t* s4,
                        std::int32_t* s5, std::int32_t* s6);
  // LEDs 0 and 1; any other number is refused with false.
  bool SetLed(std::int32_t led, std::int32_t action);
  // values: 8 slots of the caller's own (not in the block), register i into slot i.
  bool ReadProximity(std::int32_t* values) {
    if (Registers == nullptr) return false;
    Registers->Lock();
    std::memcpy(values, Registers->Proximity, sizeof Registers->Proximity);
    Registers->Unlock();
    return true;
  }
  bool ReadAmbient(std::int32_t* values);
  bool SetPwm(std::int32_t left, std::int32_t right);
  bool SendTurretMessage(std::int32_t turret, const char* message, char* reply,
                         std::size_t replySize);
  bool ReadExtensionBus(std::int32_t address, std::int32_t* value);
  bool WriteExtensionBus(std::int32_t address, std::int32_t value);

 private:
  CRegisterBlock* Registers = nullptr;
  std::int32_t* BehaviourState = nullptr;
};
