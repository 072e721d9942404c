#pragma once
// Helpers shared by the tests: temporary folders and catching a run's end.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/run/run_end.h"

namespace korvep::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (bytes as given) into the folder and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Runs `call`; returns the RunEnd it threw, or status -1 when it returned.
RunEnd EndOf(const std::function<void()>& call);

}  // namespace korvep::testing
