/*
 * Turns a fuzz input into the files and typed answers of a run of the program, runs it in process
 * and aborts when a check fails. The table at the end joins a target's name to a function that
 * splits the input into a Files value and to one that makes seeds in the same layout, so the two
 * must change together. RunFiles does the shared work: it writes the files into a folder of the
 * process, runs the program five times with different drawing and reading, and compares the
 * results. The outcome of its last run stays in a shared variable, which lets the variants target
 * compare two calls, so runs in one process must follow one another.
 */
#include "targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "control/main_program.h"
#include "platform/files/input_file.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "platform/run/run_context.h"
#include "writers/fnt_writer.h"
#include "writers/layout_writer.h"

namespace korvep::fuzz {
namespace {

namespace fs = std::filesystem;

// The fuzzers' start-up: files cut short while mapped are read as the program reads them.
[[maybe_unused]] const bool busErrorHandled = (InstallBusErrorHandler(), true);

// The files of one run: name and bytes, in the work folder and in the root folder.
struct Files {
  // Pairs of file name and content. RunFiles writes them before the runs and compares the files on
  // disk with them afterwards.
  std::vector<std::pair<std::string, std::string>> work;
  std::vector<std::pair<std::string, std::string>> root;
  // Stays empty for the targets that give no search answers, so their runs meet the end of input
  // at once.
  std::string keyboard;
};

// Outcome of the record-by-record run in the latest RunFiles call. The next call overwrites it, so
// a caller that needs two outcomes must copy the first.
Outcome lastOutcome;

// One folder per process (fuzzing jobs run side by side), in memory when /dev/shm is there.
// KORVEP_FUZZ_FOLDER, when set, is the folder to make it in.
const fs::path& ProcessFolder() {
  // Never destroyed: the folder is removed at exit, after static objects have gone.
  static const fs::path* folder = [] {
    fs::path base;
    // A variable that is set but empty counts as not set.
    if (const char* chosen = std::getenv("KORVEP_FUZZ_FOLDER"); chosen != nullptr && *chosen) {
      base = chosen;
    } else {
      std::error_code error;
      // The form with an error code gives false for a missing /dev/shm instead of throwing.
      base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    }
    // The process number in the name keeps side-by-side jobs from writing over each other's files.
    auto* made = new fs::path(base / ("korvep-fuzz-" + std::to_string(::getpid())));
    fs::create_directories(*made);
    // An exit handler is a plain function and cannot capture the path, so it asks ProcessFolder
    // again, which by then just returns the finished value. std::abort skips exit handlers, so the
    // folder stays behind after a finding.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(ProcessFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // This one test covers opening, writing and flushing, since a failure in any of them leaves the
  // stream in a failed state. Going on would run the program on bytes that are not the input's.
  if (!out.flush()) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

// A file that cannot be opened reads as an empty string, which RunFiles takes for a change when
// the file had content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Ends by abort rather than by an exit status, so that the fuzzer takes the input for a crash and
// keeps it.
[[noreturn]] void Finding(const char* target, const std::string& what, const Outcome& outcome) {
  std::fprintf(stderr, "fuzz %s: %s\n  status %d\n  out: %s\n  err: %s\n", target, what.c_str(),
               outcome.status, outcome.out.c_str(), outcome.err.c_str());
  std::abort();
}

// What a run left on the screen and the mirror, for the targets that compare two runs.
struct Picture {
  // The screen's memory, pitch times height bytes, compared byte for byte.
  std::string pixels;
  std::string mirror;
};

// One run of the program on the files written, drawn as `drawing` has it, with every feature
// read record by record when `plainFeatures`.
Outcome RunOnce(const Files& files, const fs::path& work, const fs::path& root, int width,
                int height, DrawingMode drawing, bool plainFeatures, Picture& picture) {
  // The streams are made anew here, so each of the five runs reads the answers from their start
  // and collects its own texts.
  std::istringstream keyboard(files.keyboard);
  std::ostringstream out, err, mirror;
  RunContext context;
  context.workDir = work;
  context.rootDir = root;
  context.input = &keyboard;
  context.mirror = &mirror;
  context.screen.device = DeviceKind::kHeadless;
  context.screen.width = width;
  context.screen.height = height;
  context.drawing = drawing;
  context.plainFeatures = plainFeatures;
  // The pixels are copied inside the callback, while the session is at hand. If a run ends without
  // calling it, the pixels stay empty, and the comparison then shows whether the other ways of
  // drawing ended like that too.
  context.atEnd = [&picture](const GraphicsSession& session) {
    const Screen& screen = session.screen();
    picture.pixels.assign(reinterpret_cast<const char*>(screen.pixels()),
                          static_cast<std::size_t>(screen.pitch()) * screen.height());
  };
  Outcome outcome;
  outcome.status = RunKorvep(context, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  picture.mirror = mirror.str();
  return outcome;
}

// Runs the program on the files; checks the ending and that no data file was changed.
void RunFiles(const char* target, const Files& files, Picture* picture = nullptr) {
  const fs::path folder = ProcessFolder() / target;
  const fs::path work = folder / "work";
  const fs::path root = folder / "root";
  // Looking up a new name inserts false, so the folders are made at the first input of a target
  // and not again for later ones.
  static std::map<std::string, bool> made;
  if (!made[target]) {
    fs::create_directories(work);
    fs::create_directories(root);
    made[target] = true;
  }
  std::error_code ignored;
  // WriteFile replaces the files it is given but removes none, so a vasko.cfg lying here would
  // still be there for a target that lists no root files. The error code keeps a failed removal
  // from throwing.
  fs::remove(root / "vasko.cfg", ignored);
  for (const auto& [name, bytes] : files.work) WriteFile(work / name, bytes);
  for (const auto& [name, bytes] : files.root) WriteFile(root / name, bytes);

  // Each input is run every way a long map may be drawn, which must end alike: on other
  // threads (forced: any map is drawn ahead on layers, behind the reader by one thread, or in
  // bands of the screen, on screens this small), feature by feature, and feature by feature with
  // every feature read record by record.
  const int width = picture != nullptr ? 96 : 64;
  // Both sizes, 96 by 72 and 64 by 48, have the ratio 4 to 3. The larger one is for callers that
  // ask for the picture.
  const int height = picture != nullptr ? 72 : 48;
  Picture ahead, behind, bands, oneByOne, plain;
  const Outcome aheadOutcome =
      RunOnce(files, work, root, width, height, DrawingMode::kAhead, false, ahead);
  const Outcome behindOutcome =
      RunOnce(files, work, root, width, height, DrawingMode::kBehind, false, behind);
  const Outcome bandsOutcome =
      RunOnce(files, work, root, width, height, DrawingMode::kBands, false, bands);
  const Outcome oneByOneOutcome =
      RunOnce(files, work, root, width, height, DrawingMode::kFeatureByFeature, false, oneByOne);
  const Outcome outcome =
      RunOnce(files, work, root, width, height, DrawingMode::kFeatureByFeature, true, plain);
  // Set before the checks below. The plainest run, feature by feature and record by record, is the
  // reference for the other four.
  lastOutcome = outcome;
  // The tuples hold pointers so that the outcomes and pictures are not copied into the list. The
  // text names the way of drawing in the report.
  for (const auto& [run, picked, way] :
       {std::tuple{&aheadOutcome, &ahead, "drawn ahead"},
        std::tuple{&behindOutcome, &behind, "drawn behind the reader"},
        std::tuple{&bandsOutcome, &bands, "drawn ahead in bands of the screen"},
        std::tuple{&oneByOneOutcome, &oneByOne, "plain features read in one go"}}) {
    // Everything a run leaves must match: status, both output texts, the mirrored screen texts and
    // the pixels.
    if (run->status != outcome.status || run->out != outcome.out || run->err != outcome.err ||
        picked->mirror != plain.mirror || picked->pixels != plain.pixels) {
      Finding(target,
              std::string(way) + ", the run ends otherwise: status " + std::to_string(run->status) +
                  ", out " + run->out + ", err " + run->err,
              outcome);
    }
  }
  // At this point the five pictures are equal, so the reference can stand for them all.
  if (picture != nullptr) *picture = plain;

  switch (outcome.status) {
    case 0:
    case 1:
      // Statuses 0 and 1 must leave the error text empty. Whatever the run has to say then belongs
      // in the out text.
      if (!outcome.err.empty()) Finding(target, "a report without status 2", outcome);
      break;
    case 2: {
      const std::string& report = outcome.err;
      // The prefix test comes first, so back() is not reached on an empty report. The last test
      // asks that the first line end is also the final byte: "korvep: a\nb\n" has its first one at
      // index 9 but is 12 bytes long, so it is refused.
      if (report.rfind("korvep: ", 0) != 0 || report.back() != '\n' ||
          report.find('\n') != report.size() - 1) {
        Finding(target, "the report is not one line \"korvep: ...\"", outcome);
      }
      // Names and values from the files are shown, never control characters that a terminal
      // would act on.
      for (std::size_t i = 0; i + 1 < report.size(); ++i) {
        // As a signed char, a byte from 0x80 up would be negative and count as below 0x20.
        // Unsigned, such bytes pass, and what is refused is 0x00 to 0x1f and 0x7f. The loop bound
        // leaves out the closing line end.
        const auto byte = static_cast<unsigned char>(report[i]);
        if (byte < 0x20 || byte == 0x7f) {
          Finding(target, "the report holds a control character", outcome);
        }
      }
      break;
    }
    default:
      Finding(target, "an unknown exit status", outcome);
  }
  // Done once after the five runs, so a change made by any of them and still on disk shows here.
  for (const auto& [name, bytes] : files.work) {
    if (ReadFile(work / name) != bytes) Finding(target, name + " was changed by the run", outcome);
  }
  for (const auto& [name, bytes] : files.root) {
    if (ReadFile(root / name) != bytes) Finding(target, name + " was changed by the run", outcome);
  }
}

// A view into the input, not a copy. The targets copy what they put into a Files value.
std::string_view Bytes(Input input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// ---- The fixed files the targets run with ----

std::string Settings(bool gridOn, bool linesOn, bool markedOn) {
  std::string text;
  // One value a line, the three switches first. The last value, 3, is the number of highlight
  // colours on the closing line, "4 9 12", so the two must change together.
  for (int value : {gridOn ? 1 : 0, linesOn ? 1 : 0, markedOn ? 1 : 0, 1, 8, 7, 2, 3, 5, 3}) {
    text += std::to_string(value) + "\n";
  }
  return text + "4 9 12\n";
}

// Built at the first call and shared by the targets whose input is not the font.
const std::string& SmallFont() {
  static const std::string bytes = testing::FonFile({{"Courier", 13, 8}});
  return bytes;
}

WrittenPoint Point(float latitude, float longitude, std::int32_t label = 0) {
  return {latitude, longitude, label};
}

// A few features of every kind: outlines, a marked one, a dot, lines, points off the window.
std::vector<WrittenFeature> SampleFeatures() {
  std::vector<WrittenFeature> features;
  // This feature and the next share the code (1, 2), so a search for it has two features to find.
  // They must stay neighbours: SampleBinary writes the list unsorted, and its index needs each
  // area in one run.
  features.push_back(MakeFeature(1, 2, {Point(40, 0, 1), Point(50, 10, 2), Point(45, 20, 3)}));
  features.push_back(MakeFeature(1, 2, {Point(55, 30, 4), Point(60, 40, 5)}));
  features.push_back(MakeFeature(3, 4, {Point(35, -20, 6), Point(70, 60, 7), Point(80, 70, 8)}));
  features.push_back(MakeFeature(7, 12, {Point(48, 5, 9)}, 1));
  // A negative first number, with one point off the window and one on it.
  features.push_back(MakeFeature(-5, 10, {Point(20, -40, 10), Point(50, 5, 11)}));
  features.push_back(MakeFeature(142, 5, {Point(40, 10, 12), Point(41, 11, 13)}));
  features.push_back(MakeFeature(200, 0, {Point(60, -10, 14), Point(65, 0, 15)}, 2));
  return features;
}

struct BinaryFiles {
  std::string map, search, index;
};

const BinaryFiles& SampleBinary() {
  static const BinaryFiles files = [] {
    const std::vector<WrittenFeature> features = SampleFeatures();
    BinaryFiles made;
    made.map = FramedMapFileBytes(features);
    // The search file comes before the index because the index needs the record number at which
    // each feature's header landed.
    FixedRecordLayout search = FixedSearchFileBytes(features);
    made.search = search.bytes;
    made.index = IndexFileBytes(IndexOfSearchFile(features, search.headerRecords));
    return made;
  }();
  return files;
}

std::string SiblingText(std::string_view searchName, std::string_view mapName) {
  std::string text;
  for (int line = 1; line <= 18; ++line) {
    if (line == 16) {
      text.append(searchName);
    } else if (line == 18) {
      text.append(mapName);
    } else {
      text += "line " + std::to_string(line);
    }
    text += '\n';
  }
  return text;
}

const std::string& SampleTextMap() {
  // The map's points are written with their numbers, the search file's below without them, hence
  // true here and false there.
  static const std::string text = TextMapFileBytes(SampleFeatures(), true);
  return text;
}
const std::string& SampleTextSearch() {
  static const std::string text = TextMapFileBytes(SampleFeatures(), false);
  return text;
}

// Adds the settings and the font but no root file. The caller still has to add the map and, for
// searches, korvep.dat and korvep.ndx.
void AddFramedRun(Files& files, const std::string& settings) {
  files.work.push_back({"korvep.cfg", settings});
  files.work.push_back({"courb.fon", SmallFont()});
}

// ---- The targets ----

std::string SwitchSettings(std::uint8_t switches) {
  // Bit 1 switches lines, bit 2 marked features and bit 4 the grid, while Settings takes the grid
  // first. A byte of 3 therefore gives a text that begins 0, 1, 1. Higher bits are ignored.
  return Settings((switches & 4) != 0, (switches & 1) != 0, (switches & 2) != 0);
}

void RunFramedMap(Input input) {
  // The first byte holds the switches and the rest is korvep.map. An empty input counts as
  // switches 0 with an empty map; the test is repeated below because subspan(1) needs at least one
  // byte.
  const std::uint8_t switches = input.empty() ? 0 : input[0];
  Files files;
  AddFramedRun(files, SwitchSettings(switches));
  files.work.push_back(
      {"korvep.map", std::string(Bytes(input.empty() ? input : input.subspan(1)))});
  RunFiles("framed_map", files);
}

// Reads four bytes, lowest first, and takes those past the end as zero, so short inputs still give
// a value. The bytes 02 01 at the end of an input give 0x0102, which is 258. Going through
// unsigned char keeps bytes from 0x80 up from spreading their sign into the higher bits.
std::uint32_t Load32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t index = at + i;
    const auto byte = index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0u;
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return value;
}

void RunFixedSearch(Input input) {
  std::string_view bytes = Bytes(input);
  // The input is two numbers of four bytes, a two-byte length of the index, the index itself and
  // then the search file. SearchInput writes the same layout.
  const auto first = static_cast<std::int32_t>(Load32(bytes, 0));
  const auto second = static_cast<std::int32_t>(Load32(bytes, 4));
  // Load32 takes four bytes, but the length has two. The mask drops the upper two, which already
  // belong to the index.
  const std::size_t indexSize = Load32(bytes, 8) & 0xffff;
  // An input shorter than the ten header bytes leaves nothing for either file.
  bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 10));
  // A length beyond the bytes left is cut to what is there, and the search file is then empty.
  const std::string_view index = bytes.substr(0, std::min(indexSize, bytes.size()));
  bytes.remove_prefix(index.size());
  Files files;
  AddFramedRun(files, Settings(false, true, true));
  files.work.push_back({"korvep.map", SampleBinary().map});
  files.work.push_back({"korvep.ndx", std::string(index)});
  files.work.push_back({"korvep.dat", std::string(bytes)});
  const std::string answer = std::to_string(first) + " " + std::to_string(second) + "\n";
  // The same answer twice makes the second search start from whatever the first one left behind.
  files.keyboard = answer + answer;
  RunFiles("fixed_search", files);
}

void AddTextRun(Files& files, const std::string& settings) {
  files.work.push_back({"korvep.cfg", settings});
  files.work.push_back({"courb.fon", SmallFont()});
  // The names written here must match the files the callers add, map.txt and search.txt.
  files.root.push_back({"vasko.cfg", SiblingText("search.txt", "map.txt")});
}

void RunTextMap(Input input) {
  // Same layout as in RunFramedMap: a byte of switches, then the map, here as text.
  const std::uint8_t switches = input.empty() ? 0 : input[0];
  Files files;
  AddTextRun(files, SwitchSettings(switches));
  files.work.push_back({"map.txt", std::string(Bytes(input.empty() ? input : input.subspan(1)))});
  files.work.push_back({"search.txt", SampleTextSearch()});
  RunFiles("text_map", files);
}

void RunTextSearch(Input input) {
  std::string_view bytes = Bytes(input);
  // The first line, with its line end, is what the user types, and the rest is the search file. In
  // "1 2\n..." the line end is at index 3, so the split is at 4. Without a line end the whole
  // input is typed and search.txt is empty.
  const std::size_t lineEnd = bytes.find('\n');
  const std::size_t split = lineEnd == std::string_view::npos ? bytes.size() : lineEnd + 1;
  Files files;
  AddTextRun(files, Settings(false, true, true));
  files.work.push_back({"map.txt", SampleTextMap()});
  files.work.push_back({"search.txt", std::string(bytes.substr(split))});
  files.keyboard = std::string(bytes.substr(0, split));
  RunFiles("text_search", files);
}

void RunSettings(Input input) {
  Files files;
  files.work.push_back({"korvep.cfg", std::string(Bytes(input))});
  files.work.push_back({"courb.fon", SmallFont()});
  files.work.push_back({"korvep.map", SampleBinary().map});
  files.work.push_back({"korvep.ndx", SampleBinary().index});
  files.work.push_back({"korvep.dat", SampleBinary().search});
  // Both areas are in the sample files, so a run that accepts the settings goes on to searches
  // that have something to find.
  files.keyboard = "1 2\n3 4\n";
  RunFiles("settings", files);
}

void RunSibling(Input input) {
  Files files;
  files.work.push_back({"korvep.cfg", Settings(false, true, true)});
  files.work.push_back({"courb.fon", SmallFont()});
  files.work.push_back({"map.txt", SampleTextMap()});
  files.work.push_back({"search.txt", SampleTextSearch()});
  files.root.push_back({"vasko.cfg", std::string(Bytes(input))});
  files.keyboard = "1 2\n";
  RunFiles("sibling", files);
}

void RunAnswers(Input input) {
  Files files;
  AddFramedRun(files, Settings(false, true, true));
  files.work.push_back({"korvep.map", SampleBinary().map});
  files.work.push_back({"korvep.ndx", SampleBinary().index});
  files.work.push_back({"korvep.dat", SampleBinary().search});
  // The input is typed as it stands, against fixed map, index and search files.
  files.keyboard = std::string(Bytes(input));
  RunFiles("answers", files);
}

void RunFont(Input input) {
  Files files;
  // The grid is on here, unlike in most targets with a fixed settings text. No answers or search
  // files are given, so this target stays with what happens before a search.
  files.work.push_back({"korvep.cfg", Settings(true, true, true)});
  files.work.push_back({"courb.fon", std::string(Bytes(input))});
  files.work.push_back({"korvep.map", SampleBinary().map});
  RunFiles("font", files);
}

// Takes values from the input front to back; zeros once it is used up.
class InputTaker {
 public:
  explicit InputTaker(Input input) : input_(input) {}
  bool empty() const { return at_ >= input_.size(); }
  // At the end it gives 0 and does not move on, so a reader may ask for more than the input holds.
  std::uint32_t Byte() { return at_ < input_.size() ? input_[at_++] : 0u; }
  std::uint32_t Word() { return Byte() | (Byte() << 8); }

 private:
  Input input_;
  std::size_t at_ = 0;
};

// The same features written in the binary and in the text variant must give the same picture,
// the same screen texts and the same ending, at start-up and for each search.
void RunVariants(Input input) {
  InputTaker take(input);
  const std::uint32_t switches = take.Byte();
  // Gives -99 to 999, which fits the three characters of each half of an area code. A word of 100
  // becomes 1, 1098 becomes 999, and 1099 wraps round to -99.
  const auto code = [&take] { return static_cast<std::int32_t>(take.Word() % 1099) - 99; };
  // A flat list in which two neighbouring entries make one search.
  std::vector<std::int32_t> wanted;
  for (int i = 0; i < 2; ++i) {
    const std::int32_t first = code();
    wanted.push_back(first);
    wanted.push_back(code());
  }
  std::vector<WrittenFeature> features;
  // Ends when the input is used up or at 24 features, which bounds the time of one input. A
  // feature cut off by the end of the input is completed with zeros, so its remaining points lie
  // at latitude 20 and longitude -40.
  while (!take.empty() && features.size() < 24) {
    // Both numbers are taken into variables first. As arguments of one call they could be
    // evaluated in either order, and the codes could swap.
    const std::int32_t first = code();
    const std::int32_t second = code();
    const std::uint32_t mark = take.Byte();
    // One to six points, so no feature is empty: a byte of 5 gives six and a byte of 6 gives one.
    std::vector<WrittenPoint> points(take.Byte() % 6 + 1);
    for (WrittenPoint& point : points) {
      // Steps of a hundredth of a degree, latitude from 20 to 79.99 and longitude from -40 to
      // 69.99, which reaches past the map window on every side. A value of 1500 gives latitude 35.
      point.latitude = 20.0f + static_cast<float>(take.Word() % 6000) / 100.0f;
      point.longitude = -40.0f + static_cast<float>(take.Word() % 11000) / 100.0f;
      point.label = static_cast<std::int32_t>(take.Byte());
    }
    // A mark is kept when it is a multiple of four and is otherwise 0, so about a quarter of the
    // byte values can mark a feature: 4 stays 4, while 5 becomes 0.
    features.push_back(MakeFeature(first, second, std::move(points),
                                   mark % 4 == 0 ? static_cast<std::int32_t>(mark) : 0));
  }
  // Each area one run of features in the search file, as its index needs.
  std::vector<WrittenFeature> search = features;
  // The sort works on a copy, so the map keeps its order. It is stable so that features of one
  // area stay in the order they were made in. Codes compare as text, not as numbers, which is
  // enough to bring equal ones together.
  std::stable_sort(search.begin(), search.end(),
                   [](const auto& a, const auto& b) { return a.areaCode < b.areaCode; });
  FixedRecordLayout fixed = FixedSearchFileBytes(search);
  std::string keyboard;
  for (std::size_t i = 0; i < wanted.size(); i += 2) {
    keyboard += std::to_string(wanted[i]) + " " + std::to_string(wanted[i + 1]) + "\n";
  }
  // Adds a search for an area that does exist, since the codes taken from the input may match
  // none. The code is cut after its third character, where its second number begins. With no
  // features there is no front element to read.
  if (!search.empty())
    keyboard +=
        search.front().areaCode.substr(0, 3) + " " + search.front().areaCode.substr(3) + "\n";

  Files binary;
  AddFramedRun(binary, SwitchSettings(static_cast<std::uint8_t>(switches)));
  binary.work.push_back({"korvep.map", FramedMapFileBytes(features)});
  binary.work.push_back({"korvep.dat", fixed.bytes});
  binary.work.push_back(
      {"korvep.ndx", IndexFileBytes(IndexOfSearchFile(search, fixed.headerRecords))});
  binary.keyboard = keyboard;
  Picture binaryPicture;
  RunFiles("variants_binary", binary, &binaryPicture);
  // Copied now, because the RunFiles call for the text variant replaces it.
  const Outcome binaryOutcome = lastOutcome;

  Files text;
  AddTextRun(text, SwitchSettings(static_cast<std::uint8_t>(switches)));
  // Both variants are written from the same two lists, so a difference in the results comes from
  // how the program or the writers handle the formats.
  text.work.push_back({"map.txt", TextMapFileBytes(features, true)});
  text.work.push_back({"search.txt", TextMapFileBytes(search, false)});
  text.keyboard = keyboard;
  Picture textPicture;
  RunFiles("variants_text", text, &textPicture);

  // The err texts are left out of this comparison. Within each variant, RunFiles has already
  // compared them between its five runs.
  if (binaryOutcome.status != lastOutcome.status || binaryOutcome.out != lastOutcome.out) {
    Finding("variants",
            "the text variant ends otherwise than the binary one: " + binaryOutcome.out +
                binaryOutcome.err,
            lastOutcome);
  }
  if (binaryPicture.mirror != textPicture.mirror) {
    Finding("variants",
            "the screen texts differ:\n" + binaryPicture.mirror + "--\n" + textPicture.mirror,
            lastOutcome);
  }
  if (binaryPicture.pixels != textPicture.pixels) {
    Finding("variants", "the pictures differ", lastOutcome);
  }
}

// ---- Seeds ----

std::string WithSwitches(int switches, const std::string& bytes) {
  // Puts the byte in front that RunFramedMap and RunTextMap take off again. The length is
  // explicit, so a switch byte of 0 is kept as well.
  return std::string(1, static_cast<char>(switches)) + bytes;
}

std::vector<std::string> FramedMapSeeds() {
  const std::vector<WrittenFeature> features = SampleFeatures();
  std::vector<std::string> seeds;
  // No switches, lines alone, marked features alone, and all three with the grid.
  for (int switches : {0, 1, 2, 7}) {
    seeds.push_back(WithSwitches(switches, FramedMapFileBytes(features)));
  }
  seeds.push_back(WithSwitches(3, FramedMapFileBytes(features, false)));
  seeds.push_back(WithSwitches(3, FramedMapFileBytes({})));
  // A code record of 8 bytes, and one of two blocks.
  std::string longCode(1, kFramedStartByte);
  longCode += FramedRecord("  1  2xy");
  longCode +=
      FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(1));
  // A point record is the label, then the latitude, then the longitude, twelve bytes in all. The
  // record before it announced one point.
  longCode += FramedRecord(Int32Bytes(9) + RealBytes(50) + RealBytes(10));
  longCode += FramedRecord(std::string(130, '_'));
  longCode +=
      FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(0)) + FramedRecord(Int32Bytes(1));
  longCode += FramedRecord(Int32Bytes(9) + RealBytes(50) + RealBytes(10));
  longCode += kFramedEndByte;
  seeds.push_back(WithSwitches(3, longCode));
  // A run of marked sites, taken in one go: dots inside, outside, on the window's edges and not
  // a number, broken by an unmarked one, a code with a sign and a line.
  std::vector<WrittenFeature> sites;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [latitude, longitude] : {std::pair{50.0f, 10.0f},
                                            {32.2f, -24.8f},
                                            {80.0f, 10.0f},
                                            {72.8f, 60.8f},
                                            {nan, 5.0f},
                                            {66.0f, -20.0f},
                                            {40.0f, 61.0f},
                                            {45.0f, 30.0f}}) {
    sites.push_back(MakeFeature(150, 1, {{latitude, longitude, 1}}, 1));
  }
  // Splits the marked run after its third site, before the one at latitude 72.8.
  sites.insert(sites.begin() + 3, MakeFeature(150, 2, {{50, 20, 1}}));
  // The insertion above has moved the later sites up by one, so this one lands between latitude
  // 72.8 and the site that is not a number. The next line changes the code of this very element,
  // so the two indexes must stay equal.
  sites.insert(sites.begin() + 5, MakeFeature(150, 3, {{50, 20, 1}}, 1));
  sites[5].areaCode = "-1  3";
  // Ends the run with an unmarked feature of two points, after which a single marked site starts
  // again.
  sites.push_back(MakeFeature(151, 1, {{40, 0, 1}, {45, 10, 2}}));
  sites.push_back(MakeFeature(152, 1, {{41, 1, 1}}, 1));
  seeds.push_back(WithSwitches(3, FramedMapFileBytes(sites)));
  return seeds;
}

