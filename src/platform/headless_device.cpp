// The headless device: nothing is shown; every text written with puttext is mirrored to the
// run's mirror stream (standard error) as one line, so that a run can be followed and tested
// without a screen.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/run_end.h"
#include "platform/screen_device.h"

namespace korvep {
namespace {

class HeadlessDevice final : public ScreenDevice {
 public:
  bool Open(const Screen&) override {
    written_.clear();
    return true;
  }

  // A text is not mirrored again while it still stands where it was written: the same text at
  // the same row and column, with nothing written over any of its cells in between. Programs
  // that repeat a notice for every point of a map would otherwise flood the mirror.
  void Text(int row, int column, std::string_view text) override {
    std::vector<Written>& line = written_[row];
    const long long end = static_cast<long long>(column) + static_cast<long long>(text.size());
    // The texts it covers go; the same text at the same place stays as it is, so that a repeat
    // costs no copy.
    bool repeated = false;
    for (std::size_t i = 0; i < line.size();) {
      Written& old = line[i];
      if (!repeated && old.column == column && old.text == text) {
        repeated = true;
        ++i;
      } else if (old.column < end && column < old.end()) {
        old = std::move(line.back());
        line.pop_back();
      } else {
        ++i;
      }
    }
    if (repeated) return;
    line.push_back({column, std::string(text)});
    std::size_t last = text.find_last_not_of(' ');
    if (last == std::string_view::npos) return;
    std::ostream* mirror = Context().mirror;
    if (mirror == nullptr) return;
    mirror->write(text.data(), static_cast<std::streamsize>(last + 1));
    mirror->put('\n');
    mirror->flush();
  }

  void Present(const Screen&) override {}
  bool Close() override { return true; }

 private:
  struct Written {
    int column;
    std::string text;
    long long end() const {
      return static_cast<long long>(column) + static_cast<long long>(text.size());
    }
  };
  std::map<int, std::vector<Written>> written_;  // by row: texts that still stand there
};

}  // namespace

std::unique_ptr<ScreenDevice> MakeScreenDevice(const ScreenOptions& options) {
  if (options.device == DeviceKind::kWindow) {
    throw RunEnd{kStatusError, "",
                 "korvep: no window device is built in this version; use --headless\n"};
  }
  return std::make_unique<HeadlessDevice>();
}

}  // namespace korvep
