// SoftDownloadItem: one download the user started, from a page or from a home-page script, as
// the download list shows it; g_SoftDownloadList holds them all in the order of their start and
// is never shortened. UI thread only.
#pragma once

#include <list>
#include <string>

#include "platform/framework/String.h"

struct SoftDownloadItem {
  int softId = 0;
  std::wstring name;           // text of the download list row
  std::wstring md5;            // expected MD5 (web starts)
  std::wstring engineFileName; // installer file name (web starts)
  std::wstring saveFolder;
  std::wstring secondUrl;      // web starts
  std::wstring downloadUrl;    // web starts
  int taskHandle = 0;          // download engine task; 0 = none
  CString iconPath;
  CString scoreText;
  CString sizeText;
  CString description;
  CString scoreImagePath;
  CString rowId;               // "id_%d_%d" of the starting page's row; empty for web starts
};

extern std::list<SoftDownloadItem> g_SoftDownloadList;