std::string SearchInput(std::int32_t first, std::int32_t second, const std::string& index,
                        const std::string& search) {
  // Mirrors how RunFixedSearch takes its input apart. The length has two bytes, lowest first, so
  // an index must stay below 65536 bytes for the split to fall in the right place.
  std::string bytes = Int32Bytes(first) + Int32Bytes(second);
  bytes += static_cast<char>(index.size() & 0xff);
  bytes += static_cast<char>((index.size() >> 8) & 0xff);
  return bytes + index + search;
}

std::vector<std::string> FixedSearchSeeds() {
  const BinaryFiles& files = SampleBinary();
  std::vector<std::string> seeds;
  // The last pair, (9, 9), is in no sample feature, so it asks for an area the index does not
  // list.
  for (auto [first, second] : {std::pair{1, 2}, {3, 4}, {7, 12}, {-5, 10}, {142, 5}, {9, 9}}) {
    seeds.push_back(SearchInput(first, second, files.index, files.search));
  }
  // A range that holds features of other areas, and one whose first record lies after its last.
  const FixedRecordLayout search = FixedSearchFileBytes(SampleFeatures());
  // Record number of the last feature's header, used as the far end of a range that spans the
  // whole list.
  const std::int32_t last = search.headerRecords.back();
  // An index entry is a key, a first and a last record. The key is the first number times 1000
  // plus the second: (3, 4) gives 3004.
  seeds.push_back(SearchInput(3, 4, IndexFileBytes({{3004, 1, last}}), search.bytes));
  seeds.push_back(SearchInput(3, 4, IndexFileBytes({{3004, 9, 1}}), search.bytes));
  // An index without entries, asked for an area that the search file does hold.
  seeds.push_back(SearchInput(1, 2, IndexFileBytes({}, false), search.bytes));
  return seeds;
}

