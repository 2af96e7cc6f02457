/*
 * Turns the host's environment variables into a CPluginConfig and reports back through the
 * environment what became of them. ReadPluginConfig comes first; the object built from its result
 * notes in a CUsedVariables what it really took up, partly through NoteSeedAndClock and
 * NoteFolder, and AcknowledgeConfig then publishes that list. The text parsers leave their output
 * untouched on failure, so a malformed seed or clock keeps its default.
 */
#include "PluginConfig.h"

#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>

namespace {

// Writes value only when the whole text was read and lies within lo to hi. A number too large for
// T, such as 4294967296 for the 32-bit seed, is refused through r.ec instead of wrapping.
template <class T>
bool ParseDecimal(std::string_view text, T lo, T hi, T& value) {
  // Digits only: no sign, blanks or base prefixes.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  T parsed{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || parsed < lo || parsed > hi)
    return false;
  value = parsed;
  return true;
}

// Sets anySet for an empty or malformed value too, and never clears it, because AcknowledgeConfig
// answers whenever the host set anything.
const char* Variable(const char* name, bool& anySet) {
  const char* value = std::getenv(name);
  if (value != nullptr) anySet = true;
  return value;
}

}  // namespace

bool ParseSeedText(const std::string& text, std::uint32_t& seed) {
  return ParseDecimal<std::uint32_t>(text, 0, 4294967295u, seed);
}

bool ParseClockText(const std::string& text, CClockSetting& clock) {
  if (text == "wall") {
    clock = {EClockKind::Wall, kDefaultClockEpoch};
    return true;
  }
  const std::string_view prefix = "simulated";
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  std::string_view rest = std::string_view(text).substr(prefix.size());
  std::int64_t epoch = kDefaultClockEpoch;
  if (!rest.empty()) {
    // Only a colon and digits may follow the prefix: "simulated:5" gives epoch 5, while
    // "simulated:", "simulated:0" and "simulated5" are refused.
    if (rest[0] != ':' || !ParseDecimal<std::int64_t>(rest.substr(1), 1, kLastClockEpoch, epoch))
      return false;
  }
  clock = {EClockKind::Simulated, epoch};
  return true;
}

std::string ClockText(const CClockSetting& clock) {
  if (clock.Kind == EClockKind::Simulated) return "simulated:" + std::to_string(clock.Epoch);
  return "wall";
}

// Every variable in turn into c.
static void ReadVariables(CPluginConfig& c) {
  if (const char* v = Variable(kSeedVariable, c.AnySet)) c.SeedGiven = ParseSeedText(v, c.Seed);
  if (const char* v = Variable(kClockVariable, c.AnySet)) {
    CClockSetting clock;
    if (ParseClockText(v, clock)) c.Clock = clock;
  }
  if (const char* v = Variable(kParamsVariable, c.AnySet)) {
    c.ParamsGiven = true;
    c.Params = v;
  }
  if (const char* v = Variable(kLoadOneVariable, c.AnySet)) c.LoadOne = v;
  if (const char* v = Variable(kLoadAllVariable, c.AnySet)) c.LoadAll = v;
  if (const char* v = Variable(kSaveBestVariable, c.AnySet)) c.SaveBest = v;
  if (const char* v = Variable(kGenerationLogVariable, c.AnySet))
    c.GenerationLog = std::string_view(v) == "1";
  if (const char* v = Variable(kFolderVariable, c.AnySet)) {
    if (v[0] == '/') c.Folder = v;
  }
}

CPluginConfig ReadPluginConfig() {
  CPluginConfig c;
  try {
    ReadVariables(c);
  } catch (const std::bad_alloc&) {
  }
  return c;
}

std::unique_ptr<CClock> MakeConfiguredClock(const CPluginConfig& config) {
  if (config.Clock.Kind != EClockKind::Simulated) return nullptr;
  return std::unique_ptr<CClock>(new (std::nothrow) CSimulatedClock(config.Clock.Epoch));
}

void NoteSeedAndClock(const CPluginConfig& config, const CClock* ownedClock, CUsedVariables& used) {
  if (config.SeedGiven) used.Add(kSeedVariable);
  // A simulated clock that could not be allocated leaves ownedClock null and so goes
  // unacknowledged; the wall clock has no owned object and is noted by its kind.
  if (ownedClock != nullptr || config.Clock.Kind == EClockKind::Wall) used.Add(kClockVariable);
}

void NoteFolder(const CPluginConfig& config, CUsedVariables& used) {
  if (!config.Folder.empty()) used.Add(kFolderVariable);
}

// For the name "out.txt", the folders "/tmp/a" and "/tmp/a/" both give "/tmp/a/out.txt".
std::string FolderFile(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

void AcknowledgeConfig(const CPluginConfig& config, const CUsedVariables& used) {
  if (!config.AnySet) return;
  try {
    // When nothing was taken up the list stays empty and is still written, replacing any earlier
    // value.
    std::string list;
    for (const char* name : used) {
      if (!list.empty()) list += ',';
      list += name;
    }
    ::setenv(kAcceptedVariable, list.c_str(), 1);
  } catch (const std::bad_alloc&) {
  }
}

void RefuseConfig(const char* name, const char* reason) {
  try {
    // Copied into lines before setenv, which may invalidate the pointer getenv returned; earlier
    // refusals are kept in front of the new one.
    const char* before = std::getenv(kRefusedVariable);
    std::string lines = before != nullptr ? before : "";
    lines += std::string(name) + ": " + reason + "\n";
    ::setenv(kRefusedVariable, lines.c_str(), 1);
  } catch (const std::bad_alloc&) {
  }
}
