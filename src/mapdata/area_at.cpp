/*
 * Finds the area or line at a map point. Step reads the search file in pieces into a table of
 * features and their boxes, and at its end Finish sums the sizes by code and builds the grids. At
 * completes that reading when needed, collects candidates from the boxes through Holding, reads
 * their points again and decides by the even-odd test or the distance in pixels. EvenOddSize works
 * out a truer size only when several areas hold the point. Fail empties the table and sets
 * problem_, after which lookups find nothing.
 */
#include "mapdata/area_at.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "draw/shared_records.h"
#include "mapdata/feature_header.h"
#include "mapdata/map_data_channel.h"
#include "platform/files/input_file.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"
#include "platform/run/run_end.h"

namespace korvep {
namespace {

constexpr std::string_view kOpening = "opening the search file";
constexpr bool kPlainPoints = false;
// The points of a piece read in one go when a lookup finds the table unfinished: each piece
// holds at most some hundreds of kilobytes of the file in memory.
constexpr std::int64_t kPiecePoints = 1 << 16;

// Widened to 64 bits before the multiplication, so that it cannot overflow; the numbers 12 and 5
// give 12005.
std::int64_t KeyOf(std::int32_t firstNumber, std::int32_t secondNumber) {
  return std::int64_t{firstNumber} * 1000 + secondNumber;
}

// The feature's points, as the search reads them. The room grows with the points read, so that
// a broken count is met by the end of the file before it can size anything.
void ReadFeaturePoints(MapDataScope& scope, std::int32_t count, std::vector<float>& latitudes,
                       std::vector<float>& longitudes) {
  // A count of 10000 makes room for 4096 points first, and for more only once points have really
  // been read.
  constexpr std::int32_t kChunk = 4096;
  latitudes.clear();
  longitudes.clear();
  std::int32_t read = 0;
  while (read < count) {
    const std::int32_t chunk = std::min(kChunk, count - read);
    const std::size_t at = static_cast<std::size_t>(read);
    latitudes.resize(at + static_cast<std::size_t>(chunk));
    longitudes.resize(at + static_cast<std::size_t>(chunk));
    const std::int32_t run = scope.ReadPoints(kPlainPoints, &latitudes[at], &longitudes[at], chunk);
    if (run > 0) {
      read += run;
    } else {
      // Without a run the point is read singly, so each pass moves on by at least one point and
      // the loop ends.
      scope.ReadPoint(kPlainPoints, latitudes[at], longitudes[at]);
      ++read;
    }
  }
  latitudes.resize(static_cast<std::size_t>(count));
  longitudes.resize(static_cast<std::size_t>(count));
}

// Even-odd: true when a ray from the point crosses the closed outline an odd number of times.
bool Inside(const std::vector<float>& latitudes, const std::vector<float>& longitudes, double lon,
            double lat) {
  bool inside = false;
  const std::size_t n = latitudes.size();
  // j trails i by one and starts at the last point, so the closing edge is tested too. With no
  // points n - 1 wraps round, but the loop is not entered.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double yi = latitudes[i], yj = latitudes[j];
    // A vertex exactly at lat counts as below it, so an outline passing through that vertex is
    // crossed once, not twice. A level edge is not crossed at all, which keeps yi - yj below from
    // being zero.
    if ((yi > lat) != (yj > lat)) {
      const double x = longitudes[j] + (lat - yj) * (longitudes[i] - longitudes[j]) / (yi - yj);
      // The ray runs towards greater longitudes. For a square from 0 to 10 and the point 5, 5, the
      // edge at longitude 10 flips the answer and the edge at 0 does not, which leaves true.
      if (lon < x) inside = !inside;
    }
  }
  return inside;
}

// The shortest distance in pixels from the point to the open line through the points.
double PixelDistance(const std::vector<float>& latitudes, const std::vector<float>& longitudes,
                     double lon, double lat, double pixelLon, double pixelLat) {
  // Stays infinite when there are no points, so such a line is never within reach.
  double best = std::numeric_limits<double>::infinity();
  const auto px = [&](std::size_t i) { return (longitudes[i] - lon) / pixelLon; };
  const auto py = [&](std::size_t i) { return (latitudes[i] - lat) / pixelLat; };
  for (std::size_t i = 0; i < latitudes.size(); ++i) {
    double x = px(i), y = py(i);
    // The last point starts no segment and is measured by itself, so a line of one point still has
    // a distance.
    if (i + 1 < latitudes.size()) {
      const double dx = px(i + 1) - x, dy = py(i + 1) - y;
      const double length = dx * dx + dy * dy;
      // Two equal points in a row have no length to divide by; the point itself is then measured.
      if (length > 0) {
        // The foot of the perpendicular from the looked-up point, which is the origin here, held
        // within the segment. From (-3, 4) to (5, 4) t is 24 / 64 = 0.375, which moves x to 0 and
        // gives the distance 4.
        const double t = std::clamp(-(x * dx + y * dy) / length, 0.0, 1.0);
        x += t * dx;
        y += t * dy;
      }
    }
    best = std::min(best, std::hypot(x, y));
  }
  return best;
}

// The area enclosed by one outline (the shoelace formula), in square degrees.
double EnclosedArea(const std::vector<float>& latitudes, const std::vector<float>& longitudes) {
  double twice = 0;
  const std::size_t n = latitudes.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    twice += (static_cast<double>(longitudes[j]) * latitudes[i]) -
             (static_cast<double>(longitudes[i]) * latitudes[j]);
  }
  // The sum is positive or negative by the direction in which the outline runs, which must not
  // matter. A square of one degree sums to 2 or -2 and gives 1.
  return std::abs(twice) / 2;
}

}  // namespace

