#include "Simulation.h"

#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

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

// Whether the ray o + t d meets the primitive before t = 1, given its edge
// e = b - a.
inline bool CutsBeforeEnd(const CPrimitive& p, const CVec2& e, const CVec2& o, const CVec2& d) {
  return p.IsCircle ? RayToCircle(o, d, p.A, p.Radius) < 1.0
                    : SegmentCutsBeforeEnd(o, d, p.A, p.B, e);
}

// RayToCircle(o, d, c, r) < 1.0, the same answer, without the square root
// and the division when the circle's centre lies ahead within half the ray:
// the entry parameter, (-b - sqrt(disc)) / a rounded, is then at most -b / a
// rounded (rounding keeps order), and that is at most 0.5.
inline bool CircleCutsBeforeEnd(CVec2 o, CVec2 d, CVec2 c, double r) {
  const CVec2 m = o - c;
  if (Dot(m, m) <= r * r) return true;
  const double b = Dot(m, d);
  if (b >= 0.0) return false;
  const double a = Dot(d, d);
  const double disc = b * b - a * (Dot(m, m) - r * r);
  if (disc < 0.0) return false;
  if (-b <= 0.5 * a) return true;
  return (-b - std::sqrt(disc)) / a < 1.0;
}

// to[k] = h.Apply(from[k]) for k < n, the same products and sums in the same
// order (SSE2: both of a vector's coordinates at once; for the eight rim
// points and directions, fewer instructions than the plain loop, though not
// for the fan's rays, whose loop the compiler unrolls better).
inline void TurnAll(const CRotation& h, const CVec2* from, CVec2* to, std::size_t n) {
#if defined(__SSE2__)
  static_assert(sizeof(CVec2) == 2 * sizeof(double));
  const __m128d first = _mm_set_pd(-h.Sin, h.Cos), second = _mm_set_pd(h.Cos, h.Sin);
#pragma GCC unroll 8
  for (std::size_t k = 0; k < n; ++k) {
    const __m128d v = _mm_loadu_pd(&from[k].X);
    const __m128d turned = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(v, v), first),
                                      _mm_mul_pd(_mm_unpackhi_pd(v, v), second));
    _mm_storeu_pd(&to[k].X, turned);
  }
#else
  for (std::size_t k = 0; k < n; ++k) to[k] = h.Apply(from[k]);
#endif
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
  // The lists for the line to a light in a small world.
  const bool few = Obstacles.Primitives().size() <= kFewPrimitives;
  for (const CPrimitive& p : Obstacles.Primitives()) {
    const auto id = static_cast<std::uint32_t>(SegmentEdge.size());
    if (few && p.IsCircle) FewCircles.push_back(id);
    if (few && !p.IsCircle) FewSegments.push_back({p.A, p.B - p.A, id});
    SegmentEdge.push_back(p.B - p.A);
    SegmentLength.push_back(Length(p.B - p.A));
    Magnitude = std::max(Magnitude, std::fabs(p.A.X) + std::fabs(p.A.Z) + std::fabs(p.B.X) +
                                        std::fabs(p.B.Z) + p.Radius);
  }
  // Side by side, an even number of them.
  for (std::size_t k = 0; k < FewSegments.size() + FewSegments.size() % 2; ++k) {
    const bool pad = k == FewSegments.size();
    FewLines.AX.push_back(pad ? 0.0 : FewSegments[k].A.X);
    FewLines.AZ.push_back(pad ? 0.0 : FewSegments[k].A.Z);
    FewLines.EX.push_back(pad ? 0.0 : FewSegments[k].E.X);
    FewLines.EZ.push_back(pad ? 0.0 : FewSegments[k].E.Z);
  }
  // Which side of its edges' lines each cone's axis lies on, the same in the
  // body frame as turned, unless an edge lies almost along the axis: the
  // exact cross product of two vectors turned alike is theirs times
  // cos^2 + sin^2 = 1 +- 2^-51, and the turned vectors and their computed
  // cross product are a few units of 2^-52 off, against a cross product of
  // unit vectors of at least 1e-6.
  const int n = Sensors.RaysPerSensor;
  SidesKept =
      Sensors.Cone && n >= 2 && Sensors.Rays.size() == static_cast<std::size_t>(kSensorCount * n);
  auto unit = [](CVec2 v) { return std::fabs(Dot(v, v) - 1.0) <= 1.0e-9; };
  for (int i = 0; SidesKept && i < kSensorCount; ++i) {
    const CVec2 axis = Sensors.Direction[i], first = Sensors.Rays[i * n],
                last = Sensors.Rays[i * n + n - 1];
    const double f = Cross(first, axis), l = Cross(last, axis);
    SidesKept =
        unit(axis) && unit(first) && unit(last) && std::fabs(f) >= 1.0e-6 && std::fabs(l) >= 1.0e-6;
    LayoutSides[i] = {f < 0.0 ? -1.0 : 1.0, l < 0.0 ? -1.0 : 1.0};
  }
  RayBest.resize(static_cast<std::size_t>(std::max(Sensors.RaysPerSensor, 0)));
  RayKind.resize(RayBest.size());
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
  // Two lines at a time, the same products and sum; four answers gathered
  // into one mask at a time.
  const __m128d x = _mm_set1_pd(m.X), z = _mm_set1_pd(m.Z), limit = _mm_set1_pd(-Reach);
  auto beyond = [&](int k) {
    const __m128d v =
        _mm_add_pd(_mm_mul_pd(x, _mm_loadu_pd(&X[k])), _mm_mul_pd(z, _mm_loadu_pd(&Z[k])));
    return _mm_castpd_ps(_mm_cmple_pd(v, limit));
  };
