// Feeds arbitrary reply bytes to every command of the serial command set (and
// to the obstacle-avoidance behaviour on top of it) through a link that serves
// the fuzzer's bytes. Result buffers are exact-size heap blocks, so a write
// past one is caught.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Behaviour.h"
#include "FuzzInput.h"
#include "Khepera.h"
#include "SerialLink.h"

namespace {

// Serves the replies from a fixed block of bytes; swallows what is written.
class CBytesLink : public CSerialLink {
 public:
  CBytesLink(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
  bool Read(std::size_t count, void* buffer) override {
    if (count > Size - Pos) return false;
    std::memcpy(buffer, Data + Pos, count);
    Pos += count;
    return true;
  }
  void Write(std::size_t, const void*) override {}
  bool Exhausted() const { return Pos >= Size; }

 private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos = 0;
};

template <class T>
std::unique_ptr<T[]> Slots(std::size_t n) {
  return std::unique_ptr<T[]>(new T[n]());
}

void RunCommand(CKhepera& k, CFuzzInput& args) {
  auto i = Slots<std::int32_t>(8);
  const std::int32_t a = args.Int(), b = args.Int();
  switch (args.Byte() % 20) {
    case 0:
      k.ConfigureSpeedController(a, b, args.Int());
      break;
    case 1: {
      auto f = Slots<float>(2);
      k.ReadVersion(&f[0], &f[1]);
      break;
    }
    case 2:
      k.SetPositionTarget(a, b);
      break;
    case 3:
      k.SetSpeed(a, b);
      break;
    case 4:
      k.ReadSpeed(&i[0], &i[1]);
      break;
    case 5:
      k.ConfigurePositionController(a, b, args.Int());
      break;
    case 6:
      k.SetPositionCounter(a, b);
      break;
    case 7:
      k.ReadPosition(&i[0], &i[1]);
      break;
    case 8:
      k.ReadAnalog(a, &i[0]);
      break;
    case 9:
      k.ConfigureSpeedProfile(a, b, args.Int(), args.Int());
      break;
    case 10:
      k.ReadMotionStatus(&i[0], &i[1], &i[2], &i[3], &i[4], &i[5]);
      break;
    case 11:
      k.SetLed(a, b);
      break;
    case 12:
      k.ReadProximity(i.get());
      break;
    case 13:
      k.ReadAmbient(i.get());
      break;
    case 14:
      k.SetPwm(a, b);
      break;
    case 15: {
      // A message of fuzzed length (up to beyond the line buffer) and a small reply buffer.
      const std::size_t length = (static_cast<std::size_t>(args.Byte()) << 3) % 1100;
      std::string message(length, 'm');
      const std::size_t replySize = 1 + args.Byte() % 64;
      auto reply = Slots<char>(replySize);
      k.SendTurretMessage(a, message.c_str(), reply.get(), replySize);
      break;
    }
    case 16:
      k.ReadExtensionBus(a, &i[0]);
      break;
    case 17:
      k.WriteExtensionBus(a, b);
      break;
    case 18: {
      const std::size_t size = 1 + args.Byte() % 32;
      auto text = Slots<char>(size);
      k.ReadReply(text.get(), size);
      break;
    }
    default:
      BehaviourStep(k);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes choose the commands and their arguments, the rest is what the robot says.
  if (size < 2) return 0;
  const std::size_t scriptSize = std::min<std::size_t>(data[0], size - 1);
  CFuzzInput script(data + 1, scriptSize);
  CBytesLink link(data + 1 + scriptSize, size - 1 - scriptSize);
  CKhepera khepera;
  khepera.SetPort(&link);
  BehaviourInit(khepera);
  for (int n = 0; n < 64 && !link.Exhausted(); ++n) RunCommand(khepera, script);
  BehaviourDone(khepera);
  return 0;
}
