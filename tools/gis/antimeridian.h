#pragma once
// Lines and rings in longitude/latitude degrees that cross the antimeridian, cut there. A step of
// more than 340 degrees of longitude between two neighbouring points (as GDAL's wrapping at the
// dateline takes it) is taken as the short way round, across +-180: drawn as it stands it would
// run the other way, straight across the map. A shorter step is a line across the map as meant.
// A line is cut at the crossing into parts that end and start on the meridian; a ring is cut
// into the pieces that lie on either side, each closed along the meridian. A ring that goes
// round a pole (it crosses an odd number of times) is left as it is: there is no side to cut it
// into. Needs no GDAL.

#include <vector>

namespace korvep::gis {

struct LonLat {
  double lon = 0;
  double lat = 0;
  bool operator==(const LonLat&) const = default;
};

using Path = std::vector<LonLat>;

// True when some step between neighbours (for a ring, the closing step too) crosses +-180.
bool CrossesAntimeridian(const Path& points, bool ring);

// The parts of an open line, cut where it crosses; the line itself when it does not.
std::vector<Path> CutLineAtAntimeridian(const Path& line);

// The pieces of a ring given without its closing point, each without its closing point and
// starting at a point of `preferred` box (lon, lat ranges) when it has one, else at its first
// point off the meridian, so that an outline drawn from its first point does not start at the
// edge of the world; the ring itself when it does not cross or goes round a pole.
struct StartBox {
  double lonMin, lonMax, latMin, latMax;
};
std::vector<Path> CutRingAtAntimeridian(const Path& ring, const StartBox& preferred);

}  // namespace korvep::gis
