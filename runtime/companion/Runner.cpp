// Running installers and uninstallers.
#include "runtime/companion/Runner.h"

#include <shellapi.h>

#include <chrono>
#include <thread>

#include "runtime/companion/Log.h"

#ifndef ERROR_ELEVATION_REQUIRED
#define ERROR_ELEVATION_REQUIRED 740
#endif

namespace companion {

namespace {

// Longest wait for one installer; past it the library stops waiting and calls back.
constexpr auto kMaxRun = std::chrono::hours(2);

class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : m_h(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  void Reset(HANDLE h = nullptr) {
    if (m_h && m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    m_h = h;
  }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

// Splits a command line into the program and its arguments (for the elevated start).
void SplitCommand(const std::wstring& cmd, std::wstring& program, std::wstring& args) {
  size_t end;
  if (!cmd.empty() && cmd[0] == L'"') {
    end = cmd.find(L'"', 1);
    program = cmd.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    end = end == std::wstring::npos ? cmd.size() : end + 1;
  } else {
    end = cmd.find(L' ');
    if (end == std::wstring::npos) end = cmd.size();
    program = cmd.substr(0, end);
  }
  size_t start = cmd.find_first_not_of(L' ', end);
  args = start == std::wstring::npos ? L"" : cmd.substr(start);
}

}  // namespace

Runner& Runner::Get() {
  static Runner runner;
  return runner;
}

bool Runner::Busy() const { return m_busy != 0; }

bool Runner::Start(const std::wstring& commandLine, const std::wstring& workDir, HANDLE heldFile,
                   std::function<void(int)> done) {
  if (InterlockedCompareExchange(&m_busy, 1, 0) != 0) return false;
  try {
    std::thread(&Runner::Run, this, commandLine, workDir, heldFile, std::move(done)).detach();
  } catch (...) {
    InterlockedExchange(&m_busy, 0);
    return false;
  }
  return true;
}

void Runner::Run(std::wstring commandLine, std::wstring workDir, HANDLE heldFile, std::function<void(int)> done) {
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
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                       workDir.empty() ? nullptr : workDir.c_str(), &si, &pi)) {
      process.Reset(pi.hProcess);
      inJob = job.Get() && AssignProcessToJobObject(job.Get(), pi.hProcess);
      ResumeThread(pi.hThread);
      CloseHandle(pi.hThread);
    } else if (GetLastError() == ERROR_ELEVATION_REQUIRED) {
      // An installer that asks for administrator rights: the system's elevation prompt.
      std::wstring program, args;
      SplitCommand(commandLine, program, args);
      SHELLEXECUTEINFOW sei = {};
      sei.cbSize = sizeof(sei);
      sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
      sei.lpVerb = L"runas";
      sei.lpFile = program.c_str();
      sei.lpParameters = args.c_str();
      sei.lpDirectory = workDir.empty() ? nullptr : workDir.c_str();
      sei.nShow = SW_SHOWNORMAL;
      if (ShellExecuteExW(&sei)) process.Reset(sei.hProcess);
    }
    held.Reset();
    if (!process.Get()) {
      COMPANION_WARN("could not start \"%S\" (error %lu)", commandLine.c_str(), GetLastError());
      ShowWarning(L"无法启动程序：\n" + commandLine);
    } else {
      COMPANION_TRACE("started \"%S\"", commandLine.c_str());
      auto deadline = std::chrono::steady_clock::now() + kMaxRun;
      bool ended = false;
      while (std::chrono::steady_clock::now() < deadline) {
        if (WaitForSingleObject(process.Get(), 200) != WAIT_OBJECT_0) continue;
        if (!inJob) {
          ended = true;
          break;
        }
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
        if (!QueryInformationJobObject(job.Get(), JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr) ||
            info.ActiveProcesses == 0) {
          ended = true;
          break;
        }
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
  InterlockedExchange(&m_busy, 0);
  try {
    if (done) done(exitCode);
  } catch (...) {
    COMPANION_WARN("the completion of \"%S\" failed", commandLine.c_str());
  }
}

void ShowWarning(const std::wstring& text) {
  try {
    std::thread([text] {
      MessageBoxW(nullptr, text.c_str(), L"Vandrel", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    }).detach();
  } catch (...) {
  }
}

}  // namespace companion
