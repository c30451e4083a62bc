// The least that the C++ runtime costs a DLL built the same way as TAVKey70.dll: one export
// that throws and catches a std::runtime_error, builds a std::string and a std::vector, and
// has a function-local static. Its size is the floor of what the library's C++ takes.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string& Greeting() {
  static const std::string text = "floor";
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall FloorWork(int n) {
  try {
    std::vector<std::string> parts(static_cast<std::size_t>(n), Greeting());
    if (parts.size() > 3) throw std::runtime_error("too many: " + std::to_string(parts.size()));
    return static_cast<int>(parts.size());
  } catch (const std::exception& e) {
    return -static_cast<int>(std::string(e.what()).size());
  }
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
