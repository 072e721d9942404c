#include "platform/files/input_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/run/error_report.h"
#include "platform/run/run_context.h"
#include "platform/run/run_end.h"

namespace korvep {
namespace {

[[noreturn]] void CannotOpen(std::string_view name, int error, std::string_view operation) {
  ReportError(name, "", std::string("cannot open: ") + std::strerror(error), operation);
}

// The mappings of the open input files, for the bus-error handler. Signal dispositions belong to
// the process, not to a run, and a handler may not reach a run's state (it may be made or moved
// while the signal comes), so this one table is the process's: fixed, lock-free, a free entry's
// begin is 0. Entries are taken and given back in the one thread of the program.
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> cut{false};
  std::atomic<std::uintptr_t> fault{0};  // the first page that could not be read, as an offset
};
constexpr int kRanges = 64;  // far more files than are ever open at once, nested test runs included
MappedRange ranges[kRanges];
std::atomic<std::uintptr_t> pageSize{4096};
struct sigaction previousAction {};

// A page of a mapping that lies wholly behind the file's end raises SIGBUS when read. Every page
// from there to the mapping's end becomes a page of zeros (the system's one zero page, so memory
// does not grow), the range is marked cut and the read is done again. Zeros are never a whole
// record of any layout that passes unnoticed, and the cut itself is reported at the next check.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : ranges) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    const std::uintptr_t end = range.end.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= end) continue;
    const std::uintptr_t page = address & ~(pageSize.load(std::memory_order_relaxed) - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    if (!range.cut.load(std::memory_order_relaxed)) range.fault.store(page - begin);
    range.cut.store(true, std::memory_order_release);
    return;
  }
  // Not a mapping of ours: whatever was there before takes it.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(signal, info, context);
    return;
  }
  ::sigaction(SIGBUS, &previousAction, nullptr);
  if (previousAction.sa_handler == SIG_IGN) ::signal(SIGBUS, SIG_DFL);
  // Returning reads the page again, which now raises the signal with the earlier disposition.
}

std::atomic<bool> busErrorHandled{false};

}  // namespace

void InstallBusErrorHandler() {
  if (busErrorHandled.exchange(true)) return;
  pageSize.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

namespace {

int TakeRange(const void* mapping, std::size_t size) {
  assert(busErrorHandled.load() && "the program's start-up installs the bus-error handler");
  for (int i = 0; i < kRanges; ++i) {
    MappedRange& range = ranges[i];
    if (range.begin.load() != 0) continue;
    range.cut.store(false);
    // The end first: a handler finds an entry only by its begin.
    range.end.store(reinterpret_cast<std::uintptr_t>(mapping) + size, std::memory_order_release);
    range.begin.store(reinterpret_cast<std::uintptr_t>(mapping), std::memory_order_release);
    return i;
  }
  return -1;
}

void GiveBackRange(int index) {
  if (index < 0) return;
  ranges[index].begin.store(0, std::memory_order_release);
  ranges[index].end.store(0, std::memory_order_release);
}

// The report of a file that was `size` bytes long when it was opened and is `now` bytes long,
// `fault` being the first page that could not be read.
std::string CutLine(std::string_view name, std::size_t size, std::size_t now, std::size_t fault,
                    std::string_view operation) {
  if (now >= size) {
    // The file kept its length: the page could not be read from the device.
    return ReportLine(name, ByteWhere(static_cast<long long>(fault)), "cannot read: an input error",
                      operation);
  }
  return ReportLine(name, ByteWhere(static_cast<long long>(now)),
                    "unexpected end of the file: it was cut from " + std::to_string(size) + " to " +
                        std::to_string(now) + " bytes while it was read",
                    operation);
}

// A file that was found cut short when it was closed, as it was then.
struct ClosedCut {
  std::uint64_t reportsMade;  // by the time it was closed: a later report found it closed
  std::string name;
  std::string operation;  // that opened it
  std::size_t size, now, fault;
};

// The run's input files: those open, and those closed cut short, for the reports made while
// they were open and for the report of the first, given at the next report, the next open or
// the run's end.
struct InputFiles {
  std::vector<const InputFile*> open;
  std::vector<ClosedCut> closedCut;
  std::size_t unreported = SIZE_MAX;  // the first closed cut short since one was reported
  std::vector<std::pair<dev_t, ino_t>> read;
};

// Ends the run with the report of a file cut short: one open, else one that was open when the
// report numbered `report` was made, else the first closed since one was reported.
void ReportCutFile(std::string_view operation, std::uint64_t report) {
  InputFiles& files = State().Get<InputFiles>();
  for (const InputFile* file : files.open) file->CheckWhole(operation);
  // The latest closed first: those were opened last.
  for (auto cut = files.closedCut.rbegin(); cut != files.closedCut.rend(); ++cut) {
    if (cut->reportsMade < report) break;
    throw RunEnd{kStatusError, "",
                 CutLine(cut->name, cut->size, cut->now, cut->fault,
                         operation.empty() ? std::string_view(cut->operation) : operation)};
  }
  if (files.unreported != SIZE_MAX) {
    const ClosedCut& cut = files.closedCut[std::exchange(files.unreported, SIZE_MAX)];
    // The file was read to the end its reader wanted before it was closed: the reading was
    // under way when it was cut, not the opening.
    std::string reading = cut.operation;
    if (reading.starts_with("opening ")) reading.replace(0, 7, "reading");
    throw RunEnd{kStatusError, "", CutLine(cut.name, cut.size, cut.now, cut.fault, reading)};
  }
}

}  // namespace

InputFile::InputFile(std::string_view name, std::string_view operation)
    : name_(TrimName(name)), operation_(operation) {
  // A file cut short while it was read explains any error that follows: it is reported instead.
  ReportAnyCutFile();
  if (name_.empty()) ReportError("", "", "cannot open: the file name is blank", operation);
  // The system takes a name only up to a NUL byte, and would open another file than the one named.
  if (name_.find('\0') != std::string::npos) {
    ReportError(name_, "", "cannot open: the file name holds a NUL byte", operation);
  }
  std::filesystem::path path = ResolvePath(name_);
  // Without O_NONBLOCK a FIFO would block the open until a writer came; so it is refused below
  // as not a regular file instead. Regular files do not heed the flag.
  // Closed on every way out until the file is open: then it is the file's.
  OwnedDescriptor opening(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int descriptor = opening.get();
  if (descriptor < 0) CannotOpen(name_, errno, operation);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) CannotOpen(name_, errno, operation);
  if (!S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) CannotOpen(name_, EISDIR, operation);
    ReportError(name_, "",
                std::string("cannot open: not a regular file (") +
                    (S_ISFIFO(status.st_mode)                             ? "a FIFO"
                     : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                                                                          : "a socket") +
                    ")",
                operation);
  }
  NoteFileRead(status.st_dev, status.st_ino);
  size_ = static_cast<std::size_t>(status.st_size);
  if (size_ > 0) {
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapping == MAP_FAILED) CannotOpen(name_, errno, operation);
    // The map pass reads its file once from start to end.
    ::madvise(mapping, size_, MADV_SEQUENTIAL);
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(mapping);
    range_ = TakeRange(mapping, size_);
  }
  descriptor_ = opening.release();
  State().Get<InputFiles>().open.push_back(this);
}

