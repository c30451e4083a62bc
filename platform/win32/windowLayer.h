// The component model shown as real Win32 windows: a form becomes a top-level window on the
// calling thread with one child window per control, runs modally there, and hands the
// user's input back to the components. Also the open-file dialog behind TOpenDialog.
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
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/components.h"

namespace tav::win32 {

// The pixels of a picture by id: 16 x 16 values 0xAARRGGBB, alpha 0 for transparent; empty
// when there is no such picture.
using PictureSource = std::function<std::vector<std::uint32_t>(int id)>;

// Installs the modal runner and the file dialog runner (later calls only replace the
// picture source).
void InstallWindowLayer(PictureSource pictures);

// Shows the form modally as described above; the modal runner of the layer.
int RunModal(TCustomForm& form);
// GetOpenFileNameA for the dialog; the file dialog runner of the layer.
bool RunOpenFileDialog(TOpenDialog& dialog);

// The window styles of a form, and what its frame and caption add to the client area.
DWORD FormStyle(const TCustomForm& form);
DWORD FormExStyle(const TCustomForm& form);
SIZE FormFrameExtent(const TCustomForm& form);

// The id of a control's window.
inline constexpr int kFirstControlId = 100;

// GDI and USER objects the layer holds right now (fonts, bitmaps, image lists, windows,
// window classes); zero whenever no form is shown.
int LiveObjectCount();

}  // namespace tav::win32