#pragma GCC unroll 8
  for (int k = 0; k < 3 * kSensorCount; k += 4) {
    const __m128 four = _mm_shuffle_ps(beyond(k), beyond(k + 2), _MM_SHUFFLE(3, 1, 3, 1));
    out |= static_cast<std::uint32_t>(_mm_movemask_ps(four)) << k;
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
    r.Heading.SetDegrees(heading);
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
  NearRobots.resize(Centers.size());
  NearIds.resize(Centers.size());
  Shade.push_back(0xffffffffu);
  ShadeItem.push_back(0xffffffffu);
  Gathered.emplace_back();
  TurnedOf.emplace_back();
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

CSimulation::CTurned& CSimulation::Turned(const CRobot& r) {
  // Rotated only when the heading's rotation changed: the same rotation
  // gives the same vectors.
  CTurned& t = TurnedOf[r.Index];
  if (t.Valid &&
      std::bit_cast<std::uint64_t>(t.Heading.Cos) == std::bit_cast<std::uint64_t>(r.Heading.Cos) &&
      std::bit_cast<std::uint64_t>(t.Heading.Sin) == std::bit_cast<std::uint64_t>(r.Heading.Sin))
    return t;
  const CRotation h = r.Heading;
  t.Valid = true;
  t.RaysValid = false;
  t.Heading = h;
  TurnAll(h, Sensors.Rim.data(), t.Rim.data(), kSensorCount);
  TurnAll(h, Sensors.Direction.data(), t.Direction.data(), kSensorCount);
  return t;
}

void CSimulation::TurnRays(CTurned& t) {
  if (t.RaysValid) return;
  t.RaysValid = true;
  t.Rays.resize(Sensors.Rays.size());
  const CRotation h = t.Heading;
  const CVec2* from = Sensors.Rays.data();
  CVec2* to = t.Rays.data();
#pragma GCC unroll 8
  for (std::size_t k = 0; k < t.Rays.size(); ++k) to[k] = h.Apply(from[k]);
  const int n = Sensors.RaysPerSensor;
  if (!Sensors.Cone || SidesKept) return;
  for (int i = 0; i < kSensorCount; ++i)
    t.Sides[i] = ConeSides({{}, {}, t.Direction[i], to[i * n], to[i * n + n - 1]});
}

bool CSimulation::SameCells(CGathered& g, const CVec2& c, double reach) const {
  // CellsNear is monotone in each coordinate of the centre (each step of it
  // is: a difference, a quotient by the cell size, floor, the clamp), so
  // every centre of a box whose two extreme corners give these cells gives
  // them too.
  if (g.Valid && c.X >= g.Low.X && c.X <= g.High.X && c.Z >= g.Low.Z && c.Z <= g.High.Z)
    return true;
  const std::array<int, 4> cells = Obstacles.CellsNear(c, reach);
  const bool same = g.Valid && cells == g.Cells;
  g.Cells = cells;
  g.Valid = true;
  g.Low = g.High = c;
  if (cells[0] < 0 || !std::isfinite(c.X) || !std::isfinite(c.Z)) return same;
  // Try the box up to just short of the next cell borders the square's
  // sides meet; kept only if its corners give the same cells.
  const CGrid& grid = Obstacles.Cells();
  const double step = grid.Cell * 1.0e-6;
  auto border = [&](double origin, int cell) { return origin + cell * grid.Cell; };
  const CVec2 low{
      std::max(border(grid.Origin.X, cells[0]) + reach, border(grid.Origin.X, cells[2]) - reach) +
          step,
      std::max(border(grid.Origin.Z, cells[1]) + reach, border(grid.Origin.Z, cells[3]) - reach) +
          step};
  const CVec2 high{std::min(border(grid.Origin.X, cells[0] + 1) + reach,
                            border(grid.Origin.X, cells[2] + 1) - reach) -
                       step,
                   std::min(border(grid.Origin.Z, cells[1] + 1) + reach,
                            border(grid.Origin.Z, cells[3] + 1) - reach) -
                       step};
  if (low.X <= c.X && c.X <= high.X && low.Z <= c.Z && c.Z <= high.Z &&
      Obstacles.CellsNear(low, reach) == cells && Obstacles.CellsNear(high, reach) == cells)
    g.Low = low, g.High = high;
  return same;
}

void CSimulation::RefreshSensors(CRobot& r) {
  // The default fan of three rays with the counts of the ray loops known
  // (unrolled, the rays' nearest hits kept in registers).
  if (Sensors.RaysPerSensor == 3)
    RefreshSensorsWith<3>(r);
  else
    RefreshSensorsWith<0>(r);
}

template <int kRays>
void CSimulation::RefreshSensorsWith(CRobot& r) {
  const double radius = Sensors.Radius;
  const double range = Sensors.Range;
  const std::vector<CPrimitive>& items = Obstacles.Primitives();
  // What the cells around the robot list changes only when it enters other cells.
  CGathered& g = Gathered[r.Index];
  if (!SameCells(g, r.Center, radius + range)) {
    Obstacles.GatherCells(g.Cells, g.Items);
    g.From.assign(g.Items.size(), CVec2{});
    g.Budget.assign(g.Items.size(), -1.0);
  }
  // Keep only what a ray from the rim can reach: within radius + range of
  // the centre. An item found out of reach stays so while the robot moves
  // less than its gap's excess: a gap changes by at most the move (the
  // distance to a point set changes no faster), and the computed gaps by
  // at most roundings of the coordinates' size, which `slack` bounds many
  // millions of times over.
  const double reach = radius + range;
  const double gapSlack =
      1.0e-9 * (1.0 + Magnitude + std::fabs(r.Center.X) + std::fabs(r.Center.Z) + reach);
  Near.clear();
  for (std::size_t k = 0; k < g.Items.size(); ++k) {
    const std::uint32_t id = g.Items[k];
    const CVec2 moved = r.Center - g.From[k];
    if (std::fabs(moved.X) + std::fabs(moved.Z) < g.Budget[k]) continue;
    const CPrimitive& p = items[id];
    const double gap =
        p.IsCircle ? Length(p.A - r.Center) - p.Radius : DistanceToSegment(r.Center, p.A, p.B);
    if (gap <= reach) {
      Near.push_back(id);
      g.Budget[k] = -1.0;
    } else {
      g.From[k] = r.Center;
      g.Budget[k] = (gap - reach) * (1.0 - 1.0e-9) - 2.0 * gapSlack;
    }
  }
  const double robotReach = radius + range + radius;
  const CRotation h = r.Heading;
  // The other robots within sensing reach, written in place (the lists have
  // room for every robot) and counted only when kept.
  NearCount = 0;
  CVec2* const nearRobots = NearRobots.data();
  std::uint32_t* const nearIds = NearIds.data();
  auto take = [&](std::uint32_t id, CVec2 center) {
    const CVec2 d = center - r.Center;
    nearRobots[NearCount] = center;
    nearIds[NearCount] = id;
    NearCount += Dot(d, d) < robotReach * robotReach ? 1 : 0;
  };
  std::span<const std::uint32_t> neighbours;
  if (Robots.size() > kCrowd && Crowd.NeighbourList(r.Index, robotReach, neighbours)) {
    const CVec2* const centers = Centers.data();
    for (std::uint32_t id : neighbours) take(id, centers[id]);
  } else {
    ForOthersNear(r, robotReach, take);
  }
  NearOf = &r;
  CTurned& turned = Turned(r);
  // Each sensor's list of the nearby robots it may show: those its fan's
  // mask lets through and whose centre lies within range + radius (and a
  // millionth) of its rim point, in the order of NearRobots. A robot
  // farther away is met by a ray, if at all, beyond the range, and lies
  // beyond the range for the cone too, which changes no reading.
  const std::size_t nearCount = NearCount;
  if (SensorRobots.size() < kSensorCount * nearCount) SensorRobots.resize(kSensorCount * nearCount);
  std::array<std::uint32_t, kSensorCount> robotsOf{};
  std::uint32_t seeRobots = 0;
  if (nearCount != 0) {
    std::array<double, kSensorCount> rimX, rimZ;
#pragma GCC unroll 8
    for (int i = 0; i < kSensorCount; ++i)
      rimX[i] = r.Center.X + turned.Rim[i].X, rimZ[i] = r.Center.Z + turned.Rim[i].Z;
    const double limit = (range + radius) * (1.0 + 1.0e-6);
    for (std::size_t j = 0; j < nearCount; ++j) {
      const CVec2 c = NearRobots[j];
      // The sensors its fan's mask lets through, from its offset in the body
      // frame (the heading's inverse rotation).
      const CVec2 d = c - r.Center;
      const CVec2 local{h.Cos * d.X - h.Sin * d.Z, h.Sin * d.X + h.Cos * d.Z};
      std::uint32_t bits = Fans.Use ? Fans.Mask(local) : 0xffu;
      if (bits == 0) continue;
      std::uint32_t within = 0;
      // WithinReach for each rim point, |rim point - centre|^2 kept.
      alignas(16) std::array<double, kSensorCount> apart;
#if defined(__SSE2__)
      // Two sensors at a time, the same products and sums.
      const __m128d cx = _mm_set1_pd(c.X), cz = _mm_set1_pd(c.Z);
      const __m128d bound = _mm_set1_pd(limit * limit);
#pragma GCC unroll 8
      for (int i = 0; i < kSensorCount; i += 2) {
        const __m128d mx = _mm_sub_pd(_mm_loadu_pd(&rimX[i]), cx);
        const __m128d mz = _mm_sub_pd(_mm_loadu_pd(&rimZ[i]), cz);
        const __m128d mm = _mm_add_pd(_mm_mul_pd(mx, mx), _mm_mul_pd(mz, mz));
        _mm_store_pd(&apart[i], mm);
        within |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(mm, bound))) << i;
      }
#else
      for (int i = 0; i < kSensorCount; ++i) {
        const CVec2 m = CVec2{rimX[i], rimZ[i]} - c;
        apart[i] = Dot(m, m);
        within |= static_cast<std::uint32_t>(apart[i] < limit * limit) << i;
      }
#endif
      bits &= within;
      seeRobots |= bits;
      for (; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        SensorRobots[i * nearCount + robotsOf[i]++] = {c, apart[i]};
      }
    }
  }
  // Without obstacles near, a sensor that shows no robot reads nothing.
  if (!Near.empty() || seeRobots != 0) TurnRays(turned);
  const int n = kRays > 0 ? kRays : Sensors.RaysPerSensor;
  // A segment whose line passes farther than `lineReach` from a rim point
  // gives that sensor no reading: each ray's parameter then exceeds the
  // range (|Cross(w, e)| is |e| times the line's distance, and
  // |Cross(d, e)| <= |d| |e| with |d| = 1 up to a few roundings), and so
  // does the nearest point of the segment inside the cone (it lies on the
  // line up to roundings of the coordinates' size, which `slack` bounds
  // many millions of times over). A candidate beyond the range changes no
  // reading: a reading takes the nearest candidate only when it lies within
  // the range.
  const double slack =
      1.0e-9 * (1.0 + Magnitude + std::fabs(r.Center.X) + std::fabs(r.Center.Z) + radius);
  const double lineReach = (range + slack) * (1.0 + 1.0e-9);
  constexpr std::size_t kKept = kRays > 0 ? kRays : 1;
  std::array<double, kKept> bestOfRay;
  std::array<EObstacleKind, kKept> kindOfRay;
  double* const rayBest = kRays > 0 ? bestOfRay.data() : RayBest.data();
  EObstacleKind* const rayKind = kRays > 0 ? kindOfRay.data() : RayKind.data();
  // Every sensor reads nothing, unless it has something to look at: with
  // obstacles near, any sensor; without, those that show a robot.
