// Benchmark of the web view: time from loading a URL to loaded and drawn, and the time of one
// more paint, over several runs. Prints the figures; with --bmp FILE also writes the last frame.
// Usage: wke_home_bench URL [--runs N] [--width W] [--height H] [--bmp FILE]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wke.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps fractions: a duration of 1,500 microseconds gives 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls the view's load state and dispatches this thread's messages between polls. Returns false
// once timeoutMs has passed without a completed load.
bool PumpUntilLoaded(wkeWebView v, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!wkeIsLoadComplete(v)) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (Clock::now() > end) return false;
    // Waits on no handles, only for new input or 2 ms, so the loop neither spins nor notices a
    // finished load much later than it happened.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
  return true;
}

// Expects w * h pixels of 4 bytes, top row first. Rows of such pixels need no padding, so the bits
// go out in one write. If the file can't be opened, nothing is written and nothing is reported.
void WriteBmp(const wchar_t* path, const unsigned* bits, int w, int h) {
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  // A negative height marks the rows as top-down, matching the bitmap that wmain draws into.
  ih.biHeight = -h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes. A 900 x 560 frame then gives a
  // file of 54 + 2,016,000 bytes.
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + w * h * 4;
  FILE* f = _wfopen(path, L"wb");
  if (!f) return;
  fwrite(&fh, sizeof(fh), 1, f);
  fwrite(&ih, sizeof(ih), 1, f);
  fwrite(bits, 4, (size_t)w * h, f);
  fclose(f);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: wke_home_bench URL [--runs N] [--width W] [--height H] [--bmp FILE]\n");
    return 2;
  }
  std::wstring url = argv[1];
  int runs = 10, width = 900, height = 560;
  const wchar_t* bmpPath = nullptr;
  // Options come in pairs: a last one without a value is ignored, and an unknown one is skipped
  // with its value. The run count is held at 1 or more because report reads the first element and
  // divides by the size.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::wstring k = argv[i];
    if (k == L"--runs")
      runs = std::max(1, _wtoi(argv[i + 1]));
    else if (k == L"--width")
      width = _wtoi(argv[i + 1]);
    else if (k == L"--height")
      height = _wtoi(argv[i + 1]);
    else if (k == L"--bmp")
      bmpPath = argv[i + 1];
  }
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  unsigned* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap owns the memory behind bits. Painting into dc changes it in place, and WriteBmp
  // later reads it without a copy.
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  SelectObject(dc, bmp);

  wkeWebView view = wkeCreateWebView();
  wkeResize(view, width, height);
  std::vector<double> loaded, repaint;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    wkeLoadURL(view, url.c_str());
    if (!PumpUntilLoaded(view, 30000)) {
      fwprintf(stderr, L"run %d: not loaded within 30 s\n", r + 1);
      return 1;
    }
    wkePaint(view, dc, 0, 0);
    // GDI may batch drawing calls. Flushing puts their work inside the timed span and completes
    // the pixels before bits is read.
    GdiFlush();
    auto t1 = Clock::now();
    wkePaint(view, dc, 0, 0);
    GdiFlush();
    auto t2 = Clock::now();
    loaded.push_back(Ms(t1 - t0));
    repaint.push_back(Ms(t2 - t1));
  }
  // Takes the vector by value, so sorting leaves the caller's in run order.
  auto report = [](const wchar_t* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    wprintf(L"%-34ls runs %zu  min %7.1f ms  median %7.1f ms  mean %7.1f ms  max %7.1f ms\n", what, v.size(), v.front(),
            v[v.size() / 2], sum / v.size(), v.back());
  };
  wprintf(L"page: %ls (%dx%d, content height %d px)\n", url.c_str(), width, height, wkeGetContentHeight(view));
  report(L"navigate to loaded and drawn", loaded);
  report(L"one more paint", repaint);
  if (bmpPath) WriteBmp(bmpPath, bits, width, height);
  wkeDestroyWebView(view);
  wkeShutdown();
  return 0;
}
