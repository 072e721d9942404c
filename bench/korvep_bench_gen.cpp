// korvep-bench-gen POINTS FOLDER [SHAPE]
// Writes synthetic maps of Europe for the benchmarks, a piece at a time, so that memory stays
// flat at any size:
//
//   FOLDER/binary/   korvep.map (framed), korvep.dat (8-byte records), korvep.ndx, korvep.cfg,
//                    courb.fon
//   FOLDER/text/     map.txt, search.txt, korvep.cfg, courb.fon
//   FOLDER/text-root/vasko.cfg   names search.txt (line 16) and map.txt (line 18)
//   FOLDER/outside/  korvep.map of the same features with every point outside the window,
//                    korvep.cfg, courb.fon
//   FOLDER/complete  written last
//
// The map holds POINTS points in random-walk outlines (first number below 142) followed by lines,
// 50 to 500 points each; 2% of the points lie slightly outside the window. The search file holds
// the same number of points in 100000 areas, one feature each, codes (0, 0) to (99, 999) in
// ascending key order, and the index has one entry per area.
//
// SHAPE names the map's other shapes, each the worst case of one cost (no outside/ folder; the
// search file holds one point per area):
//   one     a single outline of POINTS points
//   dots    POINTS marked features of one point each, drawn as dots
//   small   features of 2 to 5 points
//   across  lines of two points from the window's left edge to its right, about 1024 pixels
//           each on the 1024x768 screen

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "writers/fnt_writer.h"
#include "writers/layout_writer.h"

namespace {

using namespace korvep;

constexpr float kLatMin = 32.0f, kLatMax = 73.0f, kLonMin = -25.0f, kLonMax = 61.0f;
constexpr std::int32_t kAreas = 100000;
constexpr std::size_t kFlushSize = 1 << 22;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "korvep-bench-gen: %s\n", what.c_str());
  std::exit(2);
}

// A file written through a buffer of a few megabytes.
class StreamFile {
 public:
  explicit StreamFile(const std::filesystem::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) Die(path.string() + ": cannot create: " + std::strerror(errno));
    buffer.reserve(kFlushSize + 4096);
  }
  ~StreamFile() { Close(); }
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // Writes out the buffer when it has grown past the flush size.
  void Pump() {
    if (buffer.size() >= kFlushSize) Flush();
  }
  void Close() {
    if (file_ == nullptr) return;
    Flush();
    if (std::fclose(file_) != 0) Die(path_.string() + ": cannot write: " + std::strerror(errno));
    file_ = nullptr;
  }
  std::uint64_t written() const { return written_ + buffer.size(); }

  std::string buffer;

 private:
  void Flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file_) != buffer.size()) {
      Die(path_.string() + ": cannot write: " + std::strerror(errno));
    }
    written_ += buffer.size();
    buffer.clear();
  }

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t written_ = 0;
};

// splitmix64: the same data sets on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Between(double low, double high) { return low + (high - low) * Unit(); }
  std::int32_t Count(std::int32_t low, std::int32_t high) {  // low..high
    return low + static_cast<std::int32_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }

 private:
  std::uint64_t state_;
};

// A point just beyond one of the window's edges, near (lat, lon).
WrittenPoint Outside(Random& random, double lat, double lon) {
  const double by = random.Between(0.01, 0.5);
  switch (random.Next() % 4) {
    case 0:
      lat = kLatMax + by;
      break;
    case 1:
      lat = kLatMin - by;
      break;
    case 2:
      lon = kLonMin - by;
      break;
    default:
      lon = kLonMax + by;
      break;
  }
  return {static_cast<float>(lat), static_cast<float>(lon), 0};
}

