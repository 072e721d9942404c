#include "control/main_program.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "control/area_pick.h"
#include "control/prompt.h"
#include "control/screen_views.h"
#include "control/settings.h"
#include "draw/messages.h"
#include "draw/shared_records.h"
#include "mapdata/area_names.h"
#include "mapdata/area_search.h"
#include "mapdata/map_extent.h"
#include "mapdata/map_pass.h"
#include "platform/console/console.h"
#include "platform/console/log_channel.h"
#include "platform/devices/view_wishes.h"
#include "platform/files/free_format.h"
#include "platform/files/input_file.h"
#include "platform/files/output_file.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "platform/graphics/screen.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/checked.h"
#include "platform/run/error_report.h"
#include "platform/run/run_end.h"

namespace korvep {
namespace {

constexpr std::size_t kNameWidth = 40;
using NameField = std::array<char, kNameWidth>;

NameField MakeName(std::string_view name) {
  NameField field;
  field.fill(' ');
  name.copy(field.data(), kNameWidth);
  return field;
}

std::string_view View(const NameField& field) {
  return {field.data(), field.size()};
}

constexpr std::string_view kSiblingName = "\\vasko.cfg";

// The names of the areas, from the names file in the map file's folder; a broken one is said
// once and not used.
std::shared_ptr<const AreaNames> ReadNamesBeside(std::string_view mapFileName) {
  std::string name(TrimName(mapFileName));
  const std::size_t folder = name.find_last_of("/\\");
  name = (folder == std::string::npos ? "" : name.substr(0, folder + 1)) + kNamesFile;
  auto names = std::make_shared<AreaNames>(AreaNames::Read(name));
  if (!names->problem().empty()) TellOperator("names not used: " + names->problem());
  return names;
}

// What a search found, for the title and the legend.
void TellSearch(const AreaNames& names, std::int32_t firstNumber, std::int32_t secondNumber,
                std::int32_t colour, bool found) {
  const std::string code = CodeText(names, firstNumber, secondNumber);
  TellOperator(found ? "found " + code
                     : std::to_string(firstNumber) + " " + std::to_string(secondNumber) +
                           ": not in the map");
  NoteSearchMade({colour, code + (found ? ": found" : ": not in the map")});
}

// The files of the run: the text variant's when the sibling program's configuration is there,
// else the binary variant's.
struct RunFiles {
  NameField MapFileName;
  NameField SearchFileName;
  NameField IndexFileName;
  bool UseBinaryFiles = true;
};

RunFiles ResolveFiles() {
  RunFiles files;
  std::error_code ignored;
  if (std::filesystem::exists(ResolvePath(kSiblingName), ignored)) {
    // The sibling program's configuration names the text variant's files on lines 16 and 18.
    {
      InputFile file(kSiblingName, "reading the sibling configuration");
      TextLines lines(file.text());
      FreeFormatReader reader(lines, std::string(kSiblingName));
      NameField siblingLine;
      for (std::int32_t counter = 1; counter <= 18; ++counter) {
        reader.ReadField(
            siblingLine.data(), kNameWidth,
            "reading line " + std::to_string(counter) + " of the sibling configuration");
        if (counter == 18) files.MapFileName = siblingLine;
        if (counter == 16) files.SearchFileName = siblingLine;
      }
      file.CheckWhole();
    }
    NoteFileByName(View(files.MapFileName));
    NoteFileByName(View(files.SearchFileName));
    files.UseBinaryFiles = false;
    files.IndexFileName = MakeName("");
  } else {
    files.SearchFileName = MakeName("korvep.dat");
    files.MapFileName = MakeName("korvep.map");
    files.IndexFileName = MakeName("korvep.ndx");
    files.UseBinaryFiles = true;
  }
  return files;
}

}  // namespace

void MainProgram() {
  WorldWindow = kDefaultWorldWindow;
  const WorldChoice& world = Context().world;
  if (world.kind == WorldChoice::Kind::kLimits) {
    WorldWindow = {world.latMin, world.latMax, world.lonMin, world.lonMax};
  }

  ReadSettings();

  LogEnabled = true;
  if (LogEnabled) OpenLog("korvep.err");

  // Fitting the window to the map reads the map file before the screen is set up, and with it
  // the sibling configuration that may name it.
  std::optional<RunFiles> files;
  if (world.kind == WorldChoice::Kind::kFit) {
    files = ResolveFiles();
    WindowAround(ExtentOfMap(View(files->MapFileName), files->UseBinaryFiles), WorldWindow.LatMin,
                 WorldWindow.LatMax, WorldWindow.LonMin, WorldWindow.LonMax);
  }

  SetUpScreen();

  if (!files) files = ResolveFiles();
  const NameField& MapFileName = files->MapFileName;
  const NameField& SearchFileName = files->SearchFileName;
  const NameField& IndexFileName = files->IndexFileName;
  const bool UseBinaryFiles = files->UseBinaryFiles;

  // In a window the operator may ask for another view while the map is drawn: the pass is
  // then given up and the screen drawn again on that view.
  ScreenViews& views =
      InstallScreenViews(MapFileName, SearchFileName, IndexFileName, UseBinaryFiles);
  try {
    GiveUpForNewView mayGiveUp;
    DrawMap(View(MapFileName), UseBinaryFiles);
  } catch (NewViewWishes& wishes) {
    views.Change(wishes.wishes);
  }
  ShowMessage(VersionText);
  const std::shared_ptr<const AreaNames> names = ReadNamesBeside(View(MapFileName));
  InstallAreaPick(UseBinaryFiles, View(SearchFileName), names);
  // The kinds as the map pass colours them: a marked feature, area or line, in the marked
  // colour.
  ShowLegendKinds(
      {{MapSettings.AreaColour, "areas"},
       {MapSettings.LineColour, MapSettings.LinesOn != 0 ? "lines" : "lines (off)"},
       {MapSettings.MarkedColour, MapSettings.MarkedOn != 0 ? "marked" : "marked (off)"},
       {MapSettings.GridColour, MapSettings.GridOn != 0 ? "grid" : "grid (off)"},
       {MapSettings.TenDegreeColour,
        MapSettings.GridOn != 0 ? "every ten degrees" : "every ten degrees (off)"}});

  std::int32_t ColourIndex = 0;
  std::int32_t firstNumber = 0;
  std::int32_t secondNumber = 0;
  for (;;) {
    ColourIndex = CheckedAdd(ColourIndex, 1, "choosing the highlight colour");
    if (ColourIndex > MapSettings.HighlightCount) ColourIndex = 1;
    UseHighlight(ColourIndex);
    views.Prompting(ColourIndex);
    AskForPolygon(firstNumber, secondNumber);
    views.Searching(firstNumber, secondNumber);
    bool found = false;
    FindArea(firstNumber, secondNumber, UseBinaryFiles, View(SearchFileName), View(IndexFileName),
             &found);
    TellSearch(*names, firstNumber, secondNumber, CurrentColour, found);
  }
}

namespace {

// The names of the files a run may read, noted by device and inode before the screenshot is
// written: also the files that an early end kept the run from opening, the fonts of the folder
// and the two files that the sibling configuration names among them.
void NoteTheRunsFiles() {
  for (std::string_view name :
       {std::string_view("korvep.cfg"), std::string_view("korvep.map"),
        std::string_view("korvep.dat"), std::string_view("korvep.ndx"),
        std::string_view("korvep.err"), std::string_view(kNamesFile), kSiblingName}) {
    NoteFileByName(name);
  }
  std::error_code error;
  for (std::filesystem::directory_iterator it(ResolvePath("."), error), end; !error && it != end;
       it.increment(error)) {
    std::string extension = it->path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".fon") NoteFileByName(it->path().filename().string());
  }
  // Lines 16 and 18, as the run would read them (a line cut to the name's width), read as far
  // as they go: the file may be the reason the run ended.
  std::ifstream sibling(ResolvePath(kSiblingName), std::ios::binary);
  std::string line;
  std::size_t left = std::size_t{1} << 20;  // the lines of any real configuration, and more
  for (int counter = 1; counter <= 18 && sibling; ++counter) {
    line.clear();
    for (int c; left > 0 && (c = sibling.get()) != std::char_traits<char>::eof() && c != '\n';
         --left) {
      if (line.size() < kNameWidth) line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (counter == 16 || counter == 18) NoteFileByName(line);
  }
}

}  // namespace

int RunKorvep(const RunContext& context, std::ostream& out, std::ostream& err) {
  // The run's state is made fresh here and released, every file with it, when the scope ends.
  RunScope scope(context);
  ResetSharedRecords();
  // A screenshot that would land on a file the run reads, or on what is no file, is refused
  // before anything is drawn or written; what the run comes to read later is checked again
  // when the screenshot is written.
  if (!context.screen.screenshot.empty()) {
    NoteTheRunsFiles();
    if (const std::string why = WhyNotReplaceable(context.screen.screenshot); !why.empty()) {
      err << ReportLine(context.screen.screenshot.string(), "",
                        "cannot write the screenshot: " + why, "")
          << std::flush;
      return kStatusError;
    }
  }
  RunEnd end;
  {
    std::unique_ptr<GraphicsSession> graphics;
    try {
      try {
        graphics = std::make_unique<GraphicsSession>(MakeScreenDevice(context.screen),
                                                     context.screen.width, context.screen.height);
        graphics->failHook = context.graphicsFailHook;
        graphics->trace = context.graphicsTrace;
        graphics->plainCalls = context.plainFeatures;
        MainProgram();
      } catch (const std::bad_alloc&) {
        ReportError("not enough memory", "running the program");
      }
    } catch (const RunEnd& ending) {
      end = Explained(ending);
    }
    // A window still being opened is waited for: one that cannot be had ends the run as it would
    // have before anything was run, without a screenshot.
    if (graphics) {
      try {
        graphics->SettleDevice();
      } catch (const RunEnd& ending) {
        end = ending;
        graphics.reset();
      }
    }
    // A file cut short while it was read, and closed since, makes an ordinary end an error.
    if (end.status != kStatusError) {
      try {
        ReportAnyCutFile();
      } catch (const RunEnd& ending) {
        end = ending;
      }
    }
    if (graphics && context.atEnd) context.atEnd(*graphics);
    if (graphics && !context.screen.screenshot.empty()) {
      NoteTheRunsFiles();
      std::string problem = graphics->WriteScreenshot(context.screen.screenshot);
      if (!problem.empty()) {
        end.err += ReportLine(context.screen.screenshot.string(), "",
                              "cannot write the screenshot: " + problem, "");
        if (end.status == kStatusDone) end.status = kStatusError;
      }
    }
  }
  // The last lines are the run's result: when they cannot be written the run has failed.
  out << end.out << std::flush;
  if (!out) {
    end.err += "korvep: standard output: cannot write the last lines\n";
    if (end.status == kStatusDone) end.status = kStatusError;
  }
  // A failed write of the mirror earlier does not keep the ending's report from being written.
  err.clear();
  err << end.err << std::flush;
  return end.status;
}

}  // namespace korvep
