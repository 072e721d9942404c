#pragma once
// The one way korvep and its tools write a file: under a name of its own made afresh beside the
// target (mkstemp: never through a link planted there), every write and the close checked, and
// renamed to the target's name only when whole, so that the old file stays until the new one is
// there. What stands at the name must be a regular file (links followed) that is no input of the
// process or the run. A SIGINT, SIGTERM or SIGHUP while a file is written removes the temporary
// file before the process ends by that signal. Nothing here flushes the disk (no fsync).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvep {

// Notes `file` (links followed) as an input of the process: no OutputFile replaces it. A file
// that is not there is not noted.
void NoteInput(const std::filesystem::path& file);

// Why `target` may not be replaced: "it is a folder", "it is a FIFO", "it is a device", "it is
// not a regular file", "it is a file the run reads" (an input); "" when nothing is there or a
// regular file that may be.
std::string WhyNotReplaceable(const std::filesystem::path& target);

// Why `file` is not read (links followed): the system's reason when it is not there, or "it is a
// FIFO, not a regular file" and the like, since a FIFO or a device would keep a reader waiting,
// or reading, without end; "it is a folder, not a regular file" unless `folderAllowed`. "" for
// a file that may be read.
std::string WhyNotReadable(const std::filesystem::path& file, bool folderAllowed = false);

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path target);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // "" or what went wrong, e.g. "cannot write: No space left on device"; once set, every later
  // call does nothing and returns false.
  const std::string& problem() const { return problem_; }
  bool good() const { return problem_.empty(); }
  const std::filesystem::path& target() const { return target_; }

  bool Write(const void* bytes, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Closes the file (checked) without putting it in place yet; Commit does so when not done.
  bool Close();
  // Puts the whole file at its name, in place of an old one.
  bool Commit();

 private:
  void Fail(std::string problem);

  std::filesystem::path target_;
  std::string temporary_;
  int descriptor_ = -1;
  int slot_ = -1;  // where the signal handler finds the temporary name
  bool paused_ = false;
  bool committed_ = false;
  std::string problem_;
};

// A point where a test may hold a writing process: when KORVEP_PAUSE_AT is "NAME:FIFO" and
// `name` is NAME, writes "NAME\n" into the FIFO, then waits until the FIFO's next writer closes
// it. Nothing else is changed; without the variable this does nothing.
void PausePoint(std::string_view name);

}  // namespace korvep
