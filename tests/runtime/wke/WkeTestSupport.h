// What the web view tests share: running the message loop until a condition holds, and a
// 32-bit bitmap to draw a view into and read pixels back.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>

// Runs the message loop until cond holds or the time is up; false on time-out.
inline bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void PumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// A top-down 32-bit DIB selected into a memory DC, cleared to an unusual colour before drawing.
class Canvas {
 public:
  static constexpr unsigned kClear = 0x123456;
  Canvas(int w, int h) : m_w(w), m_h(h) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    m_bmp = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bmp);
  }
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bmp);
    DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Dc() const { return m_dc; }
  void Clear() { std::fill(m_bits, m_bits + m_w * m_h, kClear); }
  unsigned Rgb(int x, int y) const { return m_bits[y * m_w + x] & 0xFFFFFF; }
  int Count(unsigned rgb) const {
    int n = 0;
    for (int i = 0; i < m_w * m_h; ++i) n += (m_bits[i] & 0xFFFFFF) == rgb;
    return n;
  }

 private:
  int m_w, m_h;
  HDC m_dc;
  HBITMAP m_bmp;
  HGDIOBJ m_old;
  unsigned* m_bits = nullptr;
};
