#pragma once
// An output file of the tools, written a megabyte at a time through the program's OutputFile:
// under a name made afresh in its folder, renamed to its own name only when every file of the
// set is whole, so that a folder holds either the old files or the new ones, never a part of
// them.

#include <filesystem>
#include <string>

#include "platform/files/output_file.h"

namespace korvep::gis {

class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path target) : out_(std::move(target)) {}

  // Takes the bytes of `buffer` (and empties it) once it holds a megabyte or more, or always
  // with `force`. False when the file cannot be written.
  bool Take(std::string& buffer, bool force = false);
  // Writes what is left, closes the file; false on a write error.
  bool Close(std::string& buffer);
  // Renames the file to its own name; false when that fails.
  bool Commit() { return out_.Commit(); }

  bool good() const { return out_.good(); }
  // "FILE: what went wrong", one line, or "".
  std::string failure() const;
  const std::filesystem::path& target() const { return out_.target(); }

 private:
  OutputFile out_;
};

}  // namespace korvep::gis
