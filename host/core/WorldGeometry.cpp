#include "WorldGeometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

#include "Raycast.h"

// Speed notes. Up to CWorldGeometry::kCrowd robots, looping over all of
// them beats the robots' grid (which then is not kept up to date). Points
// are passed by reference where a function may not be inlined: passed in
// two registers and read back as one, a point costs a stalled load. The
// swept-disc and ray tests (Raycast.h) are inline: every sweep and line of
// sight goes through them. The helpers of a query are forced inline into
// it: called out of line they cost more than their work.

namespace {

// Longer moves are swept over this length in their direction: nothing of the
// world lies farther away.
constexpr double kLongestSweep = 1.0e7;
// Up to this many primitives, testing each against the line of sight beats
// walking the grid cell by cell.
constexpr std::size_t kFewPrimitives = 48;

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

}  // namespace

CWorldGeometry::CWorldGeometry(const CWorld& world, const CSensorLayout& layout)
    : Radius(layout.Radius), Range(layout.Range) {
  Index.Build(WorldPrimitives(world), world.Robot.Radius * 1.000001 + kSkin,
              world.Robot.Radius + world.Robot.SensorRange);
  const CGrid& g = Index.Cells();
  const CVec2 far{g.CountX * g.Cell, g.CountZ * g.Cell};
  Crowd.Build(g.Origin, g.Origin + far, Radius * 2.0 + Range, Radius);
  // A skin of half the sensor range (a radius at least): the lists last
  // while robots move a quarter of that.
  Crowd.KeepNeighbours(Radius * 2.0 + Range, std::max(0.5 * Range, Radius));
  const bool few = Index.Primitives().size() <= kFewPrimitives;
  for (const CPrimitive& p : Index.Primitives()) {
    const auto id = static_cast<std::uint32_t>(Edges.size());
    if (few && p.IsCircle) FewCircles.push_back(id);
    if (few && !p.IsCircle) FewSegments.push_back({p.A, p.B - p.A, id});
    Edges.push_back(p.B - p.A);
    EdgeLengths.push_back(Length(p.B - p.A));
    Size = std::max(
        Size, std::fabs(p.A.X) + std::fabs(p.A.Z) + std::fabs(p.B.X) + std::fabs(p.B.Z) + p.Radius);
  }
  // Side by side, an even number of them.
  for (std::size_t k = 0; k < FewSegments.size() + FewSegments.size() % 2; ++k) {
    const bool pad = k == FewSegments.size();
    FewLines.AX.push_back(pad ? 0.0 : FewSegments[k].A.X);
    FewLines.AZ.push_back(pad ? 0.0 : FewSegments[k].A.Z);
    FewLines.EX.push_back(pad ? 0.0 : FewSegments[k].E.X);
    FewLines.EZ.push_back(pad ? 0.0 : FewSegments[k].E.Z);
  }
}

void CWorldGeometry::AddRobot(const CVec2& center) {
  Crowd.Add(center);
  Centers.push_back(center);
  NearCenters.resize(Centers.size());
  NearIds.resize(Centers.size());
  NearOf = kNobody;
  // The grid follows the robots' moves once there are many: bring it up to date.
  if (Centers.size() == kCrowd + 1)
    for (std::uint32_t i = 0; i < kCrowd; ++i) Crowd.Move(i, Centers[i]);
}

bool CWorldGeometry::SameCells(CNearCells& g, const CVec2& c, double reach) const {
  // CellsNear is monotone in each coordinate of the centre (each step of it
  // is: a difference, a quotient by the cell size, floor, the clamp), so
  // every centre of a box whose two extreme corners give these cells gives
  // them too.
  if (g.Valid && c.X >= g.Low.X && c.X <= g.High.X && c.Z >= g.Low.Z && c.Z <= g.High.Z)
    return true;
  const std::array<int, 4> cells = Index.CellsNear(c, reach);
  const bool same = g.Valid && cells == g.Cells;
  g.Cells = cells;
  g.Valid = true;
  g.Low = g.High = c;
  if (cells[0] < 0 || !std::isfinite(c.X) || !std::isfinite(c.Z)) return same;
  // Try the box up to just short of the next cell borders the square's
  // sides meet; kept only if its corners give the same cells.
  const CGrid& grid = Index.Cells();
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
      Index.CellsNear(low, reach) == cells && Index.CellsNear(high, reach) == cells)
    g.Low = low, g.High = high;
  return same;
}

