#pragma once
// The area at a point of the map, from the search file. The areas are the features whose first
// number is below FirstLineNumber; a point lies in an area when it lies inside an odd number of
// the area's outlines (all its features together, so holes and lakes are left out), and of
// several areas that hold it the one of the smallest enclosed area wins (an enclave over the
// country around it). The enclosed area is counted as the point test counts it, even-odd over
// the area's outlines: an outline inside an odd number of the others is a hole and is taken off.
// Where no area holds the point, the nearest line (first number 142 and up) within a few pixels is
// taken.
//
// The search file is read once, a piece at a time (Step), through the program's own readers;
// each piece opens the file on the data channel and closes it again, so a piece is only taken
// while no other data file is open. What stays is a table of each feature's box and where it
// starts; a lookup reads again only the features whose box holds the point. A broken file
// leaves the table unusable with the report that says why, and never ends the run.
//
// It does not track changes to the file after it was read: a lookup reads the points where
// the table says they are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvep {

struct AreaFound {
  bool found = false;
  bool line = false;  // a line within reach rather than an area that holds the point
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
};

class AreaPicker {
 public:
  // Lines are taken within this many pixels.
  static constexpr double kLineReach = 3.0;

  // `searchFileName` as the program names it (a blank-filled field is fine).
  AreaPicker(bool binaryVariant, std::string_view searchFileName);

  // Reads on through the file for about `points` points; true when the whole file has been read
  // or found broken. Reads nothing (false) while another data file is open.
  bool Step(std::int64_t points);
  bool complete() const { return complete_; }
  // The report that stopped the reading or a lookup, "" when none; the lookups then find
  // nothing.
  const std::string& problem() const { return problem_; }
  std::size_t featureCount() const { return features_.size(); }
  // What the table keeps, in bytes.
  std::size_t tableBytes() const {
    return features_.capacity() * sizeof(Feature) + areas_.grid.bytes() + lines_.grid.bytes() +
           (areas_.boxes.capacity() + lines_.boxes.capacity()) * sizeof(Box) +
           (areas_.features.capacity() + lines_.features.capacity()) * sizeof(std::uint32_t);
  }

  // The area at longitude `lon`, latitude `lat`; a pixel measures `pixelLon` by `pixelLat`
  // degrees. Reads the rest of the file first when Step has not finished.
  AreaFound At(double lon, double lat, double pixelLon, double pixelLat);

  // For tests: the lookups test every box instead of those the grid lists, the grid's plain
  // twin; the answers are the same.
  void set_scan_all(bool scanAll) { scanAll_ = scanAll; }

 private:
  struct Feature {
    std::int64_t start;  // the header: its record number (binary) or byte offset (text)
    std::int64_t line;   // text: the lines before the header
    std::int32_t firstNumber;
    std::int32_t secondNumber;
    std::int32_t pointCount;
    // The area the outline encloses, in square degrees; once the table is complete, the sum
    // over all the outlines of its code; once EvenOddSize has seen the code, its even-odd area.
    float size;
  };
  // The boxes apart from the rest, so that a lookup scans them quickly: areas and lines, each
  // with its feature.
  struct Box {
    float lonMin, lonMax, latMin, latMax;
  };
  // Once the table is complete, a grid over the boxes: each cell lists the boxes that reach
  // into it (by position in `boxes`), so that a lookup tests only those of the point's cells;
  // a box over many cells is listed once, among those tested at every lookup.
  struct Grid {
    float lonMin = 0, latMin = 0, cellLon = 1, cellLat = 1;
    int columns = 0, rows = 0;         // none: every box is tested
    std::vector<std::uint32_t> start;  // cell c lists entries[start[c]] to entries[start[c+1]]
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> everywhere;
    std::size_t bytes() const {
      return (start.capacity() + entries.capacity() + everywhere.capacity()) *
             sizeof(std::uint32_t);
    }
  };
  struct Boxes {
    std::vector<Box> boxes;
    std::vector<std::uint32_t> features;
    Grid grid;
  };
  static void BuildGrid(Boxes& boxes);
  // The features whose box, grown by `growLon` and `growLat`, holds the point: through the grid
  // when there is one and not `scanAll`, else by testing every box (the grid's plain twin).
  static void Holding(const Boxes& boxes, float lon, float lat, float growLon, float growLat,
                      bool scanAll, std::vector<std::size_t>& found);
  // Reads the feature's header and points at the place the table keeps; false (and the table
  // failed) when they are no longer there.
  bool ReadAgain(const Feature& feature);
  // The enclosed area of the code, even-odd over its outlines, worked out when first needed (it
  // reads every outline of the code again) and kept.
  float EvenOddSize(const Feature& feature);
  void Finish();
  void Fail(std::string report);

  bool binary_;
  std::string name_;
  std::vector<Feature> features_;
  Boxes areas_, lines_;
  std::int64_t nextStart_;  // where the next piece starts: record 1, or byte 0 of a text file
  std::int64_t nextLine_ = 0;
  bool complete_ = false;
  bool scanAll_ = false;
  std::string problem_;
  // The points of one feature as read again for a lookup.
  std::vector<float> latitudes_, longitudes_;
  // The codes whose even-odd size has been worked out (features_' sizes hold it from then on).
  std::vector<std::int64_t> evenOddDone_;
};

}  // namespace korvep
