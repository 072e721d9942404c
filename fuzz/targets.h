#pragma once
// The fuzz targets: each takes one input, lays it out as one of the program's input files (or a
// few of them) in a folder of its own, and runs the whole program on it in-process, headless, on
// a small screen. Every ending of a run (status 0, 1 or 2) is a normal outcome; a crash, a
// sanitizer report, a hang or an assert is a finding. A run that ends with a report must end
// with exactly one line "korvep: ..." on standard error, free of control characters, and the
// target aborts when it does not.
//
// The libFuzzer executables and the replay test both call these; the seeds are made here too,
// with the layout writer, so that no corpus file is committed.
//
// Inputs, target by target:
//   framed_map    byte 0: switches (bit 0 LinesOn, bit 1 MarkedOn, bit 2 GridOn); the rest is
//                 korvep.map. No answers are typed.
//   fixed_search  bytes 0..7: the typed first and second number (int32, little-endian); bytes
//                 8..9: n, the length of the index (uint16, little-endian); then n bytes of
//                 korvep.ndx and the rest korvep.dat. The answer is typed twice.
//   text_map      byte 0: switches as for framed_map; the rest is the text map file, which
//                 vasko.cfg names.
//   text_search   the first line: the typed answers (one line); the rest is the text search
//                 file, which vasko.cfg names.
//   settings      korvep.cfg; the map is a small framed one, and one answer is typed.
//   sibling       vasko.cfg; the work folder holds the files "map.txt" and "search.txt".
//   answers       the keyboard; the work folder holds a binary map, search file and index.
//   font          courb.fon, the only font file; the grid is on, so its labels are drawn.
//   variants      switches, two typed area codes, then features (code, mark, points), from
//                 which the binary and the text files are both written; the two runs must end
//                 alike, with the same picture and screen texts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvep::fuzz {

using Input = std::span<const std::uint8_t>;

struct Target {
  const char* name;
  void (*run)(Input input);
  std::vector<std::string> (*seeds)();
};

// All targets, in a fixed order.
std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// What a target run ended with, for the tests: the status and the texts of the ending.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};
Outcome LastOutcome();

// Runs one target on one input, the way the libFuzzer entry of that target does.
inline void RunTarget(const Target& target, std::string_view bytes) {
  target.run({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace korvep::fuzz
