/*
 * Tracks a form's focus, runs it modally and fires its events. SelectNext finds a control and
 * SetActiveControl records it and asks its peer for the focus.
 */
#include "platform/form.h"

#include <utility>

namespace tav {

namespace {
ModalRunner& TheModalRunner() {
  static ModalRunner runner;
  return runner;
}
}  // namespace

ModalRunner SetModalRunner(ModalRunner runner) {
  return std::exchange(TheModalRunner(), std::move(runner));
}

// Showing ignores this flag on a form, so controls on a hidden form can still become active.
TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TCustomForm::~TCustomForm() = default;

void TCustomForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  Changed(ControlProperty::Bounds);
}

void TCustomForm::SetFont(const TFont& font) {
  font_ = font;
  Changed(ControlProperty::Font);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  // Recorded before the focus moves, so a nested call for the same control returns at once.
  activeControl_ = control;
  if (control) control->SetFocus();
}

void TCustomForm::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop)) {
    SetActiveControl(next);
  }
}

int TCustomForm::ShowModal() {
  // Clears the previous run's result, so the runner starts without an answer.
  modalResult_ = mrNone;
  const ModalRunner& runner = TheModalRunner();
  const int result = runner ? runner(*this) : mrCancel;
  modalResult_ = result;
  return result;
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomForm::Notification(TComponent* component, Operation operation) {
  TWinControl::Notification(component, operation);
  // Drops the pointer when its control is removed, so that it does not dangle.
  if (operation == Operation::Remove && component == activeControl_) activeControl_ = nullptr;
}

}  // namespace tav