#pragma GCC unroll 8
  for (int i = 0; i < kSensorCount; ++i) {
    r.Sensors[i].distance = kNoObstacle;
    r.Seen[i] = EObstacleKind::None;
    r.Sensors[i].light = 0.0;
  }
  const std::uint32_t everySensor = (1u << kSensorCount) - 1u;
  for (std::uint32_t busy = Near.empty() ? seeRobots : everySensor; busy != 0; busy &= busy - 1) {
    const int i = std::countr_zero(busy);
    const CVec2 origin = r.Center + turned.Rim[i];
    double best = kNoHit;
    EObstacleKind kind = EObstacleKind::None;
    const CVec2* dirs = turned.Rays.data() + static_cast<std::size_t>(i) * n;
    // What this sensor may see, with the parts its rays share.
    if (Seeing.size() < Near.size()) Seeing.resize(Near.size());
    CSeeing* const seeing = Seeing.data();
    std::size_t seen = 0;
    for (std::uint32_t id : Near) {
      const CPrimitive& p = items[id];
      if (p.IsCircle) {
        // Circles this sensor cannot see within its range are left out: a
        // ray from a point farther than range + radius (and a millionth
        // more, far beyond rounding) from a circle's centre meets it, if at
        // all, beyond the range, which changes no reading.
        if (!WithinReach(origin, p.A, range + p.Radius)) continue;
        const CVec2 m = origin - p.A;
        seeing[seen++].Set(id, m, Dot(m, m) - p.Radius * p.Radius,
                           Dot(m, m) <= p.Radius * p.Radius);
      } else {
        const CVec2 w = p.A - origin;
        const double tn = Cross(w, SegmentEdge[id]);
        // Written either way, counted only when kept: which it is varies
        // from sensor to sensor.
        seeing[seen].Set(id, w, tn, false);
        seen += std::fabs(tn) > lineReach * SegmentLength[id] ? 0 : 1;
      }
    }
    const std::span<const CSensorRobot> robots(SensorRobots.data() + i * nearCount, robotsOf[i]);
    // Nothing to look at reads nothing.
    if (seen != 0 || !robots.empty()) {
      // The nearest point inside the cone of what the sensor gathered: an
      // obstacle between the rays is seen as well as one on them. Its
      // candidates come after the rays', so they win only when nearer.
      double coneBest = kNoHit;
      EObstacleKind coneKind = EObstacleKind::None;
      if (Sensors.Cone) {
        const CSensorCone cone{r.Center, origin, turned.Direction[i], dirs[0], dirs[n - 1]};
        const CConeSides sides = SidesKept ? LayoutSides[i] : turned.Sides[i];
        for (const CSeeing& s : std::span(seeing, seen)) {
          const CPrimitive& p = items[s.Id];
          const double d =
              p.IsCircle ? ConeToCircle(cone, sides, p.A, p.A - r.Center, p.Radius)
                         : ConeToSegment(cone, sides, p.A, p.B, p.A - r.Center, p.B - r.Center);
          if (d < coneBest) coneBest = d, coneKind = p.Kind;
        }
        // ConeToCircle, with the robot's |centre - rim point|^2 (its
        // coordinates' differences squared: the same bits either way round).
        for (const CSensorRobot& s : robots) {
          const CVec2 m = s.Center - r.Center;
          if (sides.First * Cross(cone.First, m) < 0.0 || sides.Last * Cross(cone.Last, m) < 0.0)
            continue;
          const double d = std::sqrt(s.Apart);
          const double gap = d <= radius ? 0.0 : d - radius;
          if (gap < coneBest) coneBest = gap, coneKind = EObstacleKind::Robot;
        }
      }
      // The rays' nearest hits, ray by ray, each taking what it meets in the
      // order of the lists, so that ties go as when ray k is tested against
      // everything before ray k + 1. A segment's hit above the range, above
      // the cone's nearest or above the ray's nearest so far can be neither
      // the reading nor its kind, and is left out without dividing.
      const double limit = std::min(range, coneBest);
#pragma GCC unroll 4
      for (int k = 0; k < n; ++k) rayBest[k] = kNoHit, rayKind[k] = EObstacleKind::None;
      for (const CSeeing& s : std::span(seeing, seen)) {
        const CPrimitive& p = items[s.Id];
        if (!p.IsCircle) {
          const CVec2 e = SegmentEdge[s.Id];
#pragma GCC unroll 4
          for (int k = 0; k < n; ++k) {
            const double t = RayToSegmentWithin(s.W, e, s.N, dirs[k], std::min(limit, rayBest[k]));
            if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = p.Kind;
          }
        } else {
#pragma GCC unroll 4
          for (int k = 0; k < n; ++k) {
            const double t = s.Inside ? 0.0 : RayFromOutsideCircle(s.W, s.N, dirs[k]);
            if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = p.Kind;
          }
        }
      }
      // RayToCircle for each ray and robot, the robot's offset and |m|^2
      // (its list entry's) shared by all rays: each ray still takes the
      // robots in order.
      const double radius2 = radius * radius;
      for (const CSensorRobot& s : robots) {
        const CVec2 m = origin - s.Center;
        const double mm = s.Apart;
        const bool inside = mm <= radius2;
        const double outside = mm - radius2;
#pragma GCC unroll 4
        for (int k = 0; k < n; ++k) {
          const double t = inside ? 0.0 : RayFromOutsideCircle(m, outside, dirs[k]);
          if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = EObstacleKind::Robot;
        }
      }
#pragma GCC unroll 4
      for (int k = 0; k < n; ++k)
        if (rayBest[k] < best) best = rayBest[k], kind = rayKind[k];
      if (coneBest < best) best = coneBest, kind = coneKind;
    }
    if (best <= range) {
      r.Sensors[i].distance = best;
      r.Seen[i] = kind;
    }
  }
  for (const CLight& light : WorldData.Lights) {
    if (Occluded(r, light.Position)) continue;
#pragma GCC unroll 8
    for (int i = 0; i < kSensorCount; ++i)
      r.Sensors[i].light += LightContribution(light, r.Center + turned.Rim[i], turned.Direction[i]);
  }
