// Runs the real Vandrel.exe for end-to-end tests: each test gets its own copy of the
// application folder, starts the program there, finds its windows, feeds it real mouse input
// and reads its log files.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The application folder of the build, as Wine sees it.
std::wstring BuildAppFolder();
// A fresh copy of the application folder under the test folder (no log, no Setting.xml).
// except: file names left out of the copy (for example "xldl.dll").
std::wstring MakeAppCopy(const std::wstring& name, const std::vector<std::wstring>& except = {});
// Setting.xml in the application folder names its subfolder of that name, made here, as the
// download folder; returns the download folder's path.
std::wstring SetDownloadFolder(const std::wstring& appFolder, const std::wstring& subfolder);
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
// The file as UTF-8 text; empty when it cannot be read.
std::string ReadFileUtf8(const std::wstring& path);
std::string ToUtf8(const std::wstring& text);
size_t CountOccurrences(const std::string& text, const std::string& part);
// Polls condition every 50 ms until it holds or timeoutMs has passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs);

// The per-user value under HKCU\Software\ZoVandrel; set, read and delete.
void SetUserSetting(const wchar_t* name, const std::wstring& value);
std::wstring GetUserSetting(const wchar_t* name);
void DeleteUserSetting(const wchar_t* name);

// Where pictures of the program for people to look at go: e2e-shots\NAME.png under the current
// folder.
std::wstring PicturePath(const std::wstring& name);

// Points the program's "SiteUrl" and "HomeUrl" at the reference site on a loopback port for its
// lifetime, then puts back what was there (or deletes them).
class SiteSettingsScope {
 public:
  explicit SiteSettingsScope(int port);
  ~SiteSettingsScope();
  SiteSettingsScope(const SiteSettingsScope&) = delete;
  SiteSettingsScope& operator=(const SiteSettingsScope&) = delete;

 private:
  std::wstring m_oldSite, m_oldHome;
};

class AppProcess {
 public:
  explicit AppProcess(std::wstring folder) : m_folder(std::move(folder)) {}
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // Starts the executable of that name in the folder, with the folder as current directory.
  bool Start(const std::wstring& exeName = L"Vandrel.exe");
  // The visible top-level window of this process whose title is the main window's.
  HWND WaitForMainWindow(DWORD timeoutMs);
  HWND FindMainWindow() const;
  // Every visible top-level window of the process.
  std::vector<HWND> VisibleWindows() const;
  bool WaitForExit(DWORD timeoutMs);
  DWORD ExitCode() const;
  bool IsRunning() const;
  void Kill();
  DWORD Pid() const { return m_pi.dwProcessId; }
  const std::wstring& Folder() const { return m_folder; }
  std::string ProgramLog() const { return ReadFileUtf8(m_folder + L"\\log\\Vandrel.log"); }
  std::string ToolkitLog() const { return ReadFileUtf8(m_folder + L"\\log\\duivision.log"); }

 private:
  std::wstring m_folder;
  PROCESS_INFORMATION m_pi{};
};

// Real input through the system's queue: moves the pointer to the client point of hwnd and
// presses and releases the left button there.
void ClickClientPoint(HWND hwnd, int x, int y);
// The window's client area as 32-bit pixels (row-major, top row first), read from the screen.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;  // 0x00RRGGBB
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool SavePng(const std::wstring& path) const;
};
Capture CaptureClient(HWND hwnd);
// Waits until the window's client area is painted (not one colour) and two captures 100 ms
// apart agree.
bool WaitForSettledCapture(HWND hwnd, DWORD timeoutMs);
// True when the colour is within tolerance of rgb on every channel.
bool ColourNear(DWORD pixel, DWORD rgb, int tolerance);
// The pixels of the capture inside [left, right) x [top, bottom) darker than 0x90 on every
// channel: text and dark drawing.
int CountDarkPixels(const Capture& capture, int left, int top, int right, int bottom);

}  // namespace e2e