// Opens no file; the reading starts with the first Step or the first lookup.
AreaPicker::AreaPicker(bool binaryVariant, std::string_view searchFileName)
    : binary_(binaryVariant), name_(TrimName(searchFileName)), nextStart_(binaryVariant ? 1 : 0) {}

// Keeps only the first line of the report, and puts a stock text in place of an empty one, because
// an empty problem_ means that nothing failed.
void AreaPicker::Fail(std::string report) {
  if (!report.empty() && report.back() == '\n') report.pop_back();
  const std::size_t end = report.find('\n');
  if (end != std::string::npos) report.erase(end);
  problem_ = report.empty() ? "the search file cannot be read" : std::move(report);
  // Also ends the reading: Step returns at once and the loop in At stops.
  complete_ = true;
  // Pointers and references to features are dead from here on, so a caller must return without
  // using them.
  features_ = {};
  areas_ = {};
  lines_ = {};
}

// Each feature's size becomes that of its whole area code, the sum over its outlines, summed
// over the features in the order of their codes. The table keeps the room it grew to: giving it
// back would copy it, and for a moment hold it twice.
void AreaPicker::Finish() {
  // Positions are sorted rather than the features themselves, because features_ has to stay in
  // file order: the lists in Boxes refer to it by position.
  std::vector<std::uint32_t> order(features_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto key = [&](std::uint32_t i) {
    return KeyOf(features_[i].firstNumber, features_[i].secondNumber);
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  // Each pass takes one run of equal keys, from first up to but not including last. Outlines of 5,
  // 2 and 1 under one code all get the size 8.
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    double size = 0;
    for (; last < order.size() && key(order[last]) == key(order[first]); ++last) {
      size += features_[order[last]].size;
    }
    for (std::size_t i = first; i < last; ++i) features_[order[i]].size = static_cast<float>(size);
    first = last;
  }
  BuildGrid(areas_);
  BuildGrid(lines_);
  complete_ = true;
}

bool AreaPicker::Step(std::int64_t points) {
  if (complete_) return true;
  if (MapFileOpen()) return false;
  try {
    MapDataScope scope(binary_ ? MapLayout::kFixed : MapLayout::kText, name_, kOpening);
    std::int32_t record = 0;
    std::int32_t lastRecord = 0;
    if (binary_) {
      const std::int64_t count = std::get<FixedRecordFile>(OpenMapFile()).recordCount();
      // Records are numbered in 32 bits by the readers, so a greater count is cut to the largest
      // such number.
      lastRecord = static_cast<std::int32_t>(
          std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
      record = static_cast<std::int32_t>(nextStart_);
    } else {
      // The line number is restored with the byte offset, so that the places noted in this piece
      // go on counting from the start of the file.
      std::get<TextMapFile>(OpenMapFile())
          .ReadOnFrom({static_cast<std::size_t>(nextStart_), nextLine_});
    }
    // The limit is looked at only between features, so a piece can run past it by most of a
    // feature but does not stop inside one.
    for (std::int64_t read = 0; read < points;) {
      // The place is noted before the header is read, since ReadAgain has to return to the header
      // itself.
      Feature feature{};
      if (binary_) {
        feature.start = record;
      } else {
        const TextMapFile::Place place = std::get<TextMapFile>(OpenMapFile()).place();
        feature.start = static_cast<std::int64_t>(place.offset);
        feature.line = place.line;
      }
      std::int32_t mark = 0;
      bool end = false;
      ReadFeatureHeader(feature.firstNumber, feature.secondNumber, feature.pointCount, end, binary_,
                        mark, record, lastRecord, true);
      if (end) {
        Finish();
        return true;
      }
      ReadFeaturePoints(scope, feature.pointCount, latitudes_, longitudes_);
      const auto [latMin, latMax] = std::minmax_element(latitudes_.begin(), latitudes_.end());
      const auto [lonMin, lonMax] = std::minmax_element(longitudes_.begin(), longitudes_.end());
      // Boxes and Finish hold feature positions in 32 bits, so the table must not outgrow them.
      if (features_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        Fail(ReportLine(name_, "", "too many features to point at", "reading the search file"));
        return true;
      }
      Boxes& boxes = feature.firstNumber < FirstLineNumber ? areas_ : lines_;
      boxes.boxes.push_back({*lonMin, *lonMax, *latMin, *latMax});
      // The current size is the position this feature is about to take, so this has to come before
      // the push_back on features_.
      boxes.features.push_back(static_cast<std::uint32_t>(features_.size()));
      // Sizes only choose between areas; lines are chosen by distance and keep 0.
      feature.size = feature.firstNumber < FirstLineNumber
                         ? static_cast<float>(EnclosedArea(latitudes_, longitudes_))
                         : 0.0f;
      features_.push_back(feature);
      read += feature.pointCount;
    }
    if (binary_) {
      nextStart_ = record;
    } else {
      const TextMapFile::Place place = std::get<TextMapFile>(OpenMapFile()).place();
      nextStart_ = static_cast<std::int64_t>(place.offset);
      nextLine_ = place.line;
    }
  } catch (const RunEnd& end) {
    // A reader's failure arrives as a RunEnd and is turned into a report here; true tells the
    // caller that there is nothing more to read.
    Fail(Explained(end).err);
    return true;
  }
  return false;
}

// Reads only the header and leaves the points to ReadFeaturePoints, which has to follow directly.
// Both callers hold a MapDataScope open around the two.
bool AreaPicker::ReadAgain(const Feature& f) {
  // The start came from a 32-bit record number in the binary layout, so nothing is lost here; for
  // text the value goes unused.
  std::int32_t record = static_cast<std::int32_t>(f.start);
  if (!binary_) {
    std::get<TextMapFile>(OpenMapFile()).ReadOnFrom({static_cast<std::size_t>(f.start), f.line});
  }
  std::int32_t first = 0, second = 0, count = 0, mark = 0;
  bool end = false;
  ReadFeatureHeader(first, second, count, end, binary_, mark, record, record, true);
  // Only the header is compared, so points changed in place under the same numbers and count are
  // not noticed.
  if (end || first != f.firstNumber || second != f.secondNumber || count != f.pointCount) {
    Fail(ReportLine(name_, "", "the file changed since it was read", "looking up a point"));
    return false;
  }
  return true;
}

// Each outline counts with the sign of its depth, the number of the code's other outlines that
// hold it: an outline inside one other is a hole, inside two an island in the hole. Whether one
// outline lies inside another is asked of its first point.
float AreaPicker::EvenOddSize(const Feature& wanted) {
  const std::int64_t key = KeyOf(wanted.firstNumber, wanted.secondNumber);
  // For a finished code the features already hold the even-odd size, so its outlines are not read
  // again.
  if (std::find(evenOddDone_.begin(), evenOddDone_.end(), key) != evenOddDone_.end()) {
    return wanted.size;
  }
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < features_.size(); ++i) {
    if (KeyOf(features_[i].firstNumber, features_[i].secondNumber) == key) members.push_back(i);
  }
  // A single outline has no holes, and the sum from Finish is already its even-odd size.
  if (members.size() > 1) {
    struct Outline {
      std::vector<float> latitudes, longitudes;
      Box box;
      double size;
    };
    std::vector<Outline> outlines;
    MapDataScope scope(binary_ ? MapLayout::kFixed : MapLayout::kText, name_, kOpening);
    for (std::size_t i : members) {
      // The table is empty after this failure and the 0 means nothing; At looks at problem_ before
      // it uses any feature.
      if (!ReadAgain(features_[i])) return 0;
      Outline outline;
      ReadFeaturePoints(scope, features_[i].pointCount, outline.latitudes, outline.longitudes);
      const auto [latMin, latMax] =
          std::minmax_element(outline.latitudes.begin(), outline.latitudes.end());
      const auto [lonMin, lonMax] =
          std::minmax_element(outline.longitudes.begin(), outline.longitudes.end());
      outline.box = {*lonMin, *lonMax, *latMin, *latMax};
      outline.size = EnclosedArea(outline.latitudes, outline.longitudes);
      outlines.push_back(std::move(outline));
    }
    double size = 0;
    // With outlines of 100, 30 inside it and 5 inside both, the depths are 0, 1 and 2, and the
    // size is 100 - 30 + 5 = 75.
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      const float lon = outlines[i].longitudes[0], lat = outlines[i].latitudes[0];
      bool hole = false;
      for (std::size_t j = 0; j < outlines.size(); ++j) {
        const Box& box = outlines[j].box;
        // A point outside the box cannot lie inside the outline, so the walk round all its points
        // is spared.
        if (j == i || lon < box.lonMin || lon > box.lonMax || lat < box.latMin ||
            lat > box.latMax) {
          continue;
        }
        if (Inside(outlines[j].latitudes, outlines[j].longitudes, lon, lat)) hole = !hole;
      }
      size += hole ? -outlines[i].size : outlines[i].size;
    }
    // Two outlines that each hold the other's first point both count as holes: 4 and 3 sum to -7,
    // which is kept as 7.
    for (std::size_t i : members) features_[i].size = static_cast<float>(std::abs(size));
  }
  evenOddDone_.push_back(key);
  // The caller's feature is an element of features_, so this is the size just written.
  return wanted.size;
}

