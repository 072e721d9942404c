/*
 * Keeps in the run's state the owned object that redraws for new wishes, and a flag that a scope
 * guard raises during a drawing that may be abandoned.
 */
#include "platform/devices/view_wishes.h"

#include "platform/run/run_context.h"

namespace korvep {
namespace {
struct InstalledChanges {
  std::unique_ptr<ViewChanges> changes;
  bool mayGiveUp = false;
};
}  // namespace

void InstallViewChanges(std::unique_ptr<ViewChanges> changes) {
  State().Get<InstalledChanges>().changes = std::move(changes);
}

ViewChanges* CurrentViewChanges() {
  return State().Get<InstalledChanges>().changes.get();
}

GiveUpForNewView::GiveUpForNewView() : previous_(State().Get<InstalledChanges>().mayGiveUp) {
  State().Get<InstalledChanges>().mayGiveUp = true;
}

GiveUpForNewView::~GiveUpForNewView() {
  // Restoring the saved value, not false, keeps an outer guard in force.
  State().Get<InstalledChanges>().mayGiveUp = previous_;
}

bool DrawingMayBeGivenUp() {
  return State().Get<InstalledChanges>().mayGiveUp;
}

}  // namespace korvep
