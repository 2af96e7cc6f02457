// The Khepera's command set over the serial text protocol: one operation per
// command letter, each writing one command line and checking the robot's reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "SerialLink.h"

class CKhepera {
 public:
  // Size of the one text buffer that holds the command line and then the reply.
  static constexpr std::size_t kTextSize = 1024;

  CKhepera() = default;
  ~CKhepera();
  CKhepera(const CKhepera&) = delete;
  CKhepera& operator=(const CKhepera&) = delete;

  // Binds the command set to an opened link; the link stays its owner's.
  void SetPort(CSerialLink* port) { Port = port; }
  void SetBehaviourState(std::int32_t* state) { BehaviourState = state; }
  std::int32_t* GetBehaviourState() const { return BehaviourState; }

  // Reads one reply line (up to CR LF, which is not kept) into text of size
  // bytes. A line that doesn't fit fails; its rest is read and dropped.
  bool ReadReply(char* text, std::size_t size);

  bool ConfigureSpeedController(std::int32_t value1, std::int32_t value2, std::int32_t value3);
  bool ReadVersion(float* x, float* y);
  bool SetPositionTarget(std::int32_t left, std::int32_t right);
  bool SetSpeed(std::int32_t left, std::int32_t right);
  bool ReadSpeed(std::int32_t* left, std::int32_t* right);
  bool ConfigurePositionController(std::int32_t value1, std::int32_t value2, std::int32_t value3);
  bool SetPositionCounter(std::int32_t left, std::int32_t right);
  bool ReadPosition(std::int32_t* left, std::int32_t* right);
  bool ReadAnalog(std::int32_t channel, std::int32_t* value);
  bool ConfigureSpeedProfile(std::int32_t maxSpeedLeft, std::int32_t accelerationLeft,
                             std::int32_t maxSpeedRight, std::int32_t accelerationRight);
  bool ReadMotionStatus(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3, std::int32_t* s4,
                        std::int32_t* s5, std::int32_t* s6);
  bool SetLed(std::int32_t led, std::int32_t action);
  // values: 8 slots; reply numbers 3/5 and 6/7 land in each other's slots.
  bool ReadProximity(std::int32_t* values);
  bool ReadAmbient(std::int32_t* values);
  bool SetPwm(std::int32_t left, std::int32_t right);
  // reply receives the first word of the reply text, NUL-terminated, within
  // replySize bytes. A message whose line doesn't fit the buffer is not sent.
  bool SendTurretMessage(std::int32_t turret, const char* message, char* reply,
                         std::size_t replySize);
  bool ReadExtensionBus(std::int32_t address, std::int32_t* value);
  bool WriteExtensionBus(std::int32_t address, std::int32_t value);

  // The text buffer: the last reply line after a command.
  const char* Text() const { return Buffer; }

 private:
  // Sends the first length characters of the buffer and reads the reply into it.
  bool Exchange(int length);
  // Formats the command line (the integers, then the text if any) and exchanges it.
  bool Send(char command, std::initializer_list<std::int32_t> arguments,
            const char* text = nullptr);
  // The reply is the command's lower-case letter alone.
  bool Acknowledged(char command) const;
  // Matches "<letter>,%ld,...,%ld" with the command's count of reply values,
  // storing into targets as parsed.
  bool ScanIntegers(char command, std::int32_t* const* targets) const;
  // N and O: eight numbers into the exchanged slot order.
  bool ReadEight(char command, std::int32_t* values);

  CSerialLink* Port = nullptr;
  char Buffer[kTextSize] = {};
  std::int32_t* BehaviourState = nullptr;
};
