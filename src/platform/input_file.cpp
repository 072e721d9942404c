#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error_report.h"
#include "platform/run_context.h"

namespace korvep {
namespace {

[[noreturn]] void CannotOpen(std::string_view name, int error, std::string_view operation) {
  ReportError(name, "", std::string("cannot open: ") + std::strerror(error), operation);
}

}  // namespace

InputFile::InputFile(std::string_view name, std::string_view operation) : name_(TrimName(name)) {
  if (name_.empty()) ReportError("", "", "cannot open: the file name is blank", operation);
  // The system takes a name only up to a NUL byte, and would open another file than the one named.
  if (name_.find('\0') != std::string::npos) {
    ReportError(name_, "", "cannot open: the file name holds a NUL byte", operation);
  }
  std::filesystem::path path = ResolvePath(name_);
  // Without O_NONBLOCK a FIFO would block the open until a writer came; so it is refused below
  // as not a regular file instead. Regular files do not heed the flag.
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) CannotOpen(name_, errno, operation);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    int error = errno;
    ::close(descriptor);
    CannotOpen(name_, error, operation);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    CannotOpen(name_, S_ISDIR(status.st_mode) ? EISDIR : EINVAL, operation);
  }
  size_ = static_cast<std::size_t>(status.st_size);
  if (size_ > 0) {
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapping == MAP_FAILED) {
      int error = errno;
      ::close(descriptor);
      CannotOpen(name_, error, operation);
    }
    // The map pass reads its file once from start to end.
    ::madvise(mapping, size_, MADV_SEQUENTIAL);
    mapping_ = mapping;
    data_ = static_cast<const std::uint8_t*>(mapping);
  }
  ::close(descriptor);
}

InputFile::~InputFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

void InputFile::Release(std::size_t offset) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t end = offset / page * page;
  if (mapping_ == nullptr || end <= released_) return;
  // The mapping is private and never written, so dropped pages are read again from the file
  // if they are ever touched.
  ::madvise(static_cast<std::uint8_t*>(mapping_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

}  // namespace korvep
