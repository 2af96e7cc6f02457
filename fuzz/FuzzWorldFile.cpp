// Feeds arbitrary bytes to the world-file loader. It must agree with the
// loader that reads through a whole JSON tree: the same files accepted, the
// same worlds made, the same errors given. A world it accepts must survive
// being written back to JSON and loaded again.
#include <cstdlib>
#include <string>
#include <string_view>

#include "WorldFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CWorld world, tree;
  std::string error, treeError;
  const bool ok = LoadWorldFromBuffer(text, "fuzz.json", world, error);
  if (ok != LoadWorldFromTree(text, "fuzz.json", tree, treeError)) std::abort();
  if (!ok) {
    if (error.empty() || error != treeError) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string written = WorldToJson(world);
  if (written != WorldToJson(tree)) std::abort();
  CWorld again;
  if (!LoadWorldFromBuffer(written, "again.json", again, error)) std::abort();
  if (WorldToJson(again) != written) std::abort();
  return 0;
}
