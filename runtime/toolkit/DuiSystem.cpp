// DuiSystem: skin lookup, the resource file, lists of control classes, dialogs and handlers,
// timers, the task thread and the hand-over between instances.
#include "platform/toolkit/DuiSystem.h"

#include <objbase.h>
#include <shlwapi.h>

#include <cstdarg>
#include <mutex>
#include <set>

#include "DuiLog.h"
#include "ImageCache.h"
#include "SkinPackage.h"
#include "TaskThread.h"
#include "platform/ModulePath.h"
#include "platform/toolkit/DuiVision.h"

// The one live system. The static methods go through it, so they return empty or zero results
// before construction and after destruction.
DuiSystem* DuiSystem::s_pInstance = nullptr;
// Read once, while a system is constructed, so it has to be set before that.
DuiSystem::ControlClassRegistrar DuiSystem::s_pfProgramClasses = nullptr;

namespace {

// Lines logged before the log exists (while the resource file is read) wait here.
std::vector<std::pair<int, CString>>& PendingLog() {
  // A local static exists from the first call on, so logging works before any system has been
  // made.
  static std::vector<std::pair<int, CString>> lines;
  return lines;
}

enum class SkinFileKind { Resource, Xml, Image };

// True for a drive form such as C:\a.png and for anything that begins with a slash or backslash.
bool IsAbsolutePath(const CString& p) {
  return (p.GetLength() > 1 && p[1] == L':') || (p.GetLength() > 0 && (p[0] == L'\\' || p[0] == L'/'));
}

// Reads a whole file or fails: a short read counts as failure, while an empty file succeeds with
// empty data. On failure the contents of data are not to be used.
BOOL ReadDiskFile(const CString& path, std::string& data) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  LARGE_INTEGER size;
  // The bound of 256 MiB also keeps the size well within the DWORD that ReadFile takes.
  BOOL ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart < 256 * 1024 * 1024;
  if (ok) {
    data.resize((size_t)size.QuadPart);
    DWORD got = 0;
    ok = data.empty() || (ReadFile(f, &data[0], (DWORD)data.size(), &got, nullptr) && got == data.size());
  }
  CloseHandle(f);
  return ok;
}

CString CurrentDirectory() {
  wchar_t buf[MAX_PATH + 2] = {};
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
  CString d(buf, (int)n);
  // Callers append a relative path directly, so the result has to end in a backslash. The root of
  // a drive already does.
  if (!d.IsEmpty() && d[d.GetLength() - 1] != L'\\') d += L'\\';
  return d;
}

// Disk XML in another code page than UTF-8 (declared gb2312/gbk/gb18030) becomes UTF-8.
std::string XmlBytesToUtf8(const std::string& bytes, bool fromPackage) {
  // Text from a package goes through untouched; ParseXml reads it as UTF-8.
  if (fromPackage || bytes.size() < 2) return bytes;
  unsigned char b0 = bytes[0], b1 = bytes[1];
  if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || (bytes.size() > 2 && b0 == 0xEF && b1 == 0xBB))
    return bytes;  // BOMs: pugixml detects them
  // The declaration stands at the very start, so 200 bytes are enough to search. Lower case makes
  // GBK and gbk match alike.
  std::string head = bytes.substr(0, std::min<size_t>(bytes.size(), 200));
  for (auto& c : head) c = (char)tolower((unsigned char)c);
  if (head.find("encoding=\"gb") == std::string::npos && head.find("encoding='gb") == std::string::npos) return bytes;
  // Each conversion runs twice: the first call returns the length needed and the second fills the
  // buffer.
  int wn = MultiByteToWideChar(936, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
  std::wstring w(wn, L'\0');
  MultiByteToWideChar(936, 0, bytes.data(), (int)bytes.size(), &w[0], wn);
  int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  std::string out(un, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, &out[0], un, nullptr, nullptr);
  return out;
}

BOOL ParseXml(const std::string& bytes, bool fromPackage, pugi::xml_document& doc) {
  std::string text = XmlBytesToUtf8(bytes, fromPackage);
  // Converted text still carries its old gb declaration, so the parser is told that the text is
  // UTF-8 and is not left to detect it. Disk text that was not changed is detected, which is what
  // handles the BOMs.
  bool converted = text.size() != bytes.size() || text != bytes;
  pugi::xml_encoding enc = (fromPackage || converted) ? pugi::encoding_utf8 : pugi::encoding_auto;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, enc);
  return r ? TRUE : FALSE;
}

Gdiplus::Bitmap* DecodeImage(const void* bytes, size_t size) {
  return ImageCache::MakeBitmap(ImageCache::Decode(bytes, size));
}

std::wstring LowerText(const CString& text) {
  std::wstring lower((const wchar_t*)text, (size_t)text.GetLength());
  // The buffer is addressed through its first character, hence the check for empty text.
  if (!lower.empty()) CharLowerBuffW(&lower[0], (DWORD)lower.size());
  return lower;
}

// One queued event for every handler, on the task thread.
class ActionTask : public DuiVision::IBaseTask {
 public:
  UINT uID = 0, msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  CString name, action;
  // Handlers run here on the task thread, and an action, if there is one, follows after they have
  // returned. Without a first dialog that has a window the action is dropped.
  void TaskProcess() override {
    DuiSystem* s = DuiSystem::Instance();
    if (!s) return;
    DuiSystem::CallAllHandlers(uID, name, msg, wParam, lParam);
    if (!action.IsEmpty()) {
      // Actions open and close windows: they run on the UI thread of the first dialog.
      CDlgBase* dlg = DuiSystem::GetDuiDialog(0);
      // The string goes to the UI thread as a bare pointer. Nothing here deletes it, so the code
      // that handles the message has to.
      if (dlg && dlg->m_hWnd) PostMessageW(dlg->m_hWnd, WM_DUI_RUN_ACTION, 0, (LPARAM) new CString(action));
    }
  }
};

class ListLock {
 public:
  // Tying the lock to a scope releases it on every return path. Code that calls handlers or
  // control creators copies the list in such a scope and makes the calls after it.
  explicit ListLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
  ~ListLock() { LeaveCriticalSection(m_cs); }

 private:
  CRITICAL_SECTION* m_cs;
};

}  // namespace

void DuiLogEventText(int level, const wchar_t* format, ...) {
  if (!format) return;
  CString text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  DuiSystem* s = DuiSystem::Instance();
  if (s)
    s->LogEvent(level, text);
  else
    PendingLog().emplace_back(level, text);
}

namespace {
std::mutex g_unknownElementsLock;
std::set<std::wstring> g_unknownElements;  // "kind<tag>" already logged since the system started
}  // namespace

void DuiLogUnknownElement(const wchar_t* ownerKind, const CString& ownerName, const CString& tag) {
  // The owner's name is left out of the key, so the same unknown tag in two panels of different
  // names is logged once.
  std::wstring key = std::wstring(ownerKind ? ownerKind : L"") + L"<" + (const wchar_t*)tag + L">";
  {
    std::lock_guard<std::mutex> lock(g_unknownElementsLock);
    // A failed insert means the key was there already. The lock ends with this block, before
    // anything is logged.
    if (!g_unknownElements.insert(key).second) return;
  }
  DuiLogEvent(LOG_LEVEL_WARNING, L"%s \"%s\": element <%s> makes no control (not logged again)", ownerKind,
              (const wchar_t*)ownerName, (const wchar_t*)tag);
}

// ---------------------------------------------------------------- life

