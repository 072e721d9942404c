// Runs in hostile surroundings: links and FIFOs where the program's files are, files cut short by
// another process while they are read, endless and unreadable input, closed outputs, a working
// folder deeper than the system takes in one name, and names that would act on the terminal. Each
// ends with a one-line report naming what went wrong and status 2, or normally where nothing is
// wrong after all; no data file is ever changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "control/options.h"
#include "gis/program_reader.h"
#include "mapdata/framed_sequential_file.h"
#include "mapdata/map_data_channel.h"
#include "platform/files/input_file.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"
#include "support/in_process.h"
#include "support/test_run.h"
#include "writers/layout_writer.h"

namespace korvep {
namespace {

namespace fs = std::filesystem;
using testing::RunInProcess;
using testing::RunResult;
using testing::RunSetup;
using testing::SettingsText;
using testing::TempFolder;

// Many features of a few areas, so that the files span many pages: area (1 + k % 50, 2).
std::vector<WrittenFeature> ManyFeatures(int pointsEach = 8) {
  std::vector<WrittenFeature> features;
  for (int k = 0; k < 3000; ++k) {
    std::vector<WrittenPoint> points;
    for (int i = 0; i < pointsEach; ++i) {
      points.push_back({40.0f + static_cast<float>(i), 10.0f + static_cast<float>(k % 40), 1});
    }
    features.push_back(MakeFeature(1 + k % 50, 2, points));
  }
  return features;
}

void WriteBinaryFolder(const TempFolder& folder) {
  testing::WriteTestFonts(folder.path());
  folder.Write("korvep.cfg", testing::DefaultSettings());
  const std::vector<WrittenFeature> features = ManyFeatures();
  folder.Write("korvep.map", FramedMapFileBytes(features));
  FixedRecordLayout search = FixedSearchFileBytes(features);
  folder.Write("korvep.dat", search.bytes);
  folder.Write("korvep.ndx", IndexFileBytes(IndexOfSearchFile(features, search.headerRecords)));
}

// The text variant beside it: vasko.cfg in `root` names search.txt and map.txt.
void WriteTextFiles(const TempFolder& folder, const fs::path& root) {
  std::string sibling;
  for (int line = 1; line <= 18; ++line) {
    sibling += line == 16 ? "search.txt\n" : line == 18 ? "map.txt\n" : "\n";
  }
  fs::create_directories(root);
  std::ofstream(root / "vasko.cfg") << sibling;
  folder.Write("map.txt", TextMapFileBytes(ManyFeatures(), true));
  folder.Write("search.txt", TextMapFileBytes(ManyFeatures(), false));
}

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Runs a script in `folder` through the shell, $K naming the program; standard error is kept.
ProgramRun RunShell(const TempFolder& folder, const std::string& script) {
  const std::string command = "cd '" + folder.path().string() + "' && K='" KORVEP_BINARY "' && { " +
                              script + "; } 2> err.txt";
  const int raw = std::system(("bash -c \"" + command + "\"").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", folder.Read("err.txt")};
}

TEST(Surroundings, TheLogIsOnlyEverTheLog) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // puts something at korvep.err
    std::string report;                         // "" : the run goes on
  };
  const Case cases[] = {
      {"a symbolic link to the map",
       [](const fs::path& d) { fs::create_symlink("korvep.map", d / "korvep.err"); },
       "korvep: korvep.err: cannot create the log: it is a symbolic link (opening the log)\n"},
      {"a hard link to the map",
       [](const fs::path& d) { fs::create_hard_link(d / "korvep.map", d / "korvep.err"); },
       "korvep: korvep.err: cannot create the log: it has 2 links, not one (opening the log)\n"},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "korvep.err"); },
       "korvep: korvep.err: cannot create the log: Is a directory (opening the log)\n"},
      {"a FIFO with a reader gone",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "korvep.err").c_str(), 0600), 0); },
       "korvep: korvep.err: cannot create the log: No such device or address (opening the "
       "log)\n"},
      {"an old log, emptied", [](const fs::path& d) { std::ofstream(d / "korvep.err") << "old\n"; },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    const std::string map = folder.Read("korvep.map");
    c.make(folder.path());
    RunSetup setup;
    setup.workDir = folder.path();
    RunResult result = RunInProcess(setup);
    EXPECT_EQ(folder.Read("korvep.map"), map);
    if (c.report.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(folder.Read("korvep.err"), "");
    } else {
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, c.report);
    }
  }
}

