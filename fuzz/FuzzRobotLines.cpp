// Feeds arbitrary client bytes to the served robot: the line reader splits
// them, the robot's protocol answers each line from a register block. Every
// reply is one line in the protocol's form, and an error reply leaves the
// registers as they were.
#include <cstdlib>
#include <cstring>
#include <string>

#include "LineReader.h"
#include "RegisterBlock.h"
#include "RegisterKhepera.h"
#include "RobotProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CRegisterBlock block;
  CRegisterKhepera commands;
  commands.SetRegisters(&block);
  CRobotProtocol protocol(commands);
  CLineReader reader(CRobotProtocol::kMaxLine);
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    bool overlong = false;
    if (!reader.Push(static_cast<char>(data[i]), line, overlong)) continue;
    if (overlong) continue;
    if (line.size() > CRobotProtocol::kMaxLine) std::abort();
    const CRegisterBlock before = block;
    const std::string reply = protocol.Answer(line);
    const bool error = reply.rfind("?,", 0) == 0;
    const bool letter = reply[0] >= 'a' && reply[0] <= 'z';
    if (reply.size() < 3 || (!error && !letter) ||
        reply.compare(reply.size() - 2, 2, "\r\n") != 0 ||
        reply.find_first_of("\r\n") != reply.size() - 2)
      std::abort();
    if (error && std::memcmp(&before, &block, sizeof block) != 0) std::abort();
  }
  return 0;
}