DuiSystem::DuiSystem(HINSTANCE hInst, DWORD langId, CString resourceFile, UINT appId, UINT templateId, CString style)
    : m_hInst(hInst ? hInst : GetModuleHandleW(nullptr)),
      m_dwLangId(langId),
      m_strStyle(style),
      m_strResourceFile(resourceFile),
      m_uAppId(appId),
      m_uTemplateId(templateId ? templateId : IDD_VANDREL_HOST) {
  InitializeCriticalSection(&m_csLists);
  // Set before the rest of the setup, because loading the resources, logging and adding control
  // classes all go through the instance.
  s_pInstance = this;
  {
    std::lock_guard<std::mutex> lock(g_unknownElementsLock);
    g_unknownElements.clear();
  }
  // Each successful CoInitializeEx needs one CoUninitialize, so the destructor asks this flag. It
  // stays false when the thread already runs in another COM mode.
  m_bComInit = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  m_pImageCache.reset(new ImageCache());

  // A language of 0 means the system's default. The language text must be settled before
  // LoadResource, which uses it to filter entries.
  LANGID lang = m_dwLangId ? (LANGID)m_dwLangId : GetSystemDefaultLangID();
  if (lang == 2052)
    m_strLanguage = L"zh-cn";
  else if (lang == 1028 || lang == 3076 || lang == 4100)
    m_strLanguage = L"zh-tw";
  else
    m_strLanguage = L"en-us";

  // The order matters: the resource file fills the settings that InitLog reads, and control
  // classes are registered when logging is set up.
  LoadResource();
  InitLog();
  m_pTaskThread.reset(new TaskThread());
  RegisterControlClasses();
}

DuiSystem::~DuiSystem() {
  // Let a handler that runs on the task thread finish before handlers go.
  if (m_pTaskThread) m_pTaskThread->WaitIdle(2000);
  std::vector<CDlgBase*> dialogs;
  std::vector<CDuiHandler*> handlers;
  {
    // The lists are emptied under the lock and their objects deleted afterwards. A destructor that
    // calls back into the system then finds empty lists and cannot reach an object that is half
    // gone.
    ListLock lock(&m_csLists);
    dialogs.swap(m_vecDuiDialog);
    handlers.swap(m_vecDuiHandler);
    m_vecTimer.clear();
  }
  // The notify dialog is created without being listed, so the loop over dialogs does not delete
  // it.
  delete m_pNotifyDlg;
  m_pNotifyDlg = nullptr;
  // Dialogs go before handlers, since their controls can still hold pointers to handlers set by
  // RegisterHandler.
  for (auto* d : dialogs) delete d;
  for (auto* h : handlers) delete h;
  if (m_bComInit) CoUninitialize();
  ShutdownControlClasses();
  m_pTaskThread.reset();
  // Cached bitmaps and fonts have to be released while GDI+ is still running, so both steps stand
  // before GdiplusShutdown.
  m_pImageCache.reset();
  m_pPackage.reset();
  DuiClearFontCache();
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  // The log goes late so that the steps above can still write to it.
  m_pLog.reset();
  if (s_pInstance == this) s_pInstance = nullptr;
  DeleteCriticalSection(&m_csLists);
}

DuiSystem* DuiSystem::Instance() { return s_pInstance; }

// The destructor clears the pointer itself only near its end, so static calls made during teardown
// still find the system.
void DuiSystem::DeleteInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

// ---------------------------------------------------------------- control classes

void DuiSystem::SetProgramControlClasses(ControlClassRegistrar registrar) { s_pfProgramClasses = registrar; }

#define DUI_CLASS(cls) \
  new ControlClassInfo { &cls::ClassTag, &cls::CreateByTag, nullptr }

void DuiSystem::RegisterControlClasses() {
  ControlClassInfo* builtIn[] = {
      DUI_CLASS(CDuiPanel),          DUI_CLASS(CDuiLayout),
      DUI_CLASS(CDuiNativeWnd),      DUI_CLASS(CDuiButton),
      DUI_CLASS(CDuiImageButton),    DUI_CLASS(CDuiCheckButton),
      DUI_CLASS(CDuiRadioButton),    DUI_CLASS(CDuiHideButton),
      DUI_CLASS(CDuiLinkButton),     DUI_CLASS(CDuiTextButton),
      DUI_CLASS(CDuiListCtrl),       DUI_CLASS(CDuiGridCtrl),
      DUI_CLASS(CDuiTreeCtrl),       DUI_CLASS(CDuiArea),
      DUI_CLASS(CDuiFrame),          DUI_CLASS(CDuiImageString),
      DUI_CLASS(CDuiRectangle),      DUI_CLASS(CDuiAnimateImage),
      DUI_CLASS(CDuiScrollVertical), DUI_CLASS(CDuiScrollHorizontal),
      DUI_CLASS(CDuiSelectBox),      DUI_CLASS(CDuiPicture),
      DUI_CLASS(CDuiProgress),       DUI_CLASS(CDuiSlider),
      DUI_CLASS(CDuiTabCtrl),        DUI_CLASS(CDuiText),
      DUI_CLASS(CDuiMenuItem),       DUI_CLASS(CDuiEdit),
      DUI_CLASS(CDuiRichEdit),       DUI_CLASS(CDuiComboBox),
      DUI_CLASS(CDuiActiveX),        DUI_CLASS(CDuiWebBrowserIE),
      DUI_CLASS(CDuiFlashCtrl),      DUI_CLASS(CDuiMediaPlayer),
  };
  // Breaks the build when the table gains or loses an entry, so a class cannot drop out unnoticed.
  // Change the number together with the table.
  static_assert(sizeof(builtIn) / sizeof(builtIn[0]) == 34, "the toolkit's 34 control classes");
  for (auto* info : builtIn) AddControlClass(info);
  // Program classes come after the built-in ones. CreateControlByTag takes the first class that
  // makes a control, so a built-in class wins when both accept a tag.
  if (s_pfProgramClasses) s_pfProgramClasses(*this);
}

// The system takes over the entry and deletes it in ShutdownControlClasses. Adding the same
// pointer again is ignored, as it would otherwise be deleted twice. Two entries for one tag are
// not detected.
void DuiSystem::AddControlClass(ControlClassInfo* info) {
  DuiSystem* s = Instance();
  if (!s || !info) return;
  ListLock lock(&s->m_csLists);
  for (auto* existing : s->m_vecControlClass)
    if (existing == info) return;
  s->m_vecControlClass.push_back(info);
}

CControlBase* DuiSystem::CreateControlByTag(const wchar_t* tag, HWND hWnd, CDuiObject* parent) {
  DuiSystem* s = Instance();
  if (!s || !tag) return nullptr;
  // Works on a copy so that creators run without the lock.
  std::vector<ControlClassInfo*> classes;
  {
    ListLock lock(&s->m_csLists);
    classes = s->m_vecControlClass;
  }
  for (auto* info : classes) {
    if (!info->m_pfCreateByTag) continue;
    // Each class is offered the tag in turn and returns null when it is not its own. When none
    // accepts, the caller gets null and has to cope with it.
    if (CControlBase* c = info->m_pfCreateByTag(tag, hWnd, parent)) return c;
  }
  return nullptr;
}

// Takes the list away first, so from here on no tag makes a control. The shutdown function is
// optional; the entry itself is deleted either way.
void DuiSystem::ShutdownControlClasses() {
  std::vector<ControlClassInfo*> classes;
  {
    ListLock lock(&m_csLists);
    classes.swap(m_vecControlClass);
  }
  for (auto* info : classes) {
    if (info->m_pfShutdown) info->m_pfShutdown();
    delete info;
  }
}

// ---------------------------------------------------------------- skin files

CString DuiSystem::GetExePath() { return CString(vandrel::ExecutableFolder().c_str()); }

BOOL DuiSystem::IsPackageOpen() const { return m_pPackage && m_pPackage->IsOpen(); }

