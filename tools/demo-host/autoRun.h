// The scripted run: what a user would do with the demo host, played through the windows
// the library shows, with a picture after each step.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace demo {

struct AutoRunHooks {
  std::function<void(const std::string& what, int result)> reportCall;  // after each dialog call
  std::function<void()> refresh;                                        // reads the settings again
};

// Starts the run on the calling (user-interface) thread's message loop; it ends with
// PostQuitMessage. Pictures go to outDir as NN-name.bmp.
void StartAutoRun(HWND mainWindow, const std::string& outDir, AutoRunHooks hooks);

}  // namespace demo
