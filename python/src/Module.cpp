// The Python module: the simulation host's core as trivane._trivane.
#include <pybind11/pybind11.h>

#include "PySimulation.h"
#include "WorldBinding.h"

PYBIND11_MODULE(_trivane, m) {
  m.doc() = "The compiled core of trivane: worlds and simulations.";
  BindWorld(m);
  BindSimulation(m);
}