// Finds a skin file by trying places in a fixed order, disk before package, so a loose file
// overrides a packed one. An XML file a.xml is tried as a.xml and xml\a.xml beside the executable,
// then in the current folder, then as the members a.xml and xml\a.xml. An absolute path is tried
// only as given.
static BOOL ReadSkinFileOfKind(const CString& path, std::string& data, SkinFileKind kind, bool* fromPackage) {
  if (fromPackage) *fromPackage = false;
  if (path.IsEmpty()) return FALSE;
  if (IsAbsolutePath(path)) return ReadDiskFile(path, data);
  CString exe = DuiSystem::GetExePath();
  if (ReadDiskFile(exe + path, data)) return TRUE;
  // Images are not looked for in the xml folder; in the package they get the skins folder instead.
  if (kind != SkinFileKind::Image && ReadDiskFile(exe + L"xml\\" + path, data)) return TRUE;
  if (ReadDiskFile(CurrentDirectory() + path, data)) return TRUE;
  DuiSystem* s = DuiSystem::Instance();
  SkinPackage* pkg = s ? s->GetPackage() : nullptr;
  if (!pkg || !pkg->IsOpen()) return FALSE;
  bool found = pkg->ReadMember(path, data);
  if (!found && kind == SkinFileKind::Xml) found = pkg->ReadMember(L"xml\\" + path, data);
  if (!found && kind == SkinFileKind::Image) found = pkg->ReadMember(L"skins\\" + path, data);
  // Set only for a package hit, because the caller picks the text encoding by it.
  if (found && fromPackage) *fromPackage = true;
  return found;
}

BOOL DuiSystem::ReadSkinFile(const CString& path, std::string& data, BOOL isImage) {
  return ReadSkinFileOfKind(path, data, isImage ? SkinFileKind::Image : SkinFileKind::Xml, nullptr);
}

void DuiSystem::LoadResource() {
  CString exeDir = GetExePath();
  CString resource = L"xml\\resource.xml";
  // A name with ".ui" in it is a package, and the resource file keeps its default path, which may
  // then come from disk or package. Any other name that is not empty is itself the resource file.
  if (m_strResourceFile.Find(L".ui") >= 0) {
    m_pPackage.reset(new SkinPackage());
    if (!m_pPackage->Open(exeDir + m_strResourceFile)) {
      // Only a package that exists but does not open is reported here. One that is absent passes
      // silently, since the skin may lie unpacked on disk.
      if (GetFileAttributesW(exeDir + m_strResourceFile) != INVALID_FILE_ATTRIBUTES)
        DuiLogEvent(LOG_LEVEL_ERROR, L"skin package %s is damaged and was not opened",
                    (const wchar_t*)m_strResourceFile);
      m_pPackage.reset();
    }
  } else if (!m_strResourceFile.IsEmpty()) {
    resource = m_strResourceFile;
  }
  if (!LoadResourceFile(resource, 0))
    DuiLogEvent(LOG_LEVEL_ERROR, L"resource file %s was not found or is not valid XML", (const wchar_t*)resource);
}

// Reads one resource file into the maps and follows its "res" entries into further files. Entries
// are applied in document order, so for a repeated name the last one that passes its filters wins.
// FALSE means the file was missing, was not valid XML or had no "root" element.
BOOL DuiSystem::LoadResourceFile(const CString& path, int depth) {
  // Stops a file that includes itself: depths 0 to 8 load and the next level is refused.
  if (depth > 8) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"resource file %s: too deeply nested", (const wchar_t*)path);
    return FALSE;
  }
  std::string bytes;
  bool fromPackage = false;
  if (!ReadSkinFileOfKind(path, bytes, SkinFileKind::Resource, &fromPackage)) return FALSE;
  pugi::xml_document doc;
  if (!ParseXml(bytes, fromPackage, doc)) return FALSE;
  pugi::xml_node root = doc.child("root");
  if (!root) return FALSE;
  for (pugi::xml_node res = root.child("res"); res; res = res.next_sibling("res")) {
    CString type = DuiXmlAttr(res, "type");
    CString name = DuiXmlAttr(res, "name");
    CString style = DuiXmlAttr(res, "style");
    CString lang = DuiXmlAttr(res, "lang");
    // An entry without a style or language fits every one. The style is compared with the one
    // current at this point, which a cfg entry further up may have changed.
    bool styleOk = style.IsEmpty() || style == m_strStyle;
    bool langOk = lang.IsEmpty() || lang == m_strLanguage;
    if (type == L"res") {
      // A nested file that fails is logged, but the outer file goes on loading and still counts as
      // loaded.
      if (langOk && !LoadResourceFile(DuiXmlAttr(res, "file"), depth + 1))
        DuiLogEvent(LOG_LEVEL_ERROR, L"resource file %s was not found or is not valid XML",
                    (const wchar_t*)DuiXmlAttr(res, "file"));
    } else if (type == L"cfg") {
      CString value = DuiXmlAttr(res, "value");
      m_mapCfg[name] = value;
      // This replaces the style given to the constructor and affects only the entries read after
      // it, so defaultStyle has to stand above the entries that depend on it.
      if (name == L"defaultStyle") m_strStyle = value;
    } else if (type == L"style") {
      m_mapStyle[name] = DuiXmlAttr(res, "value");
    } else if (type == L"xml") {
      if (styleOk) m_mapXml[name] = DuiXmlAttr(res, "file");
    } else if (type == L"img") {
      if (styleOk) m_mapImg[name] = DuiXmlAttr(res, "file");
    } else if (type == L"str") {
      if (styleOk && langOk) m_mapStr[name] = DuiXmlAttr(res, "value");
    } else if (type == L"font") {
      CString os = DuiXmlAttr(res, "os");
      bool osOk = os.IsEmpty();
      // A font entry may list systems, as in "winxp, win7"; spaces and case do not matter. When
      // GetOSName returns an empty string, only entries without a list apply.
      if (!osOk) {
        CString me = GetOSName();
        int at = 0;
        // Tokenize sets the position to -1 once the text is used up, which ends the loop.
        for (CString tok = os.Tokenize(L",", at); at >= 0; tok = os.Tokenize(L",", at))
          if (!me.IsEmpty() && tok.Trim().CompareNoCase(me) == 0) osOk = true;
      }
      if (osOk) {
        DuiFontInfo info;
        info.strFont = ResolveFontFace(DuiXmlAttr(res, "font"));
        info.nFontWidth = DuiStringToInt(DuiXmlAttr(res, "size"));
        if (info.nFontWidth <= 0) info.nFontWidth = 12;
        // The bits have the values of the GDI+ font styles, so bold with underline gives 1 + 4 =
        // 5. Only the exact text "true" switches a style on.
        info.fontStyle = (DuiXmlAttr(res, "bold") == L"true" ? 1 : 0) | (DuiXmlAttr(res, "italic") == L"true" ? 2 : 0) |
                         (DuiXmlAttr(res, "underline") == L"true" ? 4 : 0) |
                         (DuiXmlAttr(res, "strikeout") == L"true" ? 8 : 0);
        m_mapFont[name] = info;
      }
    }
  }
  return TRUE;
}

void DuiSystem::InitLog() {
  CString file = GetConfig(L"logfile");
  // Without a logfile setting there is no log object, and LogEvent then drops its lines.
  if (!file.IsEmpty()) {
    CString level = GetConfig(L"loglevel"), size = GetConfig(L"logFileSize"), count = GetConfig(L"logFileNumber");
    CString path = IsAbsolutePath(file) ? file : GetExePath() + file;
    // The defaults are all levels from debug up, 1024 KiB for each file and three files.
    m_pLog.reset(new DuiLog(path, level.IsEmpty() ? LOG_LEVEL_DEBUG : DuiStringToInt(level),
                            size.IsEmpty() ? 1024 : DuiStringToInt(size), count.IsEmpty() ? 3 : DuiStringToInt(count)));
  }
  // Lines queued while there was no system are passed on now. The queue is emptied even when no
  // log is configured.
  for (auto& line : PendingLog()) LogEvent(line.first, line.second);
  PendingLog().clear();
}

