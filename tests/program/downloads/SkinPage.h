// What the page tests share: a page control of the main window's skin, taken from the skin file
// itself, in a dialog of its own with its window made, on a toolkit of the tests' own.
#pragma once

#include <windows.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "platform/toolkit/DuiVision.h"

namespace skinpage {

// The children of the tab of that name in the skin's dlg_main.xml, inside a div of the same
// name (the page control the toolkit makes for a tab); empty when the skin has no such tab.
inline std::wstring PageXml(const char* skinFile, const char* tabName) {
  pugi::xml_document doc;
  if (!doc.load_file(skinFile)) return L"";
  pugi::xml_node tab = doc.find_node([&](pugi::xml_node n) {
    return std::string(n.name()) == "tab" && std::string(n.attribute("name").value()) == tabName;
  });
  if (!tab) return L"";
  std::ostringstream children;
  for (pugi::xml_node child : tab.children()) child.print(children, "", pugi::format_raw);
  std::string utf8 = std::string("<div name=\"") + tabName + "\" pos=\"0,0,-0,-0\">" + children.str() + "</div>";
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
  return wide;
}

// A shown 960 x 560 dialog holding the page; null when the page or the dialog cannot be made.
inline CDlgBase* MakePageDialog(const char* skinFile, const char* tabName) {
  const std::wstring page = PageXml(skinFile, tabName);
  if (page.empty()) return nullptr;
  CString xml;
  xml.Format(L"<?xml version=\"1.0\"?><dlg width=\"960\" height=\"560\" crbk=\"FFFFFF\"><body>%s</body></dlg>",
             page.c_str());
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(xml, nullptr, L"", FALSE, 0, TRUE);
  if (!dlg) return nullptr;
  dlg->Create(dlg->GetIDTemplate(), nullptr);
  dlg->ShowWindow(SW_SHOW);
  return dlg;
}

}  // namespace skinpage
