#include "control/example.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string_view>
#include <system_error>

#include "platform/files/program_folder.h"
#include "platform/run/error_report.h"
#include "platform/run/run_end.h"

#ifndef KORVEP_EXAMPLE_DIR
#define KORVEP_EXAMPLE_DIR "../share/korvep/examples/europe"
#endif

namespace korvep {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOperation = "copying the example";

// A word as the shell takes it back: as it is when it holds no character the shell would read,
// else in single quotes.
std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-,:@%";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How the user starts this program: "korvep" when that name on PATH is this program, else
// its whole path.
std::string ProgramCommand() {
  const fs::path program = ProgramFolder() / "korvep";
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const fs::path candidate = fs::path(folders.substr(0, colon)) / "korvep";
    std::error_code error;
    if (fs::equivalent(candidate, program, error)) return "korvep";
    // The first korvep on PATH is what the name runs.
    if (access(candidate.c_str(), X_OK) == 0) break;
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
  }
  return ShellWord(program.string());
}

}  // namespace

fs::path ExampleFolder() {
  const fs::path folder = ProgramFolder();
  if (folder.empty()) return {};
  std::error_code error;
  for (const fs::path& place :
       {(folder / KORVEP_EXAMPLE_DIR).lexically_normal(), folder / "examples" / "europe"}) {
    if (fs::is_regular_file(place / "korvep.map", error)) return place;
  }
  return {};
}

int CopyExample(const fs::path& target, std::ostream& out, std::ostream& err) {
  const std::string name = target.string();
  const fs::path example = ExampleFolder();
  if (example.empty()) {
    err << ReportLine("", "", "the example is not installed beside the program", kOperation);
    return kStatusError;
  }
  std::error_code error;
  const bool existed = fs::exists(target, error);
  if (existed && !(fs::is_directory(target, error) && fs::is_empty(target, error))) {
    err << ReportLine(name, "", "there is something there already; give a new or an empty folder",
                      kOperation);
    return kStatusError;
  }
  fs::create_directories(target, error);
  if (!error) fs::copy(example, target, fs::copy_options::recursive, error);
  // The copy is the user's to change, however the installed files were protected.
  for (auto entry = fs::recursive_directory_iterator(target, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    fs::permissions(entry->path(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, error);
  }
  if (error) {
    err << ReportLine(name, "", error.message(), kOperation);
    // What was copied of it goes again, so that a second try finds the folder as before.
    if (existed) {
      for (const fs::directory_entry& entry : fs::directory_iterator(target, error)) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
      }
    } else {
      fs::remove_all(target, error);
    }
    return kStatusError;
  }
  out << "korvep: the example, a map of Europe, is in " << Escaped(name) << "; to run it:\n"
      << "  cd " << Escaped(ShellWord(name)) << " && " << Escaped(ProgramCommand()) << "\n"
      << "and at \"polygon number?\" type an area's two numbers, such as 3 380 for Italy\n"
      << "(korvep.names lists them all; in the window, its name will do); Ctrl-D, or closing\n"
      << "the window, ends the run.\n";
  return 0;
}

std::string ExampleFolderReport(const fs::path& workDir) {
  const fs::path example = ExampleFolder();
  std::error_code error;
  if (example.empty() || !fs::equivalent(workDir, example, error)) return "";
  // Named as the user reached it, which may be through a link to the example.
  fs::path named = (fs::current_path(error) / workDir).lexically_normal();
  if (!named.has_filename()) named = named.parent_path();
  return ReportLine(named.string(), "",
                    "the example's own folder stays as installed: copy it with korvep --example "
                    "DIR and run it there",
                    "starting a run");
}

}  // namespace korvep