void DuiSystem::LogEvent(int level, const wchar_t* text) {
  if (m_pLog) m_pLog->Write(level, text);
}

CString DuiSystem::GetLogFile() {
  DuiSystem* s = Instance();
  return (s && s->m_pLog) ? s->m_pLog->GetPath() : CString();
}

// Uses find because the [] operator would insert an entry for each unknown name. A missing name
// and an empty value look the same to the caller.
template <class Map>
static CString LookUp(const Map& map, const CString& name) {
  auto it = map.find(name);
  return it == map.end() ? CString() : it->second;
}

CString DuiSystem::GetConfig(const CString& name) {
  return s_pInstance ? LookUp(s_pInstance->m_mapCfg, name) : CString();
}
CString DuiSystem::GetString(const CString& name) {
  return s_pInstance ? LookUp(s_pInstance->m_mapStr, name) : CString();
}
CString DuiSystem::GetStyleText(const CString& name) {
  return s_pInstance ? LookUp(s_pInstance->m_mapStyle, name) : CString();
}
CString DuiSystem::GetImageFile(const CString& name) {
  return s_pInstance ? LookUp(s_pInstance->m_mapImg, name) : CString();
}
CString DuiSystem::GetXmlFile(const CString& name) {
  return s_pInstance ? LookUp(s_pInstance->m_mapXml, name) : CString();
}
CString DuiSystem::GetLanguage() { return s_pInstance ? s_pInstance->m_strLanguage : CString(L"en-us"); }
CString DuiSystem::GetCurrentStyle() { return s_pInstance ? s_pInstance->m_strStyle : CString(); }
UINT DuiSystem::GetAppID() { return s_pInstance ? s_pInstance->m_uAppId : 0; }

// Replaces each [name] that has a str entry. Inserted text is not searched again, so an entry
// cannot expand into another one. Text without a "[" comes back unchanged.
CString DuiSystem::ParseDuiString(const CString& text) {
  if (!s_pInstance || text.Find(L'[') < 0) return text;
  CString out;
  int pos = 0;
  while (pos < text.GetLength()) {
    int open = text.Find(L'[', pos);
    int close = open >= 0 ? text.Find(L']', open + 1) : -1;
    if (open < 0 || close < 0) {
      out += text.Mid(pos);
      break;
    }
    CString name = text.Mid(open + 1, close - open - 1);
    auto it = s_pInstance->m_mapStr.find(name);
    out += text.Mid(pos, open - pos);
    if (it != s_pInstance->m_mapStr.end()) {
      out += it->second;
      pos = close + 1;
    } else {
      // An unknown name keeps its bracket and the search resumes right after it, so an inner name
      // is still found. If OK stands for Yes, "[x[OK]]" first looks up "x[OK", fails, and ends as
      // "[xYes]".
      out += L'[';
      pos = open + 1;
    }
  }
  return out;
}

// On FALSE info is left untouched, so a caller can fill in defaults beforehand.
BOOL DuiSystem::GetFontInfo(const CString& name, DuiFontInfo& info) {
  if (!s_pInstance) return FALSE;
  auto it = s_pInstance->m_mapFont.find(name);
  if (it == s_pInstance->m_mapFont.end()) return FALSE;
  info = it->second;
  return TRUE;
}

// Packs the major version into the high word and the minor into the low one, so 6.1 becomes
// 0x00060001. Bit 0x8000 marks a system that is not NT.
static DWORD WindowsMajorMinor() {
  OSVERSIONINFOW vi = {sizeof(vi)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // From Windows 8.1 on, this call reports 6.2 unless the program's manifest declares support for
  // the newer system.
  GetVersionExW(&vi);
#pragma GCC diagnostic pop
  return (vi.dwMajorVersion << 16) | (vi.dwMinorVersion & 0xFFFF) |
         (vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? 0 : 0x8000);
}

CString DuiSystem::GetOSName() {
  DWORD v = WindowsMajorMinor();
  bool nt = !(v & 0x8000);
  int major = v >> 16, minor = v & 0x7FFF;
  if (!nt) return minor == 0 ? L"win95" : minor < 90 ? L"win98" : L"winme";
  if (major == 4) return L"winnt";
  if (major == 5) return minor == 0 ? L"win2000" : minor == 1 ? L"winxp" : L"win2003";
  // Versions past 6.2 get an empty name, so font entries that carry a list of systems do not apply
  // there.
  if (major == 6) return minor == 0 ? L"vista" : minor == 1 ? L"win7" : minor == 2 ? L"win8" : L"";
  return L"";
}

// Below version 6 the two named faces and an empty one become Tahoma. Otherwise a face that is
// given is kept, and an empty one is chosen by language, which is why the language must be known
// before fonts load.
CString DuiSystem::ResolveFontFace(const CString& face) {
  bool old = (WindowsMajorMinor() >> 16) < 6;
  if (old && (face.IsEmpty() || face == L"微软雅黑" || face == L"Segoe UI")) return L"Tahoma";
  if (face.IsEmpty()) return GetLanguage() == L"zh-cn" ? L"微软雅黑" : L"Segoe UI";
  return face;
}

// Accepts several forms of name: XML text itself (dialogs only), a path containing ".xml" with or
// without the "xml:" prefix, or the name of an xml entry. An empty result stands for every kind of
// failure.
CString DuiSystem::LoadXmlText(const CString& name, BOOL isDialog) {
  if (name.IsEmpty()) return CString();
  if (isDialog && name.Left(5) == L"<?xml") return name;
  CString path;
  if (name.Find(L".xml") >= 0) {
    path = name.Left(4) == L"xml:" ? name.Mid(4) : name;
  } else {
    path = GetXmlFile(name);
    // A dialog name without an entry fails here and the caller reports it. For other XML the name
    // is tried as a path.
    if (path.IsEmpty()) {
      if (isDialog) return CString();
      path = name;
    }
  }
  std::string bytes;
  bool fromPackage = false;
  if (!ReadSkinFileOfKind(path, bytes, SkinFileKind::Xml, &fromPackage)) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"XML file %s of %s was not found", (const wchar_t*)path, (const wchar_t*)name);
    return CString();
  }
  pugi::xml_document doc;
  if (!ParseXml(bytes, fromPackage, doc)) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"XML file %s is not valid XML", (const wchar_t*)path);
    return CString();
  }
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append((const char*)data, size); }
  } writer;
  // Writing the parsed document out again gives one encoding whatever the file used. The default
  // parse drops the original declaration, so a gb2312 label does not end up on the new text.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return DuiUtf8ToWide(writer.out.c_str(), (int)writer.out.size());
}

