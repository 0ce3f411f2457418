// What the tree-list tests share (see TreeFixture.h).
#include "TreeFixture.h"

#include "controls/ControlClassRegistration.h"
#include "platform/toolkit/DuiVision.h"

namespace treetest {

// Tests compare painted pixels with these entries by index, so their order matters. Eight entries
// cover the longest strip, the collapse image, without repeating a colour.
const unsigned kFrameColors[8] = {0xFF0000, 0x00C000, 0x0000FF, 0xC0C000, 0xC000C0, 0x00C0C0, 0x804000, 0x400080};

namespace {

// The column alone picks the colour: with 12 pixel frames, x = 30 gives 30 / 12 = 2, so the pixel
// belongs to frame 2 and is 0x0000FF.
std::string Strip(int frames, int frameWidth, int height) {
  return testskin::MakeBmp(frames * frameWidth, height,
                           [frameWidth](int x, int) { return kFrameColors[(x / frameWidth) % 8]; });
}

std::string Utf8Of(const CString& s) { return testskin::Utf8(s); }

}  // namespace

TreeImages::TreeImages() {
  auto write = [this](const wchar_t* name, const std::string& bytes) {
    CString path = folder.Path(name);
    testskin::WriteFile(path, bytes);
    return path;
  };
  check = write(L"check.bmp", Strip(6, 16, 16));
  toggle = write(L"toggle.bmp", Strip(6, 16, 16));
  collapse = write(L"collapse.bmp", Strip(8, 12, 12));
  separator = write(L"sep.bmp", testskin::MakeBmp(40, 2, [](int, int) { return 0x808080u; }));
  icon24 = write(L"icon24.bmp", testskin::MakeBmp(24, 24, [](int, int) { return 0x3366CCu; }));
  icon32 = write(L"icon32.bmp", testskin::MakeBmp(32, 32, [](int, int) { return 0xCC6633u; }));
  strip = write(L"strip.bmp", Strip(4, 10, 10));
}

// The 32 pixel icon and the tree's own strip get no entry here; tests reach those two by file path
// instead.
std::string TreeResource(const TreeImages& images) {
  return "<root>"
         "<res type=\"img\" name=\"check\" file=\"" +
         Utf8Of(images.check) +
         "\"/>"
         "<res type=\"img\" name=\"toggle\" file=\"" +
         Utf8Of(images.toggle) +
         "\"/>"
         "<res type=\"img\" name=\"collapse\" file=\"" +
         Utf8Of(images.collapse) +
         "\"/>"
         "<res type=\"img\" name=\"sep\" file=\"" +
         Utf8Of(images.separator) +
         "\"/>"
         "<res type=\"img\" name=\"icon24\" file=\"" +
         Utf8Of(images.icon24) +
         "\"/>"
         "<res type=\"font\" name=\"title\" font=\"\" size=\"14\" bold=\"true\"/>"
         "<res type=\"font\" name=\"default\" font=\"\" size=\"12\"/>"
         "<res type=\"str\" name=\"GROUP\" value=\"分组\"/>"
         "</root>";
}

TreeDialog::TreeDialog(const std::wstring& attributes, const std::wstring& children, bool window,
                       const std::wstring& around) {
  InstallProgramControls();  // as start-up does, before the toolkit is made
  std::wstring pos = attributes.find(L" pos=") == std::wstring::npos ? L" pos=\"0,0,-0,-0\"" : L"";
  std::wstring inside = children;
  // The 8 is the length of "%ICON32%". The search restarts from the beginning after each
  // replacement until no marker is left, so children may use it several times.
  for (size_t at; (at = inside.find(L"%ICON32%")) != std::wstring::npos;)
    inside.replace(at, 8, std::wstring(images.icon32));
  std::wstring treeXml = L"<mytreectrl name=\"tree\"" + pos + L" " + attributes + L">" + inside + L"</mytreectrl>";
  std::wstring body = treeXml;
  if (!around.empty()) {
    // A given around must contain "%TREE%", whose length is the 6 below; the text on both sides of
    // it is kept.
    size_t at = around.find(L"%TREE%");
    body = around.substr(0, at) + treeXml + around.substr(at + 6);
  }
  fx.reset(new widgets::DialogFixture(body, 400, 300, TreeResource(images), window));
  // With no dialog, tree and handler stay null, so tests check tree before they use anything else.
  if (!fx->dlg) return;
  if (!window) fx->Render();
  tree = fx->Find<CDuiMyTreeCtrl>(L"tree");
  // Registered only once the dialog exists, so messages sent while it was being created are not
  // among the recorded ones.
  handler = new testskin::RecordingHandler;
  DuiSystem::RegisterHandler(fx->dlg, handler, L"", FALSE);
}

TreeDialog::~TreeDialog() { fx.reset(); }

// Searches from the newest message back and skips those of other controls. The result is null when
// the tree sent no such message, and otherwise points into the handler's own record.
const testskin::Received* TreeDialog::Last(UINT msg) const {
  for (auto it = handler->messages.rbegin(); it != handler->messages.rend(); ++it)
    if (it->name == L"tree" && it->msg == msg) return &*it;
  return nullptr;
}

// The id doubles as the title: prefix "c" with n = 10 gives c0 to c9. The caller updates the
// control afterwards.
void AddRows(CDuiMyTreeCtrl* tree, int parent, int n, const wchar_t* prefix) {
  for (int i = 0; i < n; i++) {
    CString id;
    id.Format(L"%s%d", prefix, i);
    tree->InsertNode(parent, id, id, FALSE, -1, 0, L"", -1, L"", -1, 0);
  }
}

}  // namespace treetest