// Another process cuts a file short while the run reads it: here the graphics hook does, at the
// first line drawn (of the map, or of the search when `duringSearch`); a map of some megabytes
// near its start and two thirds in.
TEST(Surroundings, AFileCutShortWhileReadEndsTheRunAsAFileThatEndsEarly) {
  // The binary map is read ahead of the drawing: whether the reading finds the zeros behind
  // the cut (in a point or a header), or had passed there before the cut and the file is found
  // cut when it is closed, depends on how far it had come.
  const std::vector<std::string> mapReadings = {"reading the map file", "reading a feature header",
                                                "reading a point"};
  struct Case {
    const char* name;
    bool text;
    const char* file;
    bool duringSearch;
    std::size_t cutTo;
    // The operations the report may name: the reading under way when the zeros behind the cut
    // were found, or the file's own reading when it was closed before anything found them.
    std::vector<std::string> operations;
    int pointsEach = 8;  // of the binary map's features
  };
  const Case cases[] = {
      {"the binary map, cut in half", false, "korvep.map", false, 150000, mapReadings},
      {"the binary map, cut to nothing", false, "korvep.map", false, 0, mapReadings},
      {"the binary map, cut inside its last page", false, "korvep.map", false, 0, mapReadings},
      {"a map of 6 MB, cut near its start", false, "korvep.map", false, 300000, mapReadings, 140},
      {"a map of 6 MB, cut two thirds in", false, "korvep.map", false, 4000000, mapReadings, 140},
      {"the search file, during a search",
       false,
       "korvep.dat",
       true,
       4096,
       {"reading the search file"}},
      {"the text map, cut in half", true, "map.txt", false, 200000, {"reading a point"}},
      {"the text search file, during a search",
       true,
       "search.txt",
       true,
       5000,
       {"reading a feature header"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    if (c.pointsEach != 8)
      folder.Write("korvep.map", FramedMapFileBytes(ManyFeatures(c.pointsEach)));
    RunSetup setup;
    setup.workDir = folder.path();
    if (c.text) {
      WriteTextFiles(folder, folder.path() / "root");
      setup.rootDir = folder.path() / "root";
    }
    const fs::path file = folder.path() / c.file;
    const auto size = static_cast<std::size_t>(fs::file_size(file));
    // The case of the last page cuts a few bytes, which leaves no page wholly behind the end.
    const std::size_t cutTo =
        std::string(c.name).find("last page") != std::string::npos ? size - 3 : c.cutTo;
    setup.keyboard = "1 2\n";
    bool searching = false;
    bool cut = false;
    setup.failHook = [&](std::string_view call) {
      if (call == "settextcolor") searching = true;
      if (call == "lineto_w" && !cut && searching == c.duringSearch) {
        cut = true;
        fs::resize_file(file, cutTo);
      }
      return false;
    };
    RunResult result = RunInProcess(setup);
    ASSERT_TRUE(cut);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("korvep: ") + c.file + ": byte " + std::to_string(cutTo) +
                              ": unexpected end of the file: it was cut from " +
                              std::to_string(size) + " to " + std::to_string(cutTo) +
                              " bytes while it was read (" +
                              result.err.substr(result.err.rfind('(') + 1));
    const std::string operation =
        result.err.substr(result.err.rfind('(') + 1, result.err.size() - result.err.rfind('(') - 3);
    EXPECT_NE(std::find(c.operations.begin(), c.operations.end(), operation), c.operations.end())
        << operation;
  }
}

// The tools read a file through the program's readers: a file cut short between two features
// ends the reading with the report of the cut, naming the reading that found it, though the file
// was closed before the report was given. The index likewise, read record by record.
TEST(Surroundings, AFileCutWhileAToolReadsItIsReportedAsCut) {
  struct Case {
    const char* name;
    gis::DataFile kind;
    const char* file;
    std::size_t cutTo;
    const char* operation;
  };
  const Case cases[] = {
      {"the binary map", gis::DataFile::kFramedMap, "korvep.map", 150000, "reading a point"},
      {"the binary search file", gis::DataFile::kFixedSearch, "korvep.dat", 4096,
       "reading a feature header"},
      {"the text map", gis::DataFile::kTextMap, "map.txt", 200000, "reading a point"},
      {"the text search file", gis::DataFile::kTextSearch, "search.txt", 5000, "reading a point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    WriteTextFiles(folder, folder.path() / "root");
    const fs::path file = folder.path() / c.file;
    const auto size = static_cast<std::size_t>(fs::file_size(file));
    int features = 0;
    const std::string report = gis::ReadFeatures(file, c.kind, [&](const gis::FeatureRead&) {
      if (++features == 2) fs::resize_file(file, c.cutTo);
    });
    EXPECT_EQ(report, "korvep: " + file.string() + ": byte " + std::to_string(c.cutTo) +
                          ": unexpected end of the file: it was cut from " + std::to_string(size) +
                          " to " + std::to_string(c.cutTo) + " bytes while it was read (" +
                          c.operation + ")\n");
  }

  SCOPED_TRACE("the index");
  TempFolder folder;
  WriteBinaryFolder(folder);
  const fs::path index = folder.path() / "korvep.ndx";
  const auto size = static_cast<std::size_t>(fs::file_size(index));
  RunContext context;
  context.workDir = folder.path();
  RunScope scope(context);
  const RunEnd end = testing::EndOf([&] {
    MapDataScope file(MapLayout::kFramed, "korvep.ndx", "looking up area 1 2");
    fs::resize_file(index, 0);
    std::uint8_t entry[12];
    std::get<FramedSequentialFile>(OpenMapFile())
        .ReadRecord(entry, sizeof entry, "looking up area 1 2");
  });
  EXPECT_EQ(end.status, 2);
  EXPECT_EQ(end.err, "korvep: korvep.ndx: byte 0: unexpected end of the file: it was cut from " +
                         std::to_string(size) + " to 0 bytes while it was read (looking up area " +
                         "1 2)\n");
}

// The settings and the sibling configuration are read whole before anything is drawn: the file's
// own check of its end finds the cut, whether a page went (a fault) or only bytes of the last.
TEST(Surroundings, AnInputFileKnowsWhenItWasCut) {
  struct Case {
    const char* name;
    std::size_t size, cutTo;
  };
  const Case cases[] = {
      {"a few bytes of the last page", 6000, 5000},
      {"every page but the first", 20000, 4096},
      {"everything", 20000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path path = folder.Write("korvep.cfg", std::string(c.size, '7'));
    RunContext context;
    context.workDir = folder.path();
    RunScope scope(context);
    RunEnd end = testing::EndOf([&] {
      InputFile file("korvep.cfg", "reading the settings");
      EXPECT_TRUE(file.Whole());
      fs::resize_file(path, c.cutTo);
      const std::string_view text = file.text();
      // Every byte is read, as a reader would, behind the end too.
      volatile long sum = std::accumulate(text.begin(), text.end(), 0L);
      (void)sum;
      file.CheckWhole();
    });
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.err, "korvep: korvep.cfg: byte " + std::to_string(c.cutTo) +
                           ": unexpected end of the file: it was cut from " +
                           std::to_string(c.size) + " to " + std::to_string(c.cutTo) +
                           " bytes while it was read (reading the settings)\n");
  }
}

TEST(Surroundings, TheScreenshotNeverLandsOnAFileTheRunUses) {
  struct Case {
    const char* name;
    const char* shot;
    std::function<void(const fs::path&)> make;
    const char* reason;
    bool atStart;  // refused before the run: nothing drawn, nothing on standard output
  };
  auto none = [](const fs::path&) {};
  const Case cases[] = {
      {"the map", "korvep.map", none, "it is a file the run reads", true},
      {"the settings", "korvep.cfg", none, "it is a file the run reads", true},
      {"a font", "courb.fon", none, "it is a file the run reads", true},
      {"the log, made by the run", "korvep.err", none, "it is a file the run reads", false},
      {"the log of an earlier run", "korvep.err",
       [](const fs::path& d) { std::ofstream(d / "korvep.err") << "old\n"; },
       "it is a file the run reads", true},
      {"a symbolic link to the search file", "link.png",
       [](const fs::path& d) { fs::create_symlink("korvep.dat", d / "link.png"); },
       "it is a file the run reads", true},
      {"a hard link of the index", "hard.png",
       [](const fs::path& d) { fs::create_hard_link(d / "korvep.ndx", d / "hard.png"); },
       "it is a file the run reads", true},
      {"a FIFO", "fifo.png",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "fifo.png").c_str(), 0600), 0); },
       "it is a FIFO", true},
      {"a folder", "dir.png", [](const fs::path& d) { fs::create_directory(d / "dir.png"); },
       "it is a folder", true},
      {"a device", "null.png",
       [](const fs::path& d) { fs::create_symlink("/dev/null", d / "null.png"); }, "it is a device",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    c.make(folder.path());
    std::vector<std::string> before;
    for (const char* name : {"korvep.map", "korvep.cfg", "korvep.dat", "korvep.ndx", "courb.fon"}) {
      before.push_back(folder.Read(name));
    }
    RunSetup setup;
    setup.workDir = folder.path();
    setup.screenshot = folder.path() / c.shot;
    RunResult result = RunInProcess(setup);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "korvep: " + setup.screenshot.string() +
                              ": cannot write the screenshot: " + c.reason + "\n");
    EXPECT_EQ(result.out.empty(), c.atStart) << result.out;
    EXPECT_EQ(result.mirror.empty(), c.atStart) << result.mirror;
    std::size_t i = 0;
    for (const char* name : {"korvep.map", "korvep.cfg", "korvep.dat", "korvep.ndx", "courb.fon"}) {
      EXPECT_EQ(folder.Read(name), before[i++]) << name;
    }
  }
}

