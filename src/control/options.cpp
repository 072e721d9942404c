/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, checking each
 * value as it is met. The first problem throws a RunEnd that carries the message and the usage
 * text, so a caller gets either a complete result or none. Rules that concern the whole line, such
 * as --example standing alone, are checked after the pass.
 */
#include "control/options.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>

#include "platform/run/error_report.h"
#include "platform/run/run_end.h"

namespace korvep {
namespace {

[[noreturn]] void UsageError(const std::string& problem) {
  // The problem quotes the arguments as given: escaped, as every report is.
  throw RunEnd{kStatusError, "", "korvep: " + Escaped(problem) + "\n" + kUsage + "\n"};
}

// The number must use up the whole text, so "12a" and an empty text both fail. A number out of
// range, such as 9000, is already stored in `side` when false is returned, so the caller must not
// go on with it.
bool ParseSide(std::string_view text, int& side) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
  return error == std::errc() && end == text.data() + text.size() && side >= 1 && side <= 8192;
}

// from_chars also reads "inf" and "nan", which the finite check turns away; the comparisons in
// ParseWorld can then count on ordinary numbers.
bool ParseDegrees(std::string_view text, float& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "fit", or the four limits in the order of the world window, separated by commas.
WorldChoice ParseWorld(const std::string& text) {
  WorldChoice world;
  if (text == "fit") {
    world.kind = WorldChoice::Kind::kFit;
    return world;
  }
  float* limits[] = {&world.latMin, &world.latMax, &world.lonMin, &world.lonMax};
  std::string_view rest = text;
  for (std::size_t i = 0; i < 4; ++i) {
    // The first three limits end at a comma and the fourth takes all that is left, so a fifth
    // value fails: in "32,73,-25,61,5" the last piece is "61,5", which is no whole number.
    const std::size_t comma = i < 3 ? rest.find(',') : std::string_view::npos;
    // A missing comma empties the rest, which makes ParseDegrees fail: "32,73" gives 32, then
    // stops at the second limit.
    if (i < 3 && comma == std::string_view::npos) rest = {};
    if (!ParseDegrees(rest.substr(0, comma), *limits[i])) {
      UsageError("--world " + text + ": want LATMIN,LATMAX,LONMIN,LONMAX in degrees, or fit");
    }
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  // Equal limits are refused too, as the window would have no height or width.
  if (!(world.latMin < world.latMax) || !(world.lonMin < world.lonMax)) {
    UsageError("--world " + text + ": LATMIN must lie below LATMAX and LONMIN below LONMAX");
  }
  // With the order already settled, testing the outer side of each pair bounds both limits. The
  // ends themselves, such as 90 and -180, are allowed.
  if (world.latMin < -90.0f || world.latMax > 90.0f || world.lonMin < -180.0f ||
      world.lonMax > 180.0f) {
    UsageError("--world " + text + ": latitudes lie in -90..90 and longitudes in -180..180");
  }
  world.kind = WorldChoice::Kind::kLimits;
  return world;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // Holds the device option as it was typed, to tell a repeated option from two that conflict.
  std::string deviceGiven;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Moves `i` on to the value, so the loop does not read it as an option. The value is taken
    // whatever it looks like: "--screenshot --window" names a file "--window".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) UsageError(argument + " needs a value");
      return arguments[++i];
    };
    if (argument == "--headless" || argument == "--window") {
      if (deviceGiven == argument) UsageError(argument + " is given twice");
      if (!deviceGiven.empty()) UsageError("--headless and --window exclude each other");
      deviceGiven = argument;
      line.screen.device = argument == "--headless" ? DeviceKind::kHeadless : DeviceKind::kWindow;
    } else if (argument == "--screenshot") {
      const std::string& file = value();
      if (file.empty()) UsageError("--screenshot needs a file name");
      // An empty path means that none was given yet, which is why an empty file name is refused
      // first.
      if (!line.screen.screenshot.empty()) UsageError("--screenshot is given twice");
      line.screen.screenshot = file;
    } else if (argument == "--size") {
      const std::string& size = value();
      std::size_t x = size.find('x');
      // For "1024x768" the split at 4 gives "1024" and "768"; a second x stays in the height and
      // fails there. The test for a missing x must come first, since x + 1 would otherwise wrap to
      // 0. A repeated --size replaces the earlier one.
      if (x == std::string::npos ||
          !ParseSide(std::string_view(size).substr(0, x), line.screen.width) ||
          !ParseSide(std::string_view(size).substr(x + 1), line.screen.height)) {
        UsageError("--size " + size + ": want WIDTHxHEIGHT, each from 1 to 8192");
      }
    } else if (argument == "--root") {
      const std::string& folder = value();
      std::error_code error;
      const bool folderThere = !folder.empty() && std::filesystem::is_directory(folder, error);
      // A name beyond the system's limit gets its own message, quoting only its first 60
      // characters. PATH_MAX counts the closing null, hence the 1 taken off.
      if (error == std::errc::filename_too_long) {
        UsageError("--root " + folder.substr(0, 60) + "...: the name is too long (" +
                   std::to_string(folder.size()) + " characters; the system takes " +
                   std::to_string(PATH_MAX - 1) + " in one name)");
      }
      if (!folderThere) UsageError("--root " + folder + ": no such folder");
      line.rootDir = folder;
    } else if (argument == "--world") {
      // ParseWorld returns either kFit or kLimits, so any other kind than kDefault shows an
      // earlier --world.
      if (line.world.kind != WorldChoice::Kind::kDefault) UsageError("--world is given twice");
      line.world = ParseWorld(value());
    } else if (argument == "--example") {
      const std::string& folder = value();
      if (folder.empty()) UsageError("--example needs a folder name");
      line.exampleTarget = folder;
    } else if (argument == "-h" || argument == "--help") {
      // Parsing goes on after this, so a wrong argument later in the line is still an error.
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else {
      UsageError("unknown option " + argument);
    }
  }
  // Exactly two arguments are the option and its folder, so a second --example is refused here as
  // well.
  if (!line.exampleTarget.empty() && arguments.size() != 2) {
    UsageError("--example DIR takes no other option");
  }
  return line;
}

std::string HelpText() {
  // Appended rather than added, which gcc's link-time checks misread as an overread.
  std::string text(kUsage);
  // kUsage ends without a line break, so the text starts with one. The defaults are written out by
  // hand: a change to rootDir's "/" in CommandLine, for instance, has to be repeated here.
  text.append(
      "\n"
      "Draws the map of korvep.map (or of the files named by \\vasko.cfg) and highlights the\n"
      "areas whose two code numbers are typed at the prompt \"polygon number?\".\n"
      "  --headless         draw into memory only; the screen's texts go to standard error\n"
      "  --window           show the screen in a window\n"
      "  --screenshot FILE  write the screen as a PNG when the run ends\n"
      "  --size WxH         the screen's size in pixels (default 1024x768)\n"
      "  --root DIR         the folder that stands for the drive's root, where \\vasko.cfg is\n"
      "                     looked for (default /)\n"
      "  --world LATMIN,LATMAX,LONMIN,LONMAX\n"
      "                     start on this world window, in degrees (default 32,73,-25,61)\n"
      "  --world fit        start on the extent of the map file's features\n"
      "  --example DIR      copy the example, a map of Europe, into DIR (a new or an empty\n"
      "                     folder) and say how to run it there\n"
      "  -h, --help         show this text\n"
      "  --version          show the version\n"
      "Exit status: 0 at the end of input, 1 after a fatal stop, 2 on an error report.\n");
  return text;
}

}  // namespace korvep
