// What the contention tests and their helper processes agree on: the versions a saver
// writes and how a reader or a check tells a whole one from a torn one.
#pragma once

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/ini.h"

namespace tavtest {

// The settings dialog's saves write record 1 with "srv-<n>" and "db-<n>" and slot 1 with
// "drv<n>.dll"; a whole version has the same n in all three.
inline std::string ServerOf(int n) { return "srv-" + std::to_string(n); }
inline std::string DatabaseOf(int n) { return "db-" + std::to_string(n); }
inline std::string DriverOf(int n) { return "drv" + std::to_string(n) + ".dll"; }

inline bool IsWholeVersion(const std::string& server, const std::string& database, const std::string& driver) {
  int n = -1;
  if (std::sscanf(server.c_str(), "srv-%d", &n) != 1) return false;
  return server == ServerOf(n) && database == DatabaseOf(n) && driver == DriverOf(n);
}

// A killed saver's versions: 4096 bytes, all of them one value that differs from the last.
inline std::string NumberedVersion(unsigned n) { return std::string(4096, static_cast<char>(1 + n % 250)); }

inline bool IsOneNumberedVersion(const std::string& bytes) {
  return bytes.size() == 4096 && bytes.find_first_not_of(bytes[0]) == std::string::npos;
}

// The killed saver: replaces path with version after version until it is killed or a save
// fails (the error leaves).
[[noreturn]] inline void SaveNumberedVersions(const std::string& path) {
  for (unsigned n = 1;; ++n) {
    const std::string bytes = NumberedVersion(n);
    tav::files::ReplaceFileAtomically(path, bytes.data(), bytes.size());
  }
}

// A killed recorder's language file: this text, then one line for each key in order.
constexpr const char* kRecordSection = "Recorded";
inline const std::string kRecordStart = "; the translator's own comment, kept byte for byte\r\n[Recorded]\r\n";
inline std::string RecordedKey(int n) { return "k" + std::to_string(n); }
inline std::string RecordedValue(int n) { return "value " + std::to_string(n) + " \xD6\xD0\xCE\xC4"; }

// The killed recorder: records key after key into the language file path until it is killed.
[[noreturn]] inline void RecordKeys(const std::string& path) {
  tav::TIniFile ini(path);
  for (int key = 0;; ++key) {
    if (ini.ValueExists(kRecordSection, RecordedKey(key))) continue;
    ini.WriteString(kRecordSection, RecordedKey(key), RecordedValue(key));
    ini.UpdateFile();
  }
}

// The number of keys recorded when bytes is one whole version of the file, or -1.
inline int RecordedKeys(const std::string& bytes) {
  std::string expected = kRecordStart;
  for (int n = 0; expected.size() <= bytes.size(); ++n) {
    if (expected == bytes) return n;
    expected += RecordedKey(n) + "=" + RecordedValue(n) + "\r\n";
  }
  return -1;
}

}  // namespace tavtest
