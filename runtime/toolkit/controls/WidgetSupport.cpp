// Helpers the widget controls share (see WidgetSupport.h).
#include "runtime/toolkit/controls/WidgetSupport.h"

#include <algorithm>

#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiSystem.h"
#include "runtime/toolkit/DuiLog.h"

namespace DuiWidget {

namespace {
// Builds and tears down subtrees of controls for the widgets, and makes fonts and draws text for
// them. Removal unlinks a control from its parent, walks the subtree so that the dialog drops
// children before the control that holds them, and deletes last. Loading turns XML elements into
// controls, adds them to the parent and hands each its own element to read. Drawing chooses
// between GDI and GDI+ by the alpha of the colour.
void ForgetControlTree(CDlgBase* dlg, CControlBase* control) {
  for (CControlBase* c : control->GetControls()) ForgetControlTree(dlg, c);
  dlg->OnControlRemoved(control);
}
}  // namespace

void DestroyChildControl(CControlBase* parent, CControlBase* child) {
  if (!child) return;
  if (parent) {
    std::vector<CControlBase*>& list = parent->GetControls();
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }
  // Must come before the delete, because the walk reads the child lists of the subtree.
  if (CDlgBase* dlg = child->GetParentDialog()) ForgetControlTree(dlg, child);
  delete child;
}

int LoadChildControls(CControlBase* parent, pugi::xml_node node) {
  int made = 0;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    CString tag = DuiUtf8ToWide(child.name());
    CControlBase* control = DuiSystem::CreateControlByTag(tag, parent->GetHostHwnd(), parent);
    if (!control) {
      DuiLogUnknownElement(parent->GetClassTag(), parent->GetName(), tag);
      continue;
    }
    parent->AddControl(control);
    control->LoadXml(child, TRUE);
    made++;
  }
  return made;
}

void HideNativeWindows(CControlBase* control) {
  control->ShowNativeWindow(FALSE);
  for (CControlBase* c : control->GetControls()) HideNativeWindows(c);
}

Gdiplus::Font* MakeFont(const CString& face, int size, int style) {
  // Zero or negative sizes fall back to 12 pixels.
  Gdiplus::REAL px = (Gdiplus::REAL)(size > 0 ? size : 12);
  CString resolved = DuiSystem::ResolveFontFace(face);
  Gdiplus::Font* font = new Gdiplus::Font(resolved, px, style, Gdiplus::UnitPixel);
  // GDI+ constructors report failure through the status, so the failed object has to be deleted
  // before it is replaced.
  if (font->GetLastStatus() != Gdiplus::Ok) {
    delete font;
    font = new Gdiplus::Font(Gdiplus::FontFamily::GenericSansSerif(), px, style, Gdiplus::UnitPixel);
  }
  return font;
}

void DrawWidgetText(Gdiplus::Graphics& g, const wchar_t* text, const CRect& rc, const CString& face, int size,
                    int style, Gdiplus::ARGB color, UINT align, UINT valign, BOOL wrap) {
  if (!text || !*text || rc.IsRectEmpty() || !(color >> 24)) return;
  // Alpha of 0x80 and up goes to GDI with the alpha forced to full: 0xC0FF0000 is drawn as
  // 0xFFFF0000, while 0x40FF0000 stays translucent through GDI+.
  if ((color >> 24) >= 0x80) {
    if (HDC dc = g.GetHDC()) {
      DuiDrawTextGdi(dc, text, rc, face, size, style, color | 0xFF000000, align, valign, wrap);
      g.ReleaseHDC(dc);
      return;
    }
  }
  Gdiplus::Font* font = DuiGetCachedFont(face, size, style);
  Gdiplus::StringFormat format;
  DuiMakeStringFormat(format, align, valign, wrap);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  Gdiplus::RectF box((Gdiplus::REAL)rc.left, (Gdiplus::REAL)rc.top, (Gdiplus::REAL)rc.Width(),
                     (Gdiplus::REAL)rc.Height());
  g.DrawString(text, -1, font, box, &format, &brush);
}

}  // namespace DuiWidget
