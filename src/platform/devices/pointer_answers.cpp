/*
 * Keeps one owned set of answers in the run's state; installing another destroys the former, so a
 * pointer fetched earlier must not outlive that.
 */
#include "platform/devices/pointer_answers.h"

#include "platform/run/run_context.h"

namespace korvep {
namespace {
struct InstalledAnswers {
  std::unique_ptr<PointerAnswers> answers;
};
}  // namespace

void InstallPointerAnswers(std::unique_ptr<PointerAnswers> answers) {
  State().Get<InstalledAnswers>().answers = std::move(answers);
}

PointerAnswers* CurrentPointerAnswers() {
  return State().Get<InstalledAnswers>().answers.get();
}

}  // namespace korvep
