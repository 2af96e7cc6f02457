#include "PythonRobot.h"

#include <algorithm>
#include <cmath>
#include <csignal>

#include "MotionStep.h"
#include "PluginCall.h"
#include "SensorModel.h"

namespace {

// PyFloat_AsDouble returns -1.0 for a failure and for a real speed of -1.0, so the pending Python
// error tells them apart. It is cleared first because building the message calls Python again.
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

// numpy's own descriptor of T in native byte order: the one object every new
// array of T has, alive as long as numpy is.
template <class T>
PyObject* NativeType() {
  static PyObject* const type = py::dtype::of<T>().ptr();
  return type;
}

// Whether `a`, handed to a controller before, can be filled and handed to it
// again as if it were new: only this robot holds it (no reference, view or
// buffer the controller kept), and it still has the shape, strides, type,
// memory and writability it was made with.
template <class T>
bool ReusableArray(const py::array_t<T>& a) {
  if (!a || Py_REFCNT(a.ptr()) != 1) return false;
  const auto* proxy = py::detail::array_proxy(a.ptr());
  return proxy->nd == 1 && proxy->dimensions[0] == motion::kSensorCount &&
         proxy->strides[0] == static_cast<Py_intptr_t>(sizeof(T)) &&
         (proxy->flags & py::detail::npy_api::NPY_ARRAY_WRITEABLE_) != 0 &&
         (proxy->flags & py::detail::npy_api::NPY_ARRAY_OWNDATA_) != 0 && proxy->base == nullptr &&
         proxy->descr == NativeType<T>();
}

// A fresh array unless `a` can be used again; its values are the caller's to fill.
template <class T>
T* ArrayToFill(py::array_t<T>& a) {
  if (!ReusableArray(a)) a = py::array_t<T>(motion::kSensorCount);
  return reinterpret_cast<T*>(py::detail::array_proxy(a.ptr())->data);
}

// Every name in params is a keyword the call takes (a named parameter, or
// **kwargs); else ValueError naming the ones it takes.
void CheckParams(const py::object& call, const py::dict& params, std::size_t robot) {
  if (params.empty()) return;
  const py::object inspect = py::module_::import("inspect");
  py::object signature;
  try {
    signature = inspect.attr("signature")(call);
  } catch (py::error_already_set&) {
    return;  // a builtin without a signature: the first call says what it takes
  }
  std::string known;
  bool any = false;
  const py::object keywordOnly = inspect.attr("Parameter").attr("KEYWORD_ONLY");
  const py::object either = inspect.attr("Parameter").attr("POSITIONAL_OR_KEYWORD");
  const py::object varKeyword = inspect.attr("Parameter").attr("VAR_KEYWORD");
  const py::dict parameters = py::dict(signature.attr("parameters"));
  for (const auto& [name, parameter] : parameters) {
    const py::object kind = parameter.attr("kind");
    if (kind.equal(varKeyword)) any = true;
    if (kind.equal(keywordOnly) || kind.equal(either))
      known += (known.empty() ? "" : ", ") + std::string(py::str(name));
  }
  for (const auto& [name, value] : params) {
    if (!py::isinstance<py::str>(name))
      throw py::type_error("a controller's parameters are named by strings, found " +
                           std::string(py::repr(name)));
    if (any || parameters.contains(name)) continue;
    throw py::value_error("robot " + std::to_string(robot) + "'s controller " +
                          std::string(py::repr(call)) + " takes no parameter '" +
                          std::string(py::str(name)) + "' (it takes " +
                          (known.empty() ? std::string("none") : known) + ")");
  }
}

}  // namespace

bool IsPythonController(const py::handle& c) {
  if (py::hasattr(c, "step") && PyCallable_Check(c.attr("step").ptr())) return true;
  return PyCallable_Check(c.ptr()) != 0;
}

CPythonRobot::CPythonRobot(py::object controller, bool ambient, std::size_t index,
                           CControllerError& errors, py::dict params)
    : Controller(std::move(controller)),
      Params(std::move(params)),
      Ambient(ambient),
      Index(index),
      Errors(errors) {
  if (py::hasattr(Controller, "step") && PyCallable_Check(Controller.attr("step").ptr()))
    StepMethod = Controller.attr("step");
  CheckParams(StepMethod ? StepMethod : Controller, Params, Index);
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

py::object CPythonRobot::Call(int ms) {
  double* d = ArrayToFill(Distances);
  for (int i = 0; i < motion::kSensorCount; ++i) d[i] = Sensors[i].distance;
  // f(distances[, ambient]) or step(distances, dt[, ambient]), called
  // without building an argument tuple; slot 0 is free for the callee.
  PyObject* args[4] = {nullptr, Distances.ptr(), nullptr, nullptr};
  std::size_t n = 1;
  if (StepMethod) {
    if (ms != SecondsMs) {
      SecondsValue = py::float_(ms * 0.001);
      SecondsMs = ms;
    }
    args[1 + n++] = SecondsValue.ptr();
  }
  if (Ambient) {
    std::int32_t* a = ArrayToFill(Ambients);
    for (int i = 0; i < motion::kSensorCount; ++i) a[i] = motion::AmbientReading(Sensors[i].light);
    args[1 + n++] = Ambients.ptr();
  }
  PyObject* callee = StepMethod ? StepMethod.ptr() : Controller.ptr();
  PyObject* result = nullptr;
  if (Params.empty()) {
    result = PyObject_Vectorcall(callee, args + 1, n | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
  } else {
    // With keyword parameters: the same arguments and the parameters as keywords.
    py::tuple positional(n);
    for (std::size_t i = 0; i < n; ++i)
      positional[i] = py::reinterpret_borrow<py::object>(args[1 + i]);
    result = PyObject_Call(callee, positional.ptr(), Params.ptr());
  }
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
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
    const py::object result = Call(ms);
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
