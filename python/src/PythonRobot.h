// A robot driven by a Python controller: each Step hands it the eight sensor
// distances (and, when asked for, the ambient readings), takes two wheel
// speeds back and moves the body by the same motion step as DLL_Umbra.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TrivaneDefaults.h"

namespace py = pybind11;

// The first exception a controller raised during a step, kept until the tick
// ends and then raised to the caller.
struct CControllerError {
  std::optional<py::error_already_set> Error;
  std::size_t Robot = 0;
  std::uint64_t Tick = 0;
  // Inside a run folder's run: end the run after this tick, as Ctrl-C does.
  bool EndRun = false;
};

// The speed maximum of DLL_Umbra's speed profile: speeds are normalised by it,
// and a speed beyond it, forwards or backwards, is cut to it.
inline constexpr double kPythonMaxSpeed = 60.0;

class CPythonRobot final : public CTrivaneDefaults {
 public:
  // controller: a callable f(distances[, ambient]) or an object with
  // step(distances, dt[, ambient]); both return (left, right). params, the
  // controller's own parameters, are passed to each call as keyword
  // arguments; a name the call does not take raises ValueError here.
  CPythonRobot(py::object controller, bool ambient, std::size_t index, CControllerError& errors,
               py::dict params = py::dict());

  const char* GetName() override { return "python"; }
  const char* GetVersion() override { return "1.0"; }
  const char* GetAuthor() override { return "trivane"; }
  const char* GetDescription() override { return Description.c_str(); }
  void SetSensors(SensorRecord* sensors, int) override { Sensors = sensors; }
  void SetBody(BodyRecord* body) override { Body = body; }
  void Step(int ms) override;
  double GetMoveX() override { return Delta[0]; }
  double GetMoveY() override { return Delta[1]; }
  double GetMoveZ() override { return Delta[2]; }
  double GetTurnX() override { return Delta[3]; }
  double GetTurnY() override { return Delta[4]; }
  double GetTurnZ() override { return Delta[5]; }
  // Release is the default's, which frees nothing: the object is owned by
  // the module, which frees it after its release.

  // A second object with the same controller (for a run of its own).
  std::unique_ptr<CPythonRobot> Twin() const {
    return std::make_unique<CPythonRobot>(Controller, Ambient, Index, Errors, Params);
  }

  // The pose change of one tick at these wheel speeds (robot units).
  static std::array<double, 6> Move(double left, double right, double seconds,
                                    const BodyRecord& body);

 private:
  py::object Call(int ms);

  py::object Controller;
  py::object StepMethod;  // bound step(), or empty for a plain callable
  // The arrays handed to the controller, filled afresh for each call and
  // used again as long as the controller kept no reference to them and left
  // them as they were made (see ReusableArray).
  py::array_t<double> Distances;
  py::array_t<std::int32_t> Ambients;
  py::object SecondsValue;  // dt of the last call, a float, for SecondsMs
  int SecondsMs = -1;
  py::dict Params;  // keyword arguments of each call
  bool Ambient;
  std::size_t Index;
  CControllerError& Errors;
  std::string Description;
  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  std::array<double, 6> Delta{};
  std::uint64_t Steps = 0;  // ticks this object has been stepped
};

// Whether `controller` can drive a robot (callable, or has a callable step).
bool IsPythonController(const py::handle& controller);
