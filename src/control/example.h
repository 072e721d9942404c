#pragma once
// The example map that comes with the program. A run writes its log, korvep.err, into the
// current folder, so the example is run from a copy in a folder of the user's
// (korvep --example DIR), never where it is installed.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace korvep {

// The example's folder: the installed one relative to the program's folder
// (../share/korvep/examples/europe from bin), else the one beside the program (the build
// folder's examples, a link to the source tree's). Empty when there is none.
std::filesystem::path ExampleFolder();

// Copies the example into `target`, a folder that is made, or one that is there and empty, and
// says on `out` how to run it. The exit status: 0, or 2 with one report on `err`.
int CopyExample(const std::filesystem::path& target, std::ostream& out, std::ostream& err);

// The report that stops a run in the example's own folder, where it would write its log;
// empty when `workDir` is another.
std::string ExampleFolderReport(const std::filesystem::path& workDir);

}  // namespace korvep
