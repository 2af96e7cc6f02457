// The contract's defaults for all 19 operations, so that a plug-in object
// overrides only the operations it really uses. Header only, no dependencies.
#pragma once

#include <type_traits>

#include "TrivaneInterface.h"

// Identity strings empty, every setter and notice ignored, GetStatus 0, Step
// no motion, six pose-change values 0.0, ShowPanel no window, and a Release
// that frees nothing: an object that frees itself overrides Release (its
// destructor is not virtual, so only the object's own class can delete it).
// Adds no virtual operation and no data: the table is TrivaneInterface's.
class CTrivaneDefaults : public TrivaneInterface {
 public:
  const char* GetName() override { return ""; }
  const char* GetVersion() override { return ""; }
  const char* GetAuthor() override { return ""; }
  const char* GetDescription() override { return ""; }
  void SetParameter(int) override {}
  void SetSensors(SensorRecord*, int) override {}
  void SetBody(BodyRecord*) override {}
  void Reserved1() override {}
  int GetStatus() override { return 0; }
  void Step(int) override {}
  double GetMoveX() override { return 0.0; }
  double GetMoveY() override { return 0.0; }
  double GetMoveZ() override { return 0.0; }
  double GetTurnX() override { return 0.0; }
  double GetTurnY() override { return 0.0; }
  double GetTurnZ() override { return 0.0; }
  void ShowPanel() override {}
  void Reserved2() override {}
  void Release() override {}

 protected:
  CTrivaneDefaults() = default;
  ~CTrivaneDefaults() = default;
};

static_assert(sizeof(CTrivaneDefaults) == sizeof(TrivaneInterface), "no data of its own");
static_assert(alignof(CTrivaneDefaults) == alignof(TrivaneInterface));
static_assert(!std::has_virtual_destructor_v<CTrivaneDefaults>, "no destructor in the table");
static_assert(!std::is_abstract_v<CTrivaneDefaults>, "all 19 operations filled");
