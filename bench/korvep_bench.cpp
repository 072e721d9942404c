// korvep-bench --data=FOLDER [benchmark flags]
// In-process timings over the data sets that korvep-bench-gen wrote under FOLDER (one sub-folder
// per size, named by its number of points): the whole run to the end of the map pass in the text
// variant (only an injected root folder can hold vasko.cfg) and the binary one, the same for the
// map whose every point is outside, and single searches: text, and binary through the index; the
// pointer's pick: the first reading of the search file and a lookup after it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/main_program.h"
#include "control/settings.h"
#include "draw/display.h"
#include "draw/shared_records.h"
#include "mapdata/area_at.h"
#include "mapdata/area_search.h"
#include "platform/files/input_file.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_context.h"
#include "platform/run/run_end.h"

namespace {

using namespace korvep;
namespace fs = std::filesystem;

struct DataSet {
  long long points = 0;
  fs::path folder;
};

RunContext MakeContext(const fs::path& workDir, const fs::path& rootDir, std::istream& keyboard,
                       std::ostream& mirror) {
  RunContext context;
  context.workDir = workDir;
  context.rootDir = rootDir;
  context.input = &keyboard;
  context.mirror = &mirror;
  context.screen.device = DeviceKind::kHeadless;
  return context;
}

// One whole run with an empty keyboard: start-up, the map pass, the version text, then "done".
void MapPass(benchmark::State& state, DataSet set, const char* run, bool text) {
  const fs::path work = set.folder / run;
  const fs::path root = text ? set.folder / "text-root" : set.folder / "no-root";
  fs::create_directories(root);
  for (auto _ : state) {
    std::istringstream keyboard;
    std::ostringstream mirror, out, err;
    RunContext context = MakeContext(work, root, keyboard, mirror);
    int status = RunKorvep(context, out, err);
    if (status != kStatusDone) {
      state.SkipWithError(
          ("the run ended with status " + std::to_string(status) + ": " + err.str() + out.str())
              .c_str());
      return;
    }
  }
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(set.points),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The display set up as the program sets it up before its operator loop, then one FindArea.
void Search(benchmark::State& state, DataSet set, bool text, std::int32_t first,
            std::int32_t second) {
  const fs::path work = set.folder / (text ? "text" : "binary");
  std::istringstream keyboard;
  std::ostringstream mirror;
  RunContext context = MakeContext(work, set.folder / "text-root", keyboard, mirror);
  RunScope scope(context);
  ResetSharedRecords();
  try {
    GraphicsSession graphics(MakeScreenDevice(context.screen), context.screen.width,
                             context.screen.height);
    WorldWindow = kDefaultWorldWindow;
    ReadSettings();
    SetUpDisplay(WorldWindow.LatMin, WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
    CurrentColour = MapSettings.HighlightColours[0];
    const bool binary = !text;
    for (auto _ : state) {
      FindArea(first, second, binary, text ? "search.txt" : "korvep.dat", "korvep.ndx");
    }
  } catch (const RunEnd& end) {
    const RunEnd explained = Explained(end);
    state.SkipWithError(("the search ended the run: " + explained.err + explained.out).c_str());
  }
}

// The pick at the pointer in the binary search file: `first` makes a fresh table each time (the
// first use reads the whole file); otherwise one table, and lookups at points spread over the
// window, each of a pixel of the default screen.
void Pick(benchmark::State& state, DataSet set, bool first) {
  std::istringstream keyboard;
  std::ostringstream mirror;
  RunContext context = MakeContext(set.folder / "binary", set.folder / "no-root", keyboard, mirror);
  RunScope scope(context);
  constexpr double kPixelLon = 86.0 / 1023, kPixelLat = 41.0 / 767;
  AreaPicker kept(true, "korvep.dat");
  kept.At(10, 50, kPixelLon, kPixelLat);
  int found = 0, asked = 0;
  for (auto _ : state) {
    const double lon = -24.0 + (asked * 37 % 85), lat = 33.0 + (asked * 11 % 39);
    ++asked;
    if (first) {
      AreaPicker fresh(true, "korvep.dat");
      found += fresh.At(lon, lat, kPixelLon, kPixelLat).found;
    } else {
      found += kept.At(lon, lat, kPixelLon, kPixelLat).found;
    }
  }
  if (!kept.problem().empty()) state.SkipWithError(kept.problem().c_str());
  state.counters["table MB"] = static_cast<double>(kept.tableBytes()) / 1048576.0;
  state.counters["found"] = asked > 0 ? static_cast<double>(found) / asked : 0;
}

std::vector<DataSet> FindDataSets(const fs::path& data) {
  std::vector<DataSet> sets;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
    // The random-walk sets are named by their points; the worst cases' shapes ("dots-1000000")
    // lie beside them and are not for these benchmarks.
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!fs::exists(entry.path() / "complete")) continue;
    std::ifstream complete(entry.path() / "complete");
    DataSet set;
    set.folder = entry.path();
    if (complete >> set.points) sets.push_back(set);
  }
  std::sort(sets.begin(), sets.end(),
            [](const DataSet& a, const DataSet& b) { return a.points < b.points; });
  return sets;
}

}  // namespace

int main(int argc, char** argv) {
  korvep::InstallBusErrorHandler();
  fs::path data = "build/bench-data";
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--data=", 0) == 0) {
      data = argument.substr(7);
    } else {
      rest.push_back(argv[i]);
    }
  }
  std::vector<DataSet> sets = FindDataSets(data);
  if (sets.empty()) {
    std::fprintf(stderr, "korvep-bench: no data sets under %s (run korvep-bench-gen)\n",
                 data.c_str());
    return 2;
  }
  for (const DataSet& set : sets) {
    const std::string size = std::to_string(set.points);
    // Big runs take a second or more each; a few iterations are enough.
    const int iterations = set.points >= 5'000'000 ? 2 : 0;
    auto limit = [&](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMillisecond);
      if (iterations > 0) b->Iterations(iterations);
    };
    limit(
        benchmark::RegisterBenchmark(("TextMapPass/" + size).c_str(), MapPass, set, "text", true));
    limit(benchmark::RegisterBenchmark(("BinaryMapPass/" + size).c_str(), MapPass, set, "binary",
                                       false));
    limit(benchmark::RegisterBenchmark(("OutsideMapPass/" + size).c_str(), MapPass, set, "outside",
                                       false));
    limit(benchmark::RegisterBenchmark(("TextSearch/" + size).c_str(), Search, set, true, 99, 999));
    benchmark::RegisterBenchmark(("IndexSearchFirst/" + size).c_str(), Search, set, false, 0, 0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("IndexSearchLast/" + size).c_str(), Search, set, false, 99, 999)
        ->Unit(benchmark::kMicrosecond);
    limit(benchmark::RegisterBenchmark(("PickFirstRead/" + size).c_str(), Pick, set, true));
    benchmark::RegisterBenchmark(("PickLookup/" + size).c_str(), Pick, set, false)
        ->Unit(benchmark::kMicrosecond);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
