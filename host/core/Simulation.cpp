/*
 * Runs the robots' ticks: it senses, calls each plug-in's Step, perturbs the outputs when the
 * world has noise, and turns them into swept moves. The sequential tick takes one robot through
 * all of this before the next, while the synchronous one finishes each phase for every robot
 * first. Both end in MoveWith, which alone decides whether a move is refused, is a return, or is
 * swept and perhaps cut short. A robot's index is shared by the robot list, the geometry, the
 * sensor model and the reality model, so robots must be added to all of them in the same order.
 */
#include "Simulation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "PluginCall.h"
#include "RobotPlugin.h"

// Geometry is built from Model's layout, so Model has to stay declared before Geometry in the
// class: members are initialised in declaration order.
CSimulation::CSimulation(const CWorld& world, int tickMs)
    : WorldData(world), Ms(tickMs), Model(world), Geometry(world, Model.Layout()) {
  if (CSensorReality::Needed(world)) {
    RealityModel = std::make_unique<CSensorReality>(world, Geometry.Primitives());
    Sources = CSensorReality::AnyReflectance(world);
    Model.KeepSourcesToo(Sources);
  }
}

// Must follow a fresh Model.Refresh, because Apply overwrites the exact distances in the records;
// a second call would treat perturbed values as exact. An empty span makes Apply take every
// reflectance as 1.
void CSimulation::Sense(CRobot& r) {
  std::span<const std::uint32_t> sources;
  if (Sources) sources = Model.State(r.Index).Sources;
  RealityModel->Apply(r, sources);
}

// Plug-ins go first, since their Release runs in the robot's folder, which is given up only
// afterwards.
CSimulation::~CSimulation() {
  ReleasePlugins();
  for (const auto& robot : Robots) ReplaceRobotFolder(*robot, -1);
}

void CSimulation::ReleasePlugins() {
  for (const auto& robot : Robots) ReleaseOwnedPlugin(*robot);
}

void CSimulation::SetFrame(CRobot& r) {
  // The same angle gives the same rotation: a robot driving straight on
  // needs no new sine and cosine.
  const double heading = r.Start.Heading + r.Body.rotY;
  // Comparing bits rather than values also tells 0.0 from -0.0, and lets an unchanged not-a-number
  // count as the same.
  if (std::bit_cast<std::uint64_t>(heading) != std::bit_cast<std::uint64_t>(r.HeadingDegrees)) {
    r.Heading.SetDegrees(heading);
    r.HeadingDegrees = heading;
  }
  // The body's x and z are kept in the frame of the robot's start, so they are rotated by the
  // start heading, not the current one, before being added to the start position.
  r.Center = r.Start.Position + r.StartRotation.Apply({r.Body.x, r.Body.z});
}

void CSimulation::UpdateFrame(CRobot& r) {
  SetFrame(r);
  Geometry.MoveRobot(r.Index, r.Center);
}

CRobot& CSimulation::AddRobot(const CRobotStart& start, CPluginObject plugin) {
  TrivaneInterface* object = plugin.get();
  CRobot& r = AddRobot(start, object);
  r.Owned = std::move(plugin);
  return r;
}

// SetFrame comes before Geometry.AddRobot, which needs the centre, and the robot is registered
// everywhere before RefreshSensors looks up its state by index. Each robot has its own allocation,
// so returned references stay valid when the list grows.
CRobot& CSimulation::AddRobot(const CRobotStart& start, TrivaneInterface* plugin) {
  auto robot = std::make_unique<CRobot>();
  robot->Start = start;
  robot->StartRotation = CRotation::FromDegrees(start.Heading);
  for (SensorRecord& s : robot->Sensors) s.distance = kNoObstacle;
  robot->Index = static_cast<std::uint32_t>(Robots.size());
  SetFrame(*robot);
  Geometry.AddRobot(robot->Center);
  Model.AddRobot();
  if (RealityModel) RealityModel->AddRobot();
  Robots.push_back(std::move(robot));
  CRobot& r = *Robots.back();
  RefreshSensors(r);
  if (plugin) Attach(r, plugin);
  return r;
}

void CSimulation::Attach(CRobot& r, CPluginObject plugin) {
  Attach(r, plugin.get());
  r.Owned = std::move(plugin);
}

void CSimulation::Attach(CRobot& r, TrivaneInterface* plugin) { LendRecords(r, plugin); }

