/*
 * Drives one robot over a serial line for Python, either call by call or in a timed loop around a
 * Python controller. Sensor reads and speed orders go through the line object and then Check,
 * which turns a false result into a ValueError with the port's name and the line's message. A step
 * of the loop reads the proximity values, inverts them to distances, hands those to the controller
 * and sends back the two speeds it returns. The loop and the context manager both leave through a
 * stop order.
 */
#include "PySerialRobot.h"

#include <pybind11/numpy.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "DriveStep.h"
#include "ProximityModel.h"
#include "PythonRobot.h"
#include "RobotLine.h"

namespace {

using Clock = std::chrono::steady_clock;

// One robot on its line: the speed profile set as the simulated Python
// robot's (60), readings turned into distances by the seed's inverse.
class CSerialRobot {
 public:
  // A failed open throws the message Open filled in; later failures are read from Line.Error().
  // Since a throw here leaves no object, the other methods can count on a line that opened and
  // took its profile.
  CSerialRobot(const std::string& port, std::uint32_t baud) : Port(port) {
    std::string error;
    if (!Line.Open(port, baud, error)) throw py::value_error(error);
    Check(Line.ConfigureProfile(static_cast<int>(kPythonMaxSpeed), kDriveAcceleration));
  }

  // {"proximity": [...], "ambient": [...], "distances": array}: the raw
  // readings in sensor order and the distances they stand for.
  py::dict Read() {
    std::int32_t proximity[8], ambient[8];
    Check(Line.ReadProximity(proximity));
    Check(Line.ReadAmbient(ambient));
    py::dict out;
    out["proximity"] = Values(proximity);
    out["ambient"] = Values(ambient);
    out["distances"] = Distances(proximity);
    return out;
  }

  // Whole robot units, cut to the profile's -60 ... 60, as the simulated
  // Python robot drives.
  void SetSpeeds(double left, double right) { Check(Line.SetSpeeds(Unit(left), Unit(right))); }

  void Stop() {
    // A lost line is passed over without an error, since no order can reach the robot; on a line
    // still up, a failed stop is raised.
    if (!Line.Lost() && !Line.Stop()) throw py::value_error(Line.Error());
  }

  // Drives with the controller for `seconds` of real time, one step as fast
  // as the line allows; the wheels are stopped at the end, whatever ends it.
  py::dict Run(const py::object& controller, double seconds) {
    if (!IsPythonController(controller))
      throw py::type_error("the controller must be callable or have a step(distances, dt) method");
    // An object with a callable `step` is driven through it even if it is callable itself. The
    // bound method is looked up once, so replacing it during the run has no effect.
    const bool hasStep =
        py::hasattr(controller, "step") && PyCallable_Check(controller.attr("step").ptr());
    const py::object step = hasStep ? controller.attr("step") : py::object();
    const Clock::time_point start = Clock::now();
    // With zero or negative seconds the end is not after the start: the loop is skipped and just
    // the stop is sent.
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point last = start;
    std::uint64_t steps = 0;
    try {
      while (Clock::now() < end) {
        std::int32_t proximity[8];
        Check(Line.ReadProximity(proximity));
        const Clock::time_point now = Clock::now();
        // dt runs from one completed reading to the next, the first from the start: readings done
        // at 0.03 s and 0.08 s give 0.03 and 0.05.
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        const py::object result =
            step ? step(Distances(proximity), dt) : controller(Distances(proximity));
        const py::tuple speeds = py::tuple(result);
        if (speeds.size() != 2)
          throw py::type_error("the controller returned " + std::string(py::repr(result)) +
                               "; it must return two wheel speeds (left, right)");
        SetSpeeds(speeds[0].cast<double>(), speeds[1].cast<double>());
        ++steps;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      }
    } catch (...) {
      // A throw from here would replace the exception being handled, so the stop's result is
      // dropped.
      StopQuietly();
      throw;
    }
    Stop();
    py::dict out;
    out["steps"] = steps;
    out["seconds"] = std::chrono::duration<double>(Clock::now() - start).count();
    return out;
  }

  void StopQuietly() {
    if (!Line.Lost()) Line.Stop();
  }
  const std::string& Device() const { return Port; }

 private:
  void Check(bool ok) {
    if (!ok) throw py::value_error(Port + ": " + Line.Error());
  }
  static py::list Values(const std::int32_t* v) {
    py::list out;
    for (int i = 0; i < 8; ++i) out.append(v[i]);
    return out;
  }
  static py::array_t<double> Distances(const std::int32_t* proximity) {
    py::array_t<double> d(8);
    double* out = d.mutable_data();
    for (int i = 0; i < 8; ++i) out[i] = motion::SeedProximityDistance(proximity[i]);
    return d;
  }
  static int Unit(double speed) {
    // Without this test a NaN would drive the wheel at full speed, because fmin(60, NaN) is 60.
    if (!std::isfinite(speed)) throw py::value_error("a wheel speed that is not a finite number");
    const double cut = std::fmax(-kPythonMaxSpeed, std::fmin(kPythonMaxSpeed, speed));
    // In the default rounding mode halves go to the even number: 2.5 gives 2, 3.5 gives 4, and
    // 75.2 was already cut to 60.
    return static_cast<int>(std::nearbyint(cut));
  }

  std::string Port;
  CRobotLine Line;
};

}  // namespace

void BindSerialRobot(py::module_& m) {
  py::class_<CSerialRobot>(m, "SerialRobot",
                           "A Khepera on a serial line (a real robot, or trivane-sim serve),\n"
                           "driven by the controllers Simulation.add_robot takes.")
      .def(py::init<const std::string&, std::uint32_t>(), py::arg("port"), py::arg("baud") = 9600)
      .def("read", &CSerialRobot::Read,
           "The raw proximity and ambient readings (sensor order) and the distances\n"
           "they stand for (the seed's sensor model inverted).")
      .def("set_speeds", &CSerialRobot::SetSpeeds, py::arg("left"), py::arg("right"),
           "Sends the wheel speeds (robot units, rounded, cut to -60 ... 60).")
      .def("stop", &CSerialRobot::Stop, "Stops the wheels (D,0,0, its reply awaited 1 s).")
      .def("run", &CSerialRobot::Run, py::arg("controller"), py::arg("seconds") = 10.0,
           "Drives with the controller for `seconds` of real time; the wheels are\n"
           "stopped at the end, whatever ends it. Returns {'steps', 'seconds'}.")
      .def("__enter__", [](CSerialRobot& r) -> CSerialRobot& { return r; })
      .def("__exit__",
           [](CSerialRobot& r, const py::object&, const py::object&, const py::object&) {
             // Quiet, so that a failed stop cannot hide an exception from the `with` block;
             // returning false lets that exception go on.
             r.StopQuietly();
             return false;
           })
      .def_property_readonly("port", &CSerialRobot::Device);
}