TEST(Surroundings, AScreenshotReplacesAnOldOneWhole) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  folder.Write("shot.png", "an old picture");
  RunSetup setup;
  setup.workDir = folder.path();
  setup.screenshot = folder.path() / "shot.png";
  RunResult result = RunInProcess(setup);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.Read("shot.png").substr(1, 3), "PNG");
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".shot"), std::string::npos)
        << "nothing is left beside the picture";
  }
}

TEST(Surroundings, InputOfAnySizeKeepsTheMemoryBounded) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  // A font file far larger than any bitmap font (sparse: no disk taken) is passed over.
  {
    std::ofstream(folder.path() / "huge.fon");
    fs::resize_file(folder.path() / "huge.fon", std::uintmax_t{6} << 30);
  }
  RunSetup setup;
  setup.workDir = folder.path();
  setup.keyboard = std::string(1 << 20, 'x');  // a line without an end
  RunResult result = RunInProcess(setup);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "korvep: standard input: line 1: the line holds more than 65536 characters besides "
            "runs of blanks (reading the keyboard)\n");
  // The same from a device of endless bytes.
  ProgramRun run = RunShell(folder, "\\$K --headless < /dev/zero");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), result.err.size())),
            result.err);
}

TEST(Surroundings, ClosedOutputsAndUnreadableInput) {
  struct Case {
    const char* name;
    const char* script;  // the run, with $K for the program
    int status;
    const char* report;  // the end of standard error
    bool shot;           // the screenshot is written
  };
  const Case cases[] = {
      {"standard output on a full device",
       "\\$K --headless --screenshot shot.png < /dev/null "
       "> /dev/full",
       2, "korvep: standard output: cannot write the last lines\n", true},
      {"standard output closed", "\\$K --headless --screenshot shot.png < /dev/null >&-", 2,
       "korvep: standard output: cannot write the last lines\n", true},
      {"standard output to a pipe without a reader",
       "(\\$K --headless --screenshot shot.png < /dev/null; echo \\$? > status.txt) | true; "
       "exit \\$(cat status.txt)",
       2, "korvep: standard output: cannot write the last lines\n", true},
      {"the mirror on a pipe without a reader",
       "{ \\$K --headless --screenshot shot.png < /dev/null 2>&1 >/dev/null | true; exit "
       "\\${PIPESTATUS[0]}; }",
       0, "", true},
      {"standard input a folder", "\\$K --headless < .", 2,
       "korvep: standard input: line 1: cannot read: Is a directory (reading the keyboard)\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    ProgramRun run = RunShell(folder, c.script);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string report = c.report;
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), report.size())), report);
    EXPECT_EQ(fs::exists(folder.path() / "shot.png"), c.shot);
  }
}

