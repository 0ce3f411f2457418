// The program's additions to every toolkit grid: the row record of GridRowFields, its nine
// setters, the progress band under each visible row and the row icon drawn at 48 x 48. The
// toolkit calls the hooks on the UI thread while it draws or fills a grid.
#include <algorithm>
#include <map>
#include <memory>

#include "controls/ControlClassRegistration.h"
#include "controls/GridRowFields.h"
#include "platform/toolkit/DuiSystem.h"

namespace {

constexpr Gdiplus::ARGB kProgressBandColor = 0x3200FF00;  // green at alpha 50: the row stays readable
constexpr int kRowIconSize = 48;

// A row icon scaled once to 48 x 48, premultiplied, in a memory DC that the system blends from.
class ScaledIcon {
 public:
  explicit ScaledIcon(Gdiplus::Bitmap* source) {
    Gdiplus::Bitmap scaled(kRowIconSize, kRowIconSize, PixelFormat32bppPARGB);
    if (scaled.GetLastStatus() != Gdiplus::Ok) return;
    {
      Gdiplus::Graphics g(&scaled);
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
      // Edge pixels are sampled from the image itself, not faded into the transparent outside.
      Gdiplus::ImageAttributes edges;
      edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
      g.DrawImage(source, Gdiplus::Rect(0, 0, kRowIconSize, kRowIconSize), 0, 0, (int)source->GetWidth(),
                  (int)source->GetHeight(), Gdiplus::UnitPixel, &edges);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kRowIconSize;
    info.bmiHeader.biHeight = -kRowIconSize;  // top-down, as GDI+ keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_dc || !m_bitmap || !bits) return;
    Gdiplus::BitmapData data = {};
    Gdiplus::Rect all(0, 0, kRowIconSize, kRowIconSize);
    data.Width = data.Height = kRowIconSize;
    data.Stride = kRowIconSize * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = bits;
    if (scaled.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                        &data) != Gdiplus::Ok)
      return;
    scaled.UnlockBits(&data);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~ScaledIcon() {
    if (m_dc && m_old) SelectObject(m_dc, m_old);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_dc) DeleteDC(m_dc);
  }
  ScaledIcon(const ScaledIcon&) = delete;
  ScaledIcon& operator=(const ScaledIcon&) = delete;
  BOOL Ready() const { return m_old != nullptr; }
  BOOL Draw(HDC dc, int x, int y) const {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return AlphaBlend(dc, x, y, kRowIconSize, kRowIconSize, m_dc, 0, 0, kRowIconSize, kRowIconSize, blend);
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

// The record behind each row: the pages' fields and the icon as drawn.
struct GridRowRecord : GridRowFields {
  std::shared_ptr<ScaledIcon> scaledIcon;
  const Gdiplus::Bitmap* scaledIconSource = nullptr;
};

GridRowData* CreateRowFields(CDuiGridCtrl&, GridRow&) { return new GridRowRecord; }

// The scaled copies of row icons, shared by the rows that show the same image and gone with
// the last of them. A grid's images outlive its rows, so a listed source is never a freed one.
// UI thread only.
std::shared_ptr<ScaledIcon> ScaleIcon(Gdiplus::Bitmap* source) {
  static std::map<const Gdiplus::Bitmap*, std::weak_ptr<ScaledIcon>> icons;
  auto it = icons.find(source);
  if (it != icons.end())
    if (std::shared_ptr<ScaledIcon> shared = it->second.lock()) return shared;
  for (auto i = icons.begin(); i != icons.end();) i = i->second.expired() ? icons.erase(i) : std::next(i);
  auto scaled = std::make_shared<ScaledIcon>(source);
  if (!scaled->Ready()) return nullptr;
  icons[source] = scaled;
  return scaled;
}

// One premultiplied pixel of the band's colour in a memory DC, stretched over the band by the
// system's blend, which is several times faster here than a translucent GDI+ fill. UI thread.
class BandPixel {
 public:
  BandPixel() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_dc || !m_bitmap || !bits) return;
    const DWORD alpha = kProgressBandColor >> 24;
    auto premultiplied = [&](int shift) { return ((kProgressBandColor >> shift) & 0xFF) * alpha / 255; };
    *static_cast<DWORD*>(bits) = alpha << 24 | premultiplied(16) << 16 | premultiplied(8) << 8 | premultiplied(0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~BandPixel() {
    if (m_dc && m_old) SelectObject(m_dc, m_old);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_dc) DeleteDC(m_dc);
  }
  BandPixel(const BandPixel&) = delete;
  BandPixel& operator=(const BandPixel&) = delete;
  BOOL Fill(HDC dc, int x, int y, int width, int height) const {
    if (!m_old) return FALSE;
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return AlphaBlend(dc, x, y, width, height, m_dc, 0, 0, 1, 1, blend);
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

// The band spans percent of the grid's width less the scroll bar's, from the row's left edge.
void DrawProgressBand(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow) {
  const GridRowFields* fields = FindGridRowFields(row);
  if (!fields || fields->progressPercent <= 0) return;
  int visibleWidth = std::max(0, (int)grid.GetRect().Width() - grid.GetGridScrollWidth());
  int width = std::min(100, fields->progressPercent) * visibleWidth / 100;
  if (width <= 0) return;
  static BandPixel pixel;
  HDC dc = g.GetHDC();
  BOOL done = dc && pixel.Fill(dc, rcRow.left, rcRow.top, width, grid.GetRowHeight());
  if (dc) g.ReleaseHDC(dc);
  if (done) return;
  Gdiplus::SolidBrush band(kProgressBandColor);
  g.FillRectangle(&band, (int)rcRow.left, (int)rcRow.top, width, grid.GetRowHeight());
}

// A row's own image (the package icon) is scaled to 48 x 48 whatever its size; the first
// column's content starts after the image's own width, as the toolkit places it.
BOOL DrawRowIcon(CDuiGridCtrl& grid, Gdiplus::Graphics& g, const GridRow& row, const CRect& rcRow, int imageLeft,
                 int& contentLeft) {
  if (!row.pImage) return FALSE;
  int width = (int)row.pImage->GetWidth();
  int height = (int)row.pImage->GetHeight();
  int rowHeight = grid.GetRowHeight();
  int top = (height * 2 > rowHeight || grid.GetRowVAlign() == VAlign_Middle)
                ? (int)rcRow.top + (rowHeight - kRowIconSize) / 2 + 1
                : (int)rcRow.top + 3;
  contentLeft = imageLeft + width + 3;
  const Gdiplus::Rect dest(imageLeft, top, kRowIconSize, kRowIconSize);
  // The scaled copy is made on the first drawing and kept with the row.
  auto* record = const_cast<GridRowRecord*>(dynamic_cast<const GridRowRecord*>(row.pProgramData.get()));
  if (record && record->scaledIconSource != row.pImage) {
    record->scaledIcon = ScaleIcon(row.pImage);
    record->scaledIconSource = row.pImage;
  }
  if (record && record->scaledIcon) {
    HDC dc = g.GetHDC();
    BOOL done = dc && record->scaledIcon->Draw(dc, imageLeft, top);
    if (dc) g.ReleaseHDC(dc);
    if (done) return TRUE;
  }
  Gdiplus::ImageAttributes edges;
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  g.DrawImage(row.pImage, dest, 0, 0, width, height, Gdiplus::UnitPixel, &edges);
  return TRUE;
}

const GridProgramHooks kGridAdditionHooks = {&CreateRowFields, &DrawProgressBand, &DrawRowIcon};

// The row's record for a setter; FALSE and a log line for a row that does not exist.
template <class T>
BOOL SetRowField(CDuiGridCtrl& grid, int row, T GridRowFields::*field, const T& value, const wchar_t* setter) {
  GridRow* record = grid.GetRowRecord(row);
  GridRowFields* fields = GetGridRowFields(record);
  if (!fields) {
    if (!record)
      DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: %s: row %d out of range (%d rows)", grid.GetName(), setter, row,
                  grid.GetRowCount());
    else
      DuiLogEvent(LOG_LEVEL_WARNING, L"gridctrl %s: %s: row %d carries another record", grid.GetName(), setter, row);
    return FALSE;
  }
  fields->*field = value;
  return TRUE;
}

}  // namespace

const GridProgramHooks& GetGridAdditionHooks() { return kGridAdditionHooks; }

GridRowFields* GetGridRowFields(GridRow* row) {
  if (!row) return nullptr;
  if (!row->pProgramData) row->pProgramData.reset(new GridRowRecord);
  return dynamic_cast<GridRowFields*>(row->pProgramData.get());
}

const GridRowFields* FindGridRowFields(const GridRow& row) {
  return dynamic_cast<const GridRowFields*>(row.pProgramData.get());
}

BOOL CDuiGridCtrl::SetRowUrl(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::downloadUrl, text, L"SetRowUrl");
}
BOOL CDuiGridCtrl::SetRowIconPath(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::iconPath, text, L"SetRowIconPath");
}
BOOL CDuiGridCtrl::SetRowSizeText(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::sizeText, text, L"SetRowSizeText");
}
BOOL CDuiGridCtrl::SetRowScoreText(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::scoreText, text, L"SetRowScoreText");
}
BOOL CDuiGridCtrl::SetRowDescription(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::description, text, L"SetRowDescription");
}
BOOL CDuiGridCtrl::SetRowScoreImage(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::scoreImagePath, text, L"SetRowScoreImage");
}
BOOL CDuiGridCtrl::SetRowSoftId(CString text, int row) {
  return SetRowField(*this, row, &GridRowFields::softIdText, text, L"SetRowSoftId");
}
BOOL CDuiGridCtrl::SetRowValue(int value, int row) {
  return SetRowField(*this, row, &GridRowFields::packageKey, value, L"SetRowValue");
}
BOOL CDuiGridCtrl::SetRowTaskId(int value, int row) {
  return SetRowField(*this, row, &GridRowFields::taskId, value, L"SetRowTaskId");
}
