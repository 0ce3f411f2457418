// Runs one installer or uninstaller at a time on a worker thread and waits until it and every
// process it started have ended (an uninstaller that copies itself away and exits at once is
// still waited for), then calls back.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace companion {

class Runner {
 public:
  static Runner& Get();

  // False when another one is still running. program is the full path of the file to run (the
  // system searches no folder for it); commandLine is what it receives. heldFile (may be null)
  // is a handle that keeps the verified installer from being changed; it is closed once the
  // process has started. done runs on the worker thread with the exit code (-1 when the
  // command could not start).
  bool Start(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workDir, HANDLE heldFile,
             std::function<void(int)> done);
  bool Busy() const;

 private:
  Runner() = default;
  void Run(std::wstring program, std::wstring commandLine, std::wstring workDir, HANDLE heldFile,
           std::function<void(int)> done);

  volatile LONG m_busy = 0;
};

// The full path of the file that a handle is open on ("C:\\dir\\setup.exe"); empty when the
// system cannot say.
std::wstring PathOfHandle(HANDLE file);
// The program an uninstall command starts, as a full path, and the rest of the command: the
// quoted part, or for an unquoted command the shortest run of its words that ends in ".exe"
// and names a file; a bare name ("MsiExec.exe") is looked for in the system folders only.
// Empty when the command names no such file.
std::wstring ProgramOfCommand(const std::wstring& command);

// Shows a warning to the user without holding up the caller.
void ShowWarning(const std::wstring& text);

}  // namespace companion
