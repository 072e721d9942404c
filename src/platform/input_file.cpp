// Unfinished.
#include "platform/input_file.h"

#include "platform/error_report.h"

namespace korvep {
InputFile::InputFile(std::string_view name, std::string_view operation) : name_(name) {
  ReportError(name_, "", "cannot open the file", operation);
}
InputFile::~InputFile() = default;
void TakeDataChannel(std::string_view) {}
void FreeDataChannel() {}
bool DataChannelTaken() { return false; }
}  // namespace korvep
