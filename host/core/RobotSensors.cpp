#include "RobotSensors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "Raycast.h"

// Speed notes. A refresh is the host's own share of a tick, done for every
// robot: its parts below are forced inline into the one loop over the
// sensors (called out of line, the points passed by value cost more than
// their work), and so are the ray, cone and light tests (Raycast.h,
// SensorCone.h's ConeToSegment, SensorLayout.h's LightContribution: every
// ray of every sensor, eight lights' shares a tick for every robot and
// light, go through them). The scratch lists are written field by field (a
// whole entry built aside and copied in costs a stalled load), and the
// robot's centre, range and radius copied into the refresh's view once, so
// that stores into the lists do not make them be read again.

using sensor_detail::CSeeing;
using sensor_detail::CSensorRobot;

namespace {

// Whether q lies nearer than `reach` to c, give or take a millionth.
inline bool WithinReach(CVec2 q, CVec2 c, double reach) {
  const CVec2 m = q - c;
  const double limit = reach * (1.0 + 1.0e-6);
  return Dot(m, m) < limit * limit;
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

// What a candidate is marked with: its kind, or (when the sensors tell
// which primitive each distance came from) its primitive's index.
template <class TMark>
struct CMarks;
template <>
struct CMarks<EObstacleKind> {
  static constexpr EObstacleKind None = EObstacleKind::None;
  static constexpr EObstacleKind Robot = EObstacleKind::Robot;
  static EObstacleKind Of(const CPrimitive& p, std::uint32_t) { return p.Kind; }
};
template <>
struct CMarks<std::uint32_t> {
  static constexpr std::uint32_t None = kSourceNone;
  static constexpr std::uint32_t Robot = kSourceRobot;
  static std::uint32_t Of(const CPrimitive&, std::uint32_t id) { return id; }
};

// The nearest candidate so far and what it was.
template <class TMark = EObstacleKind>
struct CNearest {
  double Best = kNoHit;
  TMark Kind = CMarks<TMark>::None;
  void Take(double d, TMark kind) {
    if (d < Best) Best = d, Kind = kind;
  }
};

// The nearest point inside the sensor's cone of what it may see: an
// obstacle between the rays is seen as well as one on them.
template <class TMark>
[[gnu::always_inline]] inline CNearest<TMark> ConeNearest(const CSensorCone& cone,
                                                          CConeSides sides,
                                                          std::span<const CSeeing> seeing,
                                                          std::span<const CSensorRobot> robots,
                                                          const std::vector<CPrimitive>& items,
                                                          double radius) {
  CNearest<TMark> out;
  const CVec2 center = cone.Center;
  for (const CSeeing& s : seeing) {
    const CPrimitive& p = items[s.Id];
    const double d = p.IsCircle ? ConeToCircle(cone, sides, p.A, p.A - center, p.Radius)
                                : ConeToSegment(cone, sides, p.A, p.B, p.A - center, p.B - center);
    out.Take(d, CMarks<TMark>::Of(p, s.Id));
  }
  // ConeToCircle, with the robot's |centre - rim point|^2 (its coordinates'
  // differences squared: the same bits either way round).
  for (const CSensorRobot& s : robots) {
    const CVec2 m = s.Center - center;
    if (sides.First * Cross(cone.First, m) < 0.0 || sides.Last * Cross(cone.Last, m) < 0.0)
      continue;
    const double d = std::sqrt(s.Apart);
    out.Take(d <= radius ? 0.0 : d - radius, CMarks<TMark>::Robot);
  }
  return out;
}

// The rays' nearest hits, ray by ray, each taking what it meets in the
// order of the lists, so that ties go as when ray k is tested against
// everything before ray k + 1; then the nearest of the rays, in ray order.
// A segment's hit above `limit` or above the ray's nearest so far can be
// neither the reading nor its kind, and is left out without dividing.
template <int kRays, class TMark>
[[gnu::always_inline]] inline CNearest<TMark> RaysNearest(int n, const CVec2* dirs,
                                                          const CVec2& origin,
                                                          std::span<const CSeeing> seeing,
                                                          std::span<const CSensorRobot> robots,
                                                          const CWorldGeometry& geometry,
                                                          double limit, double radius,
                                                          double* rayBest, TMark* rayKind) {
  const std::vector<CPrimitive>& items = geometry.Primitives();
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) rayBest[k] = kNoHit, rayKind[k] = CMarks<TMark>::None;
  for (const CSeeing& s : seeing) {
    const CPrimitive& p = items[s.Id];
    if (!p.IsCircle) {
      const CVec2 e = geometry.Edge(s.Id);
#pragma GCC unroll 4
      for (int k = 0; k < n; ++k) {
        const double t = RayToSegmentWithin(s.W, e, s.N, dirs[k], std::min(limit, rayBest[k]));
        if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = CMarks<TMark>::Of(p, s.Id);
      }
    } else {
#pragma GCC unroll 4
      for (int k = 0; k < n; ++k) {
        const double t = s.Inside ? 0.0 : RayFromOutsideCircle(s.W, s.N, dirs[k]);
        if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = CMarks<TMark>::Of(p, s.Id);
      }
    }
  }
  // RayToCircle for each ray and robot, the robot's offset and |m|^2 (its
  // list entry's) shared by all rays: each ray still takes the robots in
  // order.
  const double radius2 = radius * radius;
  for (const CSensorRobot& s : robots) {
    const CVec2 m = origin - s.Center;
    const double mm = s.Apart;
    const bool inside = mm <= radius2;
    const double outside = mm - radius2;
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) {
      const double t = inside ? 0.0 : RayFromOutsideCircle(m, outside, dirs[k]);
      if (t < rayBest[k]) rayBest[k] = t, rayKind[k] = CMarks<TMark>::Robot;
    }
  }
  CNearest<TMark> out;
#pragma GCC unroll 4
  for (int k = 0; k < n; ++k) out.Take(rayBest[k], rayKind[k]);
  return out;
}

}  // namespace