bool CSimulation::Occluded(const CRobot& r, const CVec2& p) {
  return Geometry.Occluded(r.Index, r.Center, p, Model.State(r.Index).Sight);
}

double CSimulation::SweepFraction(const CRobot& r, CVec2 d) {
  return Geometry.SweepFraction(r.Index, r.Center, d, MoveLength(d));
}

void CSimulation::ApplyMove(CRobot& r, const std::array<double, 6>& delta) {
  MoveWith(r, delta, [&](const CVec2& d, double length) {
    return Geometry.SweepFraction(r.Index, r.Center, d, length);
  });
}

template <class FSweep>
[[gnu::always_inline]] inline void CSimulation::MoveWith(CRobot& r,
                                                         const std::array<double, 6>& delta,
                                                         FSweep&& sweep) {
  // Cleared for each move, so Events describes the latest one only, while the counters add up.
  // Delta keeps the requested change even when it is refused or cut short.
  r.Events = 0;
  r.Delta = delta;
  BodyRecord& b = r.Body;
  const double now[6] = {b.x, b.y, b.z, b.rotX, b.rotY, b.rotZ};
  double next[6];
  bool finite = true, zero = true, wasZero = true;
#if defined(__SSE2__)
  // Two values at a time, without branches: the same sums; finite is
  // |v| < infinity, false for infinities and not-a-number alike.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
  const __m128d nothing = _mm_setzero_pd();
  // Each mask has one bit per value of a pair, so 3 means both passed. A single infinite value in
  // one pair leaves 1 or 2 after the ANDs, and the whole move is refused.
  int finiteBits = 3, zeroBits = 3, wasZeroBits = 3;
#pragma GCC unroll 3
  for (int k = 0; k < 6; k += 2) {
    const __m128d from = _mm_loadu_pd(&now[k]), by = _mm_loadu_pd(&delta[k]);
    const __m128d to = _mm_add_pd(from, by);
    _mm_storeu_pd(&next[k], to);
    // The sum is tested as well as the change, since two finite values can add up to infinity.
    finiteBits &= _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(by, magnitude), infinity)) &
                  _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(to, magnitude), infinity));
    zeroBits &= _mm_movemask_pd(_mm_cmpeq_pd(to, nothing));
    wasZeroBits &= _mm_movemask_pd(_mm_cmpeq_pd(from, nothing));
  }
  finite = finiteBits == 3, zero = zeroBits == 3, wasZero = wasZeroBits == 3;
#else
  // Without branches: all six are looked at either way.
  for (int k = 0; k < 6; ++k) {
    next[k] = now[k] + delta[k];
    finite &= std::isfinite(delta[k]);
    finite &= std::isfinite(next[k]);
    zero &= next[k] == 0.0;
    wasZero &= now[k] == 0.0;
  }
#endif
  if (!finite) {
    r.Events |= kEventNonFinite;
    ++r.NonFinite;
    return;
  }
  if (zero) {
    b = {next[0], next[1], next[2], next[3], next[4], next[5]};
    // A robot already at its start that outputs zeros has not returned, so nothing is counted. A
    // real return counts as a trial only if LeftStart was set, and clearing it makes the next
    // trial need a new departure.
    if (!wasZero) {
      r.Events |= kEventReturn;
      ++r.Returns;
      r.Trials += r.LeftStart ? 1 : 0;
    }
    r.LeftStart = false;
    UpdateFrame(r);
    return;
  }
  // Only x and z are swept. Height and all three rotations are applied in full even when the body
  // bumps.
  const CVec2 local{delta[0], delta[2]};
  double x = b.x, z = b.z;
  if (local.X != 0.0 || local.Z != 0.0) {
    const CVec2 d = r.StartRotation.Apply(local);
    const double length = MoveLength(d);
    const double t = sweep(d, length);
    if (t <= 1.0) {
      // t is a fraction of the move, so kSkin is divided by the length to match: with length 2 and
      // t 0.5 the robot travels 1 - kSkin. The max stops a robot already closer than kSkin from
      // being pushed backwards.
      const double f = std::max(0.0, t - kSkin / length);
      r.Events |= kEventBump;
      ++r.Bumps;
      x = b.x + f * delta[0];
      z = b.z + f * delta[2];
      r.Travelled += f * length;
    } else {
      x = next[0];
      z = next[2];
      r.Travelled += length;
    }
  }
