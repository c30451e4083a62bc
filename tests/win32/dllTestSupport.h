// Loading TAVKey70.dll for a test and calling its exports through stdcall pointers, and what
// the test programs and their helper programs share besides.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavtest {

using InitConfigFileFn = int(__stdcall*)(const char*);
using ReadDBFn = int(__stdcall*)(int, char*, char*, char*, char*, char*);
using ReadDriverFn = int(__stdcall*)(int, char*);
using ShowPropertiesFn = int(__stdcall*)(void*);
using CipherFn = const char*(__stdcall*)(const char*);
using ComparePwdFn = int(__stdcall*)(const char*, const char*);

// The window class of the settings dialog's form.
constexpr const char* kDialogClass = "TConfigPropertiesForm";

// The folder of the running program, with its closing backslash: where the library under
// test, the helper programs and the language files beside a host lie.
inline std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD got = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string file(path, got);
  return file.substr(0, file.rfind('\\') + 1);
}

// The library under test, loaded from the test program's folder and freed on destruction.
class Dll {
 public:
  Dll() : module_(LoadLibraryA("TAVKey70.dll")) {
    if (!module_) throw std::runtime_error("TAVKey70.dll did not load");
  }
  ~Dll() {
    if (module_) FreeLibrary(module_);
  }
  Dll(const Dll&) = delete;
  Dll& operator=(const Dll&) = delete;

  HMODULE module() const { return module_; }
  void* Raw(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }
  template <class Fn>
  Fn Get(const char* name) const {
    void* p = Raw(name);
    if (!p) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn>(p);
  }

  InitConfigFileFn InitConfigFile() const { return Get<InitConfigFileFn>("InitConfigFile"); }
  ReadDBFn ReadDB() const { return Get<ReadDBFn>("ReadDB"); }
  ReadDriverFn ReadDriver() const { return Get<ReadDriverFn>("ReadDriver"); }
  ShowPropertiesFn ShowConfigProperties() const { return Get<ShowPropertiesFn>("ShowConfigProperties"); }
  ShowPropertiesFn ShowDriverProperties() const { return Get<ShowPropertiesFn>("ShowDriverProperties"); }
  CipherFn EncryptPwd() const { return Get<CipherFn>("EncryptPwd"); }
  CipherFn DecryptPwd() const { return Get<CipherFn>("DecryptPwd"); }
  ComparePwdFn ComparePwd() const { return Get<ComparePwdFn>("ComparePwd"); }

 private:
  HMODULE module_;
};

}  // namespace tavtest
