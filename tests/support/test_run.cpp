/*
 * Gives tests a private folder on disk that lives as long as its object, and turns a run's end by
 * exception into a value they can compare.
 */
#include "support/test_run.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/files/input_file.h"

namespace korvep::testing {
namespace {

// The test program's start-up: files cut short while mapped are read as the program reads them.
[[maybe_unused]] const bool busErrorHandled = (InstallBusErrorHandler(), true);

}  // namespace

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  path_ = std::filesystem::temp_directory_path() /
          ("korvep-test-" + std::to_string(random() % 1000000000000ULL));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path file = path_ / std::string(name);
  // A name may hold subfolders, such as "full/out.fon"; they are made first because ofstream
  // creates no folders.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string TempFolder::Read(std::string_view name) const {
  // A missing file reads as an empty string, just like an empty one.
  std::ifstream in(path_ / std::string(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunEnd EndOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    return Explained(end);
  }
  return RunEnd{-1, "", ""};
}

}  // namespace korvep::testing
