// Ownership of a plug-in object: the host never deletes one, it calls its
// Release, exactly once.
#pragma once

#include <memory>

#include "TrivaneInterface.h"

// Calls Release on a plug-in object: the deleter of CPluginObject.
struct CPluginRelease {
  void operator()(TrivaneInterface* object) const {
    if (object) object->Release();
  }
};

// One plug-in object and the duty to release it: Release is called exactly
// once, when the owner goes. Keep it where it goes before the records the
// object was lent (CSimulation does).
using CPluginObject = std::unique_ptr<TrivaneInterface, CPluginRelease>;