namespace {

// Below this many boxes a lookup tests them all; a box over more cells than this is tested at
// every lookup rather than listed in each.
constexpr std::size_t kGridFrom = 512;
constexpr long kMostCells = 64;

// The cell of a coordinate, the same arithmetic for the boxes and the points (so that a box that
// holds a point is listed in the point's cell), clamped to the grid.
int CellOf(float value, float origin, float size, int count) {
  const float at = std::floor((value - origin) / size);
  // Written so that NaN also goes to cell 0, as it must not reach the cast to int.
  if (!(at >= 0)) return 0;
  // Compared before the cast, so a huge value cannot overflow it. With origin 0, size 2 and 10
  // cells, the value 20 lies on the far edge and goes to cell 9.
  return at >= static_cast<float>(count) ? count - 1 : static_cast<int>(at);
}

}  // namespace

// Lays the lists of all cells end to end in one array, with start marking where each begins.
void AreaPicker::BuildGrid(Boxes& boxes) {
  Grid& grid = boxes.grid;
  grid = {};
  const std::size_t n = boxes.boxes.size();
  if (n < kGridFrom) return;
  float lonMin = boxes.boxes[0].lonMin, lonMax = boxes.boxes[0].lonMax;
  float latMin = boxes.boxes[0].latMin, latMax = boxes.boxes[0].latMax;
  for (const Box& box : boxes.boxes) {
    lonMin = std::min(lonMin, box.lonMin);
    lonMax = std::max(lonMax, box.lonMax);
    latMin = std::min(latMin, box.latMin);
    latMax = std::max(latMax, box.latMax);
  }
  if (!std::isfinite(lonMin) || !std::isfinite(lonMax) || !std::isfinite(latMin) ||
      !std::isfinite(latMax)) {
    // The grid still has no columns here, which makes Holding test every box.
    return;
  }
  // About as many cells as boxes: 10000 boxes give 100 by 100 cells, and no side exceeds 1024.
  const int side = static_cast<int>(std::clamp(std::sqrt(static_cast<double>(n)), 1.0, 1024.0));
  grid.lonMin = lonMin;
  grid.latMin = latMin;
  // The lower limit keeps CellOf from dividing by zero when all boxes share one longitude, and the
  // next line does so for latitude.
  grid.cellLon = std::max((lonMax - lonMin) / static_cast<float>(side), 1e-6f);
  grid.cellLat = std::max((latMax - latMin) / static_cast<float>(side), 1e-6f);
  grid.columns = side;
  grid.rows = side;
  const auto cells = [&](const Box& box, int& c0, int& c1, int& r0, int& r1) {
    c0 = CellOf(box.lonMin, grid.lonMin, grid.cellLon, grid.columns);
    c1 = CellOf(box.lonMax, grid.lonMin, grid.cellLon, grid.columns);
    r0 = CellOf(box.latMin, grid.latMin, grid.cellLat, grid.rows);
    r1 = CellOf(box.latMax, grid.latMin, grid.cellLat, grid.rows);
    // The number of cells the box touches: 8 by 8 is 64 and still listed by cell, 9 by 8 is 72 and
    // goes to everywhere.
    return long{c1 - c0 + 1} * (r1 - r0 + 1);
  };
  grid.start.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) + 1, 0);
  // The first pass counts, the second fills. Counts of 2, 0 and 3 are stored one place on and
  // summed to starts of 0, 2, 2, 5, so the third cell owns entries 2 to 4. Both passes must visit
  // the same cells, or the lists would run into each other.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < n; ++i) {
      int c0, c1, r0, r1;
      if (cells(boxes.boxes[i], c0, c1, r0, r1) > kMostCells) {
        if (pass == 0) grid.everywhere.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * side + static_cast<std::size_t>(c);
          if (pass == 0) {
            ++grid.start[cell + 1];
          } else {
            // The start serves as the cell's write position and moves on with each entry.
            grid.entries[grid.start[cell]++] = static_cast<std::uint32_t>(i);
          }
        }
      }
    }
    if (pass == 0) {
      for (std::size_t c = 1; c < grid.start.size(); ++c) grid.start[c] += grid.start[c - 1];
      grid.entries.resize(grid.start.back());
    } else {
      // The filling moved each start to the next cell's; put them back.
      for (std::size_t c = grid.start.size() - 1; c > 0; --c) grid.start[c] = grid.start[c - 1];
      grid.start[0] = 0;
    }
  }
}