// Images follow the lookup of ReadSkinFileOfKind, but each candidate is checked against the
// image cache before it is read: a skin image is decoded once, however many controls show it.
Gdiplus::Bitmap* DuiSystem::LoadSkinImage(const CString& path, BOOL) {
  // Without a system there is no cache, and the image is read and decoded directly.
  ImageCache* cache = s_pInstance ? s_pInstance->m_pImageCache.get() : nullptr;
  std::string bytes;
  if (!cache) {
    if (!ReadSkinFileOfKind(path, bytes, SkinFileKind::Image, nullptr)) {
      DuiLogEvent(LOG_LEVEL_WARNING, L"image %s was not found", (const wchar_t*)path);
      return nullptr;
    }
    Gdiplus::Bitmap* image = DecodeImage(bytes.data(), bytes.size());
    if (!image) DuiLogEvent(LOG_LEVEL_WARNING, L"image %s could not be decoded", (const wchar_t*)path);
    return image;
  }
  // Uses whatever was last read into bytes, so it must be called right after a successful read.
  // Data that cannot be decoded ends the search with null; later candidates are not tried.
  auto decodeAndStore = [&](const std::wstring& key, const ImageCache::Stamp& stamp, bool keep) {
    Gdiplus::Bitmap* image = cache->Store(key, stamp, ImageCache::Decode(bytes.data(), bytes.size()), keep);
    if (!image) DuiLogEvent(LOG_LEVEL_WARNING, L"image %s could not be decoded", (const wchar_t*)path);
    return image;
  };
  if (path.IsEmpty()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"image %s was not found", (const wchar_t*)path);
    return nullptr;
  }
  // Lower case, like the keys, so that the test for lying under this folder ignores case.
  std::wstring exeFolder = LowerText(GetExePath());
  std::vector<CString> files;
  if (IsAbsolutePath(path)) {
    // "\icons\x.png", as the program names the icons it stores, lies under the executable's
    // folder; only then is it taken from the drive's root.
    if (path.GetLength() > 1 && (path[0] == L'\\' || path[0] == L'/') && path[1] != L'\\' && path[1] != L'/')
      files.push_back(GetExePath() + CString(path.GetString() + 1));
    files.push_back(path);
  } else {
    files.push_back(GetExePath() + path);
    files.push_back(CurrentDirectory() + path);
  }
  for (const CString& file : files) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(file, GetFileExInfoStandard, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    wchar_t full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameW(file, MAX_PATH * 2, full, nullptr);
    // The full path in lower case gives different spellings of one file the same key. If it does
    // not fit the buffer, the path is used as it stands. The prefix "file:" is five characters
    // long, which the comparison with the folder skips.
    std::wstring key = L"file:" + LowerText(n > 0 && n < MAX_PATH * 2 ? CString(full) : file);
    ImageCache::Stamp stamp;
    // Size and time of the last write go with the key, so a file that has been replaced no longer
    // matches its old stamp.
    stamp.size = ((uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    stamp.written = ((uint64_t)info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime;
    if (Gdiplus::Bitmap* image = cache->Find(key, stamp)) return image;
    // A file that exists but cannot be read is passed over in favour of the next candidate.
    if (!ReadDiskFile(file, bytes)) continue;
    // Skin files under the executable's folder stay for the skin's lifetime; pictures elsewhere
    // (icons the program stores, a chosen background) are decoded each time.
    bool keep = key.compare(5, exeFolder.size(), exeFolder) == 0;
    return decodeAndStore(key, stamp, keep);
  }
  SkinPackage* pkg = s_pInstance->GetPackage();
  if (!IsAbsolutePath(path) && pkg && pkg->IsOpen()) {
    // Members are tried under the plain name first and then under skins. They have no file time,
    // so an empty stamp is used for both Find and Store.
    for (const CString& member : {path, CString(L"skins\\") + path}) {
      std::string normal = SkinPackage::NormalizePath(member);
      std::wstring key = L"member:" + std::wstring(normal.begin(), normal.end());
      if (Gdiplus::Bitmap* image = cache->Find(key, ImageCache::Stamp())) return image;
      if (pkg->ReadMember(member, bytes)) return decodeAndStore(key, ImageCache::Stamp(), true);
    }
  }
  DuiLogEvent(LOG_LEVEL_WARNING, L"image %s was not found", (const wchar_t*)path);
  return nullptr;
}

Gdiplus::Bitmap* DuiSystem::LoadImageFromResource(UINT id, const wchar_t* type) {
  HINSTANCE inst = s_pInstance ? s_pInstance->m_hInst : GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(id), type);
  if (!res) return nullptr;
  ImageCache* cache = s_pInstance ? s_pInstance->m_pImageCache.get() : nullptr;
  // Module, type and id all belong in the key, so a PNG and a BMP with the same id stay apart. The
  // type is appended as text and therefore has to be a real string, not an integer resource type.
  std::wstring key = L"resource:" + std::to_wstring((uintptr_t)inst) + L":" + type + L":" + std::to_wstring(id);
  if (cache)
    if (Gdiplus::Bitmap* image = cache->Find(key, ImageCache::Stamp())) return image;
  HGLOBAL mem = ::LoadResource(inst, res);
  const void* data = mem ? LockResource(mem) : nullptr;
  DWORD size = SizeofResource(inst, res);
  if (!data || !size) return nullptr;
  if (!cache) return DecodeImage(data, size);
  return cache->Store(key, ImageCache::Stamp(), ImageCache::Decode(data, size), true);
}

// Resolves "skin:name" through the img entries first. The result is a file if it contains a dot
// and otherwise the number of a resource, tried as PNG and then as BMP.
Gdiplus::Bitmap* DuiSystem::LoadImageReference(const CString& reference) {
  if (reference.IsEmpty()) return nullptr;
  CString path = reference;
  if (reference.Left(5) == L"skin:") {
    path = GetImageFile(reference.Mid(5));
    if (path.IsEmpty()) {
      DuiLogEvent(LOG_LEVEL_WARNING, L"image %s: no such img entry", (const wchar_t*)reference);
      return nullptr;
    }
  }
  if (path.Find(L'.') >= 0) return LoadSkinImage(path);
  // The id 0 stands for "no resource" and skips both lookups.
  UINT id = (UINT)DuiStringToInt(path);
  Gdiplus::Bitmap* image = id ? LoadImageFromResource(id, L"PNG") : nullptr;
  if (!image && id) image = LoadImageFromResource(id, L"BMP");
  if (!image) DuiLogEvent(LOG_LEVEL_WARNING, L"image %s could not be loaded", (const wchar_t*)reference);
  return image;
}

// ---------------------------------------------------------------- dialogs

CDlgBase* DuiSystem::CreateDuiDialog(const CString& dlgName, CDuiObject* parent, const CString& name, BOOL modal,
                                     UINT templateId, BOOL addToList) {
  DuiSystem* s = Instance();
  if (!s) return nullptr;
  CString xml = LoadXmlText(dlgName, TRUE);
  if (xml.IsEmpty()) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"dialog %s resolves to nothing", (const wchar_t*)dlgName);
    return nullptr;
  }
  // The parent may be a dialog or a control inside one; anything else, null included, gives a
  // dialog without a parent.
  CDlgBase* parentDlg = dynamic_cast<CDlgBase*>(parent);
  if (!parentDlg)
    if (auto* c = dynamic_cast<CControlBase*>(parent)) parentDlg = c->GetParentDialog();
  auto* dlg = new CDlgBase(templateId ? templateId : s->m_uTemplateId, parentDlg);
  dlg->SetModal(modal);
  // The dialog is listed only further down, so one that fails to load can simply be deleted.
  if (!dlg->LoadXmlContent(xml)) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"dialog %s is not a valid dialog file", (const wchar_t*)dlgName);
    delete dlg;
    return nullptr;
  }
  // The name argument comes first, then the name in the dialog's own file, then dlgName. A dialog
  // given as XML text stays unnamed, so that the whole text does not become its name.
  if (!name.IsEmpty())
    dlg->SetName(name);
  else if (dlg->GetName().IsEmpty())
    dlg->SetName(dlgName.Left(5) == L"<?xml" ? CString() : dlgName);
  // A listed dialog belongs to the system, which deletes it in RemoveDuiDialog or at shutdown. One
  // that is not listed is the caller's to keep.
  if (addToList) {
    ListLock lock(&s->m_csLists);
    s->m_vecDuiDialog.push_back(dlg);
  }
  return dlg;
}

