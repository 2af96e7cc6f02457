#include "Simulation.h"

#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>

#include "PluginCall.h"
#include "Raycast.h"
#include "SensorCone.h"

namespace {

// A stopped body keeps this gap to what it touched, so that rounding never
// leaves it overlapping.
constexpr double kSkin = 1.0e-9;
// Longer moves are swept over this length in their direction: nothing of the
// world lies farther away.
constexpr double kLongestSweep = 1.0e7;
// Up to this many robots, looping over all of them beats the robots' grid.
constexpr std::size_t kCrowd = 8;
// Up to this many primitives, testing each against the line to a light beats
// walking the grid cell by cell.
constexpr std::size_t kFewPrimitives = 48;

// Whether q lies nearer than `reach` to c, give or take a millionth.
inline bool WithinReach(CVec2 q, CVec2 c, double reach) {
  const CVec2 m = q - c;
  const double limit = reach * (1.0 + 1.0e-6);
  return Dot(m, m) < limit * limit;
}

// Lowers `best` to the nearest point inside the cone of what the sensor
// gathered, when that is nearer than every ray's hit: an obstacle between
// the rays is seen as well as one on them.
void NearestInCone(const CSensorCone& cone, const std::vector<CPrimitive>& items,
                   const std::vector<std::uint32_t>& near, const std::vector<CVec2>& robots,
                   double robotRadius, double& best, EObstacleKind& kind) {
  for (std::uint32_t id : near) {
    const CPrimitive& p = items[id];
    const double d = p.IsCircle ? ConeToCircle(cone, p.A, p.Radius) : ConeToSegment(cone, p.A, p.B);
    if (d < best) best = d, kind = p.Kind;
  }
  for (CVec2 c : robots) {
    const double d = ConeToCircle(cone, c, robotRadius);
    if (d < best) best = d, kind = EObstacleKind::Robot;
  }
}

// Whether the ray o + t d meets the primitive before t = 1.
inline bool CutsBeforeEnd(const CPrimitive& p, CVec2 o, CVec2 d) {
  return p.IsCircle ? RayToCircle(o, d, p.A, p.Radius) < 1.0 : SegmentCutsBeforeEnd(o, d, p.A, p.B);
}

// Length of a move without overflow for huge components.
double MoveLength(CVec2 d) {
  const double l = Length(d);
  return std::isfinite(l) && l > 1.0e-150 ? l : std::hypot(d.X, d.Z);
}

}  // namespace

CSimulation::CSimulation(const CWorld& world, int tickMs)
    : WorldData(world),
      Ms(tickMs),
      Sensors(MakeSensorLayout(world.Robot)),
      Fans(MakeFanSides(Sensors)) {
  Obstacles.Build(WorldPrimitives(world), world.Robot.Radius * 1.000001 + kSkin,
                  world.Robot.Radius + world.Robot.SensorRange);
  const CGrid& g = Obstacles.Cells();
  const CVec2 far{g.CountX * g.Cell, g.CountZ * g.Cell};
  Crowd.Build(g.Origin, g.Origin + far, Sensors.Radius * 2.0 + Sensors.Range, Sensors.Radius);
  // A skin of half the sensor range (a radius at least): the lists last
  // while robots move a quarter of that.
  Crowd.KeepNeighbours(Sensors.Radius * 2.0 + Sensors.Range,
                       std::max(0.5 * Sensors.Range, Sensors.Radius));
}

CSimulation::~CSimulation() {
  ReleasePlugins();
  for (const auto& robot : Robots)
    if (robot->Folder >= 0) ::close(robot->Folder);
}

void CSimulation::ReleasePlugins() {
  for (const auto& robot : Robots) {
    if (!robot->Owned) continue;
    EnterFolder(*robot);
    robot->Owned.reset();
    robot->Plugin = nullptr;
  }
}