std::vector<std::string> TextMapSeeds() {
  std::vector<std::string> seeds;
  for (int switches : {0, 1, 2, 7}) seeds.push_back(WithSwitches(switches, SampleTextMap()));
  // CRLF line ends, remarks after the values, a comma, exponents.
  seeds.push_back(WithSwitches(3,
                               "  1  2 remark\r\n0\r\nanything\r\n2\r\n1, 45.5, 10.25 x\r\n"
                               "2 4.5e1 1.0D1\r\n142__7\n1\n\n1\n3 50 -5\n"));
  return seeds;
}

std::vector<std::string> TextSearchSeeds() {
  std::vector<std::string> seeds;
  // Answers beside the plain form: a comma between the numbers, two pairs on one line, and a
  // number above the 999 that a three-character field can hold.
  for (const char* answer : {"1 2\n", "3,4\n", "7 12 -5 10\n", "1000 1\n", "142 5\n"}) {
    seeds.push_back(answer + SampleTextSearch());
  }
  seeds.push_back("1 2\n__1__2\n0\n\n1\n45 5\n");
  return seeds;
}

std::vector<std::string> SettingsSeeds() {
  std::vector<std::string> seeds;
  seeds.push_back(Settings(true, true, true));
  seeds.push_back(Settings(false, false, false));
  // Remarks after values, an empty line, the colours one to a line and text after the end.
  seeds.push_back("1 grid\n\n0\n1\n1\n8\n7\n2\n3\n5\n3\n4\n9\n12 after\nmore text\n");
  seeds.push_back("1\n1\n1\n1\n8\n7\n2\n3\n5\n16\n1 2 3 4 5 6 7 8, 9 10 11 12 13 14 15 16\n");
  // Commas without a value before them, as the fourth setting and ahead of the 4, and a slash
  // after it.
  seeds.push_back("1\n1\n1\n,\n8\n7\n2\n3\n5\n2\n,4 /\n");
  // The tenth value is the number of highlight colours: here 0 and in the next seed -3, each
  // without a line of colours.
  seeds.push_back("0\n1\n1\n1\n8\n7\n2\n3\n5\n0\n");
  seeds.push_back("0\n1\n1\n1\n8\n7\n2\n3\n5\n-3\n");
  return seeds;
}

