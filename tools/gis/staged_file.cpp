/*
 * Writes a caller's buffer out in pieces of a megabyte or more, with Close forcing the rest, and
 * puts the output file's problem into one line.
 */
#include "gis/staged_file.h"

#include "platform/run/error_report.h"

namespace korvep::gis {

bool StagedFile::Take(std::string& buffer, bool force) {
  if (!force && buffer.size() < (std::size_t{1} << 20)) return out_.good();
  out_.Write(buffer);
  buffer.clear();
  return out_.good();
}

bool StagedFile::Close(std::string& buffer) {
  Take(buffer, true);
  return out_.Close();
}

std::string StagedFile::failure() const {
  if (out_.good()) return "";
  return Escaped(out_.target().string()) + ": " + out_.problem();
}

}  // namespace korvep::gis
