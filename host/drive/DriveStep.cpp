#include "DriveStep.h"

#include <cmath>
#include <thread>

#include "InverseStep.h"
#include "RunSignals.h"
#include "SensorModel.h"

namespace {

// A wait in slices this long looks for an end signal between them.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

double Milliseconds(CDriveStep::Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

CDriveStep::CDriveStep(CRobotLine& line, motion::CProximityModel model, int tickMs)
    : Line(line), Model(std::move(model)), Tick(tickMs) {}

bool CDriveStep::Begin(std::string& error) {
  if (!Line.ConfigureProfile(kDriveMaxSpeed, kDriveAcceleration) || !Line.SetSpeeds(0, 0) ||
      !Line.ReadCounters(Counters[0], Counters[1])) {
    error = Line.Error();
    return false;
  }
  return true;
}

int CDriveStep::MeasureTick(int count, std::string& error) {
  // The robot stands while it is measured: its speed command and its
  // counters are shorter than a driving step's. The bytes those add (D at
  // full speed backwards, H with counters of seven characters) are added at
  // the rate the line showed.
  constexpr double kStandingCommandBytes = 2 + 2 + 2 + 6;  // N, O, H, D,0,0 with their line feeds
  constexpr double kDrivingSpeedBytes = 10;                // "D,-60,-60\n"
  constexpr double kDrivingCounterBytes = 19;              // "h,-999999,-999999\r\n"
  double longest = 0.0;
  std::int32_t values[8];
  for (int i = 0; i < count; ++i) {
    const Clock::time_point start = Clock::now();
    double replies = 0.0, counterBytes = 0.0;
    bool ok = Line.ReadProximity(values);
    replies += ok ? Line.ReplyBytes() : 0;
    ok = ok && Line.ReadAmbient(values);
    replies += ok ? Line.ReplyBytes() : 0;
    ok = ok && Line.ReadCounters(Counters[0], Counters[1]);
    counterBytes = ok ? Line.ReplyBytes() : 0;
    ok = ok && Line.SetSpeeds(0, 0);
    if (!ok) {
      error = Line.Error();
      return 0;
    }
    const double bytes = kStandingCommandBytes + replies + counterBytes + Line.ReplyBytes();
    const double ms = Milliseconds(Clock::now() - start);
    const double more =
        (kDrivingSpeedBytes - 6) + std::max(0.0, kDrivingCounterBytes - counterBytes);
    longest = std::max(longest, ms + ms / bytes * more);
  }
  return std::max(1, static_cast<int>(std::ceil(longest)));
}

bool CDriveStep::WaitForStart(CRunStatus& status) {
  for (;;) {
    if (const int signal = CRunSignals::Pending()) {
      status = CRunStatus::EndSignal(signal);
      return false;
    }
    const Clock::time_point now = Clock::now();
    if (now >= Next) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(Next - now, kWaitSlice));
  }
}

bool CDriveStep::Sense(CRunStatus& status) {
  std::int32_t left = 0, right = 0;
  if (!Line.ReadProximity(Row.Proximity.data()) || !Line.ReadAmbient(Row.Ambient.data()) ||
      !Line.ReadCounters(left, right)) {
    status = CRunStatus::Failure(ERunEnd::LineFailed, Line.Error());
    return false;
  }
  // The counters wrap as 32-bit registers do: their difference is what the
  // wheels turned.
  const auto turned = [](std::int32_t now, std::int32_t before) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(before));
  };
  const motion::PoseChange m =
      motion::MoveForCounts(turned(left, Counters[0]), turned(right, Counters[1]), kDriveMaxSpeed,
                            {Estimate.rotX, Estimate.rotY, Estimate.rotZ});
  Counters[0] = left;
  Counters[1] = right;
  Estimate.x += m[0];
  Estimate.y += m[1];
  Estimate.z += m[2];
  Estimate.rotY += m[4];
  Travelled += std::hypot(m[0], m[2]);
  for (int i = 0; i < motion::kSensorCount; ++i) {
    Row.Distance[i] = motion::ProximityDistance(Model, Row.Proximity[i]);
    Row.Light[i] = motion::AmbientLight(Row.Ambient[i]);
  }
  return true;
}

bool CDriveStep::Step(CSimulation& sim, CRunStatus& status) {
  if (HasDeadline && Clock::now() >= Deadline) return false;  // finished
  if (!WaitForStart(status)) return false;
  const Clock::time_point start = Clock::now();
  Row = CDriveRow{};
  Row.Step = Done + 1;
  Row.Time = std::chrono::duration<double>(start - Started).count();
  if (!Sense(status)) return false;
  CRobot& robot = sim.Robot(0);
  for (int i = 0; i < motion::kSensorCount; ++i) {
    robot.Sensors[i].distance = Row.Distance[i];
    robot.Sensors[i].light = Row.Light[i];
  }
  robot.Body = Estimate;
  Row.Pose = Estimate;
  std::array<double, 6> change{};
  sim.StepRobot(0, Tick, change);
  const BodyRecord after{Estimate.x + change[0],    Estimate.y + change[1],
                         Estimate.z + change[2],    Estimate.rotX + change[3],
                         Estimate.rotY + change[4], Estimate.rotZ + change[5]};
  motion::CWheelSpeeds speeds;
  if (AtStart(after) && !AtStart(Estimate)) {
    // A return to the start cannot move the robot back: the next trial
    // starts where it stands.
    Row.Events |= kDriveReturn;
    ++ReturnCount;
    Estimate = BodyRecord{};
  } else {
    speeds = motion::SpeedsForMove(change, {Estimate.rotX, Estimate.rotY, Estimate.rotZ},
                                   Tick * 0.001, kDriveMaxSpeed);
    if (speeds.Cut) Row.Events |= kDriveCut;
  }
  Row.Left = speeds.Left;
  Row.Right = speeds.Right;
  if (!Line.SetSpeeds(speeds.Left, speeds.Right)) {
    status = CRunStatus::Failure(ERunEnd::LineFailed, Line.Error());
    return false;
  }
  const Clock::time_point end = Clock::now();
  Row.Ms = Milliseconds(end - start);
  const Clock::time_point due = start + std::chrono::milliseconds(Tick);
  if (end > due) {
    Row.Events |= kDriveLate;
    ++Late;
  }
  // A late step is not made up for: the next starts now, with the same tick.
  Next = std::max(due, end);
  robot.Body = robot.LentBody = Estimate;
  ++Done;
  Elapsed = std::chrono::duration<double>(end - Started).count();
  return true;
}
