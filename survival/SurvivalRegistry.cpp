#include "SurvivalRegistry.h"

#include <new>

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
  CSurvivalPlugin* object = nullptr;
  try {
    Objects.reserve(Objects.size() + 1);
    object = new CSurvivalPlugin();
    Objects.push_back(object);  // capacity was reserved: cannot fail
  } catch (const std::bad_alloc&) {
    delete object;
    return nullptr;
  }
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