#pragma GCC unroll 8
  for (SensorRecord& s : r.Sensors) s.light = std::min(s.light, 1.0);
}

bool CSimulation::Occluded(const CRobot& r, const CVec2& p) {
  const CVec2 d = p - r.Center;
  // In a crowd the robot that was in the way last time, then the robots
  // right around, which the sensors just listed, are the likeliest to stand
  // in the way: they are tried first, with the same test as below (the
  // answer is the same in any order).
  const bool crowd = Robots.size() > kCrowd;
  auto blocksAt = [&](CVec2 c) { return CircleCutsBeforeEnd(r.Center, d, c, Sensors.Radius); };
  std::uint32_t& shade = Shade[r.Index];
  if (crowd && shade < Robots.size() && shade != r.Index && blocksAt(Centers[shade])) return true;
  if (crowd && NearOf == &r)
    for (std::size_t j = 0; j < NearCount; ++j)
      if (blocksAt(NearRobots[j])) {
        shade = NearIds[j];
        return true;
      }
  const std::vector<CPrimitive>& items = Obstacles.Primitives();
  // The obstacle that was in the way last time first, with the test the
  // search below gives it.
  std::uint32_t& blocker = ShadeItem[r.Index];
  if (blocker < items.size() && CutsBeforeEnd(items[blocker], SegmentEdge[blocker], r.Center, d))
    return true;
  // Anything that crosses the line is listed in a cell the walk visits, so
  // a small world may as well test all it has.
  if (items.size() <= kFewPrimitives) {
    // Each segment with its edge b - a worked out once, then each circle.
#if defined(__SSE2__)
    // Two segments at a time, the early answers of SegmentCutsBeforeEnd
    // with the same products and sums: a segment they tell apart is one it
    // would answer false for; the rest get the whole test. The list is
    // padded with a segment of no length, which they tell apart.
    const __m128d dx = _mm_set1_pd(d.X), dz = _mm_set1_pd(d.Z);
    const __m128d px = _mm_set1_pd(r.Center.X), pz = _mm_set1_pd(r.Center.Z);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    const __m128d smallest = _mm_set1_pd(0x1p-100), tinyScale = _mm_set1_pd(0x1p-900);
    const __m128d above = _mm_set1_pd(1.0 + 0x1p-50);
    for (std::size_t k = 0; k + 1 < FewLines.AX.size(); k += 2) {
      const __m128d ex = _mm_loadu_pd(&FewLines.EX[k]), ez = _mm_loadu_pd(&FewLines.EZ[k]);
      const __m128d wx = _mm_sub_pd(_mm_loadu_pd(&FewLines.AX[k]), px);
      const __m128d wz = _mm_sub_pd(_mm_loadu_pd(&FewLines.AZ[k]), pz);
      const __m128d den = _mm_sub_pd(_mm_mul_pd(dx, ez), _mm_mul_pd(dz, ex));
      const __m128d num = _mm_sub_pd(_mm_mul_pd(wx, ez), _mm_mul_pd(wz, ex));
      const __m128d un = _mm_sub_pd(_mm_mul_pd(wx, dz), _mm_mul_pd(wz, dx));
      const __m128d size = _mm_and_pd(den, magnitude);
      const __m128d numSize = _mm_and_pd(num, magnitude), unSize = _mm_and_pd(un, magnitude);
      const __m128d tiny = _mm_mul_pd(size, tinyScale);
      const int within = _mm_movemask_pd(_mm_cmplt_pd(numSize, size));
      if (within == 0) continue;
      const int big = _mm_movemask_pd(_mm_cmpge_pd(size, smallest));
      const int behind =
          _mm_movemask_pd(_mm_xor_pd(num, den)) & _mm_movemask_pd(_mm_cmpge_pd(numSize, tiny));
      const int before =
          _mm_movemask_pd(_mm_xor_pd(un, den)) & _mm_movemask_pd(_mm_cmpge_pd(unSize, tiny));
      const int beyond = _mm_movemask_pd(_mm_cmpgt_pd(unSize, _mm_mul_pd(size, above)));
      const int left = within & ~(big & (behind | before | beyond));
      for (int lane = 0; lane < 2; ++lane) {
        if (!(left >> lane & 1) || k + lane >= FewSegments.size()) continue;
        const CSegmentEdge& s = FewSegments[k + lane];
        if (SegmentCutsBeforeEnd(r.Center, d, s.A, items[s.Id].B, s.E)) {
          blocker = s.Id;
          return true;
        }
      }
    }
#else
    for (const CSegmentEdge& s : FewSegments)
      if (SegmentCutsBeforeEnd(r.Center, d, s.A, items[s.Id].B, s.E)) {
        blocker = s.Id;
        return true;
      }
#endif
    for (std::uint32_t id : FewCircles)
      if (RayToCircle(r.Center, d, items[id].A, items[id].Radius) < 1.0) {
        blocker = id;
        return true;
      }
  } else if (Obstacles.VisitAlong(r.Center, p, [&](std::uint32_t id) {
               if (!CutsBeforeEnd(items[id], SegmentEdge[id], r.Center, d)) return false;
               blocker = id;
               return true;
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
  return SweepFraction(r, d, MoveLength(d));
}

double CSimulation::SweepFraction(const CRobot& r, const CVec2& move, double length) {
  CVec2 d = move;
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
    // A robot centred farther than (2 radius + |d|) (1 + 1e-6) away is met,
    // if at all, beyond the move's end: the entry point of a hit or a near
    // miss lies at least |m| - 2 radius along the line, so the exact
    // parameter exceeds 1 by at least a millionth of |m| / |d|, and the
    // computed one is at most 2^-26 |m| / |d| off (a square root of a
    // difference near 0). A parameter above 1 changes nothing.
    const double apart = (2.0 * radius + length) * (1.0 + 1.0e-6);
    for (std::size_t j = 0; j < NearCount; ++j) {
      const CVec2 m = r.Center - NearRobots[j];
      if (Dot(m, m) > apart * apart) continue;
      best = std::min(best, SweepDiscToCircle(r.Center, d, radius, NearRobots[j], radius));
    }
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
  const double now[6] = {b.x, b.y, b.z, b.rotX, b.rotY, b.rotZ};
  double next[6];
  bool finite = true, zero = true, wasZero = true;
#if defined(__SSE2__)
  // Two values at a time, without branches: the same sums; finite is
  // |v| < infinity, false for infinities and not-a-number alike.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  const __m128d infinity = _mm_set1_pd(std::numeric_limits<double>::infinity());
  const __m128d nothing = _mm_setzero_pd();
  int finiteBits = 3, zeroBits = 3, wasZeroBits = 3;
#pragma GCC unroll 3
  for (int k = 0; k < 6; k += 2) {
    const __m128d from = _mm_loadu_pd(&now[k]), by = _mm_loadu_pd(&delta[k]);
    const __m128d to = _mm_add_pd(from, by);
    _mm_storeu_pd(&next[k], to);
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
    if (!wasZero) {
      r.Events |= kEventReturn;
      ++r.Returns;
    }
    UpdateFrame(r);
    return;
  }
  const CVec2 local{delta[0], delta[2]};
  double x = b.x, z = b.z;
  if (local.X != 0.0 || local.Z != 0.0) {
    const CVec2 d = r.StartRotation.Apply(local);
    const double length = MoveLength(d);
    const double t = SweepFraction(r, d, length);
    if (t <= 1.0) {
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
  double* const pose = &b.x;
  _mm_storeu_pd(pose, _mm_set_pd(next[1], x));
  _mm_storeu_pd(pose + 2, _mm_set_pd(next[3], z));
  _mm_storeu_pd(pose + 4, _mm_set_pd(next[5], next[4]));
#else
  b = {x, next[1], z, next[3], next[4], next[5]};
#endif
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
  const double moveX = p->GetMoveX(), moveY = p->GetMoveY(), moveZ = p->GetMoveZ();
  const double turnX = p->GetTurnX(), turnY = p->GetTurnY(), turnZ = p->GetTurnZ();
#if defined(__SSE2__)
  // Two values a store, as ApplyMove reads them: a read of two separate
  // stores waits until both are written.
  _mm_storeu_pd(&c.Out[0], _mm_set_pd(moveY, moveX));
  _mm_storeu_pd(&c.Out[2], _mm_set_pd(turnX, moveZ));
  _mm_storeu_pd(&c.Out[4], _mm_set_pd(turnZ, turnY));
#else
  c.Out = {moveX, moveY, moveZ, turnX, turnY, turnZ};
#endif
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
