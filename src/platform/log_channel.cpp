/*
 * Keeps the run's single log in the run's state: opening replaces a log already open, each entry
 * goes out as one flushed line, and after closing, writes do nothing until the next open.
 */
#include "platform/log_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error_report.h"
#include "platform/run_context.h"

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
    // Null marks the log as closed, so the destructor after CloseLog does not close the stream
    // twice.
    file = nullptr;
  }
};

}  // namespace

void OpenLog(std::string_view name) {
  Log& log = State().Get<Log>();
  // This also leaves the file null, so the check below catches a failed open as well as a failed
  // fdopen.
  log.Close();
  log.name = std::string(TrimName(name));
  std::FILE*& logFile = log.file;
  const std::string& logName = log.name;
  // Opened without blocking, so that a FIFO nobody reads is refused instead of hanging the run.
  int fd = ::open(ResolvePath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC,
                  0666);
  if (fd >= 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    logFile = ::fdopen(fd, "w");
    if (logFile == nullptr) ::close(fd);
  }
  if (logFile == nullptr) {
    ReportError(logName, "", std::string("cannot create the log: ") + std::strerror(errno),
                "opening the log");
  }
}

void WriteLog(std::string_view entry) {
  Log& log = State().Get<Log>();
  std::FILE* logFile = log.file;
  const std::string& logName = log.name;
  if (logFile == nullptr) return;
  std::string line = " ";
  line.append(entry).append("\n");
  // Flushing per entry makes a failed write, such as on a full disk, show up at the entry that met
  // it.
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
