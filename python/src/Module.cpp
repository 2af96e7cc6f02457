// The Python module: the simulation host's core as trivane._trivane.
#include <pybind11/pybind11.h>

#if TRIVANE_GUI
#include "PictureExport.h"
#include "PictureModule.h"
#endif
#include "OpenFiles.h"
#include "PySerialRobot.h"
#include "PySimulation.h"
#include "SourceVersion.h"
#include "WorldBinding.h"

PYBIND11_MODULE(_trivane, m) {
  m.doc() = "The compiled core of trivane: worlds and simulations.";
  // A world of many robots holds a folder open for each, as in a run.
  RaiseOpenFileLimit();
#if TRIVANE_GUI
  // A run's pictures are drawn in the module itself: nothing to look for beside the interpreter.
  SupplyPictureCalls(TrivanePictureCalls());
#endif
  // The classes are used as trivane.World and trivane.Simulation; so their
  // help and signatures name them.
  const py::object name = m.attr("__name__");
  m.attr("__name__") = "trivane";
  BindWorld(m);
  BindSimulation(m);
  BindSerialRobot(m);
  m.attr("__name__") = name;
  m.attr("__version__") = ProgramVersion();
  m.attr("source_revision") = SourceRevision();
}