// A modal dialog is deleted before this returns, and the result is that of DoModal. A modeless one
// returns 1 and lives on in the list. 0 also stands for a dialog that could not be created.
int DuiSystem::ShowDuiDialog(const CString& dlgName, CDuiObject* parent, const CString& name, BOOL modal) {
  CDlgBase* dlg = CreateDuiDialog(dlgName, parent, name, modal, 0, TRUE);
  if (!dlg) return 0;
  if (modal) {
    int result = (int)dlg->DoModal();
    RemoveDuiDialog(dlg);
    return result;
  }
  if (!dlg->Create(dlg->GetIDTemplate(), nullptr)) {
    RemoveDuiDialog(dlg);
    return 0;
  }
  dlg->ShowWindow(SW_SHOW);
  return 1;
}

// Takes the dialog out of everything that refers to it and deletes it last, so the caller's
// pointer is dead afterwards.
void DuiSystem::RemoveDuiDialog(CDlgBase* dlg) {
  DuiSystem* s = Instance();
  if (!s || !dlg) return;
  {
    // Leaving the list and detaching the handlers happen under one lock. The handlers are asked
    // for their dialog while it still exists.
    ListLock lock(&s->m_csLists);
    auto& v = s->m_vecDuiDialog;
    v.erase(std::remove(v.begin(), v.end(), dlg), v.end());
    // Handlers bound inside the dialog stay registered but never touch it again.
    for (auto* h : s->m_vecDuiHandler)
      if (h->GetDuiObject() && h->GetDuiDialog() == dlg) h->DetachFromDialog();
  }
  // Needs the window handle of the dialog to stop its timers, so it has to come before the delete.
  s->StopDialogTimers(dlg);
  if (s->m_pNotifyDlg == dlg) s->m_pNotifyDlg = nullptr;
  delete dlg;
}

// Names need not be unique; the first dialog listed under the name is returned.
CDlgBase* DuiSystem::GetDuiDialog(const CString& name) {
  DuiSystem* s = Instance();
  if (!s) return nullptr;
  ListLock lock(&s->m_csLists);
  for (auto* d : s->m_vecDuiDialog)
    if (d->GetName() == name) return d;
  return nullptr;
}

CDlgBase* DuiSystem::GetDuiDialog(int index) {
  DuiSystem* s = Instance();
  if (!s) return nullptr;
  ListLock lock(&s->m_csLists);
  return (index >= 0 && index < (int)s->m_vecDuiDialog.size()) ? s->m_vecDuiDialog[index] : nullptr;
}

int DuiSystem::GetDuiDialogCount() {
  DuiSystem* s = Instance();
  if (!s) return 0;
  ListLock lock(&s->m_csLists);
  return (int)s->m_vecDuiDialog.size();
}

// Compares only the pointer and never follows it, so it can be asked about a dialog that may
// already be deleted.
BOOL DuiSystem::IsDialogListed(CDlgBase* dlg) {
  DuiSystem* s = Instance();
  if (!s) return FALSE;
  ListLock lock(&s->m_csLists);
  return std::find(s->m_vecDuiDialog.begin(), s->m_vecDuiDialog.end(), dlg) != s->m_vecDuiDialog.end();
}

void DuiSystem::CreateNotifyDialog(const CString& dlgName, const CString& name) {
  DuiSystem* s = Instance();
  if (!s) return;
  delete s->m_pNotifyDlg;
  // Not being listed keeps this dialog out of GetDuiDialog, and AddTimer cannot choose it as
  // owner. The system holds it in m_pNotifyDlg alone.
  s->m_pNotifyDlg = CreateDuiDialog(dlgName, nullptr, name, FALSE, 0, FALSE);
  if (!s->m_pNotifyDlg) return;
  s->m_pNotifyDlg->SetAttribute(L"show", L"0", TRUE);
  // Its window waits until the dialog is asked for: nothing shows it at start, and a window
  // made before the main one costs the start-up tens of milliseconds under Wine.
}

CDlgBase* DuiSystem::GetNotifyDialog() {
  // The first request creates the window and later ones find it there. The result is null when no
  // notify dialog was set up.
  if (m_pNotifyDlg && !m_pNotifyDlg->GetSafeHwnd()) m_pNotifyDlg->Create(m_pNotifyDlg->GetIDTemplate(), nullptr);
  return m_pNotifyDlg;
}

void DuiSystem::OnDialogDestroyed(CDlgBase* dlg) { StopDialogTimers(dlg); }

// ---------------------------------------------------------------- handlers

int DuiSystem::RegisterHandler(CDuiObject* root, CDuiHandler* handler, const CString& controlName, BOOL init) {
  DuiSystem* s = Instance();
  if (!s || !handler) return 0;
  {
    // The handler is registered whether or not a control is found, and the system deletes it at
    // shutdown. The search keeps it from being listed, and so deleted, twice.
    ListLock lock(&s->m_csLists);
    if (std::find(s->m_vecDuiHandler.begin(), s->m_vecDuiHandler.end(), handler) == s->m_vecDuiHandler.end())
      s->m_vecDuiHandler.push_back(handler);
  }
  CDuiObject* target = nullptr;
  if (root && controlName.IsEmpty()) {
    target = root;
  } else if (root) {
    if (auto* dlg = dynamic_cast<CDlgBase*>(root))
      target = dlg->FindControl(controlName);
    else if (auto* c = dynamic_cast<CControlBase*>(root))
      target = c->FindControl(controlName);
  }
  int result = 0;
  if (target) {
    // Both directions are set: the object finds its handler for events, and the handler finds
    // controls through the object.
    target->SetDuiHandler(handler);
    handler->SetDuiObject(target);
    result = 1;
  } else if (!controlName.IsEmpty()) {
    DuiLogEvent(LOG_LEVEL_WARNING, L"RegisterHandler: no control %s; the handler stays unbound",
                (const wchar_t*)controlName);
  }
  // Comes after the binding so that OnInit can already look up controls. It also runs for a
  // handler that stayed unbound, whose FindControl then returns null.
  if (init) handler->OnInit();
  return result;
}

CDuiHandler* DuiSystem::GetDuiHandler(int index) {
  DuiSystem* s = Instance();
  if (!s) return nullptr;
  ListLock lock(&s->m_csLists);
  return (index >= 0 && index < (int)s->m_vecDuiHandler.size()) ? s->m_vecDuiHandler[index] : nullptr;
}

int DuiSystem::GetDuiHandlerCount() {
  DuiSystem* s = Instance();
  if (!s) return 0;
  ListLock lock(&s->m_csLists);
  return (int)s->m_vecDuiHandler.size();
}

LRESULT DuiSystem::CallAllHandlers(UINT uID, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) {
  DuiSystem* s = Instance();
  if (!s) return 0;
  // The handlers are called from a copy and without the lock, so they may register others or open
  // dialogs meanwhile.
  std::vector<CDuiHandler*> handlers;
  {
    ListLock lock(&s->m_csLists);
    handlers = s->m_vecDuiHandler;
  }
  LRESULT result = 0;
  for (auto* h : handlers) {
    if (!h->IsBindingAlive()) continue;
    LRESULT r = h->OnDuiMessage(uID, name, msg, wParam, lParam);
    // Every live handler gets the message even after one has answered. The first result other than
    // 0 is kept: answers 0, 5 and 7 give 5.
    if (!result) result = r;
  }
  return result;
}

// Asks only the handler registered first, which is the one the skin background calls below rely
// on.
LRESULT DuiSystem::CallFirstHandler(UINT uID, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam) {
  CDuiHandler* h = GetDuiHandler(0);
  return (h && h->IsBindingAlive()) ? h->OnDuiMessage(uID, name, msg, wParam, lParam) : 0;
}

