#include "platform/console/log_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/input_file.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"

namespace korvep {
namespace {

// The run's log, closed when the run ends.
struct Log {
  std::FILE* file = nullptr;
  std::string name;

  Log() = default;
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  ~Log() { Close(); }
  void Close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
};

}  // namespace

void OpenLog(std::string_view name) {
  Log& log = State().Get<Log>();
  log.Close();
  log.name = std::string(TrimName(name));
  // The log may only ever be the log: the name is not followed when it is a symbolic link, and an
  // existing file is emptied only after it is known to be a regular file of one link (a hard link
  // to a map file would otherwise empty the map). Opened without blocking, so that a FIFO nobody
  // reads is refused instead of hanging the run.
  // Closed on every way out unless the log's stream takes it.
  OwnedDescriptor owner(::open(ResolvePath(name).c_str(),
                               O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  const int fd = owner.get();
  if (fd < 0) {
    const int error = errno;
    ReportError(log.name, "",
                error == ELOOP ? std::string("cannot create the log: it is a symbolic link")
                               : std::string("cannot create the log: ") + std::strerror(error),
                "opening the log");
  }
  struct stat status {};
  std::string refused;
  if (::fstat(fd, &status) != 0) {
    refused = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    refused = "it is not a regular file";
  } else if (status.st_nlink != 1) {
    refused = "it has " + std::to_string(status.st_nlink) + " links, not one";
  } else if (::ftruncate(fd, 0) != 0) {
    refused = std::strerror(errno);
  }
  if (refused.empty()) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    log.file = ::fdopen(fd, "w");
    if (log.file == nullptr) {
      refused = std::strerror(errno);
    } else {
      owner.release();
    }
  }
  if (log.file != nullptr) NoteFileRead(status.st_dev, status.st_ino);
  if (log.file == nullptr) {
    ReportError(log.name, "", "cannot create the log: " + refused, "opening the log");
  }
}

void WriteLog(std::string_view entry) {
  Log& log = State().Get<Log>();
  std::FILE* logFile = log.file;
  const std::string& logName = log.name;
  if (logFile == nullptr) return;
  std::string line = " ";
  line.append(entry).append("\n");
  if (std::fwrite(line.data(), 1, line.size(), logFile) != line.size() ||
      std::fflush(logFile) != 0) {
    ReportError(logName, "", std::string("cannot write the log: ") + std::strerror(errno),
                "writing the log");
  }
}

void CloseLog() {
  State().Get<Log>().Close();
}

}  // namespace korvep
