#include "platform/run/run_context.h"

#include <cassert>

namespace korvep {
namespace {
const RunContext* currentContext = nullptr;
}  // namespace

const RunContext& Context() {
  assert(currentContext != nullptr && "no run in progress");
  return *currentContext;
}

std::size_t RunState::NextPartId() {
  static std::size_t next = 0;
  return next++;
}

// The parts go in the reverse order of their making: a part made later may use one made before.
RunState::~RunState() {
  while (!made_.empty()) made_.pop_back();
}

RunScope::RunScope(const RunContext& context)
    : previousContext_(currentContext), previousState_(detail::currentState) {
  currentContext = &context;
  detail::currentState = &state_;
}
RunScope::~RunScope() {
  currentContext = previousContext_;
  detail::currentState = previousState_;
}

std::string_view TrimName(std::string_view field) {
  std::size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
}

std::filesystem::path ResolvePath(std::string_view name) {
  name = TrimName(name);
  // A DOS drive letter names the one drive there is.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  if (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
    std::string rest(name.substr(1));
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    return Context().rootDir / rest;
  }
  std::string relative(name);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return Context().workDir / relative;
}

}  // namespace korvep
