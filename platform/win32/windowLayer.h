// The component model shown as real Win32 windows: a form becomes a top-level window on the
// calling thread with one child window per control, runs modally there, and hands the
// user's input back to the components. tav::os::InstallWindowLayer (platform/system.h)
// installs RunModal below and the open-file dialog (platform/win32/openFileDialog.h) as the
// component model's runners.
//
// Where things are: formWindow.h (the form's windows and the peer base), one file per window
// kind (*Window.cpp, bitButton.cpp; their table in windowKinds.h), modalLoop.cpp,
// dialogKeys.cpp, handles.h (the owned objects and their count), systemLibraries.h (the
// common controls and common dialogs, loaded when the first form is shown).
//
// Contract in short:
//  - ShowModal (once the layer is installed) creates the windows from the components, shows
//    the form over its ParentWindow's top-level window, disables the thread's other
//    top-level windows (and the owner's) while it runs, and returns when the form's
//    ModalResult is set: by a button with a modal result, Esc (the Cancel button), the
//    close box (mrCancel), or WM_QUIT (mrCancel, and the quit message is posted again).
//    The windows are enabled again before the form's window goes, and the window that was
//    active before gets the activation back.
//  - Keys are handled by the layer, not by IsDialogMessage, so that they follow the
//    components: Tab and Shift+Tab walk the tab order, Ctrl+Tab switches pages, Enter on a
//    push button presses it, other characters go through the form's KeyPress when it has
//    KeyPreview, and accelerators (&X in a caption) focus a label's FocusControl, press a
//    button, toggle a check box or bring a tab sheet to the front.
//  - An edit box's MaxLength counts bytes of the ANSI code page: an edit that would take
//    the text past it is undone, so that no double-byte character is ever cut in half.
//  - Each control's window has the id 100 + the control's index among its owner's
//    components, so that tests and tools can find it.
//  - No exception leaves a window procedure: one raised while the form runs ends the run
//    (as Cancel) and is thrown again from ShowModal once the windows are gone.
//  - A form whose window is destroyed while it runs (its owner was destroyed, which takes
//    owned windows with it) ends the run at once: ShowModal throws once the rest of its
//    windows are gone and the disabled windows are enabled again, so nothing the user
//    entered is taken.
#pragma once

#include "platform/form.h"
#include "platform/win32/handles.h"

namespace tav::win32 {

// Shows the form modally as described above; the modal runner of the layer.
int RunModal(TCustomForm& form);

// The id of a control's window.
inline constexpr int kFirstControlId = 100;

}  // namespace tav::win32
