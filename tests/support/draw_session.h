#pragma once
// A traced graphics session on a small headless screen, run in a temporary folder, for the tests
// of the drawing routines. The shared records are reset when it starts.

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/run/run_context.h"
#include "support/test_run.h"

namespace korvep::testing {

class DrawSession {
 public:
  explicit DrawSession(int width = 64, int height = 48);
  ~DrawSession();

  GraphicsSession& graphics() { return *graphics_; }
  const Screen& screen() const { return graphics_->screen(); }
  const std::filesystem::path& folder() const { return folder_.path(); }
  void WriteFile(std::string_view name, std::string_view bytes) const {
    folder_.Write(name, bytes);
  }

  // Makes the calls named (as the fail hook sees them, e.g. "lineto_w") fail from their
  // `nth` call on, counted from 1.
  void FailFrom(std::string call, int nth = 1);

  // The traced calls whose names are among `names`, in order; all of them when none is named.
  std::vector<std::string> Calls(std::initializer_list<std::string_view> names = {}) const;

 private:
  TempFolder folder_;
  std::ostringstream mirror_;
  std::vector<std::string> trace_;
  RunContext context_;
  std::unique_ptr<RunScope> scope_;
  std::unique_ptr<GraphicsSession> graphics_;
};

}  // namespace korvep::testing
