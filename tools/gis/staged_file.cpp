#include "gis/staged_file.h"

#include <unistd.h>

namespace korvep::gis {

StagedFile::StagedFile(std::filesystem::path target)
    : target_(std::move(target)),
      temporary_(target_.parent_path() /
                 ("." + target_.filename().string() + ".part-" + std::to_string(getpid()))),
      out_(temporary_, std::ios::binary | std::ios::trunc) {}

StagedFile::~StagedFile() {
  if (committed_) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

bool StagedFile::Take(std::string& buffer, bool force) {
  if (!force && buffer.size() < (std::size_t{1} << 20)) return static_cast<bool>(out_);
  out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
  return static_cast<bool>(out_);
}

bool StagedFile::Close(std::string& buffer) {
  Take(buffer, true);
  out_.close();
  return !out_.fail();
}

bool StagedFile::Commit(std::string& reason) {
  std::error_code error;
  std::filesystem::rename(temporary_, target_, error);
  if (error) {
    reason = error.message();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace korvep::gis