[[gnu::always_inline]] inline void CWorldGeometry::GatherItems(const CVec2& c, CNearCells& g) {
  const double reach = Radius + Range;
  // What the cells around the robot list changes only when it enters other cells.
  if (!SameCells(g, c, reach)) {
    Index.GatherCells(g.Cells, g.Items);
    g.From.assign(g.Items.size(), CVec2{});
    g.Budget.assign(g.Items.size(), -1.0);
  }
  // Keep only what a ray from the rim can reach: within radius + range of
  // the centre. An item found out of reach stays so while the robot moves
  // less than its gap's excess: a gap changes by at most the move (the
  // distance to a point set changes no faster), and the computed gaps by
  // at most roundings of the coordinates' size, which `slack` bounds many
  // millions of times over.
  const double gapSlack = 1.0e-9 * (1.0 + Size + std::fabs(c.X) + std::fabs(c.Z) + reach);
  const std::vector<CPrimitive>& items = Index.Primitives();
  Near.clear();
  for (std::size_t k = 0; k < g.Items.size(); ++k) {
    const std::uint32_t id = g.Items[k];
    const CVec2 moved = c - g.From[k];
    if (std::fabs(moved.X) + std::fabs(moved.Z) < g.Budget[k]) continue;
    const CPrimitive& p = items[id];
    const double gap = p.IsCircle ? Length(p.A - c) - p.Radius : DistanceToSegment(c, p.A, p.B);
    if (gap <= reach) {
      Near.push_back(id);
      g.Budget[k] = -1.0;
    } else {
      g.From[k] = c;
      g.Budget[k] = (gap - reach) * (1.0 - 1.0e-9) - 2.0 * gapSlack;
    }
  }
}

[[gnu::always_inline]] inline void CWorldGeometry::GatherRobots(std::uint32_t robot,
                                                                const CVec2& c) {
  const double robotReach = Radius + Range + Radius;
  // Written in place (the lists have room for every robot) and counted only
  // when kept.
  NearCount = 0;
  CVec2* const nearCenters = NearCenters.data();
  std::uint32_t* const nearIds = NearIds.data();
  const CVec2* const centers = Centers.data();
  auto take = [&](std::uint32_t id, CVec2 other) {
    const CVec2 d = other - c;
    nearCenters[NearCount] = other;
    nearIds[NearCount] = id;
    NearCount += Dot(d, d) < robotReach * robotReach ? 1 : 0;
  };
  std::span<const std::uint32_t> neighbours;
  if (!Crowded()) {
    for (std::uint32_t id = 0; id < Centers.size(); ++id)
      if (id != robot) take(id, centers[id]);
  } else if (Crowd.NeighbourList(robot, robotReach, neighbours)) {
    for (std::uint32_t id : neighbours) take(id, centers[id]);
  } else {
    Crowd.VisitNeighbours(robot, robotReach, [&](std::uint32_t id) { take(id, centers[id]); });
  }
}

void CWorldGeometry::GatherNear(std::uint32_t robot, const CVec2& center, CNearCells& cells) {
  GatherItems(center, cells);
  GatherRobots(robot, center);
  NearOf = robot;
}

[[gnu::always_inline]] inline bool CWorldGeometry::HidesFew(const CVec2& center, const CVec2& d,
                                                            CSightCache& sight) const {
  const std::vector<CPrimitive>& items = Index.Primitives();
  // Each segment with its edge b - a worked out once, then each circle.
#if defined(__SSE2__)
  // Two segments at a time, the early answers of SegmentCutsBeforeEnd
  // with the same products and sums: a segment they tell apart is one it
  // would answer false for; the rest get the whole test. The list is
  // padded with a segment of no length, which they tell apart.
  const __m128d dx = _mm_set1_pd(d.X), dz = _mm_set1_pd(d.Z);
  const __m128d px = _mm_set1_pd(center.X), pz = _mm_set1_pd(center.Z);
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
      if (SegmentCutsBeforeEnd(center, d, s.A, items[s.Id].B, s.E)) {
        sight.Item = s.Id;
        return true;
      }
    }
  }
#else
  for (const CSegmentEdge& s : FewSegments)
    if (SegmentCutsBeforeEnd(center, d, s.A, items[s.Id].B, s.E)) {
      sight.Item = s.Id;
      return true;
    }
