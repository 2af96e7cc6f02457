#include "RobotProtocol.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "Protocol.h"

namespace {

// Arguments of one command line: its integers, then its text.
struct CArguments {
  std::int32_t Integers[4] = {0, 0, 0, 0};
  std::string Text;
};

// One decimal integer with an optional sign that fits in 32 bits.
bool ParseInteger(std::string_view text, std::int32_t& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// Everything after the letter: a comma before each argument, nothing more.
bool ParseArguments(std::string_view rest, const protocol::CCommandSpec& form, CArguments& a) {
  for (int i = 0; i < form.Integers; ++i) {
    if (rest.empty() || rest[0] != ',') return false;
    rest.remove_prefix(1);
    const std::size_t comma = rest.find(',');
    const bool last = i + 1 == form.Integers && !form.Text;
    // The last integer runs to the end of the line, so "D,1,2,3" is refused.
    const std::size_t length = last ? rest.size() : comma;
    if (length == std::string_view::npos || !ParseInteger(rest.substr(0, length), a.Integers[i]))
      return false;
    rest.remove_prefix(length);
  }
  if (form.Text) {
    if (rest.size() < 2 || rest[0] != ',') return false;
    a.Text = std::string(rest.substr(1));
    return true;
  }
  return rest.empty();
}

std::string Reply(char command, const std::int32_t* values, int count) {
  char line[160];
  const int n = protocol::FormatReply(command, values, count, line, sizeof line);
  return n < 0 ? CRobotProtocol::ErrorReply(CRobotProtocol::kArguments)
               : std::string(line, static_cast<std::size_t>(n));
}

std::string Acknowledge(char command, bool done) {
  return done ? Reply(command, nullptr, 0) : CRobotProtocol::ErrorReply(CRobotProtocol::kArguments);
}

}  // namespace

std::string CRobotProtocol::ErrorReply(const char* reason) {
  return std::string("?,") + reason + protocol::kReplyEnd;
}

std::string CRobotProtocol::Answer(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLine) return ErrorReply(kOverlong);
  const protocol::CCommandSpec* form = line.empty() ? nullptr : protocol::FindCommand(line[0]);
  if (form == nullptr) return ErrorReply(kUnknown);
  CArguments a;
  if (!ParseArguments(line.substr(1), *form, a)) return ErrorReply(kArguments);
  const std::int32_t* in = a.Integers;
  std::int32_t v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  CRegisterKhepera& k = Commands;
  switch (form->Letter) {
    case 'A':
    case 'F':
      // The simulated wheels follow their speeds exactly: there are no
      // controller gains to set, and the robot takes the set-up as done.
      return Reply(form->Letter, nullptr, 0);
    case 'B': {
      float x = 0.0f, y = 0.0f;
      if (!k.ReadVersion(&x, &y)) return ErrorReply(kUnavailable);
      char line2[64];
      std::snprintf(line2, sizeof line2, "b,%g,%g%s", static_cast<double>(x),
                    static_cast<double>(y), protocol::kReplyEnd);
      return line2;
    }
    case 'C':
      return Acknowledge('C', k.SetPositionTarget(in[0], in[1]));
    case 'D':
      return Acknowledge('D', k.SetSpeed(in[0], in[1]));
    case 'E':
      k.ReadSpeed(&v[0], &v[1]);
      return Reply('E', v, 2);
    case 'G':
      return Acknowledge('G', k.SetPositionCounter(in[0], in[1]));
    case 'H':
      k.ReadPosition(&v[0], &v[1]);
      return Reply('H', v, 2);
    case 'I':
      if (!k.ReadAnalog(in[0], &v[0])) return ErrorReply(kArguments);
      return Reply('I', v, 1);
    case 'J':
      return Acknowledge('J', k.ConfigureSpeedProfile(in[0], in[1], in[2], in[3]));
    case 'K':
      k.ReadMotionStatus(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
      return Reply('K', v, 6);
    case 'L':
      return Acknowledge('L', k.SetLed(in[0], in[1]));
    case 'N':
    case 'O': {
      std::int32_t slots[8];
      if (form->Letter == 'N' ? !k.ReadProximity(slots) : !k.ReadAmbient(slots))
        return ErrorReply(kUnavailable);
      // On the line the readings travel in the robot's wire order.
      for (int i = 0; i < 8; ++i) v[i] = slots[protocol::kWireSlot[i]];
      return Reply(form->Letter, v, 8);
    }
    default:
      // P, T, R, W: the world has no motor drive outside the speed
      // controller, no turret and no extension bus.
      return ErrorReply(kUnavailable);
  }
}
