/*
 * Builds a headless graphics session in a temporary folder and takes it down again. The context is
 * filled first, because the scope and then the session are made from it, and the destructor drops
 * them in the opposite order. The session writes its calls to trace_, which Calls filters by name.
 */
#include "support/draw_session.h"

#include "draw/shared_records.h"
#include "platform/graphics/screen_device.h"

namespace korvep::testing {

DrawSession::DrawSession(int width, int height) {
  ResetSharedRecords();
  context_.workDir = folder_.path();
  context_.rootDir = folder_.path();
  context_.mirror = &mirror_;
  context_.screen.device = DeviceKind::kHeadless;
  context_.screen.width = width;
  context_.screen.height = height;
  scope_ = std::make_unique<RunScope>(context_);
  graphics_ = std::make_unique<GraphicsSession>(MakeScreenDevice(context_.screen), width, height);
  graphics_->trace = &trace_;
}

DrawSession::~DrawSession() {
  graphics_.reset();
  scope_.reset();
  ResetSharedRecords();
}

void DrawSession::FailFrom(std::string call, int nth) {
  // Shared, so that copies of the hook go on with one count; only calls with the given name raise
  // it.
  auto seen = std::make_shared<int>(0);
  graphics_->failHook = [call = std::move(call), nth, seen](std::string_view name) {
    return name == call && ++*seen >= nth;
  };
}

std::vector<std::string> DrawSession::Calls(std::initializer_list<std::string_view> names) const {
  std::vector<std::string> calls;
  for (const std::string& line : trace_) {
    // A line without a space counts as a name in full.
    const std::string_view name = std::string_view(line).substr(0, line.find(' '));
    bool wanted = names.size() == 0;
    for (std::string_view n : names) wanted = wanted || n == name;
    if (wanted) calls.push_back(line);
  }
  return calls;
}

}  // namespace korvep::testing
