#include "platform/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files/input_file.h"

namespace korvep {
namespace {

std::mutex inputsGuard;
std::vector<std::pair<dev_t, ino_t>> inputs;

bool IsInput(dev_t device, ino_t inode) {
  std::lock_guard lock(inputsGuard);
  return std::find(inputs.begin(), inputs.end(), std::pair(device, inode)) != inputs.end() ||
         IsFileRead(device, inode);
}

// The temporary files being written, for the signal handler: a name is set before its file is
// made and cleared once the file is renamed or removed. The names stay allocated while set.
constexpr int kSlots = 64;
std::atomic<char*> temporaries[kSlots];
std::once_flag handlersInstalled;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaries(int signal) {
  for (std::atomic<char*>& slot : temporaries) {
    if (char* name = slot.load()) ::unlink(name);
  }
  // Ends as the signal would have ended the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void InstallHandlers() {
  for (int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // A signal that the caller ignores, or handles itself, stays so.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaries;
    sigemptyset(&action.sa_mask);
    for (int other : kSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

int TakeSlot(const std::string& name) {
  std::call_once(handlersInstalled, InstallHandlers);
  char* copy = ::strdup(name.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char* empty = nullptr;
    if (temporaries[i].compare_exchange_strong(empty, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void FreeSlot(int& slot) {
  if (slot < 0) return;
  std::free(temporaries[slot].exchange(nullptr));
  slot = -1;
}

std::string Reason(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Puts the written file at the name in place of an old one, which is removed. Replacing a file
// by a rename makes ext4 allocate the new file's blocks and start writing them out before the
// rename returns (its guard for programs that never sync): a few tenths of a millisecond, up
// to one on a busy machine. Exchanging the two names and removing the old file does not.
// False where there is no old file, no such exchange, or an old entry that is no file.
bool ReplaceByExchange(const std::string& written, const std::filesystem::path& file) {
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) != 0) {
    return false;
  }
  struct stat old {};
  if (::lstat(written.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::unlink(written.c_str()) == 0)
    return true;
  // Something other than a file made at the name since it was looked at: the names go back.
  ::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE);
  return false;
}

}  // namespace

void NoteInput(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return;
  std::lock_guard lock(inputsGuard);
  inputs.emplace_back(status.st_dev, status.st_ino);
}

std::string WhyNotReplaceable(const std::filesystem::path& target) {
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return "";
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (S_ISFIFO(status.st_mode)) return "it is a FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "it is a device";
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (IsInput(status.st_dev, status.st_ino)) return "it is a file the run reads";
  return "";
}

std::string WhyNotReadable(const std::filesystem::path& file, bool folderAllowed) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::strerror(errno);
  if (S_ISREG(status.st_mode) || (folderAllowed && S_ISDIR(status.st_mode))) return "";
  if (S_ISDIR(status.st_mode)) return "it is a folder, not a regular file";
  if (S_ISFIFO(status.st_mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    return "it is a device, not a regular file";
  }
  return "not a regular file";
}

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  std::string why = WhyNotReplaceable(target_);
  if (!why.empty()) {
    Fail(std::move(why));
    return;
  }
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  const std::string base = target_.filename().string();
  temporary_ =
      (folder / ("." + (base.size() <= 200 ? base : std::string("korvep")) + ".XXXXXX")).string();
  // The name is known to the signal handler before the file exists, so that no moment leaves
  // a file it would not remove.
  slot_ = TakeSlot(temporary_);
  char* name = slot_ >= 0 ? temporaries[slot_].load() : temporary_.data();
  descriptor_ = ::mkstemp(name);
  temporary_ = name;
  if (descriptor_ < 0) {
    const int error = errno;
    FreeSlot(slot_);
    temporary_.clear();
    Fail(Reason("cannot create a file beside it", error));
    return;
  }
  // mkstemp makes the file for its owner alone; a written file has the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  FreeSlot(slot_);
}

void OutputFile::Fail(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
}

bool OutputFile::Write(const void* bytes, std::size_t size) {
  if (!good() || descriptor_ < 0) return false;
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(descriptor_, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(Reason("cannot write", errno));
      return false;
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  if (!paused_) {
    paused_ = true;
    PausePoint("writing");
  }
  return true;
}

bool OutputFile::Close() {
  if (descriptor_ < 0) return good();
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  if (result != 0 && errno != EINTR) Fail(Reason("cannot write", errno));
  return good();
}

bool OutputFile::Commit() {
  if (!Close() || committed_) return good();
  // What stands at the name may have changed while the file was written.
  std::string why = WhyNotReplaceable(target_);
  if (!why.empty()) {
    Fail(std::move(why));
    return false;
  }
  if (!ReplaceByExchange(temporary_, target_) &&
      ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(Reason("cannot rename the written file into place", errno));
    return false;
  }
  committed_ = true;
  FreeSlot(slot_);
  return true;
}

void PausePoint(std::string_view name) {
  const char* setting = std::getenv("KORVEP_PAUSE_AT");
  if (setting == nullptr) return;
  const std::string_view text = setting;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != name) return;
  const std::string fifo(text.substr(colon + 1));
  const int out = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) return;
  const std::string line = std::string(name) + "\n";
  ssize_t ignored = ::write(out, line.data(), line.size());
  (void)ignored;
  ::close(out);
  const int in = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char byte;
  for (;;) {
    const ssize_t got = ::read(in, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::close(in);
}

}  // namespace korvep
