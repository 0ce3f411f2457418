// Running installers and uninstallers.
#include "runtime/companion/Runner.h"

#include <shellapi.h>

#include <chrono>
#include <cwctype>
#include <thread>
#include <vector>

#include "platform/ThreadStack.h"
#include "runtime/companion/Log.h"

#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740
#endif

namespace companion {

namespace {

// Longest wait for one installer; past it the library stops waiting and calls back.
constexpr auto kMaxRun = std::chrono::hours(2);

// Owns one handle and closes it when the scope ends, also when an exception leaves it. Copying is
// deleted because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : m_h(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  void Reset(HANDLE h = nullptr) {
    // Null and INVALID_HANDLE_VALUE both count as empty, since Win32 calls use either one to
    // report failure.
    if (m_h && m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    m_h = h;
  }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

// The arguments of a command line after its program (for the elevated start).
std::wstring ArgumentsOf(const std::wstring& cmd) {
  size_t end;
  // For "C:\a b\x.exe" /S with its quotes, end lands just after the closing quote and the result
  // is /S. With no closing quote the whole text counts as the program and the result is empty.
  if (!cmd.empty() && cmd[0] == L'"') {
    end = cmd.find(L'"', 1);
    end = end == std::wstring::npos ? cmd.size() : end + 1;
  } else {
    end = cmd.find(L' ');
    if (end == std::wstring::npos) end = cmd.size();
  }
  size_t start = cmd.find_first_not_of(L' ', end);
  return start == std::wstring::npos ? L"" : cmd.substr(start);
}

bool IsFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\..." or "\\server\share\...": a path no current folder changes.
bool IsAbsolutePath(const std::wstring& path) {
  // The separator after the colon is required: C:setup.exe would depend on the current folder of
  // drive C.
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
}

bool EndsWithExe(const std::wstring& text) {
  return text.size() > 4 && CompareStringOrdinal(text.c_str() + text.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL;
}

// A program named without a folder, from the system folders (never the current folder or PATH).
std::wstring FromSystemFolders(std::wstring name) {
  // A name without a dot gets the extension here, so msiexec is looked for as msiexec.exe.
  if (name.find(L'.') == std::wstring::npos) name += L".exe";
  wchar_t folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // The call returns 0 on failure and the needed size when the buffer is too small, so n is a
  // usable length only between those two.
  if (n > 0 && n < MAX_PATH && IsFile(std::wstring(folder) + L"\\" + name)) return std::wstring(folder) + L"\\" + name;
  n = GetWindowsDirectoryW(folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH && IsFile(std::wstring(folder) + L"\\" + name)) return std::wstring(folder) + L"\\" + name;
  return {};
}

std::wstring ResolveProgram(const std::wstring& program) {
  if (program.empty()) return {};
  if (program.find_first_of(L"\\/:") == std::wstring::npos) return FromSystemFolders(program);
  return IsAbsolutePath(program) && IsFile(program) ? program : std::wstring();
}

}  // namespace

std::wstring PathOfHandle(HANDLE file) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(file, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    // On success n is the length without the closing zero, hence below the buffer size. Otherwise
    // it is the size needed, and the loop asks again with a larger buffer.
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      // Tested before the shorter prefix, which also fits such a path. From \\?\UNC\srv\x,
      // substr(7) keeps \srv\x, and the added backslash makes it \\srv\x.
      if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
      if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
      return path;
    }
    if (n > 32768) return {};
    buf.resize(n + 1);
  }
}

std::wstring ProgramOfCommand(const std::wstring& command) {
  size_t start = command.find_first_not_of(L' ');
  if (start == std::wstring::npos) return {};
  if (command[start] == L'"') {
    size_t end = command.find(L'"', start + 1);
    if (end == std::wstring::npos) return {};
    return ResolveProgram(command.substr(start + 1, end - start - 1));
  }
  // Unquoted: "C:\Program Files\App\uninst.exe /S" is tried as "C:\Program Files\App\uninst.exe"
  // only, never as "C:\Program" (a file of that name would run instead).
  for (size_t space = command.find(L' ', start);; space = command.find(L' ', space + 1)) {
    std::wstring candidate = command.substr(start, space == std::wstring::npos ? std::wstring::npos : space - start);
    if (EndsWithExe(candidate)) {
      std::wstring found = ResolveProgram(candidate);
      if (!found.empty()) return found;
    }
    // Must leave before the loop's step: npos + 1 wraps to 0 and the search would start over.
    if (space == std::wstring::npos) break;
  }
  // Reached by commands such as msiexec /x, whose first word lacks the extension. A first word
  // with a folder in it is refused.
  std::wstring first = command.substr(start, command.find(L' ', start) - start);
  return first.find_first_of(L"\\/:") == std::wstring::npos ? FromSystemFolders(first) : std::wstring();
}

namespace {}  // namespace

Runner& Runner::Get() {
  static Runner runner;
  return runner;
}