CRobotSensors::CRobotSensors(const CWorld& world)
    : Sensors(MakeSensorLayout(world.Robot)), Fans(MakeFanSides(Sensors)), Lights(world.Lights) {
  KeepLayoutSides();
  RayBest.resize(static_cast<std::size_t>(std::max(Sensors.RaysPerSensor, 0)));
  RayKind.resize(RayBest.size());
  RaySource.resize(RayBest.size());
}

void CRobotSensors::KeepLayoutSides() {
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
CRobotSensors::CFanSides CRobotSensors::MakeFanSides(const CSensorLayout& layout) {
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

std::uint32_t CRobotSensors::CFanSides::Mask(CVec2 m) const {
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

CTurnedLayout& CRobotSensors::Turned(const CRobot& r, CTurnedLayout& t) const {
  // Rotated only when the heading's rotation changed: the same rotation
  // gives the same vectors.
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

void CRobotSensors::TurnRays(CTurnedLayout& t) const {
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

// Each sensor's list of the nearby robots it may show: those its fan's mask
// lets through and whose centre lies within range + radius (and a
// millionth) of its rim point, in the order of the nearby robots. A robot
// farther away is met by a ray, if at all, beyond the range, and lies
// beyond the range for the cone too, which changes no reading. Returns the
// sensors that show one.
[[gnu::always_inline]] inline std::uint32_t CRobotSensors::ListRobots(
    const CView& view, std::span<const CVec2> near,
    std::array<std::uint32_t, kSensorCount>& robotsOf) {
  const CRobot& r = view.Robot;
  const std::size_t nearCount = near.size();
  if (SensorRobots.size() < kSensorCount * nearCount) SensorRobots.resize(kSensorCount * nearCount);
  if (nearCount == 0) return 0;
  const CRotation h = r.Heading;
  std::array<double, kSensorCount> rimX, rimZ;
#pragma GCC unroll 8
  for (int i = 0; i < kSensorCount; ++i)
    rimX[i] = r.Center.X + view.Turned.Rim[i].X, rimZ[i] = r.Center.Z + view.Turned.Rim[i].Z;
  const double limit = (view.Range + view.Radius) * (1.0 + 1.0e-6);
  std::uint32_t seeRobots = 0;
  for (std::size_t j = 0; j < nearCount; ++j) {
    const CVec2 c = near[j];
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
  return seeRobots;
}

// What a sensor at `origin` may see of the obstacles near, with the parts
// its rays share, into Seeing; returns how many.
[[gnu::always_inline]] inline std::size_t CRobotSensors::ListSeeing(
    const CView& view, const CVec2& origin, const CWorldGeometry& geometry) {
  const std::span<const std::uint32_t> near = geometry.NearItems();
  const std::vector<CPrimitive>& items = geometry.Primitives();
  const double range = view.Range;
  if (Seeing.size() < near.size()) Seeing.resize(near.size());
  CSeeing* const seeing = Seeing.data();
  std::size_t seen = 0;
  for (std::uint32_t id : near) {
    const CPrimitive& p = items[id];
    if (p.IsCircle) {
      // Circles this sensor cannot see within its range are left out: a
      // ray from a point farther than range + radius (and a millionth
      // more, far beyond rounding) from a circle's centre meets it, if at
      // all, beyond the range, which changes no reading.
      if (!WithinReach(origin, p.A, range + p.Radius)) continue;
      const CVec2 m = origin - p.A;
      seeing[seen++].Set(id, m, Dot(m, m) - p.Radius * p.Radius, Dot(m, m) <= p.Radius * p.Radius);
    } else {
      const CVec2 w = p.A - origin;
      const double tn = Cross(w, geometry.Edge(id));
      // Written either way, counted only when kept: which it is varies
      // from sensor to sensor.
      seeing[seen].Set(id, w, tn, false);
      seen += std::fabs(tn) > view.LineReach * geometry.EdgeLength(id) ? 0 : 1;
    }
  }
  return seen;
}

template <int kRays, bool kSources>
[[gnu::always_inline]] inline void CRobotSensors::ReadSensor(CRobot& r, const CView& view, int i,
                                                             std::uint32_t robotCount,
                                                             const CWorldGeometry& geometry) {
  const CTurnedLayout& turned = view.Turned;
  const CVec2 center = view.Center;
  const CVec2 origin = center + turned.Rim[i];
  const double range = view.Range, radius = view.Radius;
  const std::size_t seen = ListSeeing(view, origin, geometry);
  const std::span<const CSensorRobot> robots(SensorRobots.data() + i * view.Stride, robotCount);
  // Nothing to look at reads nothing.
  if (seen == 0 && robots.empty()) return;
  const std::span<const CSeeing> seeing(Seeing.data(), seen);
  const int n = kRays > 0 ? kRays : Sensors.RaysPerSensor;
  const CVec2* dirs = turned.Rays.data() + static_cast<std::size_t>(i) * n;
  // The cone's candidates come after the rays', so they win only when nearer.
  using TMark = std::conditional_t<kSources, std::uint32_t, EObstacleKind>;
  CNearest<TMark> cone;
  if (Sensors.Cone) {
    const CSensorCone sector{center, origin, turned.Direction[i], dirs[0], dirs[n - 1]};
    const CConeSides sides = SidesKept ? LayoutSides[i] : turned.Sides[i];
    cone = ConeNearest<TMark>(sector, sides, seeing, robots, geometry.Primitives(), radius);
  }
  constexpr std::size_t kKept = kRays > 0 ? kRays : 1;
  std::array<double, kKept> bestOfRay;
  std::array<TMark, kKept> kindOfRay;
  double* const rayBest = kRays > 0 ? bestOfRay.data() : RayBest.data();
  TMark* rayKind = kindOfRay.data();
  if constexpr (kRays == 0) {
    if constexpr (kSources)
      rayKind = RaySource.data();
    else
      rayKind = RayKind.data();
  }
  CNearest<TMark> best = RaysNearest<kRays, TMark>(n, dirs, origin, seeing, robots, geometry,
                                                   std::min(range, cone.Best), radius, rayBest,
                                                   rayKind);
  best.Take(cone.Best, cone.Kind);
  if (best.Best <= range) {
    r.Sensors[i].distance = best.Best;
    if constexpr (kSources) {
      States[r.Index].Sources[i] = best.Kind;
      r.Seen[i] = best.Kind == kSourceRobot ? EObstacleKind::Robot
                                            : geometry.Primitives()[best.Kind].Kind;
    } else {
      r.Seen[i] = best.Kind;
    }
  }
}

[[gnu::always_inline]] inline void CRobotSensors::AddLights(CRobot& r, const CTurnedLayout& turned,
                                                            CWorldGeometry& geometry) {
  CSightCache& sight = States[r.Index].Sight;
  for (const CLight& light : Lights) {
    if (geometry.Occluded(r.Index, r.Center, light.Position, sight)) continue;
#pragma GCC unroll 8
    for (int i = 0; i < kSensorCount; ++i)
      r.Sensors[i].light += LightContribution(light, r.Center + turned.Rim[i], turned.Direction[i]);
  }
#pragma GCC unroll 8
  for (SensorRecord& s : r.Sensors) s.light = std::min(s.light, 1.0);
}

void CRobotSensors::Refresh(CRobot& r, CWorldGeometry& geometry) {
  // The default fan of three rays with the counts of the ray loops known
  // (unrolled, the rays' nearest hits kept in registers). Telling sources
  // apart is a copy of its own, so that the usual refresh does no more.
  if (KeepSources) {
    if (Sensors.RaysPerSensor == 3)
      RefreshWith<3, true>(r, geometry);
    else
      RefreshWith<0, true>(r, geometry);
  } else if (Sensors.RaysPerSensor == 3) {
    RefreshWith<3, false>(r, geometry);
  } else {
    RefreshWith<0, false>(r, geometry);
  }
}

template <int kRays, bool kSources>
void CRobotSensors::RefreshWith(CRobot& r, CWorldGeometry& geometry) {
  CSensorState& state = States[r.Index];
  geometry.GatherNear(r.Index, r.Center, state.Cells);
  const std::span<const CVec2> nearRobots = geometry.NearRobots();
  // A segment whose line passes farther than `LineReach` from a rim point
  // gives that sensor no reading: each ray's parameter then exceeds the
  // range (|Cross(w, e)| is |e| times the line's distance, and
  // |Cross(d, e)| <= |d| |e| with |d| = 1 up to a few roundings), and so
  // does the nearest point of the segment inside the cone (it lies on the
  // line up to roundings of the coordinates' size, which `slack` bounds
  // many millions of times over). A candidate beyond the range changes no
  // reading: a reading takes the nearest candidate only when it lies within
  // the range.
  const double slack = 1.0e-9 * (1.0 + geometry.Magnitude() + std::fabs(r.Center.X) +
                                 std::fabs(r.Center.Z) + Sensors.Radius);
  CView view{r,
             Turned(r, state.Turned),
             r.Center,
             Sensors.Range,
             Sensors.Radius,
             (Sensors.Range + slack) * (1.0 + 1.0e-9),
             nearRobots.size()};
  std::array<std::uint32_t, kSensorCount> robotsOf{};
  const std::uint32_t seeRobots = ListRobots(view, nearRobots, robotsOf);
  const bool obstacles = !geometry.NearItems().empty();
  // Without obstacles near, a sensor that shows no robot reads nothing.
  if (obstacles || seeRobots != 0) TurnRays(view.Turned);
    // Every sensor reads nothing, unless it has something to look at: with
    // obstacles near, any sensor; without, those that show a robot.
#pragma GCC unroll 8
  for (int i = 0; i < kSensorCount; ++i) {
    r.Sensors[i].distance = kNoObstacle;
    r.Seen[i] = EObstacleKind::None;
    r.Sensors[i].light = 0.0;
  }
  if constexpr (kSources) state.Sources.fill(kSourceNone);
  const std::uint32_t everySensor = (1u << kSensorCount) - 1u;
  for (std::uint32_t busy = obstacles ? everySensor : seeRobots; busy != 0; busy &= busy - 1) {
    const int i = std::countr_zero(busy);
    ReadSensor<kRays, kSources>(r, view, i, robotsOf[i], geometry);
  }
  AddLights(r, view.Turned, geometry);
}
