// DuiSystem: the toolkit's one object: the skin package and resource file, configuration,
// strings, fonts and images, the control-class list, the dialog and handler lists, timers, the
// task thread, the toolkit log and the hand-over between instances. Created by the program at
// start-up and deleted at shut-down; most operations are static and act on that instance.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/BaseTask.h"
#include "platform/toolkit/ControlClassInfo.h"
#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiHandler.h"

class SkinPackage;
class ImageCache;
class DuiLog;
class TaskThread;

struct DuiFontInfo {
  CString strFont;  // face, already resolved (ResolveFontFace)
  int nFontWidth = 12;
  int fontStyle = 0;  // Gdiplus::FontStyle bits
};

class DuiSystem {
 public:
  // hInst: the module whose resources hold the dialog template; langId 0: the system's default
  // language; resourceFile: a name containing ".ui" is the skin package in the executable's
  // folder, otherwise the resource file itself; appId: the application id of the hand-over;
  // templateId: the dialog template of every dialog; style: the current style (empty: from
  // the "cfg" entry "defaultStyle").
  DuiSystem(HINSTANCE hInst, DWORD langId = 0, CString resourceFile = L"", UINT appId = 0, UINT templateId = 0,
            CString style = L"");
  ~DuiSystem();
  DuiSystem(const DuiSystem&) = delete;
  DuiSystem& operator=(const DuiSystem&) = delete;

  static DuiSystem* Instance();
  static void DeleteInstance();

  // ---- control classes
  // Extra records of the program, appended after the toolkit's own by RegisterControlClasses.
  // Set before the toolkit is created.
  using ControlClassRegistrar = void (*)(DuiSystem& system);
  static void SetProgramControlClasses(ControlClassRegistrar registrar);
  void RegisterControlClasses();
  static void AddControlClass(ControlClassInfo* info);
  static CControlBase* CreateControlByTag(const wchar_t* tag, HWND hWnd, CDuiObject* parent);
  void ShutdownControlClasses();
  std::vector<ControlClassInfo*>& GetControlClasses() { return m_vecControlClass; }

  // ---- skin
  static CString GetConfig(const CString& name);
  static CString GetString(const CString& name);
  // Replaces every "[name]" whose name is a "str" entry.
  static CString ParseDuiString(const CString& text);
  static CString GetStyleText(const CString& name);
  // The file of an "img" entry; empty when none.
  static CString GetImageFile(const CString& name);
  // The file of an "xml" entry; empty when none.
  static CString GetXmlFile(const CString& name);
  // Face, size and style of a "font" entry; FALSE when none applies.
  static BOOL GetFontInfo(const CString& name, DuiFontInfo& info);
  static CString ResolveFontFace(const CString& face);
  static CString GetLanguage();
  static CString GetCurrentStyle();
  static CString GetOSName();
  // The XML text of a dialog, template or menu name; empty when it resolves to nothing.
  static CString LoadXmlText(const CString& name, BOOL isDialog = TRUE);
  // An image by path, from disk or the package; null when it cannot be loaded. Caller owns the
  // bitmap; a file is decoded once and later loads copy the stored pixels.
  static Gdiplus::Bitmap* LoadSkinImage(const CString& path, BOOL ecm = FALSE);
  static Gdiplus::Bitmap* LoadImageFromResource(UINT id, const wchar_t* type);
  // "skin:" name, a path with ".", or a numeric resource id; null when nothing loads.
  static Gdiplus::Bitmap* LoadImageReference(const CString& reference);
  // The bytes of a named file found as the skin's lookup rules say (image rules when
  // isImage, else XML rules); FALSE when found nowhere.
  static BOOL ReadSkinFile(const CString& path, std::string& data, BOOL isImage);
  static CString GetExePath();  // the executable's folder, ending in "\"; empty when it cannot be read whole
  HINSTANCE GetInstance() const { return m_hInst; }
  static UINT GetAppID();
  UINT GetTemplateID() const { return m_uTemplateId; }
  BOOL IsPackageOpen() const;
  SkinPackage* GetPackage() const { return m_pPackage.get(); }
  ImageCache* GetImageCache() const { return m_pImageCache.get(); }

  // ---- dialogs
  static CDlgBase* CreateDuiDialog(const CString& dlgName, CDuiObject* parent, const CString& name, BOOL modal = TRUE,
                                   UINT templateId = 0, BOOL addToList = TRUE);
  static int ShowDuiDialog(const CString& dlgName, CDuiObject* parent, const CString& name = L"", BOOL modal = TRUE);
  static void RemoveDuiDialog(CDlgBase* dlg);
  static CDlgBase* GetDuiDialog(const CString& name);
  static CDlgBase* GetDuiDialog(int index);
  static int GetDuiDialogCount();
  static BOOL IsDialogListed(CDlgBase* dlg);
  static void CreateNotifyDialog(const CString& dlgName, const CString& name = L"");
  // The notification dialog; its hidden window is made the first time it is asked for here, on
  // the UI thread.
  CDlgBase* GetNotifyDialog();

