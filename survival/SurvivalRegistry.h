// Keeps every plug-in object the library hands out. Release frees nothing, so
// the registry destroys the objects, monitors first, when the library is
// unloaded (dlclose or process exit), and nothing outlives the library's code.
#pragma once

#include <vector>

#include "PluginConfig.h"

class CSurvivalPlugin;

class CSurvivalRegistry {
 public:
  // The library's one registry, created on first use.
  static CSurvivalRegistry& Instance();

  CSurvivalRegistry() = default;
  ~CSurvivalRegistry();
  CSurvivalRegistry(const CSurvivalRegistry&) = delete;
  CSurvivalRegistry& operator=(const CSurvivalRegistry&) = delete;

  // A new object kept by the registry, or null when memory cannot be had.
  CSurvivalPlugin* Create();
  // The same, configured by config (seed, clock, generation log); `used`
  // receives the names of the variables it took up.
  CSurvivalPlugin* Create(const CPluginConfig& config, CUsedVariables& used);
  // Destroys every kept object, each one's monitor before the object.
  void DestroyAll();
  int Count() const { return static_cast<int>(Objects.size()); }

 private:
  std::vector<CSurvivalPlugin*> Objects;
};
