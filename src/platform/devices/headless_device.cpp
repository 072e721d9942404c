// The headless device: nothing is shown; every text written with puttext is mirrored to the
// run's mirror stream (standard error) as one line, so that a run can be followed and tested
// without a screen.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/devices/window_device.h"
#include "platform/graphics/screen_device.h"
#include "platform/run/run_end.h"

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
    if (text.empty()) return;  // nothing written
    std::vector<Written>& line = written_[row];
    // The texts kept for a row never overlap, so a text that stands already is all there is
    // under itself: nothing changes.
    for (const Written& old : line) {
      if (old.column == column && old.text == text) return;
    }
    const long long end = static_cast<long long>(column) + static_cast<long long>(text.size());
    std::erase_if(line, [&](const Written& old) { return old.column < end && column < old.end(); });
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
  bool ShowsDrawing() const override { return false; }
  bool ShowDue() const override { return false; }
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

std::unique_ptr<ScreenDevice> MakeHeadlessDevice() {
  return std::make_unique<HeadlessDevice>();
}

std::unique_ptr<ScreenDevice> MakeScreenDevice(const ScreenOptions& options) {
  if (options.device != DeviceKind::kHeadless) {
    std::unique_ptr<ScreenDevice> window =
        MakeWindowDevice(options, options.device == DeviceKind::kWindow);
    if (window) return window;
  }
  return std::make_unique<HeadlessDevice>();
}

}  // namespace korvep
