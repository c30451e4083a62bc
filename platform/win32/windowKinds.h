// The kinds of window a control is shown as: one row per kind, each defined in its kind's
// file, and the table that picks a control's kind (first row that matches).
#pragma once

#include <windows.h>

#include <memory>

#include "platform/win32/formWindow.h"

namespace tav::win32 {

struct WindowKind {
  bool (*matches)(const TControl& control);
  const char* windowClass;
  // Beyond WS_CHILD | WS_CLIPSIBLINGS and what the control's Visible, Enabled and TabStop
  // give.
  DWORD style;
  DWORD exStyle;
  // Native containers send their children's notifications to themselves; these windows
  // hand them on to the form, where every control's notification is handled.
  bool forwardsNotifications;
  // Made by the page control that holds it, not by its parent's loop.
  bool madeByPageControl;
  std::unique_ptr<WindowPeer> (*newPeer)(FormWindow& form, TControl& control);
};

// The rows, in the order they are tried.
extern const WindowKind kPageControlKind;  // pageControlWindow.cpp
extern const WindowKind kTabSheetKind;     // pageControlWindow.cpp
extern const WindowKind kGroupBoxKind;     // panelWindow.cpp
extern const WindowKind kLabelKind;        // labelWindow.cpp
extern const WindowKind kEditKind;         // editWindow.cpp
extern const WindowKind kCheckBoxKind;     // checkBoxWindow.cpp
extern const WindowKind kRadioButtonKind;  // checkBoxWindow.cpp
extern const WindowKind kBitButtonKind;    // bitButton.cpp
extern const WindowKind kButtonKind;       // buttonWindow.cpp
extern const WindowKind kPanelKind;        // panelWindow.cpp: everything else

const WindowKind& KindOf(const TControl& control);

// A row's newPeer for a peer class P.
template <class P>
std::unique_ptr<WindowPeer> NewPeer(FormWindow& form, TControl& control) {
  return std::make_unique<P>(form, control);
}

// A row's matches for a control class C (and what derives from it).
template <class C>
bool IsA(const TControl& control) {
  return dynamic_cast<const C*>(&control) != nullptr;
}

}  // namespace tav::win32
