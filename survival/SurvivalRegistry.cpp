#include "SurvivalRegistry.h"

#include <memory>
#include <new>
#include <optional>

#include "MonitorSeam.h"
#include "SurvivalPlugin.h"

CSurvivalRegistry& CSurvivalRegistry::Instance() {
  // A function-local static: its destructor runs when the library that holds
  // it is unloaded, after every object it handed out has been created.
  static CSurvivalRegistry registry;
  return registry;
}

CSurvivalRegistry::~CSurvivalRegistry() { DestroyAll(); }

CSurvivalPlugin* CSurvivalRegistry::Create() {
  CUsedVariables used;
  return Create(CPluginConfig(), used);
}

CSurvivalPlugin* CSurvivalRegistry::Create(const CPluginConfig& config, CUsedVariables& used) {
  CSurvivalPlugin* object = nullptr;
  try {
    Objects.reserve(Objects.size() + 1);
    std::unique_ptr<CClock> clock = MakeConfiguredClock(config);
    std::optional<std::uint32_t> seed;
    if (config.SeedGiven) seed = config.Seed;
    object = new CSurvivalPlugin(clock ? *clock : CClock::System(), seed);
    object->OwnedClock = std::move(clock);
    if (config.GenerationLog) object->EnableGenerationLog(config.Folder);
    Objects.push_back(object);  // capacity was reserved: cannot fail
  } catch (const std::bad_alloc&) {
    delete object;
    return nullptr;
  }
  NoteSeedAndClock(config, object->OwnedClock.get(), used);
  if (config.GenerationLog) used.Add(kGenerationLogVariable);
  // The generation log is its only file.
  NoteFolder(config, used);
  return object;
}

void CSurvivalRegistry::DestroyAll() {
  // Newest first, each monitor before its object.
  while (!Objects.empty()) {
    CSurvivalPlugin* object = Objects.back();
    Objects.pop_back();
    DestroySurvivalMonitor(object->Monitor);
    object->Monitor = nullptr;
    delete object;
  }
}
