// The system libraries that only the dialog needs (the common controls and the common
// dialogs), loaded when the first form is shown instead of being imported: every host
// program loads this library, and most never open the dialog.
//
// Contract in short:
//  - DialogFunctions() loads the libraries on its first call, finds every function of its
//    table in them and registers the common controls' window classes (tab control and
//    standard controls); later calls only return the table. Safe to call from any thread.
//  - A library or function that cannot be found throws std::runtime_error, and the next
//    call tries again; nothing has been shown by then.
//  - Once loaded, the libraries stay loaded for the life of the process (systemLibraries.cpp
//    says why).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

namespace tav::win32 {

struct SystemFunctions {
  decltype(&::InitCommonControlsEx) InitCommonControlsEx;
  decltype(&::ImageList_Create) ImageList_Create;
  decltype(&::ImageList_AddMasked) ImageList_AddMasked;
  decltype(&::ImageList_DrawEx) ImageList_DrawEx;
  decltype(&::ImageList_Destroy) ImageList_Destroy;
  decltype(&::GetOpenFileNameA) GetOpenFileNameA;
};

const SystemFunctions& DialogFunctions();

}  // namespace tav::win32
