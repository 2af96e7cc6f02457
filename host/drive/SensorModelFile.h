// The proximity model a drive inverts, as --sensor-model names it: "seed",
// "khepera", or a JSON file holding a calibration table [[mm, reading], ...]
// or an object {"proximity": TABLE or NAME, "mm_per_unit": N}.
#pragma once

#include <string>

#include "ProximityModel.h"

// False with a message ("FILE: at /PATH: WHAT") when the model cannot be used.
bool LoadSensorModel(const std::string& name, motion::CProximityModel& model, std::string& error);