// Every test is made, without a branch between them, so that the loop runs straight through.
void AreaPicker::Holding(const Boxes& boxes, float lon, float lat, float growLon, float growLat,
                         bool scanAll, std::vector<std::size_t>& found) {
  const Box* box = boxes.boxes.data();
  const auto test = [&](std::size_t i) {
    const bool holds = (lon >= box[i].lonMin - growLon) & (lon <= box[i].lonMax + growLon) &
                       (lat >= box[i].latMin - growLat) & (lat <= box[i].latMax + growLat);
    if (holds) [[unlikely]]
      found.push_back(boxes.features[i]);
  };
  const Grid& grid = boxes.grid;
  if (scanAll || grid.columns == 0) {
    for (std::size_t i = 0, n = boxes.boxes.size(); i < n; ++i) test(i);
    return;
  }
  // At collects areas and lines in one vector, so only what this call adds is sorted and cleared
  // of repeats.
  const std::size_t before = found.size();
  // A point beyond the grid falls into an edge cell, whose boxes the full test then refuses.
  // Without growth the point has just one cell.
  const int c0 = CellOf(lon - growLon, grid.lonMin, grid.cellLon, grid.columns);
  const int c1 = CellOf(lon + growLon, grid.lonMin, grid.cellLon, grid.columns);
  const int r0 = CellOf(lat - growLat, grid.latMin, grid.cellLat, grid.rows);
  const int r1 = CellOf(lat + growLat, grid.latMin, grid.cellLat, grid.rows);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const std::size_t cell =
          static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.columns) +
          static_cast<std::size_t>(c);
      for (std::uint32_t at = grid.start[cell]; at < grid.start[cell + 1]; ++at) {
        test(grid.entries[at]);
      }
    }
  }
  for (std::uint32_t i : grid.everywhere) test(i);
  // A box in several of the cells is found once.
  std::sort(found.begin() + static_cast<std::ptrdiff_t>(before), found.end());
  found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(before), found.end()),
              found.end());
}

