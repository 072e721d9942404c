#pragma once
// A data file opened read-only and mapped whole into memory; its owner's scope is the time it is
// open, so it is released on every way out. Nothing here writes a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvep {

class InputFile {
 public:
  // Opens an existing file by the program's name for it (resolved in the run's folders); a
  // missing or unreadable file ends the run with a report naming it and the operation.
  InputFile(std::string_view name, std::string_view operation);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }  // the name as the program gave it, trimmed
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

  // Tells the file that the bytes before `offset` will not be read again, so that a sequential
  // reader keeps only a little of a large file in memory. The bytes stay readable. Cheap to call
  // often: only every few megabytes does it do anything.
  void Passed(std::size_t offset) {
    if (offset >= released_ + kReleaseStep) Release(offset);
  }

 private:
  static constexpr std::size_t kReleaseStep = std::size_t{4} << 20;
  void Release(std::size_t offset);

  std::string name_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::size_t released_ = 0;
};

}  // namespace korvep
