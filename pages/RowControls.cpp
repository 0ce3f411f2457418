// Row controls of the software pages (see RowControls.h).
#include "pages/RowControls.h"

#include "platform/toolkit/ControlBaseFont.h"

// Builds one control for a grid cell from its tag and settings, and picks the picture for a score.
// The image settings apply only to controls that derive from CControlBaseFont; for others the
// image is ignored. The new control is returned without being attached to anything here, so the
// caller has to place it.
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

CString ScoreBandImage(int score) {
  // A score of 87 gives band 8 and "81-90.png"; 90 gives band 9 and "91-100.png"; 100 gives band
  // 10, which is out of range and takes the last image.
  const int band = score / 10;  // toward zero: -1 to -9 are band 0
  CString path;
  if (band < 0 || band > 9)
    path = L"skins\\Vandrel\\point\\91-100.png";
  else
    path.Format(L"skins\\Vandrel\\point\\%d-%d.png", band * 10 + 1, band * 10 + 10);
  return path;
}
