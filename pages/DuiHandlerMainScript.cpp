// The home page's script functions and the main window handler's operations behind them: the
// state code of a package, downloads started by a page (straight on the download engine, listed
// in g_SoftDownloadList), and opening or installing a package from the page. All of it runs on
// the UI thread, where the web view calls the script functions; the list lock is taken around
// the list's searches and appends, before the download manager's own lock.
#include <cwchar>
#include <exception>
#include <memory>
#include <string>

#include "download/DownManager.h"
#include "pages/DuiHandlerMain.h"
#include "pages/InstallerPath.h"
#include "pages/RowControls.h"
#include "pages/ScriptBridge.h"
#include "platform/OrvLog.h"
#include "platform/wke.h"
#include "src/OtherFun.h"

namespace {

// ---- The program's calls ----

int ProgramGetSoftState(int softId) { return CompanionLibrary::Get().GetSoftState(softId); }
int ProgramQuerySoftList(const SoftQuery* query, SoftQueryResult* out) {
  return CompanionLibrary::Get().QuerySoftList(query, out);
}
int ProgramLaunchSoft(int key, int keyKind) { return CompanionLibrary::Get().LaunchSoft(key, keyKind); }
int ProgramRunInstaller(const wchar_t* path, int reserved, CompanionDoneCallback done) {
  return CompanionLibrary::Get().RunInstaller(path, reserved, done);
}
int ProgramQueryTaskInfo(XlTaskHandle task, XlTaskStatus* status) { return g_DownManager.QueryTaskInfo(task, status); }
// The engine's own calls, outside the download manager's lock: the manager does not know
// these tasks.
XlTaskHandle ProgramCreateTask(const XlTaskRequest* request) {
  CDownWrapper* engine = g_DownManager.GetDownWrapper();
  return engine && engine->XL_CreateTask ? engine->XL_CreateTask(request) : 0;
}
BOOL ProgramStartTask(XlTaskHandle task) {
  CDownWrapper* engine = g_DownManager.GetDownWrapper();
  return engine && engine->XL_StartTask ? engine->XL_StartTask(task) : FALSE;
}

const ScriptBridgeCalls kProgramCalls = {&ProgramGetSoftState, &ProgramQuerySoftList, &ProgramLaunchSoft,
                                         &ProgramRunInstaller, &ProgramQueryTaskInfo, &ProgramCreateTask,
                                         &ProgramStartTask};
const ScriptBridgeCalls* g_calls = &kProgramCalls;

// ---- Helpers ----

void WarnText(int line, const CString& text) { Warn("Vandrel", "[%s(%d)] %S", __FILE__, line, text.GetString()); }

// The first listed download of the package, in list order; null when none.
const SoftDownloadItem* FindListed(int softId) {
  for (const SoftDownloadItem& item : g_SoftDownloadList)
    if (item.softId == softId) return &item;
  return nullptr;
}

// The download folder as a path in the ANSI code page would give it back.
CString DownloadFolderThroughAnsi() { return WideToAnsiCString(ReadSettingDownLoadPath()); }

// A name that stays inside the folder it is joined with.
bool StaysInFolder(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// A web start that found its installer already in the download folder: listed without a task.
bool IsPresentInstaller(const SoftDownloadItem& item) { return item.taskHandle == 0 && !item.engineFileName.empty(); }

// A zero-terminated text of a fixed record field, whether or not the field holds a terminator.
CString FieldText(const wchar_t* field, size_t room) { return CString(field, static_cast<int>(wcsnlen(field, room))); }

// Copies text into a request field; false (field untouched) when text and terminator do not fit.
template <size_t N>
bool FillField(wchar_t (&field)[N], const std::wstring& text) {
  if (text.size() >= N) return false;
  wmemcpy(field, text.c_str(), text.size() + 1);
  return true;
}

CDuiHandlerMain* MainHandler() { return dynamic_cast<CDuiHandlerMain*>(DuiSystem::GetDuiHandler(0)); }

std::wstring ArgText(jsExecState es, int index) {
  const wchar_t* text = jsToStringW(es, jsArg(es, index));
  return text ? text : L"";
}

// ---- The script functions ----
// The web view calls them from wke.dll, which links a C++ runtime of its own: nothing thrown may
// go back through it. A failure is logged and the function answers as a failed call would.

template <typename Body>
jsValue GuardScriptFunction(const wchar_t* name, Body body, jsValue (*failed)()) {
  CString reason;
  try {
    return body();
  } catch (const std::exception& e) {
    reason = AnsiStringToWString(e.what()).c_str();
  } catch (...) {
    reason = L"未知异常";
  }
  CString text;
  text.Format(L"脚本函数 %s 出错：%s", name, reason.GetString());
  WarnText(__LINE__, text);
  return failed();
}

jsValue FailedStateCode() { return jsInt(0); }

// CheckSoftStat(softId, text, text, text, text, flag) -> state code.
jsValue __cdecl JsCheckSoftStat(jsExecState es) {
  return GuardScriptFunction(
      L"CheckSoftStat",
      [es] {
        const int softId = jsToInt(es, jsArg(es, 0));
        for (int i = 1; i <= 4; ++i) ArgText(es, i);
        jsToBoolean(es, jsArg(es, 5));
        CDuiHandlerMain* main = MainHandler();
        return jsInt(main ? main->GetSoftStateCode(softId) : 0);
      },
      &FailedStateCode);
}

// DownLoadSoft(softId, name, url, second url, md5, file name, text, number, flag).
jsValue __cdecl JsDownLoadSoft(jsExecState es) {
  return GuardScriptFunction(
      L"DownLoadSoft",
      [es] {
        SoftDownloadItem item;
        item.softId = jsToInt(es, jsArg(es, 0));
        item.name = ArgText(es, 1);
        item.downloadUrl = ArgText(es, 2);
        item.secondUrl = ArgText(es, 3);
        item.md5 = ArgText(es, 4);
        item.engineFileName = ArgText(es, 5);
        ArgText(es, 6);
        jsToInt(es, jsArg(es, 7));
        jsToBoolean(es, jsArg(es, 8));
        if (CDuiHandlerMain* main = MainHandler()) main->StartWebDownload(item);
        return jsUndefined();
      },
      &jsUndefined);
}

// ChangeSoftState(softId, six values that are not read).
jsValue __cdecl JsChangeSoftState(jsExecState es) {
  return GuardScriptFunction(
      L"ChangeSoftState",
      [es] {
        const int softId = jsToInt(es, jsArg(es, 0));
        if (CDuiHandlerMain* main = MainHandler()) main->ChangeSoftState(softId);
        return jsUndefined();
      },
      &jsUndefined);
}

}  // namespace

const ScriptBridgeCalls* SetScriptBridgeCalls(const ScriptBridgeCalls* calls) {
  const ScriptBridgeCalls* before = g_calls;
  g_calls = calls ? calls : &kProgramCalls;
  return before;
}

void CDuiHandlerMain::BindScriptFunctions() {
  jsBindFunction("CheckSoftStat", &JsCheckSoftStat, 6);
  jsBindFunction("DownLoadSoft", &JsDownLoadSoft, 9);
  jsBindFunction("ChangeSoftState", &JsChangeSoftState, 7);
}

int CDuiHandlerMain::GetSoftStateCode(int softId) {
  const int state = g_calls->getSoftState(softId);
  if (state == kSoftInstalled) return 1;
  if (state == kSoftUpdatable) return 2;
  if (state != kSoftNotInstalled) return 0;

  EnterCriticalSection(&m_csList);
  XlTaskStatus status;
  XlPrepareTaskStatus(&status);
  const SoftDownloadItem* item = FindListed(softId);
  // There is no task to ask about a present installer: it is as good as a finished download.
  const bool present = item && IsPresentInstaller(*item);
  if (item && !present) g_calls->queryTaskInfo(item->taskHandle, &status);
  LeaveCriticalSection(&m_csList);
  if (!item) return 0;
  if (present) return 5;
  switch (status.state) {
    case XL_STATE_FAILED:
      return 6;
    case XL_STATE_STOPPED:
      return 4;
    case XL_STATE_DOWNLOADING:
      return 3;
    case XL_STATE_FINISHED:
      return 5;
    case 8:
      return 0;
    // The engine's passing states would read as "finished" (5) and "failed" (6): a task that
    // is winding down is stopped, one between two runs downloads.
    case XL_STATE_STOPPING:
      return 4;
    case XL_STATE_STARTING:
      return 3;
    default:
      return status.state;
  }
}

void CDuiHandlerMain::StartWebDownload(SoftDownloadItem item) {
  item.saveFolder = ReadSettingDownLoadPath().GetString();

  // A text that does not fit its field of the engine's request is refused whole: cut short, a
  // URL or a file name would name something else.
  auto request = std::make_unique<XlTaskRequest>();
  XlPrepareTaskRequest(request.get());
  if (!FillField(request->url, item.downloadUrl) || !FillField(request->secondUrl, item.secondUrl) ||
      !FillField(request->fileName, item.engineFileName) || !FillField(request->saveDir, item.saveFolder)) {
    CString text;
    text.Format(L"网页下载 %d 未开始：地址、文件名或下载目录过长", item.softId);
    WarnText(__LINE__, text);
    return;
  }

  EnterCriticalSection(&m_csList);
  const bool listed = FindListed(item.softId) != nullptr;
  LeaveCriticalSection(&m_csList);
  if (listed) return;

  // The name comes from the page: it may only name a file inside the download folder.
  if (!StaysInFolder(item.engineFileName)) {
    CString text;
    text.Format(L"网页下载 %d 未开始：文件名 \"%s\" 不是下载目录中的文件", item.softId, item.engineFileName.c_str());
    WarnText(__LINE__, text);
    return;
  }

  // An installer already in the download folder with the expected MD5 is not fetched again.
  CString present;
  if (item.md5.size() >= 16 && MakeInstallerPath(DownloadFolderThroughAnsi(), item.engineFileName.c_str(), present) &&
      LocalFileExists(present)) {
    char narrow[MAX_PATH] = {};
    WideToMultiByteBuf(present, narrow, sizeof(narrow), CP_ACP);
    std::string md5;
    if (GetFileMd5Hex(narrow, md5) && _wcsicmp(std::wstring(md5.begin(), md5.end()).c_str(), item.md5.c_str()) == 0) {
      item.taskHandle = 0;
      EnterCriticalSection(&m_csList);
      g_SoftDownloadList.push_back(item);
      LeaveCriticalSection(&m_csList);
      Trace("Vandrel", "[%s(%d)] web download %d: %S is present, listed without a task", __FILE__, __LINE__,
            item.softId, present.GetString());
      return;
    }
  }

  // What the download list shows for it.
  SoftQuery query{};
  query.mode = kQueryBySoftId;
  query.first = 0;
  query.count = 1;
  query.list = kListCatalogue;
  query.id = item.softId;
  auto result = std::make_unique<SoftQueryResult>();
  *result = SoftQueryResult{};
  g_calls->querySoftList(&query, result.get());
  const SoftRecord& record = result->records[0];
  item.iconPath = FieldText(record.iconPath, _countof(record.iconPath));
  item.sizeText.Format(L"%.1f MB", static_cast<double>(record.size) / 1024.0 / 1024.0);
  item.scoreText.Format(L"%.1f 分", record.score / 10.0);
  item.description = FieldText(record.description, _countof(record.description));
  item.scoreImagePath = ScoreBandImage(record.score);

  EnterCriticalSection(&m_csList);
  const XlTaskHandle task = g_calls->createTask(request.get());
  if (task) {
    item.taskHandle = task;
    g_calls->startTask(task);
    g_SoftDownloadList.push_back(item);
  }
  LeaveCriticalSection(&m_csList);
  if (!task) {
    // The engine refuses anything but an http(s) URL and a plain file name, or has not loaded.
    CString text;
    text.Format(L"网页下载 %d 未开始：下载组件拒绝了 %s（文件名 \"%s\"）", item.softId, item.downloadUrl.c_str(),
                item.engineFileName.c_str());
    WarnText(__LINE__, text);
    return;
  }
  Trace("Vandrel", "[%s(%d)] web download %d: task %d for %S", __FILE__, __LINE__, item.softId, task,
        item.engineFileName.c_str());
}

void CDuiHandlerMain::ChangeSoftState(int softId) {
  const int code = GetSoftStateCode(softId);
  if (code == 1) {
    g_calls->launchSoft(softId, kLaunchBySoftId);
    return;
  }
  if (code != 5) return;
  const SoftDownloadItem* item = FindListed(softId);
  if (!item) return;
  // The engine's own name for the downloaded file, or the name of the installer found present;
  // the companion library runs it only when its SHA-256 is a catalogue package's.
  std::wstring file = item->engineFileName;
  if (!IsPresentInstaller(*item)) {
    XlTaskStatus status;
    XlPrepareTaskStatus(&status);
    g_calls->queryTaskInfo(item->taskHandle, &status);
    file = FieldText(status.fileName, _countof(status.fileName)).GetString();
  }
  CString path;
  if (!MakeInstallerPath(DownloadFolderThroughAnsi(), file.c_str(), path)) {
    CString text;
    text.Format(L"安装 %d 未开始：安装程序路径超过260个字符 %s", softId, file.c_str());
    WarnText(__LINE__, text);
    return;
  }
  g_calls->runInstaller(path, 0, nullptr);
}
