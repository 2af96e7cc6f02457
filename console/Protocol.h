// The Khepera's serial text protocol as data, shared by the two ends of the
// line: the command set that drives a robot (CKhepera) and a robot that
// answers it. A command line is the upper-case letter, a comma before each
// argument and a line feed; a reply line is the lower-case letter, a comma
// before each value, a carriage return and a line feed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

enum EReply {
  REPLY_ACK,       // the letter alone
  REPLY_INTEGERS,  // ReplyValues signed decimal integers
  REPLY_FLOATS,    // ReplyValues decimal numbers
  REPLY_TEXT,      // one text
};

struct CCommandSpec {
  char Letter;            // the command letter, upper case
  int Integers;           // integer arguments, in order
  bool Text;              // a text argument after the integers
  EReply Reply;           // what the reply carries after its letter
  int ReplyValues;        // how many values the reply carries
  const char* Operation;  // the command set's operation
};

inline constexpr int kCommandCount = 18;
// In the command set's order: A to L, N, O, P, T, R, W.
extern const CCommandSpec kCommands[kCommandCount];

// The command of an upper-case letter; null for any other character.
const CCommandSpec* FindCommand(char letter);

constexpr char ReplyLetter(char command) {
  return command >= 'A' && command <= 'Z' ? static_cast<char>(command - 'A' + 'a') : command;
}

inline constexpr char kCommandEnd = '\n';
inline constexpr char kReplyEnd[] = "\r\n";

// The eight sensor readings of N and O travel in this order: the k-th number
// of the reply is the reading of sensor kWireSlot[k] (3/5 and 6/7 exchanged;
// the order is its own inverse).
inline constexpr int kWireSlot[8] = {0, 1, 2, 5, 4, 3, 7, 6};

// "L,a1,...,an\n" for integer arguments, then ",text" when text is given.
// Returns the length without the NUL, or -1 when it doesn't fit in size bytes.
int FormatCommand(char letter, const std::int32_t* arguments, int count, const char* text,
                  char* out, std::size_t size);

// "l,v1,...,vn\r\n" for a command letter and integer values (count 0: the
// acknowledgement). Returns the length or -1 when it doesn't fit.
int FormatReply(char command, const std::int32_t* values, int count, char* out, std::size_t size);

}  // namespace protocol