// ---------------------------------------------------------------------------------------------
// The writers: korvep's screenshot and the tools' files.

// A folder for every writer: the binary files, the text files (named by root/vasko.cfg), a
// GeoJSON source for korvep-pack and the fonts.
void WriteEveryInput(const TempFolder& folder) {
  WriteBinaryFolder(folder);
  WriteTextFiles(folder, folder.path() / "root");
  folder.Write("source.geojson",
               R"({"type": "FeatureCollection", "features": [{"type": "Feature", )"
               R"("properties": {"first": 12, "second": 34}, "geometry": {"type": "Polygon", )"
               R"("coordinates": [[[10, 50], [20, 50], [20, 45], [10, 50]]]}}]})");
}

// Runs `script` with bash in `folder`, $K, $P, $D, $T and $F naming korvep and the tools;
// standard output and error are kept.
ProgramRun RunScript(const TempFolder& folder, const std::string& script) {
  folder.Write("run.sh", script);
  const std::string command = "cd '" + folder.path().string() +
                              "' && K='" KORVEP_BINARY "' P='" KORVEP_PACK "' D='" KORVEP_DUMP
                              "' T='" KORVEP_TEXT2BIN "' F='" KORVEP_FON
                              "' bash run.sh > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder.Read("out.txt"),
                 folder.Read("err.txt")};
  for (const char* name : {"run.sh", "out.txt", "err.txt"}) fs::remove(folder.path() / name);
  return run;
}

// The end of `text` as long as `report`: notes and the screen's mirror may come before it.
std::string Ending(const std::string& text, const std::string& report) {
  return text.substr(text.size() - std::min(text.size(), report.size()));
}

// Every file below `folder` with its bytes, or their size and hash (links as "-> target"), to
// see that nothing changed
// and that nothing was left behind.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      contents[name] = bytes.size() <= 40 ? bytes
                                          : std::to_string(bytes.size()) + " bytes, hash " +
                                                std::to_string(std::hash<std::string>{}(bytes));
    } else {
      contents[name] = it->is_directory() ? "<folder>" : "<special>";
    }
  }
  return contents;
}