#if defined(__SSE2__)
  // Two values a store: the lent copy, made right after, reads them two at a
  // time, and a read of two separate stores waits until both are written.
  static_assert(sizeof(BodyRecord) == 6 * sizeof(double));
  // The stores rely on the record's order x, y, z, rotX, rotY, rotZ. _mm_set_pd takes its high
  // half first, so x lands in b.x and next[1] in b.y.
  double* const pose = &b.x;
  _mm_storeu_pd(pose, _mm_set_pd(next[1], x));
  _mm_storeu_pd(pose + 2, _mm_set_pd(next[3], z));
  _mm_storeu_pd(pose + 4, _mm_set_pd(next[5], next[4]));
#else
  b = {x, next[1], z, next[3], next[4], next[5]};
#endif
  const double radius = WorldData.Robot.Radius;
  // Stays set until a return. With a radius of 0.25, x = 0.3 and z = 0 set it (0.09 against
  // 0.0625), as does a quarter turn either way on the spot.
  r.LeftStart = r.LeftStart || x * x + z * z >= radius * radius || std::fabs(next[4]) >= 90.0;
  UpdateFrame(r);
}

[[gnu::always_inline]] inline void CSimulation::CallStep(std::size_t i, CRobot& r, int ms,
                                                         std::array<double, 6>& out) {
  // InCall names the robot for as long as its plug-in runs, and is reset on the fault path too,
  // after the plug-in is abandoned and before the fault is passed on with the robot's index.
  InCall = static_cast<std::ptrdiff_t>(i);
  try {
    StepPlugin(r, ms, out);
  } catch (const CPluginFault& fault) {
    AbandonPlugin(r);
    InCall = -1;
    throw CRobotFault(i, fault.what(), fault.Signal);
  }
  InCall = -1;
}

// Only calls the plug-in: refreshing the sensors beforehand and applying the outputs are left to
// the caller.
void CSimulation::StepRobot(std::size_t i, int ms, std::array<double, 6>& out) {
  CallStep(i, *Robots[i], ms, out);
}

void CSimulation::Tick() {
  if (WorldData.Update == EUpdate::Synchronous) [[unlikely]] {
    TickSynchronous();
    return;
  }
  // Later robots sense and sweep against the new places of earlier ones. If robot 2 faults, robots
  // 0 and 1 have already moved, but TickCount is not raised.
  for (std::size_t i = 0; i < Robots.size(); ++i) {
    CRobot& r = *Robots[i];
    std::array<double, 6> out;
    RefreshSensors(r);
    CallStep(i, r, Ms, out);
    if (RealityModel) [[unlikely]]
      RealityModel->PerturbMove(r, out);
    ApplyMove(r, out);
    r.LentBody = r.Body;
  }
  ++TickCount;
}

std::size_t CSimulation::DefaultThreads(std::size_t) {
  // One: with the plug-ins' Step and the moves on one thread, 10,000
  // robots tick no faster on more (BM_TenThousandRobots), since every part
  // keeps its own copy of where the robots stand.
  return 1;
}

void CSimulation::SetThreads(std::size_t threads) {
  threads = std::max<std::size_t>(threads, 1);
  if (WorldData.Update != EUpdate::Synchronous || threads == Threads()) return;
  // The copies are one fewer than the pool's parts, so they are dropped with the old pool and made
  // again by the next ForParts.
  Parts.clear();
  Pool = threads > 1 ? std::make_unique<CWorkerPool>(threads) : nullptr;
  // Each part asks for a share of the robots only: lists of every robot's
  // neighbours would be made for all of them in each part.
  if (Pool) Geometry.DropNeighbourLists();
}