// Routes an event by the first rule that fits: an action or a closing button, the skin chooser,
// the task thread, the nearest bound handler, and finally all handlers.
LRESULT DuiSystem::DispatchControlEvent(CControlBase* sender, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!sender || !Instance()) return 0;
  UINT id = sender->GetID();
  CString name = sender->GetName();
  CString action = sender->GetAction();
  int closeResult = 0;
  if (name == L"button.ok" || id == ID_BUTTON_OK)
    closeResult = IDOK;
  else if (name == L"button.cancel" || id == ID_BUTTON_CANCEL)
    closeResult = IDCANCEL;
  else if (name == L"button.yes" || id == ID_BUTTON_YES)
    closeResult = IDYES;
  else if (name == L"button.no" || id == ID_BUTTON_NO)
    closeResult = IDNO;
  // Such a sender swallows its other messages as well and returns 1 for them; only the button's
  // release does anything. An action takes precedence over closing.
  if (!action.IsEmpty() || closeResult) {
    // The toolkit performs these itself; no handler sees them.
    if (msg == MSG_BUTTON_UP) {
      CDlgBase* dlg = sender->GetParentDialog();
      if (!action.IsEmpty()) {
        if (dlg) dlg->DoAction(sender, DuiSystem::ParseDuiString(action));
      } else if (dlg && dlg->m_hWnd) {
        // Posting lets the sender finish its own event before the dialog closes.
        PostMessageW(dlg->m_hWnd, WM_DUI_CLOSE_DIALOG, (WPARAM)closeResult, 0);
      }
    }
    return 1;
  }
  // The skin's own skin chooser: "button.skin" opens "dlg_skin" when the skin has one.
  if (name == L"button.skin" && msg == MSG_BUTTON_UP && !GetXmlFile(L"dlg_skin").IsEmpty()) {
    ShowDuiDialog(L"dlg_skin", sender->GetParentDialog(), L"", TRUE);
    return 1;
  }
  // These go to all handlers on the task thread and not to the nearest one. The sender gets 0 at
  // once, since there is no answer yet.
  if (sender->IsTaskMsg()) {
    QueueActionTask(id, msg, wParam, lParam, name, L"", sender);
    return 0;
  }
  // Climbs from the sender through its parents to the first live handler. That handler's answer is
  // final, even when it is 0.
  for (CDuiObject* o = sender; o; o = o->GetParent()) {
    CDuiHandler* h = o->GetDuiHandler();
    if (h && h->IsBindingAlive()) return h->OnDuiMessage(id, name, msg, wParam, lParam);
  }
  return CallAllHandlers(id, name, msg, wParam, lParam);
}

// ---------------------------------------------------------------- timers

UINT DuiSystem::AddTimer(UINT interval, const CString& name, BOOL notify) {
  DuiSystem* s = Instance();
  if (!s) return 0;
  ListLock lock(&s->m_csLists);
  // A timer needs a window to run on, so without a listed dialog none is made and 0 is returned.
  if (s->m_vecDuiDialog.empty()) return 0;
  TimerInfo t;
  t.id = s->m_uNextTimerId++;
  t.interval = interval ? interval : 1;
  t.name = name;
  t.notify = notify;
  t.owner = s->m_vecDuiDialog.front();
  // Without a window the timer is only recorded; StartPendingTimers sets it once the owner has
  // one.
  if (t.owner->m_hWnd) {
    SetTimer(t.owner->m_hWnd, t.id, t.interval, nullptr);
    t.started = TRUE;
  }
  s->m_vecTimer.push_back(t);
  return t.id;
}

void DuiSystem::RemoveTimer(UINT timerId) {
  DuiSystem* s = Instance();
  if (!s) return;
  ListLock lock(&s->m_csLists);
  for (auto it = s->m_vecTimer.begin(); it != s->m_vecTimer.end(); ++it) {
    if (it->id == timerId) {
      // A timer that was never started has nothing to kill and is just taken off the list.
      if (it->started && it->owner->m_hWnd) KillTimer(it->owner->m_hWnd, it->id);
      s->m_vecTimer.erase(it);
      return;
    }
  }
}

BOOL DuiSystem::IsToolkitTimer(UINT timerId) const {
  for (const auto& t : m_vecTimer)
    if (t.id == timerId) return TRUE;
  return FALSE;
}

void DuiSystem::OnTimerTick(UINT timerId) {
  CString name;
  BOOL notify = FALSE, found = FALSE;
  {
    // The name is copied out so that the lock is free when handlers run; one of them may remove
    // this very timer.
    ListLock lock(&m_csLists);
    for (const auto& t : m_vecTimer)
      if (t.id == timerId) {
        name = t.name;
        notify = t.notify;
        found = TRUE;
      }
  }
  // A timer made without notify ticks without telling the handlers. An unknown id is ignored.
  if (!found || !notify) return;
  std::vector<CDuiHandler*> handlers;
  {
    ListLock lock(&m_csLists);
    handlers = m_vecDuiHandler;
  }
  for (auto* h : handlers)
    if (h->IsBindingAlive()) h->OnTimer(timerId, name);
}

void DuiSystem::StartPendingTimers(CDlgBase* dlg) {
  ListLock lock(&m_csLists);
  // Picks up timers added before the dialog had its window. The started flag makes a repeated call
  // harmless.
  for (auto& t : m_vecTimer)
    if (t.owner == dlg && !t.started && dlg->m_hWnd) {
      SetTimer(dlg->m_hWnd, t.id, t.interval, nullptr);
      t.started = TRUE;
    }
}

