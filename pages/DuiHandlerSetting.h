// CDuiHandlerSetting: the handler of the settings dialog "dlg_setting", where the user sees,
// opens, picks and saves the download folder. The folder itself lives in Setting.xml; this
// dialog only shows it and writes it back.
#pragma once

#include <windows.h>
// clang-format off
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include "platform/toolkit/DuiSystem.h"
#include "src/SmallWString.h"

class CDuiHandlerSetting : public CDuiHandler {
 public:
  CDuiHandlerSetting() = default;
  ~CDuiHandlerSetting() override = default;
  // Shows the saved folder in "edit.path".
  BOOL OnInit() override;
  LRESULT OnDuiMessage(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT /*timerId*/, CString /*timerName*/) override {}

  void SetDialog(CDlgBase* dlg) { m_pDlg = dlg; }
  // The folder picked or defaulted during this opening; empty at first.
  const CSmallWString& GetFolder() const { return m_folder; }

  // Operations of the dispatch table, each on a click (code 2); each answers 1.
  LRESULT OpenSavedFolder(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);    // "opendir"
  LRESULT ChooseFolder(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);       // "button.choose"
  LRESULT TakeDefaultFolder(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);  // "default_dir"
  LRESULT SaveAndClose(UINT uID, CString name, UINT msg, WPARAM wParam, LPARAM lParam);       // "button.sure"

  // The system's side of the dialog: the folder browser, the file browser and message boxes.
  // Tests put their own in place; null restores the system's. Returns the ones before.
  struct SystemCalls {
    PIDLIST_ABSOLUTE (*browseForFolder)(BROWSEINFOW* info);
    void (*openFolder)(const wchar_t* folder);
    void (*showMessage)(HWND owner, const wchar_t* text, const wchar_t* caption);
  };
  static const SystemCalls* SetSystemCalls(const SystemCalls* calls);

  // The folder browser's callback: preselects g_SettingBrowseFolder when it opens and shows the
  // selected folder's path as its status text. Always 0.
  static int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);
  // Why the folder cannot be stored in Setting.xml and handed to the download manager whole;
  // empty when it can (the empty folder included).
  static CString WhyFolderCannotBeStored(const wchar_t* folder);
  // The free-space hint in the toolkit's text mark-up for so many free gigabytes.
  static CString FreeSpaceHintText(double gigabytes);
  // The free gigabytes of the drive that the folder text names; 0 when unknown.
  static double FreeGigabytesOfFolderDrive(const wchar_t* folder);

  // Control names of the skin.
  static constexpr const wchar_t* kPathEdit = L"edit.path";
  static constexpr const wchar_t* kFreeSpaceText = L"text.freespace";

 private:
  void ShowFolder(const wchar_t* folder);
  void ShowFreeSpaceHint();
  // Writes Setting.xml and hands the folder to the download manager; false, after saying so, when
  // the file does not hold it afterwards.
  bool SaveFolder(const CString& folder);
  // The reason why a folder is not taken and what that means, in a message box over the dialog.
  void RefuseFolder(const CString& reason, const wchar_t* outcome);

  CDlgBase* m_pDlg = nullptr;  // the dialog served; set by the opener before the dialog runs
  CSmallWString m_folder;      // picked with the browser or taken as default in this opening
};

// The folder that the settings dialog's folder browser preselects; process-wide, kept across
// openings of the dialog (defined with the program's other globals).
extern CSmallWString g_SettingBrowseFolder;
