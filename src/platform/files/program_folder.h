#pragma once
// Where the running program lies: the installed parts beside it (the window module, the example)
// are found relative to its folder.

#include <filesystem>

namespace korvep {

// The folder of the running program, from /proc/self/exe; empty when it cannot be read.
std::filesystem::path ProgramFolder();

}  // namespace korvep
