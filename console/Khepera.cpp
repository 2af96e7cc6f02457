#include "Khepera.h"

#include <cstdio>

#include "ReplyScanner.h"

namespace {

// Command arguments go out as signed decimals.
long Arg(std::int32_t value) { return static_cast<long>(value); }

}  // namespace

CKhepera::~CKhepera() { Port = nullptr; }

bool CKhepera::ReadReply(char* text, std::size_t size) {
  if (Port == nullptr || text == nullptr || size == 0) return false;
  // Bytes of an overlong line beyond the buffer's last character go here.
  char overflow = '\0';
  bool overlong = false;
  std::size_t position = 0;
  for (;;) {
    char* slot = overlong ? &overflow : text + position;
    if (!Port->Read(1, slot)) break;
    if (*slot == '\r') {
      // The line feed is read over the carriage return.
      if (!Port->Read(1, slot) || *slot != '\n') break;
      if (overlong) break;
      *slot = '\0';
      return true;
    }
    if (!overlong && position + 1 < size) {
      ++position;
    } else {
      overlong = true;
    }
  }
  text[overlong ? size - 1 : position] = '\0';
  return false;
}

bool CKhepera::Exchange(int length) {
  if (Port == nullptr || length <= 0 || static_cast<std::size_t>(length) >= kTextSize) {
    return false;
  }
  Port->Write(static_cast<std::size_t>(length), Buffer);
  return ReadReply(Buffer, kTextSize);
}

bool CKhepera::Acknowledged(char letter) const { return Buffer[0] == letter && Buffer[1] == '\0'; }

bool CKhepera::ScanIntegers(char letter, std::int32_t* const* targets, int count) const {
  CReplyScanner scanner(Buffer);
  if (!scanner.Literal(letter)) return false;
  for (int i = 0; i < count; ++i) {
    if (!scanner.Literal(',') || !scanner.Integer(targets[i])) return false;
  }
  return true;
}

bool CKhepera::ReadEight(char command, std::int32_t* values) {
  Buffer[0] = command;
  Buffer[1] = '\n';
  Buffer[2] = '\0';
  if (!Exchange(2)) return false;
  std::int32_t* const slots[8] = {&values[0], &values[1], &values[2], &values[5],
                                  &values[4], &values[3], &values[7], &values[6]};
  return ScanIntegers(static_cast<char>(command - 'A' + 'a'), slots, 8);
}

bool CKhepera::ConfigureSpeedController(std::int32_t value1, std::int32_t value2,
                                        std::int32_t value3) {
  return Exchange(std::snprintf(Buffer, kTextSize, "A,%ld,%ld,%ld\n", Arg(value1), Arg(value2),
                                Arg(value3))) &&
         Acknowledged('a');
}

bool CKhepera::ReadVersion(float* x, float* y) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "B\n"))) return false;
  CReplyScanner scanner(Buffer);
  return scanner.Literal('b') && scanner.Literal(',') && scanner.Float(x) && scanner.Literal(',') &&
         scanner.Float(y);
}

bool CKhepera::SetPositionTarget(std::int32_t left, std::int32_t right) {
  return Exchange(std::snprintf(Buffer, kTextSize, "C,%ld,%ld\n", Arg(left), Arg(right))) &&
         Acknowledged('c');
}

bool CKhepera::SetSpeed(std::int32_t left, std::int32_t right) {
  return Exchange(std::snprintf(Buffer, kTextSize, "D,%ld,%ld\n", Arg(left), Arg(right))) &&
         Acknowledged('d');
}

bool CKhepera::ReadSpeed(std::int32_t* left, std::int32_t* right) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "E\n"))) return false;
  std::int32_t* const targets[] = {left, right};
  return ScanIntegers('e', targets, 2);
}

bool CKhepera::ConfigurePositionController(std::int32_t value1, std::int32_t value2,
                                           std::int32_t value3) {
  return Exchange(std::snprintf(Buffer, kTextSize, "F,%ld,%ld,%ld\n", Arg(value1), Arg(value2),
                                Arg(value3))) &&
         Acknowledged('f');
}

bool CKhepera::SetPositionCounter(std::int32_t left, std::int32_t right) {
  return Exchange(std::snprintf(Buffer, kTextSize, "G,%ld,%ld\n", Arg(left), Arg(right))) &&
         Acknowledged('g');
}

bool CKhepera::ReadPosition(std::int32_t* left, std::int32_t* right) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "H\n"))) return false;
  std::int32_t* const targets[] = {left, right};
  return ScanIntegers('h', targets, 2);
}

bool CKhepera::ReadAnalog(std::int32_t channel, std::int32_t* value) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "I,%ld\n", Arg(channel)))) return false;
  std::int32_t* const targets[] = {value};
  return ScanIntegers('i', targets, 1);
}

bool CKhepera::ConfigureSpeedProfile(std::int32_t maxSpeedLeft, std::int32_t accelerationLeft,
                                     std::int32_t maxSpeedRight, std::int32_t accelerationRight) {
  return Exchange(std::snprintf(Buffer, kTextSize, "J,%ld,%ld,%ld,%ld\n", Arg(maxSpeedLeft),
                                Arg(accelerationLeft), Arg(maxSpeedRight),
                                Arg(accelerationRight))) &&
         Acknowledged('j');
}

bool CKhepera::ReadMotionStatus(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3,
                                std::int32_t* s4, std::int32_t* s5, std::int32_t* s6) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "K\n"))) return false;
  std::int32_t* const targets[] = {s1, s2, s3, s4, s5, s6};
  return ScanIntegers('k', targets, 6);
}

bool CKhepera::SetLed(std::int32_t led, std::int32_t action) {
  return Exchange(std::snprintf(Buffer, kTextSize, "L,%ld,%ld\n", Arg(led), Arg(action))) &&
         Acknowledged('l');
}

bool CKhepera::ReadProximity(std::int32_t* values) { return ReadEight('N', values); }

bool CKhepera::ReadAmbient(std::int32_t* values) { return ReadEight('O', values); }

bool CKhepera::SetPwm(std::int32_t left, std::int32_t right) {
  return Exchange(std::snprintf(Buffer, kTextSize, "P,%ld,%ld\n", Arg(left), Arg(right))) &&
         Acknowledged('p');
}

bool CKhepera::SendTurretMessage(std::int32_t turret, const char* message, char* reply,
                                 std::size_t replySize) {
  if (message == nullptr) return false;
  if (!Exchange(std::snprintf(Buffer, kTextSize, "T,%ld,%s\n", Arg(turret), message))) {
    return false;
  }
  CReplyScanner scanner(Buffer);
  return scanner.Literal('t') && scanner.Literal(',') && scanner.Word(reply, replySize);
}

bool CKhepera::ReadExtensionBus(std::int32_t address, std::int32_t* value) {
  if (!Exchange(std::snprintf(Buffer, kTextSize, "R,%ld\n", Arg(address)))) return false;
  std::int32_t* const targets[] = {value};
  return ScanIntegers('r', targets, 1);
}

bool CKhepera::WriteExtensionBus(std::int32_t address, std::int32_t value) {
  return Exchange(std::snprintf(Buffer, kTextSize, "W,%ld,%ld\n", Arg(address), Arg(value))) &&
         Acknowledged('w');
}
