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
std::FILE* logFile = nullptr;
std::string logName;
}  // namespace

void OpenLog(std::string_view name) {
  CloseLog();
  logName = std::string(TrimName(name));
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
  if (logFile != nullptr) std::fclose(logFile);
  logFile = nullptr;
}

}  // namespace korvep
