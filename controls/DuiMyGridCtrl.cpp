// CDuiMyGridCtrl: the toolkit grid's defaults (row height 50, no header, "bk-transparent" 30,
// grid tips on) are the makers' grid's too; only the title face is resolved at construction.
#include "controls/DuiMyGridCtrl.h"

#include "platform/toolkit/DuiSystem.h"

DUI_IMPLEMENT_CONTROL_CLASS(CDuiMyGridCtrl, CDuiGridCtrl)

CDuiMyGridCtrl::CDuiMyGridCtrl(HWND hWnd, CDuiObject* parent) : CDuiGridCtrl(hWnd, parent) {
  m_strTitleFont = DuiSystem::ResolveFontFace(L"");
}