std::vector<std::string> SiblingSeeds() {
  std::vector<std::string> seeds;
  seeds.push_back(SiblingText("search.txt", "map.txt"));
  // Blanks after both names, and after the first also further text that starts far along the line.
  seeds.push_back(SiblingText("search.txt                              cut", "map.txt   "));
  // Names with a leading backslash and with a drive letter, and one line more than the 18 that
  // SiblingText makes.
  seeds.push_back(SiblingText("\\search.txt", "c:map.txt") + "line 19\n");
  std::string crlf;
  for (char c : SiblingText("search.txt", "map.txt")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  seeds.push_back(crlf);
  return seeds;
}

std::vector<std::string> AnswersSeeds() {
  // Among these are an answer spread over two lines, a remark, a third number, a lone slash, a
  // letter, the largest 32-bit number and one search asked five times.
  return {"1 2\n3 4\n", "7,12\n142 5\n", "1\n2\n",         "-5 10 remark\n9 9\n",
          "1 2 3\n/\n", "x\n",           "2147483647 1\n", "1 2\n1 2\n1 2\n1 2\n1 2\n"};
}

std::vector<std::string> FontSeeds() {
  using testing::FntFace;
  std::vector<std::string> seeds;
  seeds.push_back(SmallFont());
  FntFace v3;
  v3.version = 0x300;
  v3.pixelHeight = 30;
  v3.width = 24;
  seeds.push_back(testing::FonFile({v3}));
  // A face with proportional widths, alone in one file, and there with external leading. The seed
  // after it puts the same face ahead of two others.
  FntFace proportional;
  proportional.proportional = true;
  proportional.externalLeading = 2;
  seeds.push_back(testing::FonFile({proportional, {"Courier", 16, 10}, {"Times", 20, 12}}));
  return seeds;
}

std::vector<std::string> VariantsSeeds() {
  std::vector<std::string> seeds;
  // Switches, two typed codes, then features: code, mark, count, points.
  auto word = [](std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
  };
  for (unsigned switches : {0u, 3u, 7u}) {
    std::string seed(1, static_cast<char>(switches));
    for (unsigned value : {100u, 101u, 340u, 99u}) word(seed, value);  // (1, 2) and (241, 0)
    for (unsigned feature = 0; feature < 6; ++feature) {
      // Six features share three codes in turn, so features of one area are not neighbours and the
      // stable sort in RunVariants has work to do.
      word(seed, 100 + feature % 3);
      word(seed, 101);
      // RunVariants keeps marks that are multiples of four, so the fifth feature is marked and the
      // others, with 1, are not.
      seed += static_cast<char>(feature == 4 ? 4 : 1);
      // The reader adds one to this count, so feature 0 has one point and feature 5 has six. The
      // loop below must write just as many, hence its <=.
      seed += static_cast<char>(feature);
      for (unsigned point = 0; point <= feature; ++point) {
        // Hundredths of a degree above latitude 20: 1500 stands for 35, and the sixth point, with
        // 5000, for 70. The longitude below counts from -40 in the same way, so 3000 stands for
        // -10.
        word(seed, 1500 + 700 * point);
        word(seed, 3000 + 900 * point + 50 * feature);
        seed += static_cast<char>(point);
      }
    }
    seeds.push_back(seed);
  }
  return seeds;
}

// Name, run function and seed function of each target. The name is what FindTarget looks up and
// what make_seeds calls the seed folder, so renaming a target separates it from seeds already
// written.
constexpr Target kTargets[] = {
    {"framed_map", RunFramedMap, FramedMapSeeds},
    {"fixed_search", RunFixedSearch, FixedSearchSeeds},
    {"text_map", RunTextMap, TextMapSeeds},
    {"text_search", RunTextSearch, TextSearchSeeds},
    {"settings", RunSettings, SettingsSeeds},
    {"sibling", RunSibling, SiblingSeeds},
    {"answers", RunAnswers, AnswersSeeds},
    {"font", RunFont, FontSeeds},
    {"variants", RunVariants, VariantsSeeds},
};

}  // namespace

// The span points at a constant table, so it stays valid for as long as the program runs.
std::span<const Target> Targets() {
  return kTargets;
}

// The name must match exactly. An unknown one gives a null pointer, which a caller has to rule out
// before using the result.
const Target* FindTarget(std::string_view name) {
  for (const Target& target : kTargets) {
    if (name == target.name) return &target;
  }
  return nullptr;
}

// Returns a copy, so later runs do not alter it. After the variants target it holds the outcome of
// the text variant, which runs second.
Outcome LastOutcome() {
  return lastOutcome;
}

}  // namespace korvep::fuzz