bool Runner::Busy() const { return m_busy != 0; }

bool Runner::Start(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workDir,
                   HANDLE heldFile, std::function<void(int)> done) {
  // Test and claim are one atomic step, so of two simultaneous callers only one gets past it.
  // Asking Busy first would not give that guarantee.
  if (InterlockedCompareExchange(&m_busy, 1, 0) != 0) return false;
  try {
    std::thread(&Runner::Run, this, program, commandLine, workDir, heldFile, std::move(done)).detach();
  } catch (...) {
    // No worker exists to clear the flag, and without this every later Start would be refused.
    InterlockedExchange(&m_busy, 0);
    return false;
  }
  return true;
}

void Runner::Run(std::wstring program, std::wstring commandLine, std::wstring workDir, HANDLE heldFile,
                 std::function<void(int)> done) {
  vandrel::ReleaseUnusedStack();
  // Stays -1 when nothing started, when an exception cut the run short, or when the program still
  // runs at the deadline.
  int exitCode = -1;
  try {
    Handle held(heldFile);
    Handle job(CreateJobObjectW(nullptr, nullptr));
    std::wstring cmd = commandLine;  // CreateProcessW may write into it
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    Handle process;
    bool inJob = false;
    // The program by its full path: no folder (the executable's, the current one, PATH) is
    // searched, so what starts is the file the caller named.
    if (CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                       workDir.empty() ? nullptr : workDir.c_str(), &si, &pi)) {
      process.Reset(pi.hProcess);
      // Done while the program is still suspended, so that it cannot start a child before it
      // belongs to the job. Its children then join the job by default and are counted below.
      inJob = job.Get() && AssignProcessToJobObject(job.Get(), pi.hProcess);
      ResumeThread(pi.hThread);
      CloseHandle(pi.hThread);
    } else if (GetLastError() == ERROR_ELEVATION_REQUIRED) {
      // An installer that asks for administrator rights: the system's elevation prompt.
      std::wstring args = ArgumentsOf(commandLine);
      SHELLEXECUTEINFOW sei = {};
      sei.cbSize = sizeof(sei);
      // SEE_MASK_NOCLOSEPROCESS makes the call hand back a process handle, which the wait below
      // needs.
      sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
      sei.lpVerb = L"runas";
      sei.lpFile = program.c_str();
      sei.lpParameters = args.c_str();
      sei.lpDirectory = workDir.empty() ? nullptr : workDir.c_str();
      sei.nShow = SW_SHOWNORMAL;
      // inJob stays false on this path, so only the elevated process itself is waited for.
      if (ShellExecuteExW(&sei)) process.Reset(sei.hProcess);
    }
    // Released before the wait, which can last hours, rather than at the end of the block.
    held.Reset();
    if (!process.Get()) {
      COMPANION_WARN("could not start \"%S\" (error %lu)", commandLine.c_str(), GetLastError());
      ShowWarning(L"无法启动程序：\n" + commandLine);
    } else {
      COMPANION_TRACE("started \"%S\"", commandLine.c_str());
      auto deadline = std::chrono::steady_clock::now() + kMaxRun;
      bool ended = false;
      while (std::chrono::steady_clock::now() < deadline) {
        // The short timeout lets the loop look at the deadline again while the program runs.
        if (WaitForSingleObject(process.Get(), 200) != WAIT_OBJECT_0) continue;
        if (!inJob) {
          ended = true;
          break;
        }
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
        // A failed query counts as the end, because the job could then no longer tell when to
        // stop.
        if (!QueryInformationJobObject(job.Get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr) ||
            info.ActiveProcesses == 0) {
          ended = true;
          break;
        }
        // Needed because the wait above returns at once for an ended process, and the loop would
        // otherwise spin.
        Sleep(200);  // the program has ended, a process it started still runs
      }
      DWORD code = 0;
      if (GetExitCodeProcess(process.Get(), &code) && code != STILL_ACTIVE) exitCode = static_cast<int>(code);
      if (ended)
        COMPANION_TRACE("\"%S\" ended with %d", commandLine.c_str(), exitCode);
      else
        COMPANION_WARN("\"%S\" still runs after two hours; no longer waited for", commandLine.c_str());
    }
  } catch (...) {
    COMPANION_WARN("running \"%S\" failed", commandLine.c_str());
  }
  // Cleared before the callback, so that done can itself call Start for the next program.
  InterlockedExchange(&m_busy, 0);
  try {
    // An exception leaving a thread's function would end the whole process, so it is caught here.
    if (done) done(exitCode);
  } catch (...) {
    COMPANION_WARN("the completion of \"%S\" failed", commandLine.c_str());
  }
}

void ShowWarning(const std::wstring& text) {
  try {
    // The text is captured by value, as the caller may be gone while the box is still open.
    std::thread([text] {
      MessageBoxW(nullptr, text.c_str(), L"Vandrel", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }).detach();
  } catch (...) {
  }
}

}  // namespace companion
