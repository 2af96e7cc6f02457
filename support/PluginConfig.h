// How a host configures a plug-in object at its creation: environment
// variables that GetTrivaneInterface reads, and the list of those it used,
// which the plug-in leaves in TRIVANE_ACCEPTED for the host. With none of the
// variables set a plug-in behaves exactly as without this mechanism.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"

inline constexpr const char* kSeedVariable = "TRIVANE_SEED";
inline constexpr const char* kClockVariable = "TRIVANE_CLOCK";
inline constexpr const char* kParamsVariable = "TRIVANE_PARAMS";
inline constexpr const char* kLoadOneVariable = "TRIVANE_LOAD_ONE";
inline constexpr const char* kLoadAllVariable = "TRIVANE_LOAD_ALL";
inline constexpr const char* kSaveBestVariable = "TRIVANE_SAVE_BEST";
inline constexpr const char* kGenerationLogVariable = "TRIVANE_GENERATION_LOG";
inline constexpr const char* kFolderVariable = "TRIVANE_FOLDER";
inline constexpr const char* kAcceptedVariable = "TRIVANE_ACCEPTED";
// What a plug-in refused of what it was given, with its reasons: one line
// "NAME: REASON" each, NAME a parameter's name or a configuration variable.
inline constexpr const char* kRefusedVariable = "TRIVANE_REFUSED";

// Every configuration variable a plug-in may read, in this order.
inline constexpr const char* kConfigVariables[] = {
    kSeedVariable,    kClockVariable,    kParamsVariable,        kLoadOneVariable,
    kLoadAllVariable, kSaveBestVariable, kGenerationLogVariable, kFolderVariable,
};

// Where a simulated clock starts unless told: 2000-01-01 00:00:00 UTC.
inline constexpr std::int64_t kDefaultClockEpoch = 946684800;
// The last second a simulated clock may start at: 9999-12-31 23:59:59 UTC.
inline constexpr std::int64_t kLastClockEpoch = 253402300799;

enum class EClockKind { System, Wall, Simulated };

struct CClockSetting {
  EClockKind Kind = EClockKind::System;  // System: nothing was asked for
  std::int64_t Epoch = kDefaultClockEpoch;
};

// A seed: a decimal number from 0 to 4294967295, nothing else.
bool ParseSeedText(const std::string& text, std::uint32_t& seed);
// "wall", "simulated" (from kDefaultClockEpoch) or "simulated:EPOCH" with
// EPOCH a decimal number of seconds from 1 to kLastClockEpoch.
bool ParseClockText(const std::string& text, CClockSetting& clock);
// The text ParseClockText reads back: "wall" or "simulated:EPOCH".
std::string ClockText(const CClockSetting& clock);

// What the environment asks of a plug-in object. A variable that is set but
// malformed is left out here, so the plug-in ignores it and does not
// acknowledge it.
struct CPluginConfig {
  bool SeedGiven = false;
  std::uint32_t Seed = 1;
  CClockSetting Clock;
  bool ParamsGiven = false;
  std::string Params;  // "Name=Value;Name=Value", checked by the plug-in
  std::string LoadOne;
  std::string LoadAll;
  std::string SaveBest;
  bool GenerationLog = false;  // TRIVANE_GENERATION_LOG=1
  // TRIVANE_FOLDER: the absolute path of the folder the object writes its
  // files into; empty for the current directory (a relative path is left out).
  std::string Folder;
  bool AnySet = false;  // whether any of kConfigVariables was set at all
};

// Never throws: without memory for a value the variables read so far count.
CPluginConfig ReadPluginConfig();

// The names of the variables a plug-in took up, kept without allocating.
class CUsedVariables {
 public:
  CUsedVariables() = default;
  CUsedVariables(std::initializer_list<const char*> names) {
    for (const char* n : names) Add(n);
  }
  // Names beyond the number of configuration variables are dropped.
  void Add(const char* name) {
    if (Count < kCapacity) Names[Count++] = name;
  }
  const char* const* begin() const { return Names; }
  const char* const* end() const { return Names + Count; }
  std::size_t Size() const { return Count; }

 private:
  static constexpr std::size_t kCapacity = std::size(kConfigVariables);
  const char* Names[kCapacity] = {};
  std::size_t Count = 0;
};

// The clock the configuration asks for: a simulated one, or null for the
// system clock (and when no memory is left for one).
std::unique_ptr<CClock> MakeConfiguredClock(const CPluginConfig& config);

// Adds the seed and the clock to `used` as an object took them up: the seed
// when one was given, the clock when the object runs on the simulated one
// made for it (ownedClock, from MakeConfiguredClock) or the wall clock was
// asked for.
void NoteSeedAndClock(const CPluginConfig& config, const CClock* ownedClock, CUsedVariables& used);

// Adds TRIVANE_FOLDER to `used` when a folder was given: for an object that
// writes its files there (FolderFile) and nowhere else.
void NoteFolder(const CPluginConfig& config, CUsedVariables& used);

// Where an object told `folder` keeps the file `name`: name itself when the
// folder is empty or name is absolute, else folder/name.
std::string FolderFile(const std::string& folder, const std::string& name);

// Sets TRIVANE_ACCEPTED to the names in `used`, comma-separated, when any
// configuration variable was set; otherwise leaves the environment alone.
// Never throws: without memory for the list nothing is acknowledged.
void AcknowledgeConfig(const CPluginConfig& config, const CUsedVariables& used);

// Adds "name: reason" to TRIVANE_REFUSED for the host to read back. Never
// throws: without memory for the line nothing is refused.
void RefuseConfig(const char* name, const char* reason);
