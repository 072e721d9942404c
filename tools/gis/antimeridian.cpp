/*
 * Finds crossings by the size of a longitude step and cuts there in two ways. A line is cut in one
 * pass, at a latitude interpolated on the meridian. A ring is first unwrapped into continuous
 * longitudes, which may leave -180..180, then clipped to each turn of 360 degrees it covers, moved
 * back and rotated to a suitable first point. Both ways take the short way round from Step, and
 * Append keeps a point lying on the cut from being doubled.
 */
#include "gis/antimeridian.h"

#include <cmath>
#include <cstddef>

namespace korvep::gis {
namespace {

// As GDAL's wrapping at the dateline takes it: a step of more than 360 less twice 10 degrees.
constexpr double kCrossing = 340;

bool Crosses(double from, double to) {
  return std::fabs(to - from) > kCrossing;
}

// The step from one longitude to the next, across the antimeridian where it crosses.
double Step(double from, double to) {
  // From 175 to -175 the difference is -350, which becomes a step of 10 eastwards.
  double step = to - from;
  if (step > kCrossing) step -= 360;
  if (step < -kCrossing) step += 360;
  return step;
}

void Append(Path& path, LonLat point) {
  if (path.empty() || !(path.back() == point)) path.push_back(point);
}

// One half-plane of the clipping: x <= edge when `below`, else x >= edge.
Path ClipAt(const Path& ring, double edge, bool below) {
  Path out;
  const auto inside = [&](const LonLat& p) { return below ? p.lon <= edge : p.lon >= edge; };
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const LonLat& a = ring[(i + n - 1) % n];
    const LonLat& b = ring[i];
    const bool aIn = inside(a), bIn = inside(b);
    if (aIn != bIn) {
      // One end is inside and the other is not, so the two longitudes differ and the divisor is
      // not zero.
      const double t = (edge - a.lon) / (b.lon - a.lon);
      Append(out, {edge, a.lat + t * (b.lat - a.lat)});
    }
    if (bIn) Append(out, b);
  }
  if (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

double TwiceArea(const Path& ring) {
  double twice = 0;
  for (std::size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
    twice += ring[j].lon * ring[i].lat - ring[i].lon * ring[j].lat;
  }
  return twice;
}

bool OnMeridian(const LonLat& p) {
  return std::fabs(p.lon) == 180;
}

bool InBox(const LonLat& p, const StartBox& box) {
  return p.lon >= box.lonMin && p.lon <= box.lonMax && p.lat >= box.latMin && p.lat <= box.latMax;
}

Path StartingWell(const Path& piece, const StartBox& preferred) {
  // piece.size() stands for "none found yet": the second search runs only when the first found
  // nothing, and a piece wholly on the meridian keeps its order.
  std::size_t start = piece.size();
  for (std::size_t i = 0; i < piece.size() && start == piece.size(); ++i) {
    if (InBox(piece[i], preferred)) start = i;
  }
  for (std::size_t i = 0; i < piece.size() && start == piece.size(); ++i) {
    if (!OnMeridian(piece[i])) start = i;
  }
  if (start == piece.size()) start = 0;
  Path rotated(piece.begin() + static_cast<std::ptrdiff_t>(start), piece.end());
  rotated.insert(rotated.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(start));
  return rotated;
}

}  // namespace

bool CrossesAntimeridian(const Path& points, bool ring) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (Crosses(points[i - 1].lon, points[i].lon)) return true;
  }
  return ring && points.size() > 1 && Crosses(points.back().lon, points.front().lon);
}

std::vector<Path> CutLineAtAntimeridian(const Path& line) {
  std::vector<Path> parts(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && Crosses(line[i - 1].lon, line[i].lon)) {
      const LonLat& a = line[i - 1];
      const LonLat& b = line[i];
      const double edge = a.lon > 0 ? 180 : -180;
      // From (179, 0) to (-179, 10) bLon is 181 and t is 0.5, so one part ends at (180, 5) and the
      // next starts at (-180, 5). A step from 180 to -180 has no length, hence the test for t.
      const double bLon = a.lon + Step(a.lon, b.lon);
      const double t = bLon == a.lon ? 0 : (edge - a.lon) / (bLon - a.lon);
      const double lat = a.lat + t * (b.lat - a.lat);
      Append(parts.back(), {edge, lat});
      parts.emplace_back();
      Append(parts.back(), {-edge, lat});
    }
    Append(parts.back(), line[i]);
  }
  std::vector<Path> kept;
  for (Path& part : parts) {
    // A line that starts or ends right on the meridian can leave a part of a single point, which
    // is no line.
    if (part.size() > 1) kept.push_back(std::move(part));
  }
  return kept;
}

std::vector<Path> CutRingAtAntimeridian(const Path& ring, const StartBox& preferred) {
  if (!CrossesAntimeridian(ring, true)) return {ring};
  // The ring's longitudes made continuous: each step the short way round.
  Path unwrapped(ring.size());
  double lonMin = ring[0].lon, lonMax = ring[0].lon;
  unwrapped[0] = ring[0];
  for (std::size_t i = 1; i < ring.size(); ++i) {
    unwrapped[i] = {unwrapped[i - 1].lon + Step(ring[i - 1].lon, ring[i].lon), ring[i].lat};
    lonMin = std::fmin(lonMin, unwrapped[i].lon);
    lonMax = std::fmax(lonMax, unwrapped[i].lon);
  }
  const double closing = unwrapped.back().lon + Step(ring.back().lon, ring.front().lon);
  // Back at its start, a ring has a net turn of about 0, or of 360 when it goes round a pole.
  if (std::fabs(closing - unwrapped.front().lon) > 1) return {ring};  // round a pole

  // Each turn of 360 degrees that the unwrapped ring covers, clipped to it and moved back.
  std::vector<Path> pieces;
  // A ring unwrapped to 170..190 gives first = 0 and last = 1, the turns -180..180 and 180..540.
  // In turn 1 the longitudes 180..190 are moved back to -180..-170.
  const long first = std::lround(std::floor((lonMin + 180) / 360));
  const long last = std::lround(std::ceil((lonMax + 180) / 360)) - 1;
  for (long turn = first; turn <= last; ++turn) {
    const double west = -180 + 360.0 * static_cast<double>(turn);
    Path piece = ClipAt(ClipAt(unwrapped, west + 360, true), west, false);
    // A turn that the ring only touches leaves a piece without area.
    if (piece.size() < 3 || TwiceArea(piece) == 0) continue;
    for (LonLat& p : piece) p.lon -= west + 180;
    pieces.push_back(StartingWell(piece, preferred));
  }
  return pieces;
}

}  // namespace korvep::gis
