/*
 * Holds the command set as a table and builds the text lines of both directions with one routine.
 * A command and a reply differ in the case of the letter, the optional text and the line end, so
 * the two public formatters just choose those and pass the rest on. Formatting doesn't consult the
 * table, so the number of arguments is up to the caller.
 */
#include "Protocol.h"

#include <cstdio>

namespace protocol {

const CCommandSpec kCommands[kCommandCount] = {
    {'A', 3, false, REPLY_ACK, 0, "ConfigureSpeedController"},
    {'B', 0, false, REPLY_FLOATS, 2, "ReadVersion"},
    {'C', 2, false, REPLY_ACK, 0, "SetPositionTarget"},
    {'D', 2, false, REPLY_ACK, 0, "SetSpeed"},
    {'E', 0, false, REPLY_INTEGERS, 2, "ReadSpeed"},
    {'F', 3, false, REPLY_ACK, 0, "ConfigurePositionController"},
    {'G', 2, false, REPLY_ACK, 0, "SetPositionCounter"},
    {'H', 0, false, REPLY_INTEGERS, 2, "ReadPosition"},
    {'I', 1, false, REPLY_INTEGERS, 1, "ReadAnalog"},
    {'J', 4, false, REPLY_ACK, 0, "ConfigureSpeedProfile"},
    {'K', 0, false, REPLY_INTEGERS, 6, "ReadMotionStatus"},
    {'L', 2, false, REPLY_ACK, 0, "SetLed"},
    {'N', 0, false, REPLY_INTEGERS, 8, "ReadProximity"},
    {'O', 0, false, REPLY_INTEGERS, 8, "ReadAmbient"},
    {'P', 2, false, REPLY_ACK, 0, "SetPwm"},
    {'T', 1, true, REPLY_TEXT, 1, "SendTurretMessage"},
    {'R', 1, false, REPLY_INTEGERS, 1, "ReadExtensionBus"},
    {'W', 2, false, REPLY_ACK, 0, "WriteExtensionBus"},
};

const CCommandSpec* FindCommand(char letter) {
  for (const CCommandSpec& c : kCommands)
    if (c.Letter == letter) return &c;
  // Upper-case letters without an entry, such as M or S, end up here too.
  return nullptr;
}

namespace {

// Appends the letter and ",v" for each value, then the line end.
int FormatLine(char letter, const std::int32_t* values, int count, const char* text,
               const char* end, char* out, std::size_t size) {
  if (out == nullptr || size == 0) return -1;
  std::size_t used = 0;
  // snprintf returns the length it wanted, without the NUL, so a result equal to the room left
  // already means a cut. For 'L' and 12 with size 5, four characters leave room 1 and the line
  // feed fails; size 6 returns 5.
  auto put = [&](int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= size - used) return false;
    used += static_cast<std::size_t>(n);
    return true;
  };
  if (!put(std::snprintf(out, size, "%c", letter))) return -1;
  for (int i = 0; i < count; ++i)
    if (!put(std::snprintf(out + used, size - used, ",%ld", static_cast<long>(values[i]))))
      return -1;
  if (text != nullptr && !put(std::snprintf(out + used, size - used, ",%s", text))) return -1;
  if (!put(std::snprintf(out + used, size - used, "%s", end))) return -1;
  return static_cast<int>(used);
}

}  // namespace

int FormatCommand(char letter, const std::int32_t* arguments, int count, const char* text,
                  char* out, std::size_t size) {
  // FormatLine prints the line end with %s, so the single character needs a NUL after it.
  const char end[] = {kCommandEnd, '\0'};
  return FormatLine(letter, arguments, count, text, end, out, size);
}

int FormatReply(char command, const std::int32_t* values, int count, char* out, std::size_t size) {
  return FormatLine(ReplyLetter(command), values, count, nullptr, kReplyEnd, out, size);
}

}  // namespace protocol