// A random walk of `count` points inside the window, steps of about five pixels on a 1024x768
// screen, turned back at the edges. Each point also goes to `outside` moved beyond an edge, and
// a share `outsideShare` of the walk's points is replaced by that.
// A walk that goes on from `from` when given (a feature written a piece at a time).
struct WalkPosition {
  double lat = 0;
  double lon = 0;
};
void Walk(Random& random, std::int32_t count, double stepLat, double stepLon, double outsideShare,
          std::int32_t& label, std::vector<WrittenPoint>& points,
          std::vector<WrittenPoint>* outside, WalkPosition* from = nullptr) {
  points.clear();
  if (outside != nullptr) outside->clear();
  double lat = from != nullptr ? from->lat : random.Between(kLatMin + 1, kLatMax - 1);
  double lon = from != nullptr ? from->lon : random.Between(kLonMin + 1, kLonMax - 1);
  for (std::int32_t i = 0; i < count; ++i) {
    double nextLat = lat + random.Between(-stepLat, stepLat);
    double nextLon = lon + random.Between(-stepLon, stepLon);
    if (nextLat < kLatMin || nextLat > kLatMax) nextLat = lat - (nextLat - lat);
    if (nextLon < kLonMin || nextLon > kLonMax) nextLon = lon - (nextLon - lon);
    lat = nextLat;
    lon = nextLon;
    ++label;
    WrittenPoint point{static_cast<float>(lat), static_cast<float>(lon), label};
    if (outsideShare > 0 && random.Unit() < outsideShare) {
      point = Outside(random, lat, lon);
      point.label = label;
    }
    points.push_back(point);
    if (outside != nullptr) {
      WrittenPoint far = Outside(random, lat, lon);
      far.label = label;
      outside->push_back(far);
    }
  }
  if (from != nullptr) *from = {lat, lon};
}

std::string SettingsText() {
  // Grid on, lines and marked features on, background 1, grid 8, ten-degree lines 7, areas 2,
  // lines 3, marked 5, three highlight colours.
  return "1\n1\n1\n1\n8\n7\n2\n3\n5\n3\n4 9 12\n";
}

std::string SiblingText() {
  std::string text;
  for (int line = 1; line <= 18; ++line) {
    if (line == 16) {
      text += "search.txt\n";
    } else if (line == 18) {
      text += "map.txt\n";
    } else {
      text += "line " + std::to_string(line) + " of the sibling configuration\n";
    }
  }
  return text;
}

void WriteSmallFile(const std::filesystem::path& path, std::string_view bytes) {
  StreamFile file(path);
  file.buffer.assign(bytes);
  file.Close();
}

void WriteRunFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteSmallFile(folder / "korvep.cfg", SettingsText());
  WriteSmallFile(folder / "courb.fon", testing::FonFile({{"Courier", 13, 8},
                                                         {"Courier", 16, 10},
                                                         {"Courier", 20, 12},
                                                         {"Courier", 25, 16},
                                                         {"Courier", 30, 24}}));
}

void WriteMaps(std::int64_t totalPoints, const std::filesystem::path& folder) {
  StreamFile binary(folder / "binary" / "korvep.map");
  StreamFile text(folder / "text" / "map.txt");
  StreamFile outside(folder / "outside" / "korvep.map");
  binary.buffer += kFramedStartByte;
  outside.buffer += kFramedStartByte;

  Random random(0x6b6f72766570ull + static_cast<std::uint64_t>(totalPoints));
  const std::int64_t outlinePoints = totalPoints * 7 / 10;
  std::int64_t written = 0;
  std::int32_t features = 0;
  std::int32_t label = 0;
  WrittenFeature feature, far;
  std::vector<WrittenPoint> farPoints;
  while (written < totalPoints) {
    const bool outline = written < outlinePoints;
    std::int32_t count = random.Count(50, 500);
    if (count > totalPoints - written) count = static_cast<std::int32_t>(totalPoints - written);
    const std::int32_t first = outline ? (features / 1000) % 142 : 142 + (features / 1000) % 858;
    feature.areaCode = AreaCodeText(first, features % 1000);
    feature.markFlag = random.Unit() < 0.01 ? 1 : 0;
    feature.spareValue = features;
    Walk(random, count, 0.33, 0.5, 0.02, label, feature.points, &farPoints);
    far.areaCode = feature.areaCode;
    far.markFlag = feature.markFlag;
    far.spareValue = feature.spareValue;
    far.points.swap(farPoints);
    AppendFramedFeature(binary.buffer, feature);
    AppendTextFeature(text.buffer, feature, /*numbered=*/true);
    AppendFramedFeature(outside.buffer, far);
    far.points.swap(farPoints);
    binary.Pump();
    text.Pump();
    outside.Pump();
    written += count;
    ++features;
  }
  binary.buffer += kFramedEndByte;
  outside.buffer += kFramedEndByte;
  std::printf("map: %lld points in %d features, %llu bytes framed, %llu bytes of text\n",
              static_cast<long long>(written), features,
              static_cast<unsigned long long>(binary.written()),
              static_cast<unsigned long long>(text.written()));
}

