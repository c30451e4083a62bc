// What the tool asks of the operating system beyond the library's file layer: why a file
// cannot be saved or read, a size without reading, the lock file that serialises edits of one file,
// owner-only creation, and a password prompt that does not echo.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace tav::tool::sys {

// The folder a path lies in, "." for a bare name.
std::string FolderOf(const std::string& path);

// The first thing that stops path from being replaced, as a sentence that names it, quotes
// the system's message and says what to do: the folder is missing or not writable, the file
// is read-only or held open by another program. Empty when nothing is found.
std::string SaveObstacle(const std::string& path);

// Why an existing path cannot be read (held open, no permission); empty when it can.
std::string ReadObstacle(const std::string& path);

// The size of the file at path, or nothing when it cannot be asked.
std::optional<std::uint64_t> FileSize(const std::string& path);

// The system's text for an error code of its own (errno, GetLastError), without a line break.
std::string SystemMessage(unsigned long code);

// One attempt at the edit lock of a configuration file: the lock file at lockPath, created
// when missing and taken exclusively. Taken: `handle` holds it until ReleaseLockFile, and a
// killed holder's lock is released by the system. Held: another holder has it. Failed: the
// system's error code is in `error`.
enum class LockAttempt { Taken, Held, Failed };
LockAttempt TryLockFile(const std::string& lockPath, std::intptr_t& handle, unsigned long& error);
// Gives the lock back and removes the lock file.
void ReleaseLockFile(const std::string& lockPath, std::intptr_t handle);

// Natively, creates an empty file at path readable and writable by its owner only, so that
// the save that follows passes that protection to the real file; false when one exists.
// On Windows it does nothing and returns false: a new file takes its folder's inherited
// protection, which is what the installer set for the folder.
bool CreateOwnerOnlyPlaceholder(const std::string& path);

// A steady clock in milliseconds, and a pause. (<chrono> cannot be used: its texts do not
// survive the GBK execution character set.)
std::uint64_t MonotonicMilliseconds();
void SleepMilliseconds(unsigned ms);

// True when standard input is an interactive terminal (a console on Windows).
bool StdinIsTerminal();

// Prints prompt on standard error and reads one line from the terminal without echo.
std::optional<std::string> ReadHiddenLine(const std::string& prompt);

}  // namespace tav::tool::sys
