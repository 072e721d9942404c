#pragma once
// An output file written under a temporary name in its folder and renamed to its own name only
// when every file of the set is whole, so that a folder holds either the old files or the new
// ones, never a part of them.

#include <filesystem>
#include <fstream>
#include <string>

namespace korvep::gis {

class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path target);
  ~StagedFile();  // removes the temporary file unless committed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Takes the bytes of `buffer` (and empties it) once it holds a megabyte or more, or always
  // with `force`. False when the file cannot be written.
  bool Take(std::string& buffer, bool force = false);
  // Writes what is left, closes the file; false on a write error.
  bool Close(std::string& buffer);
  // Renames the temporary file to its own name; false (and the reason) when that fails.
  bool Commit(std::string& reason);

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace korvep::gis
