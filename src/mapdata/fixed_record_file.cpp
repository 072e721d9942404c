/*
 * Counts a file's whole 8-byte records at construction and words the reports that end the run when
 * ReadRecord refuses a record.
 */
#include "mapdata/fixed_record_file.h"

#include "platform/run/error_report.h"

namespace korvep {

// The division drops a partial last record: 20 bytes give a count of 2, so a read of record 3 goes
// to Fail.
FixedRecordFile::FixedRecordFile(std::string_view name, std::string_view operation)
    : file_(name, operation),
      data_(file_.data()),
      recordCount_(static_cast<std::int64_t>(file_.size() / kRecordSize)) {}

FixedRecordFile::FixedRecordFile(std::string_view name, std::string_view bytes,
                                 std::string_view operation)
    : file_(name, bytes, operation),
      data_(file_.data()),
      recordCount_(static_cast<std::int64_t>(file_.size() / kRecordSize)) {}

void FixedRecordFile::Fail(std::int64_t record, std::size_t size,
                           std::string_view operation) const {
  std::string where = RecordWhere(record);
  if (record < 1) {
    ReportError(name(), where, "record number " + std::to_string(record) + " is below 1",
                operation);
  }
  if (record > recordCount_) {
    ReportError(name(), where,
                "record lies beyond the end of the file (" + std::to_string(recordCount_) +
                    (recordCount_ == 1 ? " record" : " records") + " of 8 bytes)",
                operation);
  }
  // With the record number in range, what remains is a size above 8, such as the 12 bytes of a
  // numbered point.
  ReportError(name(), where,
              "record of 8 bytes is shorter than the " + std::to_string(size) + " asked for",
              operation);
}

}  // namespace korvep
