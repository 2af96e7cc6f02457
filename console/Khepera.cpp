/*
 * Runs each robot command as one blocking exchange over a single shared buffer. Send formats the
 * command line into Buffer, Exchange writes it to the link and ReadReply puts the answer over it;
 * then the reply is matched by Acknowledged, ScanIntegers or a scanner of its own. A reply
 * therefore lasts only until the next command, and two commands must not overlap on one object.
 * Without a port, or when a stage fails, the operation returns false.
 */
#include "Khepera.h"

#include <initializer_list>

#include "Protocol.h"
#include "ReplyScanner.h"

// Only forgets the link: it is neither closed nor deleted here, as it belongs to someone else.
CKhepera::~CKhepera() { Port = nullptr; }

bool CKhepera::ReadReply(char* text, std::size_t size) {
  if (Port == nullptr || text == nullptr || size == 0) return false;
  // Bytes of an overlong line beyond the buffer's last character go here.
  char overflow = '\0';
  bool overlong = false;
  // Stays at or below size - 1, so the slot is inside text and there is room for the NUL. With
  // size 4, "abc" fits: CR, LF and then the NUL share slot 3. The d of "abcd" lands in that slot
  // and makes the line overlong.
  std::size_t position = 0;
  for (;;) {
    char* slot = overlong ? &overflow : text + position;
    if (!Port->Read(1, slot)) break;
    if (*slot == '\r') {
      // The line feed is read over the carriage return.
      if (!Port->Read(1, slot) || *slot != '\n') break;
      // An overlong line fails only here, after its CR LF has been consumed, so the next reply is
      // read from its own start.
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
  // A failed read still leaves a terminated string: the part that arrived or, for an overlong
  // line, its first size - 1 characters.
  text[overlong ? size - 1 : position] = '\0';
  return false;
}

bool CKhepera::Exchange(int length) {
  // A length that is not positive, or that leaves no room in the buffer, is refused before a byte
  // goes out.
  if (Port == nullptr || length <= 0 || static_cast<std::size_t>(length) >= kTextSize) {
    return false;
  }
  Port->Write(static_cast<std::size_t>(length), Buffer);
  return ReadReply(Buffer, kTextSize);
}

bool CKhepera::Send(char command, std::initializer_list<std::int32_t> arguments, const char* text) {
  return Exchange(protocol::FormatCommand(
      command, arguments.begin(), static_cast<int>(arguments.size()), text, Buffer, kTextSize));
}

// The NUL test makes the match exact: for D, "d" passes and "d,1" does not.
bool CKhepera::Acknowledged(char command) const {
  return Buffer[0] == protocol::ReplyLetter(command) && Buffer[1] == '\0';
}

bool CKhepera::ScanIntegers(char command, std::int32_t* const* targets) const {
  CReplyScanner scanner(Buffer);
  if (!scanner.Literal(protocol::ReplyLetter(command))) return false;
  // The count comes from the command table, so targets needs at least that many entries and the
  // command must be listed there. For E, "e,5,-3" stores 5 and then -3. If a later number fails to
  // parse, the earlier targets have already been changed.
  const int count = protocol::FindCommand(command)->ReplyValues;
  for (int i = 0; i < count; ++i) {
    if (!scanner.Literal(',') || !scanner.Integer(targets[i])) return false;
  }
  return true;
}

bool CKhepera::ReadEight(char command, std::int32_t* values) {
  if (!Send(command, {})) return false;
  std::int32_t* slots[8];
  // Redirects the pointers instead of reordering afterwards: number k of the reply, counted from
  // 0, is parsed straight into values[kWireSlot[k]].
  for (int k = 0; k < 8; ++k) slots[k] = &values[protocol::kWireSlot[k]];
  return ScanIntegers(command, slots);
}

bool CKhepera::ConfigureSpeedController(std::int32_t value1, std::int32_t value2,
                                        std::int32_t value3) {
  return Send('A', {value1, value2, value3}) && Acknowledged('A');
}

bool CKhepera::ReadVersion(float* x, float* y) {
  if (!Send('B', {})) return false;
  // The values are floats, which ScanIntegers can't parse, so this reply is matched by hand. If
  // the second one fails, x may already be set.
  CReplyScanner scanner(Buffer);
  return scanner.Literal('b') && scanner.Literal(',') && scanner.Float(x) && scanner.Literal(',') &&
         scanner.Float(y);
}

bool CKhepera::SetPositionTarget(std::int32_t left, std::int32_t right) {
  return Send('C', {left, right}) && Acknowledged('C');
}

bool CKhepera::SetSpeed(std::int32_t left, std::int32_t right) {
  return Send('D', {left, right}) && Acknowledged('D');
}

bool CKhepera::ReadSpeed(std::int32_t* left, std::int32_t* right) {
  // The order of the pointers is the order of the numbers in the reply: left first, then right.
  std::int32_t* const targets[] = {left, right};
  return Send('E', {}) && ScanIntegers('E', targets);
}

bool CKhepera::ConfigurePositionController(std::int32_t value1, std::int32_t value2,
                                           std::int32_t value3) {
  return Send('F', {value1, value2, value3}) && Acknowledged('F');
}

bool CKhepera::SetPositionCounter(std::int32_t left, std::int32_t right) {
  return Send('G', {left, right}) && Acknowledged('G');
}

bool CKhepera::ReadPosition(std::int32_t* left, std::int32_t* right) {
  std::int32_t* const targets[] = {left, right};
  return Send('H', {}) && ScanIntegers('H', targets);
}

bool CKhepera::ReadAnalog(std::int32_t channel, std::int32_t* value) {
  std::int32_t* const targets[] = {value};
  return Send('I', {channel}) && ScanIntegers('I', targets);
}

bool CKhepera::ConfigureSpeedProfile(std::int32_t maxSpeedLeft, std::int32_t accelerationLeft,
                                     std::int32_t maxSpeedRight, std::int32_t accelerationRight) {
  return Send('J', {maxSpeedLeft, accelerationLeft, maxSpeedRight, accelerationRight}) &&
         Acknowledged('J');
}

bool CKhepera::ReadMotionStatus(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3,
                                std::int32_t* s4, std::int32_t* s5, std::int32_t* s6) {
  // One pointer for each status number, in reply order; the list must not be shorter than the
  // table's count for K.
  std::int32_t* const targets[] = {s1, s2, s3, s4, s5, s6};
  return Send('K', {}) && ScanIntegers('K', targets);
}

bool CKhepera::SetLed(std::int32_t led, std::int32_t action) {
  return Send('L', {led, action}) && Acknowledged('L');
}

bool CKhepera::ReadProximity(std::int32_t* values) { return ReadEight('N', values); }

bool CKhepera::ReadAmbient(std::int32_t* values) { return ReadEight('O', values); }

bool CKhepera::SetPwm(std::int32_t left, std::int32_t right) {
  return Send('P', {left, right}) && Acknowledged('P');
}

bool CKhepera::SendTurretMessage(std::int32_t turret, const char* message, char* reply,
                                 std::size_t replySize) {
  // A null message has to be stopped here, because Send takes null text to mean no text and would
  // send the turret number alone.
  if (message == nullptr || !Send('T', {turret}, message)) return false;
  CReplyScanner scanner(Buffer);
  return scanner.Literal('t') && scanner.Literal(',') && scanner.Word(reply, replySize);
}

bool CKhepera::ReadExtensionBus(std::int32_t address, std::int32_t* value) {
  std::int32_t* const targets[] = {value};
  return Send('R', {address}) && ScanIntegers('R', targets);
}

bool CKhepera::WriteExtensionBus(std::int32_t address, std::int32_t value) {
  return Send('W', {address, value}) && Acknowledged('W');
}
