// What the tree-list tests share: image strips whose frames are solid colours (so that a pixel
// tells which frame was drawn), a resource file naming them, and a tree in a shown dialog.
#pragma once

#include <memory>
#include <string>

#include "WidgetFixture.h"
#include "controls/DuiMyTreeCtrl.h"

namespace treetest {

// Frame i of every test strip is filled with kFrameColors[i] (0xRRGGBB).
extern const unsigned kFrameColors[8];

// The image files, in a folder of their own.
struct TreeImages {
  TreeImages();
  testskin::TempFolder folder;
  CString check;      // 96 x 16: six 16 x 16 frames
  CString toggle;     // 96 x 16: six 16 x 16 frames
  CString collapse;   // 96 x 12: eight 12 x 12 frames
  CString separator;  // 40 x 2, grey
  CString icon24;     // 24 x 24, solid
  CString icon32;     // 32 x 32, solid
  CString strip;      // 40 x 10: four 10 x 10 frames, the tree's own image strip
};

// A resource file with "img" entries "check", "toggle", "collapse", "sep", "icon24" for the
// images and the fonts "title" (14 px, bold) and "default" (12 px).
std::string TreeResource(const TreeImages& images);

// A tree named "tree" inside a 400 x 300 dialog. attributes go into the "mytreectrl" element,
// children inside it; the tree fills the dialog unless attributes give a "pos". around, when
// given, is the dialog body with "%TREE%" where the tree goes. Without a window the dialog is
// laid out and drawn once off screen (enough for the model and for drawing at pixels).
// "%ICON32%" in children stands for the path of images.icon32.
class TreeDialog {
 public:
  explicit TreeDialog(const std::wstring& attributes, const std::wstring& children = L"", bool window = true,
                      const std::wstring& around = L"");
  ~TreeDialog();
  TreeImages images;
  std::unique_ptr<widgets::DialogFixture> fx;
  CDuiMyTreeCtrl* tree = nullptr;
  testskin::RecordingHandler* handler = nullptr;  // bound to the dialog's root; owned by the toolkit
  // Events of the tree itself, as the handler received them.
  size_t Count(UINT msg) { return handler->Count(L"tree", msg); }
  const testskin::Received* Last(UINT msg) const;
  // Paints the dialog now, then reads pixels of that painting (0xRRGGBB).
  void Render() { fx->Render(); }
  unsigned Pixel(int x, int y) { return fx->Pixel(x, y); }
};

// Adds n rows under parent, ids "<prefix><i>", each with a title in cell 0.
void AddRows(CDuiMyTreeCtrl* tree, int parent, int n, const wchar_t* prefix);

}  // namespace treetest
