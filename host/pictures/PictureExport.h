// The table of the pictures' calls (PictureCalls.h), for the picture module
// and for programs that link the pictures themselves.
#pragma once

#include "PictureCalls.h"

extern "C" const CPictureCalls* TrivanePictureCalls();
