// Unfinished: the headless device shows nothing and mirrors nothing.
#include "platform/screen_device.h"

namespace korvep {
namespace {
class HeadlessDevice final : public ScreenDevice {
 public:
  bool Open(const Screen&) override { return true; }
  void Text(int, int, std::string_view) override {}
  void Present(const Screen&) override {}
  bool Close() override { return true; }
};
}  // namespace

std::unique_ptr<ScreenDevice> MakeScreenDevice(const ScreenOptions&) {
  return std::make_unique<HeadlessDevice>();
}

}  // namespace korvep