enum class Shape { kWalks, kOne, kDots, kSmall, kAcross };

// The map of one of the other shapes, binary and text.
void WriteShapedMap(std::int64_t totalPoints, Shape shape, const std::filesystem::path& folder) {
  StreamFile binary(folder / "binary" / "korvep.map");
  StreamFile text(folder / "text" / "map.txt");
  binary.buffer += kFramedStartByte;
  Random random(0x736861706573ull + static_cast<std::uint64_t>(totalPoints));
  std::int64_t written = 0;
  std::int32_t features = 0;
  std::int32_t label = 0;
  WrittenFeature feature;
  if (shape == Shape::kOne) {
    if (totalPoints > INT32_MAX) Die("one feature holds at most 2147483647 points");
    feature.areaCode = AreaCodeText(1, 1);
    feature.pointCount = static_cast<std::int32_t>(totalPoints);
    AppendFramedFeature(binary.buffer, feature);
    AppendTextFeature(text.buffer, feature, /*numbered=*/true);
    WalkPosition position{(kLatMin + kLatMax) / 2, (kLonMin + kLonMax) / 2};
    while (written < totalPoints) {
      const auto count =
          static_cast<std::int32_t>(std::min<std::int64_t>(totalPoints - written, 1 << 16));
      Walk(random, count, 0.33, 0.5, 0.02, label, feature.points, nullptr, &position);
      AppendFramedPoints(binary.buffer, feature.points);
      AppendTextPoints(text.buffer, feature.points, /*numbered=*/true);
      binary.Pump();
      text.Pump();
      written += count;
    }
    features = 1;
  }
  while (written < totalPoints) {
    std::int32_t count = shape == Shape::kDots     ? 1
                         : shape == Shape::kAcross ? 2
                                                   : random.Count(2, 5);
    if (count > totalPoints - written) count = static_cast<std::int32_t>(totalPoints - written);
    feature.areaCode = AreaCodeText(142 + (features / 1000) % 858, features % 1000);
    feature.markFlag = shape == Shape::kDots ? 1 : 0;
    feature.spareValue = features;
    if (shape == Shape::kAcross) {
      feature.points = {
          {static_cast<float>(random.Between(kLatMin, kLatMax)), kLonMin + 0.01f, ++label},
          {static_cast<float>(random.Between(kLatMin, kLatMax)), kLonMax - 0.01f, ++label}};
      feature.points.resize(static_cast<std::size_t>(count));
    } else {
      Walk(random, count, 0.33, 0.5, 0.02, label, feature.points, nullptr);
    }
    AppendFramedFeature(binary.buffer, feature);
    AppendTextFeature(text.buffer, feature, /*numbered=*/true);
    binary.Pump();
    text.Pump();
    written += count;
    ++features;
  }
  binary.buffer += kFramedEndByte;
  std::printf("map: %lld points in %d features, %llu bytes framed, %llu bytes of text\n",
              static_cast<long long>(written), features,
              static_cast<unsigned long long>(binary.written()),
              static_cast<unsigned long long>(text.written()));
}