#endif
  for (std::uint32_t id : FewCircles)
    if (RayToCircle(center, d, items[id].A, items[id].Radius) < 1.0) {
      sight.Item = id;
      return true;
    }
  return false;
}

bool CWorldGeometry::Occluded(std::uint32_t robot, const CVec2& center, const CVec2& p,
                              CSightCache& sight) {
  const CVec2 d = p - center;
  // In a crowd the robot that was in the way last time, then the robots
  // right around, which the sensors just listed, are the likeliest to stand
  // in the way: they are tried first, with the same test as below (the
  // answer is the same in any order).
  const bool crowd = Crowded();
  auto blocksAt = [&](CVec2 c) { return CircleCutsBeforeEnd(center, d, c, Radius); };
  if (crowd && sight.Robot < Centers.size() && sight.Robot != robot &&
      blocksAt(Centers[sight.Robot]))
    return true;
  if (crowd && NearOf == robot)
    for (std::size_t j = 0; j < NearCount; ++j)
      if (blocksAt(NearCenters[j])) {
        sight.Robot = NearIds[j];
        return true;
      }
  const std::vector<CPrimitive>& items = Index.Primitives();
  // The obstacle that was in the way last time first, with the test the
  // search below gives it.
  if (sight.Item < items.size() && CutsBeforeEnd(items[sight.Item], Edges[sight.Item], center, d))
    return true;
  // Anything that crosses the line is listed in a cell the walk visits, so
  // a small world may as well test all it has.
  if (items.size() <= kFewPrimitives) {
    if (HidesFew(center, d, sight)) return true;
  } else if (Index.VisitAlong(center, p, [&](std::uint32_t id) {
               if (!CutsBeforeEnd(items[id], Edges[id], center, d)) return false;
               sight.Item = id;
               return true;
             })) {
    return true;
  }
  if (!crowd) {
    for (std::uint32_t id = 0; id < Centers.size(); ++id)
      if (id != robot && blocksAt(Centers[id])) return true;
    return false;
  }
  return Crowd.VisitAlong(center, p, [&](std::uint32_t id) {
    if (id == robot || !blocksAt(Centers[id])) return false;
    sight.Robot = id;
    return true;
  });
}

double CWorldGeometry::SweepFraction(std::uint32_t robot, const CVec2& center, const CVec2& move,
                                     double length) {
  CVec2 d = move;
  double scale = 1.0;
  if (length > kLongestSweep) {
    scale = kLongestSweep / length;
    d = d * scale;
  }
  const std::vector<CPrimitive>& items = Index.Primitives();
  double best = kNoHit;
  auto sweep = [&](std::uint32_t id) {
    const CPrimitive& p = items[id];
    const double t = p.IsCircle ? SweepDiscToCircle(center, d, Radius, p.A, p.Radius)
                                : SweepDiscToSegment(center, d, Radius, p.A, p.B);
    best = std::min(best, t);
    return false;
  };
  // Only what the disc can touch within the move matters (the rest gives
  // more than 1), and for a move of at most half the sensor range all of it
  // lies in what was just gathered for the robot where it stands.
  if (NearOf == robot && length <= 0.5 * Range) {
    for (std::uint32_t id : Near) sweep(id);
    // A robot centred farther than (2 radius + |d|) (1 + 1e-6) away is met,
    // if at all, beyond the move's end: the entry point of a hit or a near
    // miss lies at least |m| - 2 radius along the line, so the exact
    // parameter exceeds 1 by at least a millionth of |m| / |d|, and the
    // computed one is at most 2^-26 |m| / |d| off (a square root of a
    // difference near 0). A parameter above 1 changes nothing.
    const double apart = (2.0 * Radius + length) * (1.0 + 1.0e-6);
    for (std::size_t j = 0; j < NearCount; ++j) {
      const CVec2 m = center - NearCenters[j];
      if (Dot(m, m) > apart * apart) continue;
      best = std::min(best, SweepDiscToCircle(center, d, Radius, NearCenters[j], Radius));
    }
  } else {
    Index.VisitAlong(center, center + d, sweep);
    for (std::uint32_t id = 0; id < Centers.size(); ++id)
      if (id != robot)
        best = std::min(best, SweepDiscToCircle(center, d, Radius, Centers[id], Radius));
  }
  return best > 1.0 ? kNoHit : best * scale;
}
