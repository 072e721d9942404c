#pragma once
// A data file opened read-only and mapped whole into memory; its owner's scope is the time it is
// open, so it is released on every way out. Nothing here writes a file.
//
// Another process may cut the file short while it is mapped. A read of a page that is no longer
// in the file then finds zero bytes instead of ending the process (see OnBusError in the .cpp),
// and the file is known to be cut: the catch of the next report of the run (Explained), the
// file's own check of its end (CheckWhole), the next file's opening or the end of the run says
// so, naming the file, with status 2. The readers' fast paths read the mapping directly and pay
// nothing for this.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/run/run_end.h"

namespace korvep {

class InputFile {
 public:
  // Opens an existing file by the program's name for it (resolved in the run's folders); a
  // missing or unreadable file ends the run with a report naming it and the operation.
  InputFile(std::string_view name, std::string_view operation);
  // A file whose bytes are in memory already (they must outlive it), read as a file of that name
  // would be: for tests and fuzzers, where a file on disk is not the point.
  InputFile(std::string_view name, std::string_view bytes, std::string_view operation);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }  // the name as the program gave it, trimmed
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
  // The open file, for reading it by offset (text()'s offsets); -1 for bytes in memory.
  int descriptor() const { return descriptor_; }

  // Tells the file that the bytes before `offset` will not be read again, so that a sequential
  // reader keeps only a little of a large file in memory: the file's one way of giving its pages
  // back, in steps of kReleaseStep bytes behind the reader. The bytes stay readable. Cheap to
  // call often: only every few megabytes does it do anything.
  void Passed(std::size_t offset) {
    if (!ReleaseDue(offset)) return;
    if (releasedElsewhere_) {
      passed_.store(offset, std::memory_order_relaxed);
      // Unless those threads have fallen a step behind (waiting for a processor, say).
      if (ReleaseDue(offset - kReleaseStep)) Release(offset);
      return;
    }
    Release(offset);
  }
  // From here on the pages that Passed gives back are given back by other threads that call
  // ReleasePassed now and then (those that read the file ahead of its reader), so that the
  // reader does not wait for the system to take them from every processor that runs the
  // process's threads. Called on the reader's thread.
  void ReleasePassedElsewhere() { releasedElsewhere_ = true; }
  // Gives back the pages that Passed gave up, on the calling thread (any thread).
  void ReleasePassed() {
    const std::size_t offset = passed_.load(std::memory_order_relaxed);
    if (ReleaseDue(offset)) Release(offset);
  }
  // True when Passed(offset) would give pages back (or have them given back elsewhere).
  bool ReleaseDue(std::size_t offset) const {
    return offset >= released_.load(std::memory_order_relaxed) + kReleaseStep;
  }

  // False when the file has become shorter than it was when opened (one system call).
  bool Whole() const;
  // Ends the run with the report of a file that ends early unless the file is whole; readers
  // call it where they take the end of the data for an ordinary end. The report names
  // `operation`, or when it is empty the operation that opened the file.
  void CheckWhole(std::string_view operation = {}) const {
    if (!Whole()) ReportCut(operation);
  }

 private:
  // The pages of a large file are mapped a huge page (2 MB) at a time where the system keeps
  // them so: they go back whole, by the huge pages of memory that the reader has passed. Giving
  // back a part of one first splits its mapping, a flush of the TLB on every processor that runs
  // the process's threads more, and a wait for them all.
  static constexpr std::size_t kReleaseStep = std::size_t{2} << 20;
  void Release(std::size_t offset);
  [[noreturn]] void ReportCut(std::string_view operation) const;

  std::string name_;
  std::string operation_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  bool releasedElsewhere_ = false;  // the reader's own
  // Written by the reader and by the thread that gives the pages back.
  std::atomic<std::size_t> passed_{0};
  std::atomic<std::size_t> released_{0};
  std::atomic<bool> releasing_{false};  // a thread is giving pages back
  int descriptor_ = -1;                 // kept open to ask for the file's size again
  int range_ = -1;  // the mapping's entry in the table the fault handler looks at
};

// Makes a read of a page that is no longer in its mapped file find zeros (and the file known to
// be cut) instead of ending the process. The start-up of every program that maps files (korvep,
// the tools, the tests, the benchmarks, the fuzzers) calls it once, before any file is opened.
void InstallBusErrorHandler();

// If a file of the run was cut short while it was read, ends the run with that file's report,
// naming `operation` (when empty, the operation that opened the file).
void ReportAnyCutFile(std::string_view operation = {});

// The end as the run gives it: a report (RunEnd::report) made while a file of the run was cut
// short becomes that file's report, naming the report's operation, for the cut is the likelier
// cause of whatever went wrong; a file closed since (the unwinding closes them) counts as open.
// Every catch that turns a report into words asks this, and nothing else does.
RunEnd Explained(const RunEnd& end);

// The files the run has read (data files, settings, sibling configuration, fonts) or writes (the
// log), by device and inode, so that no screenshot can land on one of them. Outside a run nothing
// is noted.
void NoteFileRead(dev_t device, ino_t inode);
bool IsFileRead(dev_t device, ino_t inode);
// Notes the file of a program's name, if it is there: also a file the run has not opened yet.
void NoteFileByName(std::string_view name);

}  // namespace korvep
