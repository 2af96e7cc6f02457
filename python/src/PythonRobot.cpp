#include "PythonRobot.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "MotionStep.h"
#include "PluginCall.h"
#include "SensorModel.h"

namespace {

double Speed(PyObject* item, std::size_t index, std::size_t robot) {
  const double v = PyFloat_AsDouble(item);
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::type_error("the controller of robot " + std::to_string(robot) + " returned " +
                         std::string(py::str(py::handle(item).get_type().attr("__name__"))) +
                         " as wheel speed " + std::to_string(index) + "; speeds are numbers");
  }
  if (!std::isfinite(v))
    throw py::value_error("the controller of robot " + std::to_string(robot) +
                          " returned a wheel speed that is not a finite number (" +
                          std::string(py::repr(py::handle(item))) + ")");
  return v;
}

}  // namespace

bool IsPythonController(const py::handle& c) {
  if (py::hasattr(c, "step") && PyCallable_Check(c.attr("step").ptr())) return true;
  return PyCallable_Check(c.ptr()) != 0;
}

CPythonRobot::CPythonRobot(py::object controller, bool ambient, std::size_t index,
                           CControllerError& errors)
    : Controller(std::move(controller)), Ambient(ambient), Index(index), Errors(errors) {
  if (py::hasattr(Controller, "step") && PyCallable_Check(Controller.attr("step").ptr()))
    StepMethod = Controller.attr("step");
  Description = "Python controller " + std::string(py::repr(Controller));
}

std::array<double, 6> CPythonRobot::Move(double left, double right, double seconds,
                                         const BodyRecord& body) {
  // A speed beyond the maximum either way is cut to it, then normalised by
  // it: -600 drives backwards as fast as -60, and a huge speed cannot make
  // a huge (or unbounded) pose change.
  const double cutLeft = std::clamp(left, -kPythonMaxSpeed, kPythonMaxSpeed);
  const double cutRight = std::clamp(right, -kPythonMaxSpeed, kPythonMaxSpeed);
  const double sl = (cutLeft * motion::kSpeedHalving) / kPythonMaxSpeed;
  const double sr = (cutRight * motion::kSpeedHalving) / kPythonMaxSpeed;
  return motion::MoveBody(sl, sr, {motion::kSpeedHalving, seconds},
                          {body.rotX, body.rotY, body.rotZ});
}

py::object CPythonRobot::Call(double seconds) {
  py::array_t<double> distances(motion::kSensorCount);
  double* d = distances.mutable_data();
  for (int i = 0; i < motion::kSensorCount; ++i) d[i] = Sensors[i].distance;
  if (!Ambient) return StepMethod ? StepMethod(distances, seconds) : Controller(distances);
  py::array_t<std::int32_t> ambient(motion::kSensorCount);
  std::int32_t* a = ambient.mutable_data();
  for (int i = 0; i < motion::kSensorCount; ++i) a[i] = motion::AmbientReading(Sensors[i].light);
  return StepMethod ? StepMethod(distances, seconds, ambient) : Controller(distances, ambient);
}

void CPythonRobot::Step(int ms) {
  Delta = {};
  ++Steps;
  // After a controller has raised, the rest of the tick runs without Python.
  if (Errors.Error || !Controller || !Sensors || !Body) return;
  const double seconds = ms * 0.001;
  // The plug-ins beside it are caught when they crash; the interpreter is not.
  const CCallOutsideNet interpreter;
  try {
    const py::object result = Call(seconds);
    PyObject* items = PySequence_Fast(result.ptr(), "");
    if (!items || PySequence_Fast_GET_SIZE(items) != 2) {
      Py_XDECREF(items);
      PyErr_Clear();
      throw py::type_error("the controller of robot " + std::to_string(Index) + " returned " +
                           std::string(py::repr(result)) +
                           "; it must return two wheel speeds (left, right)");
    }
    py::object hold = py::reinterpret_steal<py::object>(items);
    const double left = Speed(PySequence_Fast_GET_ITEM(items, 0), 0, Index);
    const double right = Speed(PySequence_Fast_GET_ITEM(items, 1), 1, Index);
    Delta = Move(left, right, seconds, *Body);
  } catch (py::error_already_set& e) {
    Errors.Error.emplace(std::move(e));
  } catch (py::builtin_exception& e) {
    e.set_error();
    Errors.Error.emplace();
  }
  if (Errors.Error) {
    Errors.Robot = Index;
    Errors.Tick = Steps;
    if (Errors.EndRun) std::raise(SIGINT);
  }
}