void DuiSystem::StopDialogTimers(CDlgBase* dlg) {
  ListLock lock(&m_csLists);
  for (auto it = m_vecTimer.begin(); it != m_vecTimer.end();) {
    if (it->owner == dlg) {
      if (it->started && dlg->m_hWnd) KillTimer(dlg->m_hWnd, it->id);
      // Erasing invalidates the iterator, so the loop goes on from the one returned. When the same
      // dialog is stopped again, nothing is left to match.
      it = m_vecTimer.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- task thread

void DuiSystem::QueueActionTask(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam, const CString& controlName,
                                const CString& action, CDuiObject*) {
  // Both texts are copied into the task, but wParam and lParam travel as plain numbers. A pointer
  // passed in them must stay valid until the task has run.
  auto* task = new ActionTask();
  task->uID = uID;
  task->msg = msg;
  task->wParam = wParam;
  task->lParam = lParam;
  task->name = controlName;
  task->action = action;
  QueueTask(task);
}

// Takes over the task in every case: without a thread to run it, it is deleted here and the caller
// must not use it again.
void DuiSystem::QueueTask(DuiVision::IBaseTask* task) {
  DuiSystem* s = Instance();
  if (!s || !s->m_pTaskThread) {
    delete task;
    return;
  }
  s->m_pTaskThread->Queue(task);
}

BOOL DuiSystem::WaitTaskQueueEmpty(DWORD timeoutMs) {
  DuiSystem* s = Instance();
  // Without a task thread nothing can be waiting, hence TRUE.
  return (s && s->m_pTaskThread) ? s->m_pTaskThread->WaitIdle(timeoutMs) : TRUE;
}

// ---------------------------------------------------------------- skin background

BOOL DuiSystem::GetSkinBackground(int& kind, int& value, CString& file) {
  kind = 0;
  value = 0;
  file.Empty();
  if (!GetDuiHandler(0)) return FALSE;
  // Message 1 asks for the kind and message 2 for its value. The answers are written through the
  // pointers passed along, which works because the handler is called directly and not posted to.
  if (!CallFirstHandler(ID_SKIN_WND, L"skin.wnd", 1, (WPARAM)&kind, 0)) return FALSE;
  // For kind 2 lParam points to a string, for the others to an int. A handler has to look at the
  // kind before it writes.
  if (kind == 2) return CallFirstHandler(ID_SKIN_WND, L"skin.wnd", 2, 2, (LPARAM)&file) != 0;
  return CallFirstHandler(ID_SKIN_WND, L"skin.wnd", 2, (WPARAM)kind, (LPARAM)&value) != 0;
}

void DuiSystem::SetSkinBackground(int kind, int value, const CString& file) {
  // For kind 2 the handler receives the address of this local copy, valid only during the call.
  // Other kinds pass the value itself in lParam.
  CString copy(file);
  CallFirstHandler(ID_SKIN_WND, L"skin.wnd", 3, (WPARAM)kind, kind == 2 ? (LPARAM)&copy : (LPARAM)value);
}

// ---------------------------------------------------------------- hand-over

namespace {

// The mark lies in the mapping beside the record: 0 means the record is waiting, 1 that it is
// taken or not ready yet.
volatile LONG* TakenMark(void* view) {
  return reinterpret_cast<volatile LONG*>(static_cast<char*>(view) + DUI_INTERPROCESS_TAKEN_OFFSET);
}

// The sender's lock, held while this object lives; Held() is false when the wait ran out.
class HandOverLock {
 public:
  explicit HandOverLock(DWORD waitMs) {
    m_lock = CreateMutexW(nullptr, FALSE, DUI_INTERPROCESS_SENDER_LOCK);
    // Without the lock object a hand-over still goes out; it only loses its guard against another.
    if (!m_lock) {
      // Held without being owned: sending goes ahead, and the destructor knows that there is no
      // mutex to release.
      m_held = true;
      return;
    }
    const DWORD result = WaitForSingleObject(m_lock, waitMs);
    // An abandoned mutex means that its last owner ended without releasing it. The wait still
    // grants ownership, so it counts as held.
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    m_owned = m_held;
  }
  ~HandOverLock() {
    if (m_owned) ReleaseMutex(m_lock);
    if (m_lock) CloseHandle(m_lock);
  }
  HandOverLock(const HandOverLock&) = delete;
  HandOverLock& operator=(const HandOverLock&) = delete;
  bool Held() const { return m_held; }

 private:
  HANDLE m_lock = nullptr;
  bool m_held = false;
  bool m_owned = false;
};

}  // namespace

BOOL DuiSystem::SendInstanceMessage(UINT msg, UINT appId, UINT extra, const CString& name, const CString& text,
                                    DWORD waitMs) {
  static_assert(sizeof(((DUI_INTERPROCESS_MSG*)nullptr)->wAppName) / sizeof(wchar_t) == 128, "name field");
  // The limits include the terminating zero, so 127 characters of name and 10239 of text are the
  // longest that fit. Checking first keeps the wcscpy calls below within their fields.
  if (name.GetLength() >= 128 || text.GetLength() >= 10240) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"SendInstanceMessage: name (%d) or text (%d characters) does not fit; nothing sent",
                name.GetLength(), text.GetLength());
    return FALSE;
  }
  // The text field alone takes more than 20 KB, so the record goes on the heap and not on the
  // stack.
  auto record = std::make_unique<DUI_INTERPROCESS_MSG>();
  memset(record.get(), 0, sizeof(*record));
  wcscpy(record->wAppName, name);
  record->uControlID = ID_INSTANCE_MESSAGE;
  record->uMsg = (int)msg;
  record->uAppID = (int)appId;
  record->uExtra = (int)extra;
  wcscpy(record->wInfo, text);

  // Measured from before the lock, so time spent waiting for another sender counts against waitMs.
  // The unsigned differences stay right when the tick count wraps.
  const DWORD start = GetTickCount();
  HandOverLock lock(waitMs);
  if (!lock.Held()) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"SendInstanceMessage: another hand-over held the mapping for %u ms; nothing sent",
                waitMs);
    return FALSE;
  }
  // The mapping lives only while a handle to it is open, so this function keeps it until the
  // record is taken or the time is up.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DUI_INTERPROCESS_MAPPING_SIZE,
                                      DUI_INTERPROCESS_MAPPING);
  if (!mapping) {
    DuiLogEvent(LOG_LEVEL_ERROR, L"SendInstanceMessage: no file mapping (%u)", GetLastError());
    return FALSE;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, DUI_INTERPROCESS_MAPPING_SIZE);
  if (!view) {
    CloseHandle(mapping);
    return FALSE;
  }
  volatile LONG* taken = TakenMark(view);
  InterlockedExchange(taken, 1);  // a late message meanwhile finds nothing to take
  memcpy(view, record.get(), sizeof(*record));
  // Only now is the record offered. Clearing the mark before the copy was complete would let a
  // receiver take half a record.
  InterlockedExchange(taken, 0);

  // Windows of this thread take the record while the broadcast is sent. A running instance
  // whose UI thread is busy takes it when it gets to the message, a later one posted again
  // while the record waits reaches a window made since; the record is taken once.
  const UINT message = RegisterWindowMessageW(DUI_APPLICATION_MESSAGE);
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, (WPARAM)appId, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &answer);
  DWORD posted = GetTickCount();
  // The compare-exchange of 0 with 0 changes nothing; it is an atomic read of the mark. The loop
  // looks every 20 ms and posts the message again every 500 ms.
  while (InterlockedCompareExchange(taken, 0, 0) == 0 && GetTickCount() - start < waitMs) {
    if (GetTickCount() - posted >= 500) {
      PostMessageW(HWND_BROADCAST, message, (WPARAM)appId, 0);
      posted = GetTickCount();
    }
    Sleep(20);
  }
  // Read once more after the loop, so a record taken in the last moment still counts as delivered.
  const BOOL delivered = InterlockedCompareExchange(taken, 0, 0) != 0;
  if (!delivered)
    DuiLogEvent(LOG_LEVEL_ERROR, L"SendInstanceMessage: no running instance took the hand-over in %u ms", waitMs);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return delivered;
}

BOOL DuiSystem::ReceiveInstanceMessage(WPARAM wParam) {
  DuiSystem* s = Instance();
  // The message is broadcast, so other applications' ids arrive here as well and are turned away
  // before the mapping is opened.
  if (!s || wParam != s->m_uAppId) return FALSE;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, DUI_INTERPROCESS_MAPPING);
  if (!mapping) return FALSE;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, DUI_INTERPROCESS_TAKEN_OFFSET + sizeof(LONG));
  if (!view) {
    CloseHandle(mapping);
    return FALSE;
  }
  std::unique_ptr<DUI_INTERPROCESS_MSG> record(new DUI_INTERPROCESS_MSG());
  // Copied before the mark is set, because the sender may drop the mapping as soon as it sees the
  // record taken.
  memcpy(record.get(), view, sizeof(DUI_INTERPROCESS_MSG));
  // The fields come from another process: terminate them before use.
  record->wAppName[127] = 0;
  record->wControlName[63] = 0;
  record->wInfo[10239] = 0;
  // Another application's record stays for its own; ours is taken by the first to get to it.
  const bool ours = GetConfig(L"appMutex") == record->wAppName;
  // Several windows can get the same broadcast, and the message is repeated. Only the call that
  // changes the mark from 0 to 1 goes on, so the handlers see a record once.
  const bool first = ours && InterlockedCompareExchange(TakenMark(view), 1, 0) == 0;
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  if (!first) return FALSE;
  // The sender has its answer already and does not wait for the handlers. The record is freed on
  // return, so a handler has to copy what it wants to keep.
  CallAllHandlers(ID_INSTANCE_MESSAGE, L"", (UINT)record->uMsg, (WPARAM)record->uAppID, (LPARAM)record.get());
  return TRUE;
}