InputFile::InputFile(std::string_view name, std::string_view bytes, std::string_view operation)
    : name_(TrimName(name)),
      operation_(operation),
      data_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
      size_(bytes.size()) {}

InputFile::~InputFile() {
  if (descriptor_ < 0) return;  // bytes in memory: nothing was opened
  InputFiles& files = State().Get<InputFiles>();
  std::erase(files.open, this);
  if (!Whole()) {
    struct stat status {};
    const std::size_t now =
        ::fstat(descriptor_, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    const std::size_t fault = range_ >= 0 ? ranges[range_].fault.load() : 0;
    files.closedCut.push_back({ReportsMade(), name_, operation_, size_, now, fault});
    if (files.unreported == SIZE_MAX) files.unreported = files.closedCut.size() - 1;
  }
  GiveBackRange(range_);
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool InputFile::Whole() const {
  if (range_ >= 0 && ranges[range_].cut.load(std::memory_order_acquire)) return false;
  struct stat status {};
  return ::fstat(descriptor_, &status) != 0 || static_cast<std::size_t>(status.st_size) >= size_;
}

void InputFile::ReportCut(std::string_view operation) const {
  struct stat status {};
  std::size_t now = 0;
  if (::fstat(descriptor_, &status) == 0) now = static_cast<std::size_t>(status.st_size);
  const std::size_t fault = range_ >= 0 ? ranges[range_].fault.load() : 0;
  throw RunEnd{kStatusError, "",
               CutLine(name_, size_, now, fault,
                       operation.empty() ? std::string_view(operation_) : operation)};
}

void InputFile::Release(std::size_t offset) {
  if (mapping_ == nullptr) return;
  // One thread at a time; one that finds another at it leaves the pages to it or to the next.
  if (releasing_.exchange(true, std::memory_order_acquire)) return;
  // Up to the last step's boundary in memory before `offset`: past released_ where that lies a
  // step before `offset` at least.
  const std::size_t released = released_.load(std::memory_order_relaxed);
  const auto begin = reinterpret_cast<std::uintptr_t>(mapping_);
  const std::size_t end = ((begin + offset) & ~std::uintptr_t{kReleaseStep - 1}) - begin;
  if (end > released) {
    // The mapping is private and never written, so dropped pages are read again from the file
    // if they are ever touched.
    ::madvise(static_cast<std::uint8_t*>(mapping_) + released, end - released, MADV_DONTNEED);
    released_.store(end, std::memory_order_relaxed);
  }
  releasing_.store(false, std::memory_order_release);
}

void ReportAnyCutFile(std::string_view operation) {
  if (detail::currentState == nullptr) return;
  ReportCutFile(operation, UINT64_MAX);
}

RunEnd Explained(const RunEnd& end) {
  if (end.report == 0 || detail::currentState == nullptr) return end;
  try {
    ReportCutFile(end.operation, end.report);
  } catch (const RunEnd& cut) {
    return cut;
  }
  return end;
}

void NoteFileRead(dev_t device, ino_t inode) {
  if (detail::currentState == nullptr) return;
  auto& read = State().Get<InputFiles>().read;
  if (std::find(read.begin(), read.end(), std::pair(device, inode)) == read.end()) {
    read.emplace_back(device, inode);
  }
}

bool IsFileRead(dev_t device, ino_t inode) {
  if (detail::currentState == nullptr) return false;
  const auto& read = State().Get<InputFiles>().read;
  return std::find(read.begin(), read.end(), std::pair(device, inode)) != read.end();
}

void NoteFileByName(std::string_view name) {
  struct stat status {};
  if (!TrimName(name).empty() && ::stat(ResolvePath(name).c_str(), &status) == 0) {
    NoteFileRead(status.st_dev, status.st_ino);
  }
}

}  // namespace korvep