AreaFound AreaPicker::At(double lon, double lat, double pixelLon, double pixelLat) {
  while (!complete_) {
    // Step reads nothing while another file is open, so without this return the loop would never
    // end.
    if (!Step(kPiecePoints) && MapFileOpen()) return {};
  }
  if (!problem_.empty() || !std::isfinite(lon) || !std::isfinite(lat)) return {};
  // Only the size of a pixel counts, so an axis that runs the other way may give a negative one.
  pixelLon = std::abs(pixelLon);
  pixelLat = std::abs(pixelLat);
  // Refuses zero and NaN, since PixelDistance divides by both sizes.
  if (!(pixelLon > 0) || !(pixelLat > 0) || MapFileOpen()) return {};
  // With pixels of 0.01 degrees the line boxes are grown by 0.03 degrees on each side.
  const double reachLon = kLineReach * pixelLon, reachLat = kLineReach * pixelLat;

  std::vector<std::size_t> candidates;
  const auto x = static_cast<float>(lon), y = static_cast<float>(lat);
  Holding(areas_, x, y, 0, 0, scanAll_, candidates);
  Holding(lines_, x, y, static_cast<float>(reachLon), static_cast<float>(reachLat), scanAll_,
          candidates);
  if (candidates.empty()) return {};
  std::sort(candidates.begin(), candidates.end());  // in file order, as the file is read

  // One entry for each area code among the candidates. The feature is the first of the code met;
  // any would do, since Finish gave them all the same size.
  struct Held {
    std::int64_t key;
    bool odd;
    const Feature* feature;
  };
  std::vector<Held> held;
  const Feature* nearestLine = nullptr;
  double nearest = std::numeric_limits<double>::infinity();
  try {
    MapDataScope scope(binary_ ? MapLayout::kFixed : MapLayout::kText, name_, kOpening);
    for (std::size_t i : candidates) {
      const Feature& f = features_[i];
      if (!ReadAgain(f)) return {};
      ReadFeaturePoints(scope, f.pointCount, latitudes_, longitudes_);
      if (f.firstNumber < FirstLineNumber) {
        const std::int64_t key = KeyOf(f.firstNumber, f.secondNumber);
        auto at =
            std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.key == key; });
        if (at == held.end()) at = held.insert(held.end(), {key, false, &f});
        // A point in a lake lies inside the outer outline and inside the lake's, so odd flips
        // twice and the area does not hold it.
        if (Inside(latitudes_, longitudes_, lon, lat)) at->odd = !at->odd;
      } else {
        const double distance =
            PixelDistance(latitudes_, longitudes_, lon, lat, pixelLon, pixelLat);
        // Of lines equally near, the first in the file stays.
        if (distance < nearest) {
          nearest = distance;
          nearestLine = &f;
        }
      }
    }
  } catch (const RunEnd& end) {
    Fail(Explained(end).err);
    return {};
  }
  // Of several areas that hold the point the smallest, their holes taken off.
  const Feature* best = nullptr;
  // A single area wins whatever its size, so the outlines are read again only when there is a
  // choice to make.
  const bool several =
      std::count_if(held.begin(), held.end(), [](const Held& h) { return h.odd; }) > 1;
  try {
    for (const Held& h : held) {
      if (!h.odd) continue;
      // The scope of the first lookup loop has ended by now, which matters because EvenOddSize
      // opens its own.
      if (several) EvenOddSize(*h.feature);
      if (!problem_.empty()) return {};
      // Of equal sizes the area met first in the file stays.
      if (best == nullptr || h.feature->size < best->size) best = h.feature;
    }
  } catch (const RunEnd& end) {
    Fail(Explained(end).err);
    return {};
  }
  // An area that holds the point goes before any line, however near.
  if (best != nullptr) return {true, false, best->firstNumber, best->secondNumber};
  // The grown box reaches further at its corners, 3 pixels each way or about 4.2 in all, so the
  // true distance is checked here.
  if (nearestLine != nullptr && nearest <= kLineReach) {
    return {true, true, nearestLine->firstNumber, nearestLine->secondNumber};
  }
  return {};
}

}  // namespace korvep
