// Helpers of the toolkit tests: a zip writer, files in a fresh folder, small bitmaps, message
// pumping with a bounded wait, and a recording handler.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/DuiVision.h"

// Readable rectangles in failure messages.
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
inline void PrintTo(const CRect& r, std::ostream* os) { PrintTo(static_cast<const RECT&>(r), os); }

namespace testskin {

// Zip archive bytes; members stored or deflated, CRC and sizes filled in.
class ZipWriter {
 public:
  void Add(const std::string& name, const std::string& data, bool deflate = true, bool badCrc = false);
  std::string Finish();

 private:
  std::string m_local, m_central;
  int m_count = 0;
};

// A folder of its own under the temp folder (removed by the destructor).
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  CString Path(const CString& relative) const;  // creates the parents
  void Write(const CString& relative, const std::string& data) const;
  CString Root() const { return m_root; }

 private:
  CString m_root;
};

void WriteFile(const CString& path, const std::string& data);
// The file's bytes (empty when it cannot be opened); it may be open for writing elsewhere.
std::string ReadAll(const CString& path);
void DeleteTree(const CString& path);
std::string Utf8(const wchar_t* text);
// A 24-bit BMP file of w x h, colour(x, y) as 0xRRGGBB.
std::string MakeBmp(int w, int h, const std::function<unsigned(int, int)>& colour);
// Pumps messages until done() or the timeout; TRUE when done.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// A unique stem for names in shared folders (process id and tick count).
CString UniqueStem();

struct Received {
  UINT uID;
  CString name;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

class RecordingHandler : public CDuiHandler {
 public:
  std::vector<Received> messages;
  std::vector<std::pair<UINT, CString>> ticks;
  int inits = 0;
  CRITICAL_SECTION cs;
  std::function<void(RecordingHandler&)> onInit;
  RecordingHandler() { InitializeCriticalSection(&cs); }
  ~RecordingHandler() override { DeleteCriticalSection(&cs); }
  BOOL OnInit() override {
    ++inits;
    if (onInit) onInit(*this);
    return TRUE;
  }
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM w, LPARAM l) override {
    EnterCriticalSection(&cs);
    messages.push_back({uID, name, msg, w, l, GetCurrentThreadId()});
    LeaveCriticalSection(&cs);
    return 1;
  }
  void OnTimer(UINT id, CString name) override {
    EnterCriticalSection(&cs);
    ticks.push_back({id, name});
    LeaveCriticalSection(&cs);
  }
  size_t Count(const wchar_t* name, UINT msg) {
    EnterCriticalSection(&cs);
    size_t n = 0;
    for (auto& m : messages)
      if (m.name == name && m.msg == msg) ++n;
    LeaveCriticalSection(&cs);
    return n;
  }
  size_t TickCount(UINT id) {
    EnterCriticalSection(&cs);
    size_t n = 0;
    for (auto& t : ticks)
      if (t.first == id) ++n;
    LeaveCriticalSection(&cs);
    return n;
  }
};

// A toolkit made on a resource file written to a fresh folder.
class ToolkitFixture {
 public:
  explicit ToolkitFixture(const std::string& resourceXml, DWORD lang = 2052);
  ~ToolkitFixture();
  TempFolder folder;
  CString resourcePath;
};

}  // namespace testskin