// Why a robot left out by Mask changes no reading. The fan's rays start at
// the rim point, radius along the axis from the centre, and point between
// the first and the last ray: every point of every ray lies in the wedge at
// the centre between those two directions (the same vectors the cone uses),
// and in front of the centre. A robot centred more than Reach beyond the
// line of a side (or behind the centre) is farther than its radius and a
// millionth from every point of every ray, so a ray misses it: either it
// points away from the centre, or its closest approach is outside the
// circle by 1.6e-6 of the radius squared (times |d|^2) in the discriminant,
// far above its rounding error, as the centre lies within range + radius of
// the rim point and range + radius is at most 1e4 radii. For the cone, such
// a centre is beyond a side by more than a thousandth of a radius (the
// sides are at least a thousandth off the axis and off the perpendicular),
// so the cone's own side tests reject it too. The body-frame offset and the
// world vectors differ from exact rotations by a few units in the last
// place, nothing against a millionth of a radius.
CSimulation::CFanSides CSimulation::MakeFanSides(const CSensorLayout& layout) {
  CFanSides f;
  const double radius = layout.Radius, range = layout.Range;
  const int n = layout.RaysPerSensor;
  bool use = radius > 0.0 && range >= 0.0 && range + radius <= 1.0e4 * radius && n >= 1 &&
             layout.Rays.size() == static_cast<std::size_t>(kSensorCount * n);
  f.Reach = radius * (1.0 + 1.0e-6);
  for (int i = 0; use && i < kSensorCount; ++i) {
    const CVec2 axis = layout.Direction[i];
    const CVec2 rim = axis * radius;
    use = rim.X == layout.Rim[i].X && rim.Z == layout.Rim[i].Z;
    CVec2 first = axis, last = axis;
    double firstSide = 1.0, lastSide = -1.0;
    if (layout.Cone) {
      // The cone's wedge: its sides as the cone tells the axis' side of them.
      first = layout.Rays[i * n];
      last = layout.Rays[i * n + n - 1];
      firstSide = Cross(first, axis) < 0.0 ? -1.0 : 1.0;
      lastSide = Cross(last, axis) < 0.0 ? -1.0 : 1.0;
      use = use && firstSide != lastSide;
      for (CVec2 side : {first, last})
        use = use && std::fabs(Cross(side, axis)) >= 1.0e-3 && Dot(side, axis) >= 1.0e-3;
      for (int k = 0; k < n; ++k) {
        const CVec2 d = layout.Rays[i * n + k];
        use = use && firstSide * Cross(first, d) >= 0.0 && lastSide * Cross(last, d) >= 0.0 &&
              Dot(d, axis) > 0.0;
      }
    } else {
      // Every ray along the axis: the wedge is that line, between its two sides.
      for (int k = 0; k < n; ++k) {
        const CVec2 d = layout.Rays[i * n + k];
        use = use && d.X == axis.X && d.Z == axis.Z;
      }
    }
    // side * Cross(v, m) = m.x (-side v.z) + m.z (side v.x).
    f.X[i] = -firstSide * first.Z, f.Z[i] = firstSide * first.X;
    f.X[kSensorCount + i] = -lastSide * last.Z, f.Z[kSensorCount + i] = lastSide * last.X;
    f.X[2 * kSensorCount + i] = axis.X, f.Z[2 * kSensorCount + i] = axis.Z;
  }
  f.Use = use;
  return f;
}

std::uint32_t CSimulation::CFanSides::Mask(CVec2 m) const {
  std::uint32_t out = 0;
#if defined(__SSE2__)
  // Two lines at a time, the same products and sum.
  const __m128d x = _mm_set1_pd(m.X), z = _mm_set1_pd(m.Z), limit = _mm_set1_pd(-Reach);
  for (int k = 0; k < 3 * kSensorCount; k += 2) {
    const __m128d v =
        _mm_add_pd(_mm_mul_pd(x, _mm_loadu_pd(&X[k])), _mm_mul_pd(z, _mm_loadu_pd(&Z[k])));
    out |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmple_pd(v, limit))) << k;
  }
#else
  for (int k = 0; k < 3 * kSensorCount; ++k)
    out |= static_cast<std::uint32_t>(m.X * X[k] + m.Z * Z[k] <= -Reach) << k;
#endif
  return ~(out | out >> kSensorCount | out >> 2 * kSensorCount) & ((1u << kSensorCount) - 1u);
}

void CSimulation::SetFrame(CRobot& r) {
  // The same angle gives the same rotation: a robot driving straight on
  // needs no new sine and cosine.
  const double heading = r.Start.Heading + r.Body.rotY;
  if (std::bit_cast<std::uint64_t>(heading) != std::bit_cast<std::uint64_t>(r.HeadingDegrees)) {
    r.Heading = CRotation::FromDegrees(heading);
    r.HeadingDegrees = heading;
  }
  r.Center = r.Start.Position + r.StartRotation.Apply({r.Body.x, r.Body.z});
}

void CSimulation::UpdateFrame(CRobot& r) {
  SetFrame(r);
  Centers[r.Index] = r.Center;
  if (Robots.size() > kCrowd) Crowd.Move(r.Index, r.Center);
  NearOf = nullptr;
}

template <class F>
void CSimulation::ForOthersNear(const CRobot& r, double reach, F&& visit) {
  if (Robots.size() <= kCrowd) {
    for (const auto& other : Robots)
      if (other.get() != &r) visit(other->Index, other->Center);
    return;
  }
  Crowd.VisitNeighbours(r.Index, reach, [&](std::uint32_t id) { visit(id, Centers[id]); });
}

