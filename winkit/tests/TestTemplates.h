// Templates of the layer's own tests: one of every control kind, and a
// window without controls.
#pragma once

#include "DialogTemplate.h"

inline constexpr int kSampleTemplate = 31000;
inline constexpr int kBlankTemplate = 31001;

enum {
  kLabelLeft = 100,
  kLabelBox = 101,
  kEditRight = 102,
  kEditDigits = 103,
  kButton = 104,
  kDisabledButton = 105,
  kCheck = 106,
};

const CDialogTemplate& SampleTemplate();
const CDialogTemplate& BlankTemplate();