template <class FJob>
void CSimulation::ForParts(FJob&& job) {
  const std::size_t count = Robots.size();
  if (!Pool) {
    job(Model, Geometry, std::size_t{0}, count);
    return;
  }
  // A copy made before a robot was added lacks that robot's state, so a changed count rebuilds
  // them all.
  if (Parts.empty() || Parts.front().Geometry->RobotCount() != count) {
    Parts.clear();
    Parts.resize(Pool->Parts() - 1);
    for (CPart& p : Parts) {
      p.Model = std::make_unique<CRobotSensors>(Model);
      p.Geometry = std::make_unique<CWorldGeometry>(Geometry);
      p.Geometry->DropNeighbourLists();
    }
  }
  Pool->Run(count, [&](std::size_t part, std::size_t begin, std::size_t end) {
    if (part == 0) {
      job(Model, Geometry, begin, end);
      return;
    }
    CPart& p = Parts[part - 1];
    // Brings this part's copy up to date, moving only robots whose centre changed. Every part
    // reads the simulation's own Geometry here while part 0 may be working with it, so a job must
    // not move robots.
    for (std::uint32_t i = 0; i < count; ++i) {
      const CVec2& c = Geometry.RobotCenter(i);
      const CVec2& had = p.Geometry->RobotCenter(i);
      if (std::bit_cast<std::uint64_t>(c.X) != std::bit_cast<std::uint64_t>(had.X) ||
          std::bit_cast<std::uint64_t>(c.Z) != std::bit_cast<std::uint64_t>(had.Z))
        p.Geometry->MoveRobot(i, c);
    }
    job(*p.Model, *p.Geometry, begin, end);
  });
}

// Its tests must stay in step with MoveWith's: kNoHit returned for a move that MoveWith does sweep
// would let the robot travel its whole length unchecked.
double CSimulation::SweepAgainst(const CRobot& r, const std::array<double, 6>& delta,
                                 CRobotSensors& model, CWorldGeometry& geometry) {
  const BodyRecord& b = r.Body;
  const double now[6] = {b.x, b.y, b.z, b.rotX, b.rotY, b.rotZ};
  bool finite = true, zero = true;
  for (int k = 0; k < 6; ++k) {
    const double next = now[k] + delta[k];
    finite = finite && std::isfinite(delta[k]) && std::isfinite(next);
    zero = zero && next == 0.0;
  }
  const CVec2 local{delta[0], delta[2]};
  if (!finite || zero || (local.X == 0.0 && local.Z == 0.0)) return kNoHit;
  const CVec2 d = r.StartRotation.Apply(local);
  geometry.GatherNear(r.Index, r.Center, model.State(r.Index).Cells);
  return geometry.SweepFraction(r.Index, r.Center, d, MoveLength(d));
}

void CSimulation::TickSynchronous() {
  const std::size_t count = Robots.size();
  Outputs.resize(count);
  // Every robot senses the world as it stands at the tick's start.
  std::vector<CRobotSensors*> modelOf(RealityModel ? count : 0);
  ForParts([&](CRobotSensors& model, CWorldGeometry& geometry, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      model.Refresh(*Robots[i], geometry);
      // Remembers which copy sensed robot i, because the sources of its distances are in that
      // copy's state and not in the others.
      if (RealityModel) modelOf[i] = &model;
    }
  });
  // The noise draws in creation order, whatever the threads.
  if (RealityModel) [[unlikely]]
    for (std::size_t i = 0; i < count; ++i) {
      std::span<const std::uint32_t> sources;
      if (Sources) sources = modelOf[i]->State(static_cast<std::uint32_t>(i)).Sources;
      RealityModel->Apply(*Robots[i], sources);
    }
  // Every plug-in steps, on this thread, in creation order.
  for (std::size_t i = 0; i < count; ++i) {
    // Outputs are held back until all have stepped, so a fault here leaves every robot unmoved in
    // this tick. Wheel noise is drawn after all the sensor noise, unlike the sequential tick's
    // robot by robot order.
    CallStep(i, *Robots[i], Ms, Outputs[i]);
    if (RealityModel) [[unlikely]]
      RealityModel->PerturbMove(*Robots[i], Outputs[i]);
  }
  // Every robot moves in creation order, its move swept against the robots
  // that have moved already this tick, so that no two robots overlap.
  for (std::size_t i = 0; i < count; ++i) {
    CRobot& r = *Robots[i];
    const double sweep = SweepAgainst(r, Outputs[i], Model, Geometry);
    // The fraction is already known, so the arguments are ignored. MoveWith then updates Geometry,
    // which the next robot's sweep depends on.
    MoveWith(r, Outputs[i], [&](const CVec2&, double) { return sweep; });
    r.LentBody = r.Body;
  }
  ++TickCount;
}

void CSimulation::SetRobotFolder(std::size_t robot, int folder) {
  ReplaceRobotFolder(*Robots[robot], folder);
}
