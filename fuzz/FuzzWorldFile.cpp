// Feeds arbitrary bytes to the world-file loader. A world it accepts must
// survive being written back to JSON and loaded again.
#include <cstdlib>
#include <string>
#include <string_view>

#include "WorldFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CWorld world;
  std::string error;
  if (!LoadWorldFromBuffer(text, "fuzz.json", world, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  CWorld again;
  if (!LoadWorldFromBuffer(WorldToJson(world), "again.json", again, error)) std::abort();
  return 0;
}