  // ---- handlers
  // Appends the handler (once), binds it to the control of that name under root (the root
  // itself for an empty name) and calls OnInit when asked. 0 when no control has the name.
  static int RegisterHandler(CDuiObject* root, CDuiHandler* handler, const CString& controlName = L"",
                             BOOL init = FALSE);
  static CDuiHandler* GetDuiHandler(int index);
  static int GetDuiHandlerCount();
  // Control event delivery: "action" controls, the OK/Cancel/Yes/No buttons, "taskmsg"
  // controls, the bound handler or nearest ancestor's, else every handler.
  static LRESULT DispatchControlEvent(CControlBase* sender, UINT msg, WPARAM wParam, LPARAM lParam);
  // OnDuiMessage of every live handler, in registration order.
  static LRESULT CallAllHandlers(UINT uID, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam);
  // OnDuiMessage of handler 0 only (skin-background requests).
  static LRESULT CallFirstHandler(UINT uID, const CString& name, UINT msg, WPARAM wParam, LPARAM lParam);

  // ---- timers
  static UINT AddTimer(UINT interval, const CString& name = L"", BOOL notify = TRUE);
  static void RemoveTimer(UINT timerId);
  void OnTimerTick(UINT timerId);
  void StartPendingTimers(CDlgBase* dlg);
  void StopDialogTimers(CDlgBase* dlg);
  BOOL IsToolkitTimer(UINT timerId) const;

  // ---- task thread
  // Queues an event that the task thread hands to every handler (then the action, if any,
  // runs on the UI thread).
  static void QueueActionTask(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam, const CString& controlName,
                              const CString& action, CDuiObject* parent);
  static void QueueTask(DuiVision::IBaseTask* task);
  // Waits (bounded) until the task thread has run everything queued so far; for tests.
  static BOOL WaitTaskQueueEmpty(DWORD timeoutMs);

  // ---- skin background (handler 0, "skin.wnd", uID 905)
  // Asks for the stored choice: kind 0 picture number, 1 colour (COLORREF), 2 file.
  static BOOL GetSkinBackground(int& kind, int& value, CString& file);
  static void SetSkinBackground(int kind, int value, const CString& file);

  // ---- hand-over between instances
  // Fills the shared record and broadcasts it, then keeps it until a running instance has taken
  // it (its UI thread may be busy, or its window not made yet), for at most waitMs. TRUE once
  // taken; FALSE when the name or text does not fit its field (nothing sent), the mapping cannot
  // be made, or nothing took the record in time.
  static BOOL SendInstanceMessage(UINT msg, UINT appId, UINT extra, const CString& name, const CString& text,
                                  DWORD waitMs = DUI_INTERPROCESS_WAIT);
  // The receiving side: a dialog calls it for the registered message; returns TRUE when the
  // record was for this application, not taken yet, and was delivered.
  static BOOL ReceiveInstanceMessage(WPARAM wParam);

  // ---- log
  void LogEvent(int level, const wchar_t* text);
  static CString GetLogFile();

  // Used by dialogs and controls.
  CRITICAL_SECTION* GetListLock() { return &m_csLists; }
  void OnDialogDestroyed(CDlgBase* dlg);

 private:
  void LoadResource();
  BOOL LoadResourceFile(const CString& path, int depth);
  void InitLog();

  static DuiSystem* s_pInstance;
  static ControlClassRegistrar s_pfProgramClasses;

  HINSTANCE m_hInst = nullptr;
  DWORD m_dwLangId = 0;
  CString m_strLanguage;
  CString m_strStyle;
  CString m_strResourceFile;
  UINT m_uAppId = 0;
  UINT m_uTemplateId = 0;
  ULONG_PTR m_gdiplusToken = 0;
  BOOL m_bComInit = FALSE;

  std::unique_ptr<SkinPackage> m_pPackage;
  std::unique_ptr<ImageCache> m_pImageCache;
  std::map<CString, CString> m_mapCfg;
  std::map<CString, CString> m_mapStyle;
  std::map<CString, CString> m_mapXml;
  std::map<CString, CString> m_mapImg;
  std::map<CString, CString> m_mapStr;
  std::map<CString, DuiFontInfo> m_mapFont;

  std::vector<ControlClassInfo*> m_vecControlClass;
  std::vector<CDlgBase*> m_vecDuiDialog;
  std::vector<CDuiHandler*> m_vecDuiHandler;
  CDlgBase* m_pNotifyDlg = nullptr;

  struct TimerInfo {
    UINT id = 0;
    UINT interval = 0;
    CString name;
    BOOL notify = TRUE;
    CDlgBase* owner = nullptr;
    BOOL started = FALSE;
  };
  std::vector<TimerInfo> m_vecTimer;
  UINT m_uNextTimerId = 1000;

  std::unique_ptr<TaskThread> m_pTaskThread;
  std::unique_ptr<DuiLog> m_pLog;
  CRITICAL_SECTION m_csLists;
};

// One line in the toolkit's log when level reaches "loglevel" (wide printf format; a CString
// argument is taken as its text).
void DuiLogEventText(int level, const wchar_t* format, ...);
template <class... Args>
void DuiLogEvent(int level, const wchar_t* format, Args&&... args) {
  DuiLogEventText(level, format, CStringVarArg(std::forward<Args>(args))...);
}