void WriteSearchFiles(std::int64_t totalPoints, const std::filesystem::path& folder) {
  StreamFile fixed(folder / "binary" / "korvep.dat");
  StreamFile index(folder / "binary" / "korvep.ndx");
  StreamFile text(folder / "text" / "search.txt");
  index.buffer += kFramedStartByte;

  Random random(0x736561726368ull + static_cast<std::uint64_t>(totalPoints));
  const std::int64_t each = totalPoints / kAreas;
  const std::int64_t extra = totalPoints % kAreas;
  std::int64_t flushedRecords = 0;  // records of fixed.buffer already written out
  std::int32_t label = 0;
  WrittenFeature feature;
  for (std::int32_t area = 0; area < kAreas; ++area) {
    std::int64_t count = each + (area < extra ? 1 : 0);
    if (count < 1) count = 1;
    feature.areaCode = AreaCodeText(area / 1000, area % 1000);
    feature.markFlag = 0;
    feature.spareValue = area;
    Walk(random, static_cast<std::int32_t>(count), 0.1, 0.15, 0.0, label, feature.points, nullptr);
    const std::int64_t header = flushedRecords + AppendFixedFeature(fixed.buffer, feature);
    if (header > INT32_MAX) Die("the search file has too many records");
    AppendIndexEntry(index.buffer,
                     {area, static_cast<std::int32_t>(header), static_cast<std::int32_t>(header)});
    AppendTextFeature(text.buffer, feature, /*numbered=*/false);
    if (fixed.buffer.size() >= kFlushSize) {
      flushedRecords += static_cast<std::int64_t>(fixed.buffer.size() / 8);
      fixed.Pump();
    }
    index.Pump();
    text.Pump();
  }
  index.buffer += kFramedEndByte;
  std::printf("search: %d areas, %llu bytes of records, %llu bytes of text, index %llu bytes\n",
              kAreas, static_cast<unsigned long long>(fixed.written()),
              static_cast<unsigned long long>(text.written()),
              static_cast<unsigned long long>(index.written()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: korvep-bench-gen POINTS FOLDER [one|dots|small|across]\n");
    return 2;
  }
  Shape shape = Shape::kWalks;
  if (argc == 4) {
    const std::string_view name = argv[3];
    if (name == "one") {
      shape = Shape::kOne;
    } else if (name == "dots") {
      shape = Shape::kDots;
    } else if (name == "small") {
      shape = Shape::kSmall;
    } else if (name == "across") {
      shape = Shape::kAcross;
    } else {
      Die(std::string("not a shape (one, dots, small or across): ") + argv[3]);
    }
  }
  char* end = nullptr;
  const long long points = std::strtoll(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || points < 1 || points > 1'000'000'000) {
    Die(std::string("not a number of points from 1 to 1000000000: ") + argv[1]);
  }
  const std::filesystem::path folder = argv[2];
  try {
    std::error_code error;
    std::filesystem::remove(folder / "complete", error);
    for (const char* run : {"binary", "text", "outside"}) {
      if (shape == Shape::kWalks || std::string_view(run) != "outside")
        WriteRunFolder(folder / run);
    }
    std::filesystem::create_directories(folder / "text-root");
    WriteSmallFile(folder / "text-root" / "vasko.cfg", SiblingText());
    if (shape == Shape::kWalks) {
      WriteMaps(points, folder);
      WriteSearchFiles(points, folder);
    } else {
      WriteShapedMap(points, shape, folder);
      WriteSearchFiles(kAreas, folder);
    }
    WriteSmallFile(folder / "complete", std::to_string(points) + "\n");
  } catch (const std::filesystem::filesystem_error& failure) {
    // A folder that cannot be made, such as a link to one that is gone.
    Die(failure.what());
  }
  return 0;
}
