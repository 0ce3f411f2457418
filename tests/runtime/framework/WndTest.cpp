// CWnd and CDialog: the modal loop ends with the given result, a nested loop leaves the outer one
// running, the host template exists without resources, and colour messages are reflected.
#include <gtest/gtest.h>

#include "platform/framework/Afx.h"

namespace {

class PostingDialog : public CDialog {
 public:
  int endWith = 0;
  CRect created;
  BOOL OnInitDialog() override {
    GetWindowRect(&created);
    PostMessage(WM_APP, 0, 0);
    return TRUE;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_APP) {
      EndDialog(endWith);
      return 0;
    }
    return CDialog::WindowProc(msg, w, l);
  }
};

class ColouredEdit : public CEdit {
 public:
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  int asked = 0;
  ~ColouredEdit() override { DeleteObject(brush); }
  HBRUSH CtlColor(HDC hdc, UINT) override {
    ++asked;
    SetBkColor(hdc, RGB(1, 2, 3));
    return brush;
  }
};

struct Nest {
  CDialog* outer;
  int* innerResult;
};

void CALLBACK RunInnerDialog(HWND h, UINT, UINT_PTR id, DWORD) {
  KillTimer(h, id);
  auto* n = reinterpret_cast<Nest*>(GetPropW(h, L"nest"));
  PostingDialog inner;
  inner.m_templateId = 102;
  inner.endWith = 5;
  *n->innerResult = (int)inner.DoModal();
  n->outer->EndModalLoop(9);
}

}  // namespace

TEST(CDialog, ModalLoopEndsWithTheResult) {
  PostingDialog dlg;
  dlg.m_templateId = 102;
  dlg.endWith = 42;
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // The in-memory host template: 159 x 70 dialog units, so the window is wider than tall.
  EXPECT_GT(dlg.created.Width(), dlg.created.Height());
  PostingDialog again;
  again.m_templateId = 102;
  again.endWith = IDCANCEL;
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

TEST(CWnd, NestedModalLoopsEndInOrder) {
  CDialog outer(102);
  ASSERT_TRUE(outer.Create(102));
  int innerResult = 0;
  Nest nest{&outer, &innerResult};
  // A timer on the outer window runs the inner modal dialog, then ends the outer loop.
  SetTimer(outer.m_hWnd, 1, 10, &RunInnerDialog);
  SetPropW(outer.m_hWnd, L"nest", &nest);
  EXPECT_EQ(outer.RunModalLoop(), 9);
  EXPECT_EQ(innerResult, 5);
  RemovePropW(outer.m_hWnd, L"nest");
  outer.DestroyWindow();
}

TEST(CEdit, ReflectedColourMessageReachesTheEdit) {
  CDialog host(102);
  ASSERT_TRUE(host.Create(102));
  ColouredEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(0, 0, 100, 20), host.m_hWnd, 1001));
  HDC dc = GetDC(edit.m_hWnd);
  LRESULT brush = SendMessageW(host.m_hWnd, WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)edit.m_hWnd);
  ReleaseDC(edit.m_hWnd, dc);
  EXPECT_EQ((HBRUSH)brush, edit.brush);
  EXPECT_GE(edit.asked, 1);
  edit.SetWindowText(L"文本");
  EXPECT_EQ(edit.GetWindowText(), L"文本");
  edit.DestroyWindow();
  host.DestroyWindow();
}

TEST(CWinApp, EntryRunsInitInstanceAndEnds) {
  struct App : CWinApp {
    int inits = 0;
    BOOL InitInstance() override {
      ++inits;
      SetRegistryKey(L"Vandrel");
      return FALSE;
    }
  } app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxWinMain(GetModuleHandleW(nullptr), L"", SW_SHOW), 0);
  EXPECT_EQ(app.inits, 1);
  EXPECT_EQ(app.GetRegistryKey(), L"Vandrel");
}
