// Row controls of the software pages (see RowControls.h).
#include "pages/RowControls.h"

#include "platform/toolkit/ControlBaseFont.h"

CControlBase* CreateRowControl(const wchar_t* tag, const wchar_t* name, const wchar_t* pos, const wchar_t* image,
                               BOOL hidden, BOOL mouseDown) {
  CControlBase* control = DuiSystem::CreateControlByTag(tag, nullptr, nullptr);
  if (!control) return nullptr;
  control->SetHidden(hidden);
  if (auto* font = dynamic_cast<CControlBaseFont*>(control); font && image) {
    font->SetImageCount(3);
    font->SetImage(image);
  }
  if (name) control->SetName(name);
  control->SetPos(pos, FALSE);
  if (mouseDown) control->EnableEventNotify(L"mouseldown");
  return control;
}