CRobot& CSimulation::AddRobot(const CRobotStart& start, CPluginObject plugin) {
  TrivaneInterface* object = plugin.get();
  CRobot& r = AddRobot(start, object);
  r.Owned = std::move(plugin);
  return r;
}

CRobot& CSimulation::AddRobot(const CRobotStart& start, TrivaneInterface* plugin) {
  auto robot = std::make_unique<CRobot>();
  robot->Start = start;
  robot->StartRotation = CRotation::FromDegrees(start.Heading);
  for (SensorRecord& s : robot->Sensors) s.distance = kNoObstacle;
  robot->Index = static_cast<std::uint32_t>(Robots.size());
  SetFrame(*robot);
  Crowd.Add(robot->Center);
  Centers.push_back(robot->Center);
  Shade.push_back(0xffffffffu);
  Gathered.emplace_back();
  // The grid follows the robots' moves once there are many: bring it up to date.
  if (Robots.size() == kCrowd)
    for (std::size_t i = 0; i < Robots.size(); ++i)
      Crowd.Move(static_cast<std::uint32_t>(i), Centers[i]);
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

void CSimulation::Attach(CRobot& r, TrivaneInterface* plugin) {
  r.Plugin = plugin;
  r.LentBody = r.Body;
  plugin->SetSensors(r.Sensors.data(), kSensorCount);
  plugin->SetBody(&r.LentBody);
}

void CSimulation::RefreshSensors(CRobot& r) {
  const double radius = Sensors.Radius;
  const double range = Sensors.Range;
  const std::vector<CPrimitive>& items = Obstacles.Primitives();
  // What the cells around the robot list changes only when it enters other cells.
  CGathered& g = Gathered[r.Index];
  const std::array<int, 4> cells = Obstacles.CellsNear(r.Center, radius + range);
  if (!g.Valid || cells != g.Cells) {
    Obstacles.GatherCells(cells, g.Items);
    g.Cells = cells;
    g.Valid = true;
  }
  Near.assign(g.Items.begin(), g.Items.end());
  // Keep only what a ray from the rim can reach: within radius + range of the centre.
  std::size_t kept = 0;
  for (std::uint32_t id : Near) {
    const CPrimitive& p = items[id];
    const double gap =
        p.IsCircle ? Length(p.A - r.Center) - p.Radius : DistanceToSegment(r.Center, p.A, p.B);
    if (gap <= radius + range) Near[kept++] = id;
  }
  Near.resize(kept);
  NearRobots.clear();
  NearMasks.clear();
  const double robotReach = radius + range + radius;
  const CRotation h = r.Heading;
  NearIds.clear();
  ForOthersNear(r, robotReach, [&](std::uint32_t id, CVec2 center) {
    const CVec2 d = center - r.Center;
    if (Dot(d, d) < robotReach * robotReach) {
      NearRobots.push_back(center);
      NearIds.push_back(id);
    }
  });
  for (CVec2 c : NearRobots) {
    // Its offset in the body frame (the heading's inverse rotation).
    const CVec2 d = c - r.Center;
    const CVec2 local{h.Cos * d.X - h.Sin * d.Z, h.Sin * d.X + h.Cos * d.Z};
    NearMasks.push_back(Fans.Use ? Fans.Mask(local) : 0xffu);
  }
  NearOf = &r;
  // The sensors some nearby robot may show: without obstacles near, the
  // others see nothing and read nothing.
  std::uint32_t seeRobots = 0;
  for (std::uint32_t mask : NearMasks) seeRobots |= mask;
  const int n = Sensors.RaysPerSensor;
  std::array<CVec2, kSensorCount> origins;
  for (int i = 0; i < kSensorCount; ++i) {
    const CVec2 origin = r.Center + r.Heading.Apply(Sensors.Rim[i]);
    origins[i] = origin;
    double best = kNoHit;
    EObstacleKind kind = EObstacleKind::None;
    if (!Near.empty() || (seeRobots >> i & 1u)) {
      // Circles this sensor cannot see within its range are left out: a ray
      // from a point farther than range + radius (and a millionth more, far
      // beyond rounding) from a circle's centre meets it, if at all, beyond
      // the range, which changes no reading. Segments all stay, in order.
      SensorNear.clear();
      for (std::uint32_t id : Near) {
        const CPrimitive& p = items[id];
        if (p.IsCircle && !WithinReach(origin, p.A, range + p.Radius)) continue;
        SensorNear.push_back(id);
      }
      SensorRobots.clear();
      for (std::size_t j = 0; j < NearRobots.size(); ++j)
        if ((NearMasks[j] >> i & 1u) && WithinReach(origin, NearRobots[j], range + radius))
          SensorRobots.push_back(NearRobots[j]);
      for (int k = 0; k < n; ++k) {
        const CVec2 dir = r.Heading.Apply(Sensors.Rays[i * n + k]);
        for (std::uint32_t id : SensorNear) {
          const CPrimitive& p = items[id];
          const double t = p.IsCircle ? RayToCircle(origin, dir, p.A, p.Radius)
                                      : RayToSegmentQuick(origin, dir, p.A, p.B);
          if (t < best) best = t, kind = items[id].Kind;
        }
        for (CVec2 c : SensorRobots) {
          const double t = RayToCircle(origin, dir, c, radius);
          if (t < best) best = t, kind = EObstacleKind::Robot;
        }
      }
      if (Sensors.Cone) {
        const CSensorCone cone{r.Center, origin, r.Heading.Apply(Sensors.Direction[i]),
                               r.Heading.Apply(Sensors.Rays[i * n]),
                               r.Heading.Apply(Sensors.Rays[i * n + n - 1])};
        NearestInCone(cone, items, SensorNear, SensorRobots, radius, best, kind);
      }
    }
    if (best <= range) {
      r.Sensors[i].distance = best;
      r.Seen[i] = kind;
    } else {
      r.Sensors[i].distance = kNoObstacle;
      r.Seen[i] = EObstacleKind::None;
    }
    r.Sensors[i].light = 0.0;
  }
  for (const CLight& light : WorldData.Lights) {
    if (Occluded(r, light.Position)) continue;
    for (int i = 0; i < kSensorCount; ++i)
      r.Sensors[i].light +=
          LightContribution(light, origins[i], r.Heading.Apply(Sensors.Direction[i]));
  }
  for (SensorRecord& s : r.Sensors) s.light = std::min(s.light, 1.0);
}

bool CSimulation::Occluded(const CRobot& r, CVec2 p) {
  const CVec2 d = p - r.Center;
  // In a crowd the robot that was in the way last time, then the robots
  // right around, which the sensors just listed, are the likeliest to stand
  // in the way: they are tried first, with the same test as below (the
  // answer is the same in any order).
  const bool crowd = Robots.size() > kCrowd;
  auto blocksAt = [&](CVec2 c) { return RayToCircle(r.Center, d, c, Sensors.Radius) < 1.0; };
  std::uint32_t& shade = Shade[r.Index];
  if (crowd && shade < Robots.size() && shade != r.Index && blocksAt(Centers[shade])) return true;
  if (crowd && NearOf == &r)
    for (std::size_t j = 0; j < NearRobots.size(); ++j)
      if (blocksAt(NearRobots[j])) {
        shade = NearIds[j];
        return true;
      }
  const std::vector<CPrimitive>& items = Obstacles.Primitives();
  // Anything that crosses the line is listed in a cell the walk visits, so
  // a small world may as well test all it has.
  if (items.size() <= kFewPrimitives) {
    for (const CPrimitive& item : items)
      if (CutsBeforeEnd(item, r.Center, d)) return true;
  } else if (Obstacles.VisitAlong(r.Center, p, [&](std::uint32_t id) {
               return CutsBeforeEnd(items[id], r.Center, d);
             })) {
    return true;
  }
  if (!crowd) {
    for (const auto& other : Robots)
      if (other.get() != &r && blocksAt(other->Center)) return true;
    return false;
  }
  return Crowd.VisitAlong(r.Center, p, [&](std::uint32_t id) {
    if (id == r.Index || !blocksAt(Centers[id])) return false;
    shade = id;
    return true;
  });
}

double CSimulation::SweepFraction(const CRobot& r, CVec2 d) {
  const double length = MoveLength(d);
  double scale = 1.0;
  if (length > kLongestSweep) {
    scale = kLongestSweep / length;
    d = d * scale;
  }
  const double radius = Sensors.Radius;
  const std::vector<CPrimitive>& items = Obstacles.Primitives();
  double best = kNoHit;
  auto sweep = [&](std::uint32_t id) {
    const CPrimitive& p = items[id];
    const double t = p.IsCircle ? SweepDiscToCircle(r.Center, d, radius, p.A, p.Radius)
                                : SweepDiscToSegment(r.Center, d, radius, p.A, p.B);
    best = std::min(best, t);
    return false;
  };
  auto sweepRobot = [&](const CRobot& other) {
    if (&other != &r)
      best = std::min(best, SweepDiscToCircle(r.Center, d, radius, other.Center, radius));
  };
  // Only what the disc can touch within the move matters (the rest gives
  // more than 1), and for a move of at most half the sensor range all of it
  // lies in what the robot's sensors just gathered from where it stands.
  if (NearOf == &r && length <= 0.5 * Sensors.Range) {
    for (std::uint32_t id : Near) sweep(id);
    for (CVec2 c : NearRobots)
      best = std::min(best, SweepDiscToCircle(r.Center, d, radius, c, radius));
  } else {
    Obstacles.VisitAlong(r.Center, r.Center + d, sweep);
    for (const auto& other : Robots) sweepRobot(*other);
  }
  return best > 1.0 ? kNoHit : best * scale;
}

void CSimulation::ApplyMove(CRobot& r, const std::array<double, 6>& delta) {
  r.Events = 0;
  r.Delta = delta;
  BodyRecord& b = r.Body;
  const double next[6] = {b.x + delta[0],    b.y + delta[1],    b.z + delta[2],
                          b.rotX + delta[3], b.rotY + delta[4], b.rotZ + delta[5]};
  bool finite = true, zero = true, wasZero = true;
  const double now[6] = {b.x, b.y, b.z, b.rotX, b.rotY, b.rotZ};
  for (int k = 0; k < 6; ++k) {
    finite = finite && std::isfinite(delta[k]) && std::isfinite(next[k]);
    zero = zero && next[k] == 0.0;
    wasZero = wasZero && now[k] == 0.0;
  }
  if (!finite) {
    r.Events |= kEventNonFinite;
    ++r.NonFinite;
    return;
  }
  if (zero) {
    b = {next[0], next[1], next[2], next[3], next[4], next[5]};
    if (!wasZero) {
      r.Events |= kEventReturn;
      ++r.Returns;
    }
    UpdateFrame(r);
    return;
  }
  const CVec2 local{delta[0], delta[2]};
  if (local.X != 0.0 || local.Z != 0.0) {
    const CVec2 d = r.StartRotation.Apply(local);
    const double length = MoveLength(d);
    const double t = SweepFraction(r, d);
    if (t <= 1.0) {
      const double f = std::max(0.0, t - kSkin / length);
      r.Events |= kEventBump;
      ++r.Bumps;
      b.x = b.x + f * delta[0];
      b.z = b.z + f * delta[2];
      r.Travelled += f * length;
    } else {
      b.x = next[0];
      b.z = next[2];
      r.Travelled += length;
    }
  }
  b.y = next[1];
  b.rotX = next[3];
  b.rotY = next[4];
  b.rotZ = next[5];
  UpdateFrame(r);
}

namespace {

// One robot's calls of a tick: Step, then the six outputs.
struct CStepCall {
  TrivaneInterface* Plugin;
  int Ms;
  std::array<double, 6> Out;
};

void StepAndRead(void* context) {
  CStepCall& c = *static_cast<CStepCall*>(context);
  TrivaneInterface* p = c.Plugin;
  p->Step(c.Ms);
  c.Out = {p->GetMoveX(), p->GetMoveY(), p->GetMoveZ(),
           p->GetTurnX(), p->GetTurnY(), p->GetTurnZ()};
}

}  // namespace

void CSimulation::Tick() {
  for (std::size_t i = 0; i < Robots.size(); ++i) {
    CRobot& r = *Robots[i];
    RefreshSensors(r);
    r.LentBody = r.Body;
    EnterFolder(r);
    CStepCall call{r.Plugin, Ms, {}};
    InCall = static_cast<std::ptrdiff_t>(i);
    try {
      CallPlugin(StepAndRead, &call);
    } catch (const CPluginFault& fault) {
      // Abandoned, not released: after a fault its state is unknown. Kept
      // where it can be found, since it is gone only when the process is.
      static auto* abandoned = new std::vector<TrivaneInterface*>;
      if (r.Owned) abandoned->push_back(r.Owned.release());
      r.Plugin = nullptr;
      InCall = -1;
      throw CRobotFault(i, fault.what(), fault.Signal);
    }
    InCall = -1;
    ApplyMove(r, call.Out);
    r.LentBody = r.Body;
  }
  ++TickCount;
}

void CSimulation::SetRobotFolder(std::size_t robot, int folder) {
  CRobot& r = *Robots[robot];
  if (r.Folder >= 0) ::close(r.Folder);
  r.Folder = folder;
}

void CSimulation::EnterFolder(const CRobot& r) {
  if (r.Folder >= 0 && ::fchdir(r.Folder) != 0) {
    // Stays where it is: the folder was made and opened, so this does not happen.
  }
}
