// Places in the main window's client area, taken from the skin, for the end-to-end tests that
// click the pages and read their pixels.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/e2e/startup/AppRunner.h"
#include "tests/e2e/startup/Helpers.h"

namespace e2e {

// The page strip under the caption: 首页, 软件库, 软件升级, 软件卸载, 下载管理, tabs of 80.
inline POINT MainTab(int i) { return POINT{10 + 80 * i + 40, 49}; }

// The catalogue page at (10, 90): category tabs of 100 x 36, the grid 40 pixels below them with
// rows of 50, a row's action button at "-103, 20, -13, 52" of its last cell, and the page
// buttons in a row under the grid.
inline POINT CategoryTab(int i) { return POINT{10 + 100 * i + 50, 108}; }
constexpr int kGridTop = 166;
constexpr int kRowHeight = 50;
inline int RowTop(int row) { return kGridTop + kRowHeight * row; }
inline RECT ActionButton(int row) { return RECT{783, RowTop(row) + 20, 873, RowTop(row) + 52}; }
inline POINT PageButton(int k) { return POINT{250 + 54 + 4 + 30 * (k - 1) + 13, 615}; }

// The download page's own tabs (110 wide); its grid, and the uninstall page's, start here with
// rows of kRowHeight.
inline POINT DownloadTab(int i) { return POINT{10 + 110 * i + 55, 108}; }
constexpr int kListTop = 130;

// The home page's cards, three by two: a point on card i's button face beside its text, one on
// its badge beside the text, and the button's centre.
inline POINT ButtonFace(int i) { return POINT{233 + 280 * (i % 3), 354 + 176 * (i / 3)}; }
inline POINT BadgeFace(int i) { return POINT{57 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
// A point inside a card's 48-pixel icon, off the character drawn on it.
inline POINT IconFace(int i) { return POINT{64 + 280 * (i % 3), 256 + 176 * (i / 3)}; }
inline POINT ButtonCentre(int i) { return POINT{259 + 280 * (i % 3), 361 + 176 * (i / 3)}; }
// Their colours (site/home/home.css).
constexpr DWORD kButtonDownload = 0x2D8CF0;  // "下载" and "升级"
constexpr DWORD kButtonOpen = 0xFFFFFF;      // "打开" and "安装"
constexpr DWORD kButtonOff = 0xF0F2F5;       // no action, or no program behind the page
constexpr DWORD kBadgeNone = 0xEEF1F5;       // "未安装", also "已暂停" and the no-program text
constexpr DWORD kBadgeDone = 0xE4F0FE;       // "已下载", also "下载中"
constexpr DWORD kBadgeInstalled = 0xE3F6EA;  // "已安装"
constexpr DWORD kBadgeUpdate = 0xFFF2DB;     // "可升级"

// Waits until the card's badge and button show those colours; else says what they showed.
inline ::testing::AssertionResult CardShows(HWND main, int card, DWORD badge, DWORD button, DWORD timeoutMs) {
  Capture seen;
  const POINT b = BadgeFace(card), f = ButtonFace(card);
  if (WaitFor(
          [&] {
            seen = CaptureClient(main);
            return seen.width > 0 && ColourNear(seen.At(b.x, b.y), badge, 6) &&
                   ColourNear(seen.At(f.x, f.y), button, 6);
          },
          timeoutMs))
    return ::testing::AssertionSuccess();
  if (seen.width == 0) return ::testing::AssertionFailure() << "no capture";
  return ::testing::AssertionFailure() << "badge " << Hex(seen.At(b.x, b.y)) << ", button " << Hex(seen.At(f.x, f.y));
}

}  // namespace e2e
