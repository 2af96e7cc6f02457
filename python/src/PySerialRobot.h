// trivane.SerialRobot: a Khepera on a serial line (a real robot, or serve)
// driven from Python by the same controllers Simulation.add_robot takes.
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

void BindSerialRobot(py::module_& m);
