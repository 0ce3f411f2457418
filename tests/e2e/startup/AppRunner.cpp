// The end-to-end harness: application folder copies, the program's process and windows, real
// mouse input and screen captures.
#include "tests/e2e/startup/AppRunner.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

constexpr const wchar_t* kMainTitle = L"Vandrel 软件管家";
constexpr const wchar_t* kSettingsKey = L"Software\\ZoVandrel";

// The first call only measures. Its count includes the terminating zero, so "ab" gives n = 3 and a
// string of 2 characters, and the second call puts the zero on the string's own terminator. Text
// that cannot be converted gives n = 0 and an empty result.
std::wstring Widen(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
  return out;
}

// Copies depth first and carries on when a single file or folder cannot be made, so a caller sees
// no error here. The top flag is true just for the outermost call: a "log" folder deeper down is
// copied like anything else.
void CopyTree(const std::wstring& from, const std::wstring& to, const std::vector<std::wstring>& except,
              bool top) {
  CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    // What a run leaves behind is not part of the application folder.
    if (top && (name == L"log" || name == L"Setting.xml")) continue;
    // Names are compared without their path and with case, at each depth, so an exception also
    // drops a folder of that name with all it holds.
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    std::wstring src = from + L"\\" + name, dst = to + L"\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(src, dst, except, false);
    else
      CopyFileW(src.c_str(), dst.c_str(), FALSE);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// Empties the folder before removing it, because RemoveDirectoryW refuses a folder that still has
// entries. A path that does not exist passes through without effect.
void DeleteTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(full);
      else {
        // DeleteFileW refuses read-only files, and one file left behind would keep its whole chain
        // of parent folders in place.
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// Travels through EnumWindows as its LPARAM: pid and titled are the question, found collects the
// answer.
struct WindowQuery {
  DWORD pid;
  bool titled;
  std::vector<HWND> found;
};

// Returns TRUE even for windows it skips, since FALSE would end the enumeration before the
// remaining windows are seen.
BOOL CALLBACK CollectWindows(HWND hwnd, LPARAM param) {
  auto* query = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != query->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (query->titled) {
    wchar_t title[128] = {};
    GetWindowTextW(hwnd, title, 127);
    if (wcscmp(title, kMainTitle) != 0) return TRUE;
  }
  query->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

// Turns the build's Unix path into a Windows one: "/src/app" becomes "Z:\src\app". This relies on
// Wine mapping drive Z: to the Unix root.
std::wstring BuildAppFolder() {
  std::wstring unixPath = Widen(VANDREL_E2E_APP_DIR);
  std::replace(unixPath.begin(), unixPath.end(), L'/', L'\\');
  return L"Z:" + unixPath;
}

// The old folder of that name is removed first, so files from an earlier run cannot leak into this
// one. Two tests using the same name would therefore wipe each other's copy.
std::wstring MakeAppCopy(const std::wstring& name, const std::vector<std::wstring>& except) {
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring root = std::wstring(cwd) + L"\\e2e-apps";
  CreateDirectoryW(root.c_str(), nullptr);
  std::wstring folder = root + L"\\" + name;
  DeleteTree(folder);
  CopyTree(BuildAppFolder(), folder, except, true);
  return folder;
}

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileUtf8(const std::wstring& path) {
  // Shared read: the program may still be writing its log.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string data;
  char buffer[65536];
  // The loop goes on until a read delivers nothing, so a file that grows meanwhile is taken up to
  // the end reached at that moment.
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) data.append(buffer, read);
  CloseHandle(file);
  return data;
}

std::string ToUtf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

// Counts without overlap: "aa" occurs once in "aaa". The part must not be empty, or the search
// would step by zero and find the same place for ever.
size_t CountOccurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. The
// unsigned subtraction survives the wrap of GetTickCount: from 0xFFFFFFF0 to 0x10 gives 0x20,
// which is 32 ms. The time the condition itself takes is not cut short.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
}

void SetUserSetting(const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The registry wants the size in bytes with the terminating zero: "ab" is stored as 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::wstring GetUserSetting(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  // One character is held back from the zeroed buffer, because a registry string may be stored
  // without its terminator.
  DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::wstring();
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  // A missing value, another type and a text too long for the buffer all come back as empty, which
  // SiteSettingsScope treats as "was not set".
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(buffer) : std::wstring();
}

void DeleteUserSetting(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// The old values are read in the initializer list, before the body overwrites them. Nested scopes
// unwind in reverse order, so the outermost one restores the original state.
SiteSettingsScope::SiteSettingsScope(int port)
    : m_oldSite(GetUserSetting(L"SiteUrl")), m_oldHome(GetUserSetting(L"HomeUrl")) {
  const std::wstring site = L"http://127.0.0.1:" + std::to_wstring(port);
  SetUserSetting(L"SiteUrl", site);
  SetUserSetting(L"HomeUrl", site + L"/home/index.html");
}

SiteSettingsScope::~SiteSettingsScope() {
  for (auto [name, old] : {std::pair{L"SiteUrl", m_oldSite}, std::pair{L"HomeUrl", m_oldHome}}) {
    if (old.empty())
      DeleteUserSetting(name);
    else
      SetUserSetting(name, old);
  }
}

// Kill needs the process handle, so it comes before the handles are closed. Without a successful
// Start both handles are null and nothing happens.
AppProcess::~AppProcess() {
  Kill();
  if (m_pi.hThread) CloseHandle(m_pi.hThread);
  if (m_pi.hProcess) CloseHandle(m_pi.hProcess);
}

bool AppProcess::Start(const std::wstring& exeName) {
  std::wstring exe = m_folder + L"\\" + exeName;
  // The quotes keep a folder with spaces in one argument. The text must be a modifiable buffer,
  // since CreateProcessW may write into it.
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  return CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, m_folder.c_str(), &si,
                        &m_pi) != FALSE;
}

HWND AppProcess::FindMainWindow() const {
  WindowQuery query{m_pi.dwProcessId, true, {}};
  EnumWindows(&CollectWindows, reinterpret_cast<LPARAM>(&query));
  return query.found.empty() ? nullptr : query.found.front();
}

std::vector<HWND> AppProcess::VisibleWindows() const {
  WindowQuery query{m_pi.dwProcessId, false, {}};
  EnumWindows(&CollectWindows, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND AppProcess::WaitForMainWindow(DWORD timeoutMs) {
  HWND hwnd = nullptr;
  // The wait also ends when the process dies, so a crash at start-up gives nullptr at once instead
  // of using up the timeout.
  WaitFor([&] { return (hwnd = FindMainWindow()) != nullptr || !IsRunning(); }, timeoutMs);
  return hwnd;
}

bool AppProcess::WaitForExit(DWORD timeoutMs) {
  return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Gives STILL_ACTIVE while the process runs and also when it was never started, so call it after
// WaitForExit has succeeded.
DWORD AppProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (m_pi.hProcess) GetExitCodeProcess(m_pi.hProcess, &code);
  return code;
}

bool AppProcess::IsRunning() const { return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT; }

void AppProcess::Kill() {
  if (IsRunning()) {
    // TerminateProcess returns before the process is gone. The wait that follows lets callers look
    // at its files and registry keys afterwards without it still working on them.
    TerminateProcess(m_pi.hProcess, 99);
    WaitForSingleObject(m_pi.hProcess, 10000);
  }
}

// The window must be in front at that point, since the system gives the click to whatever lies
// under the pointer. The pauses separate move, press and release, giving the program time to react
// to each.
void ClickClientPoint(HWND hwnd, int x, int y) {
  POINT pt{x, y};
  ClientToScreen(hwnd, &pt);
  SetCursorPos(pt.x, pt.y);
  Sleep(80);
  // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size. On a
  // screen 1024 wide, x = 512 becomes 512 * 65535 / 1023 = 32799.
  const int sw = GetSystemMetrics(SM_CXSCREEN) - 1, sh = GetSystemMetrics(SM_CYSCREEN) - 1;
  INPUT inputs[3] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dx = pt.x * 65535 / sw;
  inputs[0].mi.dy = pt.y * 65535 / sh;
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[2].type = INPUT_MOUSE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &inputs[0], sizeof(INPUT));
  Sleep(80);
  SendInput(1, &inputs[1], sizeof(INPUT));
  Sleep(60);
  SendInput(1, &inputs[2], sizeof(INPUT));
}

// Each capture is compared with the one just before it, not with the first, so the window may
// change for a while and still settle. One that keeps animating runs into the timeout.
bool WaitForSettledCapture(HWND hwnd, DWORD timeoutMs) {
  Capture last = CaptureClient(hwnd);
  DWORD start = GetTickCount();
  for (;;) {
    Sleep(100);
    Capture now = CaptureClient(hwnd);
    bool painted = !now.pixels.empty() &&
                   std::any_of(now.pixels.begin(), now.pixels.end(), [&](DWORD p) { return p != now.pixels[0]; });
    if (painted && now.width == last.width && now.height == last.height && now.pixels == last.pixels) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    last = std::move(now);
  }
}

// Copies from the screen rather than from the window, so anything covering the window ends up in
// the picture. An empty client area gives a capture without pixels, on which At must not be
// called.
Capture CaptureClient(HWND hwnd) {
  Capture capture;
  RECT rc{};
  GetClientRect(hwnd, &rc);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  capture.width = rc.right;
  capture.height = rc.bottom;
  if (capture.width <= 0 || capture.height <= 0) return capture;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = capture.width;
  // A negative height makes the bitmap top-down, which puts row 0 first in memory as Capture::At
  // expects. At 32 bits per pixel the rows have no padding, so they can be copied as one block.
  bi.bmiHeader.biHeight = -capture.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, capture.width, capture.height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may batch its drawing; the flush completes the copy before the bitmap's memory is read
  // directly.
  GdiFlush();
  const DWORD* p = static_cast<const DWORD*>(bits);
  capture.pixels.assign(p, p + static_cast<size_t>(capture.width) * capture.height);
  // The top byte carries no colour. Clearing it lets pixels be compared as whole numbers.
  for (DWORD& px : capture.pixels) px &= 0x00FFFFFF;
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return capture;
}

// Checks blue, green and red in turn. 0x142030 against 0x102030 differs by 4 in red, so it passes
// with tolerance 4 and fails with 3.
bool ColourNear(DWORD pixel, DWORD rgb, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

bool Capture::SavePng(const std::wstring& path) const {
  if (width <= 0 || height <= 0) return false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    // The Bitmap works directly on the pixels vector with width * 4 bytes per row. The enclosing
    // block destroys it before GdiplusShutdown, after which no GDI+ object may be used.
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppRGB,
                           reinterpret_cast<BYTE*>(const_cast<DWORD*>(pixels.data())));
    CLSID png;
    // The PNG encoder's class id is fixed by the system.
    CLSIDFromString(L"{557CF406-1A04-11D3-9A73-0000F81EF32E}", &png);
    saved = bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

// Makes one folder level, so appFolder must exist already. An existing Setting.xml is replaced as
// a whole, and the path is returned even if the file could not be written.
std::wstring SetDownloadFolder(const std::wstring& appFolder, const std::wstring& subfolder) {
  std::wstring downloads = appFolder + L"\\" + subfolder;
  CreateDirectoryW(downloads.c_str(), nullptr);
  if (FILE* setting = _wfopen((appFolder + L"\\Setting.xml").c_str(), L"wb")) {
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n<!--Setting-->\n<Root>\n  <DownLoadPath>" +
                      ToUtf8(downloads) + "</DownLoadPath>\n</Root>\n";
    fwrite(xml.data(), 1, xml.size(), setting);
    fclose(setting);
  }
  return downloads;
}

// The right and bottom edges are clipped to the capture, but left and top are not and must be zero
// or more. A pixel of 0x8F8F8F counts, one of 0x909090 does not.
int CountDarkPixels(const Capture& capture, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom && y < capture.height; ++y)
    for (int x = left; x < right && x < capture.width; ++x) {
      DWORD p = capture.At(x, y);
      if (((p >> 16) & 0xFF) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90) ++n;
    }
  return n;
}

std::wstring PicturePath(const std::wstring& name) {
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring folder = std::wstring(cwd) + L"\\e2e-shots";
  // SavePng does not create folders, so the folder is made here; if it exists already the call
  // changes nothing.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name + L".png";
}

}  // namespace e2e
