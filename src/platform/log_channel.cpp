#include "platform/log_channel.h"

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
  logFile = std::fopen(ResolvePath(name).c_str(), "w");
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