TEST(Surroundings, NoWriterWritesOverWhatItReadsOrOntoWhatIsNoFile) {
  struct Case {
    const char* name;
    const char* setup;   // makes the surroundings
    const char* script;  // runs one writer
    std::string report;  // the end of standard error
  };
  const Case cases[] = {
      // Both streams, whole, in brackets: the one report and nothing of a run before it.
      {"korvep's screenshot onto a font, refused before the broken settings are read",
       "echo x > korvep.cfg",
       "o=$($K --headless --screenshot courb.fon < /dev/null 2>&1); s=$?; "
       "printf '[%s]\\n' \"$o\" >&2; exit $s",
       "[korvep: courb.fon: cannot write the screenshot: it is a file the run reads]\n"},
      {"korvep's screenshot onto the text map that the sibling names, refused at the start",
       "echo x > korvep.cfg",
       "o=$($K --headless --root root --screenshot map.txt < /dev/null 2>&1); s=$?; "
       "printf '[%s]\\n' \"$o\" >&2; exit $s",
       "[korvep: map.txt: cannot write the screenshot: it is a file the run reads]\n"},
      {"korvep-dump's export onto its own map", "",
       "$D --overwrite -f GeoJSON --export korvep.map .",
       "korvep-dump: korvep.map: cannot write the export: it is a file the run reads\n"},
      {"korvep-dump's export onto a link to its index", "ln -s korvep.ndx index.geojson",
       "$D --overwrite --export index.geojson .",
       "korvep-dump: index.geojson: cannot write the export: it is a file the run reads\n"},
      {"korvep-dump's export onto a device", "ln -s /dev/null null.geojson",
       "$D --overwrite --export null.geojson .",
       "korvep-dump: null.geojson: cannot write the export: it is a device\n"},
      {"korvep-fon onto its input", "", "$F courb.fon Courier courb.fon",
       "korvep-fon: courb.fon: it is a file the run reads (writing the font)\n"},
      {"korvep-fon onto a link to its input", "ln -s courb.fon link.fon",
       "$F link.fon Courier courb.fon",
       "korvep-fon: link.fon: it is a file the run reads (writing the font)\n"},
      {"korvep-fon reading a FIFO without a writer", "mkfifo font.bdf",
       "$F out.fon Courier font.bdf",
       "korvep-fon: font.bdf: it is a FIFO, not a regular file (reading a font)\n"},
      {"korvep-pack reading a FIFO without a writer", "mkfifo source.fifo", "$P -o out source.fifo",
       "korvep-pack: source.fifo: it is a FIFO, not a regular file\n"
       "korvep-pack: 1 refusal, nothing written\n"},
      {"korvep-pack where the search file is a folder: not the map either",
       "mkdir -p out/korvep.dat", "$P -o out source.geojson",
       "korvep-pack: out/korvep.dat: it is a folder (writing the binary files)\n"},
      {"korvep-pack where the index is a FIFO", "mkdir out; mkfifo out/korvep.ndx",
       "$P -o out source.geojson",
       "korvep-pack: out/korvep.ndx: it is a FIFO (writing the binary files)\n"},
      {"korvep-text2bin onto a hard link of its own map", "mkdir out; ln map.txt out/korvep.map",
       "$T map.txt search.txt out",
       "korvep-text2bin: out/korvep.map: it is a file the run reads (writing the binary "
       "files)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteEveryInput(folder);
    RunScript(folder, c.setup);
    const auto before = Contents(folder.path());
    ProgramRun run = RunScript(folder, c.script);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(Ending(run.err, c.report), c.report) << run.err;
    EXPECT_EQ(Contents(folder.path()), before) << "a file was changed or left behind";
  }
}

// A small tmpfs mounted over a folder of the test, unmounted when done; where the test may not
// mount one (no root), `mounted` is false.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    mounted_ =
        std::system(
            ("mount -t tmpfs -o size=64k tmpfs '" + at_.string() + "' 2> /dev/null").c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount '" + at_.string() + "'").c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(Surroundings, AFullDiskKeepsTheOldFilesAndSaysSo) {
  struct Case {
    const char* name;
    const char* old;     // the file on the disk before, "" for none
    const char* script;  // writes onto the full disk
    std::string report;  // the end of standard error
  };
  const std::string full = "No space left on device";
  const Case cases[] = {
      {"a GeoJSON export", "", "$D --export full/x.geojson .",
       "korvep-dump: full/x.geojson: cannot write: " + full + " (writing the export)\n"},
      {"a KML export", "", "$D --export full/x.kml .",
       "korvep-dump: full/x.kml: cannot write: " + full + " (writing the export)\n"},
      {"a GML export", "", "$D --export full/x.gml .",
       "korvep-dump: full/x.gml: cannot write: " + full + " (writing the export)\n"},
      {"a GeoPackage export", "", "$D --export full/x.gpkg .",
       "korvep-dump: full/x.gpkg: cannot write: " + full + " (writing the export)\n"},
      {"an export over an old one", "full/x.geojson", "$D --overwrite --export full/x.geojson .",
       "korvep-dump: full/x.geojson: cannot write: " + full + " (writing the export)\n"},
      {"korvep-fon over an old font", "full/out.fon", "$F full/out.fon Courier courb.fon",
       "korvep-fon: full/out.fon: cannot write: " + full + " (writing the font)\n"},
      {"korvep-pack over old files", "full/korvep.map", "$P -o full source.geojson",
       "korvep-pack: full/korvep.map: cannot write: " + full + " (writing the binary files)\n"},
      {"korvep-text2bin", "", "$T map.txt search.txt full",
       "korvep-text2bin: full/korvep.map: cannot write: " + full + " (writing the binary files)\n"},
      {"a screenshot over an old one", "full/shot.png",
       "$K --headless --screenshot full/shot.png < /dev/null > /dev/null",
       "korvep: full/shot.png: cannot write the screenshot: cannot write: " + full + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteEveryInput(folder);
    SmallDisk disk(folder.path() / "full");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (not root?)";
    if (*c.old != 0) folder.Write(c.old, "the old file");
    // The disk is filled to its last block.
    RunScript(folder, "cat /dev/zero > full/filler 2> /dev/null");
    const auto before = Contents(folder.path() / "full");
    ProgramRun run = RunScript(folder, c.script);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Ending(run.err, c.report), c.report) << run.err;
    EXPECT_EQ(Contents(folder.path() / "full"), before) << "a file was changed or left behind";
  }
}

// A signal while a file is written, the writer held at its pause point by the test (the
// environment variable names the point and a FIFO): the run ends by the signal, and the
// temporary files are gone.
TEST(Surroundings, ASignalWhileAFileIsWrittenLeavesNoTemporaryFile) {
  struct Case {
    const char* name;
    std::string command;
    int signal;
  };
  const std::string quiet = " < /dev/null > /dev/null 2>&1";
  const Case cases[] = {
      {"korvep's screenshot",
       std::string("'" KORVEP_BINARY "' --headless --screenshot shot.png") + quiet, SIGINT},
      {"korvep-pack", std::string("'" KORVEP_PACK "' -o . source.geojson") + quiet, SIGTERM},
      {"korvep-text2bin", std::string("'" KORVEP_TEXT2BIN "' map.txt search.txt out") + quiet,
       SIGTERM},
      {"korvep-fon", std::string("'" KORVEP_FON "' old.fon Courier courb.fon") + quiet, SIGHUP},
      {"korvep-dump's export",
       std::string("'" KORVEP_DUMP "' --overwrite --export old.geojson .") + quiet, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteEveryInput(folder);
    folder.Write("old.fon", "an old font");
    folder.Write("old.geojson", "an old export");
    const fs::path pause = folder.path() / "pause";
    ASSERT_EQ(::mkfifo(pause.c_str(), 0600), 0);
    const auto before = Contents(folder.path());
    const std::string setting = "writing:" + pause.string();
    const std::string script = "cd '" + folder.path().string() + "' && exec " + c.command;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("KORVEP_PAUSE_AT", setting.c_str(), 1);
      ::execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits until the writer says it is at the point; it ends there only by the signal.
    const int reader = ::open(pause.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string said;
    int status = 0;
    bool ended = false;
    while (said.find('\n') == std::string::npos && !ended) {
      pollfd ready{reader, POLLIN, 0};
      if (::poll(&ready, 1, 200) > 0) {
        char bytes[64];
        const ssize_t got = ::read(reader, bytes, sizeof bytes);
        if (got > 0) said.append(bytes, static_cast<std::size_t>(got));
      }
      ended = ::waitpid(child, &status, WNOHANG) != 0;
    }
    ::close(reader);
    ASSERT_FALSE(ended) << "the writer ended before its pause point, status " << status;
    EXPECT_EQ(said, "writing\n");
    ASSERT_EQ(::kill(child, c.signal), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    auto after = Contents(folder.path());
    after.erase("out");         // korvep-text2bin makes its folder before it writes
    after.erase("korvep.err");  // korvep's log
    EXPECT_EQ(after, before) << "a file was changed or left behind";
  }
}

// Counts and lines that would take all the memory if they were believed: a header claiming
// 2147483647 points, a settings file or a map header of 2 GB of NUL bytes without a line end
// (sparse: no disk taken, but mapped whole). Under an address-space limit of 4 GB, set in the
// child, each ends with its report at once: nothing reserves what the file only claims, and a
// line's values are read before its end is looked for.
TEST(Surroundings, HugeCountsAndEndlessLinesTakeNoMemory) {
  struct Case {
    const char* name;
    const char* setup;
    const char* script;
    std::string report;  // the end of standard error
  };
  std::string nuls;
  for (int i = 0; i < 40; ++i) nuls += "\\x00";
  const std::string claim =
      "korvep: big.txt: unexpected end of file after line 6 (reading a point)\n";
  const Case cases[] = {
      {"the settings, 2 GB of NUL bytes", "rm korvep.cfg; truncate -s 2G korvep.cfg",
       "$K --headless < /dev/null",
       "korvep: korvep.cfg: line 1: \"" + nuls +
           "...\" is not a 32-bit integer (reading GridOn)\n"},
      {"the text map's second header, 2 GB of NUL bytes",
       "head -n 12 map.txt > cut.txt; truncate -s 2G cut.txt; mv cut.txt map.txt",
       "$K --headless --root root < /dev/null",
       "korvep: map.txt: line 13: area code \"" + nuls.substr(0, 24) +
           "\": character 1 \"\\x00\" is not a digit, a sign, a blank or an underscore (reading a "
           "feature header)\n"},
      {"korvep-dump's listing of a header claiming 2147483647 points", "",
       "$D --text big.txt big.txt", claim},
      {"korvep-dump --check", "", "$D --check --text big.txt big.txt",
       "korvep: big.txt: unexpected end of file after line 6 (reading a point)\n2 problems\n"},
      {"korvep-dump --export", "", "$D --export big.geojson --text big.txt big.txt", claim},
      {"korvep-text2bin", "", "$T big.txt big.txt out",
       "korvep-text2bin: big.txt: unexpected end "
       "of file after line 6 (reading a point)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteEveryInput(folder);
    folder.Write("big.txt", "  1002\n0\n0\n2147483647\n1 40 10\n2 41 11\n");
    RunScript(folder, c.setup);
#ifdef __SANITIZE_ADDRESS__
    const std::string limit = "";  // the sanitizer's shadow memory needs the address space
#else
    const std::string limit = "ulimit -v 4000000; ";
#endif
    ProgramRun run = RunScript(folder, limit + c.script + " 2>&1");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(Ending(run.out, c.report), c.report) << run.out;
  }
}

// The rough edges of hostile surroundings, each with its one report: a line of standard error
// (or of standard output, for korvep-fon's faces) exactly as shown.
TEST(Surroundings, EachOddCaseHasItsOneReport) {
  struct Case {
    const char* name;
    const char* setup;
    std::string script;
    std::string line;  // a whole line of the output
  };
  const std::string longRoot = "/" + std::string(5000, 'x');
  const std::string settings = "printf '1\\n1\\n1\\n1\\n%s\\n%s\\n2\\n3\\n5\\n1\\n4\\n' ";
  const std::string code = R"({"type": "FeatureCollection", "features": [{"type": "Feature", )"
                           R"("properties": {"first": FIRST, "second": 1}, "geometry": )"
                           R"({"type": "Point", "coordinates": [10, 50]}}]})";
  auto source = [&](const std::string& first) {
    std::string text = code;
    text.replace(text.find("FIRST"), 5, first);
    return "echo '" + text + "' > code.geojson";
  };
  const std::string bigSource = source("18446744073709551616");
  const std::string bigText = source("\"18446744073709551616\"");
  const Case cases[] = {
      {"a FIFO as the search file", "rm korvep.dat; mkfifo korvep.dat", "echo 1 2 | $K --headless",
       "korvep: korvep.dat: cannot open: not a regular file (a FIFO) (opening the search file)"},
      {"a search header counting 2147483647 points",
       "printf '\\xff\\xff\\xff\\x7f' | dd of=korvep.dat bs=1 seek=24 conv=notrunc 2> /dev/null",
       "echo 1 2 | $K --headless",
       "korvep: korvep.dat: record 1: integer overflow: point count 2147483647 of the header "
       "puts the next header past record 2147483647 (advancing the record number)"},
      {"a grid colour beyond 16 bits", "", settings + "70000 7 > korvep.cfg; $K --headless",
       "korvep: korvep.cfg: line 5: integer overflow: 70000 does not fit in 16 bits (setting the "
       "grid colour)"},
      {"a ten-degree colour beyond 16 bits", "", settings + "8 -70000 > korvep.cfg; $K --headless",
       "korvep: korvep.cfg: line 6: integer overflow: -70000 does not fit in 16 bits (setting the "
       "ten-degree colour)"},
      {"--root longer than a name can be", "", "$K --headless --root " + longRoot,
       "korvep: --root /" + std::string(59, 'x') +
           "...: the name is too long (5001 characters; the system takes 4095 in one name)"},
      {"--screenshot given twice", "", "$K --headless --screenshot a.png --screenshot b.png",
       "korvep: --screenshot is given twice"},
      {"--window with a display that has no server", "",
       "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:9417 timeout 60 $K --window 2>&1 | "
       "cut -c1-48 >&2; exit ${PIPESTATUS[0]}",
       "korvep: display :9417: cannot open a window: x11"},
      {"a right-to-left override in a file name", "",
       "$K --headless < /dev/null --screenshot $'no/\\xe2\\x80\\xaegnp.png'",
       "korvep: no/\\xe2\\x80\\xaegnp.png: cannot write the screenshot: cannot create a file "
       "beside it: No such file or directory"},
      {"a byte-order mark before the settings", "",
       "printf '\\xef\\xbb\\xbf0\\n' > korvep.cfg; $K --headless",
       "korvep: korvep.cfg: line 1: \"\\xef\\xbb\\xbf0\" is not a 32-bit integer (reading GridOn)"},
      {"korvep-fon's family with a right-to-left override", "",
       "$F out.fon $'Cour\\xe2\\x80\\xaeier' courb.fon >&2", "Cour\\xe2\\x80\\xaeier 13x8"},
      {"a code attribute of 2^64, a number", bigSource.c_str(), "$P -o out code.geojson",
       "korvep-pack: code.geojson: layer \"code\": feature 0: first number of "
       "9223372036854775807 or more in size (attribute \"first\") is outside -99..999, what the "
       "code field holds"},
      {"a code attribute of 2^64, a text", bigText.c_str(), "$P -o out code.geojson",
       "korvep-pack: code.geojson: layer \"code\": feature 0: first number 18446744073709551616 "
       "(attribute \"first\") is outside -99..999, what the code field holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteEveryInput(folder);
    RunScript(folder, c.setup);
    ProgramRun run = RunScript(folder, c.script);
    // Status 2, or under the sanitizer 1 where the window libraries leave memory unfreed.
    EXPECT_EQ(run.status != 0, !c.script.starts_with("$F")) << run.status;
    EXPECT_NE(("\n" + run.err).find("\n" + c.line + "\n"), std::string::npos) << run.err;
  }
}

// A run under an address-space limit, set in the child, at sizes where the map's pages, the
// threads that draw and read ahead, their layers and the screenshot's bands each may be the
// one that fails: every run ends with "done", or with the one report of too little memory and
// status 2, never by an abort or std::terminate. The map of 6 MB is long enough to be drawn
// and read ahead on other threads.
TEST(Surroundings, AnAddressSpaceLimitEndsAsNotEnoughMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#endif
  TempFolder folder;
  WriteBinaryFolder(folder);
  folder.Write("korvep.map", FramedMapFileBytes(ManyFeatures(140)));
  WriteTextFiles(folder, folder.path() / "root");
  folder.Write("map.txt", TextMapFileBytes(ManyFeatures(140), true));
  for (const char* variant : {"", " --root root"}) {
    for (int megabytes : {30, 45, 60, 80, 100, 130, 160, 200, 260, 330, 420}) {
      SCOPED_TRACE(std::string(variant) + " under " + std::to_string(megabytes) + " MB");
      ProgramRun run =
          RunScript(folder, "ulimit -v " + std::to_string(megabytes * 1024) +
                                "; echo 1 2 | timeout 120 $K --headless --screenshot shot.png" +
                                variant + " > /dev/null");
      if (run.status == 0) continue;
      EXPECT_EQ(run.status, 2) << run.err;
      const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
      const std::string report = run.err.substr(last == std::string::npos ? 0 : last + 1);
      EXPECT_TRUE(report == "korvep: not enough memory (running the program)\n" ||
                  report.find(": cannot open: Cannot allocate memory (opening the ") !=
                      std::string::npos)
          << run.err;
    }
  }
}

TEST(Surroundings, AWorkingFolderDeeperThanAPathCanBeWorks) {
  TempFolder folder;
  WriteBinaryFolder(folder);
  // 24 folders of 200 characters: 4824 characters below the test folder, more than PATH_MAX.
  const std::string step(200, 'd');
  ProgramRun run = RunShell(
      folder, "for i in \\$(seq 24); do mkdir " + step + " && cd " + step + "; done && cp " +
                  folder.path().string() + "/korvep.* " + folder.path().string() +
                  "/*.fon . && \\$K --headless < /dev/null > out.txt; s=\\$?; cat out.txt >&2; "
                  "cd '" +
                  folder.path().string() + "' && rm -rf " + step + "; exit \\$s");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("done\nStop - Program terminated.\n"), std::string::npos) << run.err;
}

TEST(Surroundings, AnOverflowNamesWhereTheValueWasRead) {
  const int big = 2147483647;
  struct Case {
    const char* name;
    std::string settings;
    std::string keyboard;
    std::string report;
  };
  const Case cases[] = {
      {"the background colour", SettingsText(0, 1, 1, big, 8, 7, 2, 3, 5, {4}), "",
       "korvep: korvep.cfg: line 4: integer overflow: 2147483647 does not fit in 16 bits "
       "(setting the background colour)\n"},
      {"the area colour, through the current colour",
       SettingsText(0, 1, 1, 1, 8, 7, 70000, 3, 5, {4}), "",
       "korvep: korvep.cfg: line 7: integer overflow: 70000 does not fit in 16 bits (setting the "
       "feature colour)\n"},
      {"a highlight colour of the table over two lines",
       "0\n1\n1\n1\n8\n7\n2\n3\n5\n3\n4 9\n70000\n", "1 2\n1 2\n1 2\n",
       "korvep: korvep.cfg: lines 11 to 12: integer overflow: 70000 does not fit in 16 bits "
       "(setting the highlight text colour)\n"},
      {"a typed first number", testing::DefaultSettings(), "1 2\n\n3000000 1\n",
       "korvep: standard input: line 3: integer overflow: 3000000 * 1000 leaves the 32-bit "
       "range ("},
      {"a typed second number", testing::DefaultSettings(), "2147483 2147483647\n",
       "korvep: standard input: line 1: integer overflow: 2147483000 + 2147483647 leaves the "
       "32-bit range ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBinaryFolder(folder);
    folder.Write("korvep.cfg", c.settings);
    RunSetup setup;
    setup.workDir = folder.path();
    setup.keyboard = c.keyboard;
    RunResult result = RunInProcess(setup);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.substr(0, c.report.size()), c.report);
  }
}

TEST(Surroundings, ReportsEscapeEveryControlCharacter) {
  struct Case {
    const char* name;
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain text and a backslash", "\\vasko.cfg", "\\vasko.cfg"},
      {"a line end", "a\nb", "a\\x0ab"},
      {"an escape sequence", "\x1b[31m", "\\x1b[31m"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"a raw C1 control",
       "a\x9b"
       "1m",
       "a\\x9b1m"},
      {"a C1 control in UTF-8",
       "a\xc2\x9b"
       "1m",
       "a\\xc2\\x9b1m"},
      {"a letter in UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"a Latin-1 letter, not UTF-8", "caf\xe9", "caf\\xe9"},
      {"an overlong encoding", "\xc0\x80", "\\xc0\\x80"},
      {"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
      {"a right-to-left override",
       "a\xe2\x80\xae"
       "cba",
       "a\\xe2\\x80\\xaecba"},
      {"a byte-order mark", "\xef\xbb\xbfname", "\\xef\\xbb\\xbfname"},
      {"a zero-width joiner",
       "a\xe2\x80\x8d"
       "b",
       "a\\xe2\\x80\\x8db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escaped(c.text), c.shown);
  }
  // The screenshot's name and a usage report are escaped too: each stays one line.
  TempFolder folder;
  WriteBinaryFolder(folder);
  RunSetup setup;
  setup.workDir = folder.path();
  setup.screenshot = folder.path() / "no such folder\n\x1b[2J" / "shot.png";
  RunResult result = RunInProcess(setup);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "korvep: " + folder.path().string() +
                            "/no such folder\\x0a\\x1b[2J/shot.png: cannot write the screenshot: "
                            "cannot create a file beside it: No such file or directory\n");
  RunEnd usage = testing::EndOf([] { ParseCommandLine({"--\x1b[2J\n"}); });
  EXPECT_EQ(usage.err.substr(0, usage.err.find('\n') + 1),
            "korvep: unknown option --\\x1b[2J\\x0a\n");
}

TEST(Surroundings, SmallOnes) {
  RunEnd twice = testing::EndOf([] { ParseCommandLine({"--headless", "--headless"}); });
  EXPECT_EQ(twice.err.substr(0, twice.err.find('\n')), "korvep: --headless is given twice");
  RunEnd both = testing::EndOf([] { ParseCommandLine({"--window", "--headless"}); });
  EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
            "korvep: --headless and --window exclude each other");
  // Nothing of the settings file stays mapped after it is read.
  TempFolder folder;
  WriteBinaryFolder(folder);
  RunSetup setup;
  setup.workDir = folder.path();
  std::string maps;
  setup.atEnd = [&](const GraphicsSession&) {
    std::ifstream in("/proc/self/maps");
    maps.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  RunResult result = RunInProcess(setup);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(maps.find("korvep.cfg"), std::string::npos);
  EXPECT_EQ(maps.find("korvep.map"), std::string::npos);
}

}  // namespace
}  // namespace korvep
