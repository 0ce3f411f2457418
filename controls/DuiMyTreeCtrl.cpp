// CDuiMyTreeCtrl: the tree-list's model, skin loading, layout, drawing and mouse input. Runs on
// the UI thread only; a cell's link action is handed to the toolkit's task thread as texts and
// numbers.
//
// ---- construction and attributes
// ---- loading from the skin description
// ---- queries
// ---- changing nodes
// ---- cells and columns
// ---- the page's row values
// ---- layout
// ---- drawing
// ---- hit tests and mouse input
// ---- tooltips
#include "controls/DuiMyTreeCtrl.h"

#include <algorithm>

#include "controls/TreePainter.h"
#include "platform/toolkit/DlgBase.h"
#include "platform/toolkit/DuiScroll.h"
#include "platform/toolkit/DuiSystem.h"

namespace {

// OnControlMessage recognises the scroll bar by this id, so a control embedded in a cell must not
// use it.
const UINT kScrollBarId = 1;
const Gdiplus::ARGB kProgressColor = 0x3200FF00;  // green at alpha 50

// A node's or item's "image" attribute: a "skin:" name is resolved first; a text with "." is a
// file, any other non-empty text an index into the tree's image strip.
void ParseImageAttribute(const CString& value, CString& path, int& index) {
  // Both results are reset first, so at most one is set on return: "a.png" gives a path and index
  // -1, "3" an empty path and index 3, an empty text neither.
  path.Empty();
  index = -1;
  CString text = value;
  // The resolved name goes through the same test, so a skin name may stand for a file or for an
  // index.
  if (text.Left(5) == L"skin:") text = DuiSystem::GetImageFile(text.Mid(5));
  if (text.Find(L'.') >= 0)
    path = text;
  else if (!text.IsEmpty())
    index = DuiStringToInt(text);
}

// Returns a shifted copy, because OffsetRect changes its object; the hit tests use it to bring
// stored rectangles to their place in the dialog.
CRect Moved(const CRect& rc, int dx, int dy) {
  CRect moved = rc;
  moved.OffsetRect(dx, dy);
  return moved;
}

}  // namespace

// ---------------------------------------------------------------- construction and attributes

CDuiMyTreeCtrl::CDuiMyTreeCtrl(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {
  m_bRresponse = TRUE;
  m_bDblClk = TRUE;  // a second click arrives as a double click
  m_clrText = 0xE1404040;
  m_titleFontFace = DuiSystem::ResolveFontFace(L"");
  // The bar is an ordinary child and is freed with the children; m_pVScroll just refers to it.
  m_pVScroll = new CDuiScrollVertical(hWnd, this);
  m_pVScroll->SetID(kScrollBarId);
  // LayoutRows shows the bar once the rows are higher than the control.
  m_pVScroll->SetVisible(FALSE);
  AddControl(m_pVScroll);
}

// The nodes, columns and images go with their members; the children (the scroll bar and every
// embedded control) with the control base.
CDuiMyTreeCtrl::~CDuiMyTreeCtrl() = default;

// The tree also answers to "div", so a lookup by that tag accepts it.
BOOL CDuiMyTreeCtrl::IsClassTag(const wchar_t* tag) const {
  return tag && (wcscmp(tag, L"mytreectrl") == 0 || wcscmp(tag, L"div") == 0);
}

// The panel is asked first, and a name it accepts does not reach the tree's own list. An accepted
// tree attribute returns a success code, an unknown name E_FAIL.
HRESULT CDuiMyTreeCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  HRESULT panel = CDuiPanel::SetAttribute(name, value, loading);
  if (SUCCEEDED(panel)) return panel;
  if (name == L"img-sep") return SetSeparatorImage(value, loading);
  if (name == L"img-check") return SetCheckImage(value, loading);
  if (name == L"img-collapse") return SetCollapseImage(value, loading);
  if (name == L"img-toggle") return SetToggleImage(value, loading);
  if (name == L"font-title") return SetTitleFontByName(value, loading);
  struct ColorAttribute {
    const wchar_t* name;
    Gdiplus::ARGB CDuiMyTreeCtrl::*field;
  };
  // Each name is paired with a pointer to its member, so a new colour needs one more row and no
  // new branch.
  static const ColorAttribute colors[] = {
      {L"crhover", &CDuiMyTreeCtrl::m_hoverColor},       {L"crpush", &CDuiMyTreeCtrl::m_downRowColor},
      {L"crtitle", &CDuiMyTreeCtrl::m_titleColor},       {L"crsep", &CDuiMyTreeCtrl::m_separatorColor},
      {L"crrowhover", &CDuiMyTreeCtrl::m_rowHoverColor},
  };
  for (const ColorAttribute& c : colors)
    if (name == c.name) {
      this->*c.field = ParseColorText(value);
      return 1;
    }
  if (name == L"crtext") {  // the panel takes it first; kept for a panel that does not
    m_clrText = ParseColorText(value);
    return 1;
  }
  struct IntAttribute {
    const wchar_t* name;
    int CDuiMyTreeCtrl::*field;
  };
  static const IntAttribute ints[] = {
      {L"row-height", &CDuiMyTreeCtrl::m_rowHeight},
      {L"left-pos", &CDuiMyTreeCtrl::m_textStart},
      {L"bk-transparent", &CDuiMyTreeCtrl::m_bkTransparent},
      {L"primer-Height", &CDuiMyTreeCtrl::m_topRowHeight},
      {L"down-row", &CDuiMyTreeCtrl::m_keepDownRow},
      {L"grid-tip", &CDuiMyTreeCtrl::m_cellTooltips},
      {L"wrap", &CDuiMyTreeCtrl::m_bWrap},
      {L"img-ecm", &CDuiMyTreeCtrl::m_imageEcm},
  };
  // "img-ecm" takes effect when an image is loaded; strips and node images loaded before it is set
  // are not read again.
  for (const IntAttribute& a : ints)
    if (name == a.name) {
      this->*a.field = DuiStringToInt(value);
      return 1;
    }
  if (name == L"show-Toggle") {
    m_showToggle = (value == L"true" || DuiStringToInt(value) > 0) ? TRUE : FALSE;
    return 1;
  }
  return E_FAIL;
}

HRESULT CDuiMyTreeCtrl::SetSeparatorImage(const CString& value, BOOL loading) {
  return SetStripImage(m_separatorImage, 1, value, loading);
}
// The frame counts for check, collapse and toggle (6, 8 and 6) are repeated in DrawRow's calls;
// both places must change together.
HRESULT CDuiMyTreeCtrl::SetCheckImage(const CString& value, BOOL loading) {
  return SetStripImage(m_checkImage, 6, value, loading);
}
HRESULT CDuiMyTreeCtrl::SetCollapseImage(const CString& value, BOOL loading) {
  return SetStripImage(m_collapseImage, 8, value, loading);
}
HRESULT CDuiMyTreeCtrl::SetToggleImage(const CString& value, BOOL loading) {
  return SetStripImage(m_toggleImage, 6, value, loading);
}

HRESULT CDuiMyTreeCtrl::SetStripImage(StripImage& strip, int frames, const CString& value, BOOL loading) {
  if (value.IsEmpty()) return E_FAIL;
  CString reference = value;
  if (reference.Left(5) == L"skin:") reference = DuiSystem::GetImageFile(reference.Mid(5));
  // The old strip is dropped before the new one is loaded, so a failed load leaves no strip. An
  // empty value has already returned and keeps the old one.
  strip = StripImage();
  Gdiplus::Bitmap* image = nullptr;
  if (reference.Find(L'.') >= 0) {
    // A name with a dot is a file, anything else a resource number, tried as PNG and then as BMP.
    // Number 0 loads nothing.
    image = DuiSystem::LoadSkinImage(reference, m_imageEcm);
  } else if (UINT id = (UINT)DuiStringToInt(reference)) {
    image = DuiSystem::LoadImageFromResource(id, L"PNG");
    if (!image) image = DuiSystem::LoadImageFromResource(id, L"BMP");
  }
  if (!image) return E_FAIL;
  strip.image.reset(image);
  strip.blend.reset(new TreeBitmap);
  strip.blend->Make(image);
  // Whole-number division: a strip 96 wide with 6 frames has frames of 16, and leftover columns on
  // the right go unused.
  strip.frameWidth = (int)image->GetWidth() / frames;
  strip.frameHeight = (int)image->GetHeight();
  return loading ? 1 : 0;
}

HRESULT CDuiMyTreeCtrl::SetTitleFontByName(const CString& value, BOOL loading) {
  DuiFontInfo info;
  // An unknown font name leaves the title font as it was.
  if (value.IsEmpty() || !DuiSystem::GetFontInfo(value, info)) return E_FAIL;
  m_titleFontFace = info.strFont;
  m_titleFontSize = info.nFontWidth;
  m_titleFontStyle = info.fontStyle;
  return loading ? 1 : 0;
}

// ---------------------------------------------------------------- loading from the skin description

BOOL CDuiMyTreeCtrl::LoadXml(pugi::xml_node node, BOOL) {
  // The order matters: the panel reads the attributes, then the columns are made, then the nodes.
  // MakeCells refuses a column that does not exist, so nodes read earlier would lose their cells.
  if (!CDuiPanel::LoadXml(node, TRUE)) return FALSE;
  for (pugi::xml_node column : node.children("column")) {
    CString width = DuiXmlAttr(column, "width");
    InsertColumn(-1, DuiSystem::ParseDuiString(DuiXmlAttr(column, "title")),
                 width.IsEmpty() ? -1 : DuiStringToInt(width), ParseColorText(DuiXmlAttr(column, "crtext")));
  }
  // Parent handle 0 stands for the top level.
  LoadNode(0, node);
  return TRUE;
}

// Adds each "node" element below the given parent, fills its cells and then calls itself for the
// nodes inside, so rows are stored in reading order with parents before children.
BOOL CDuiMyTreeCtrl::LoadNode(int parentHandle, pugi::xml_node element) {
  for (pugi::xml_node e : element.children("node")) {
    CString check = DuiXmlAttr(e, "check");
    CString imagePath, rightImagePath;
    int imageIndex = -1, rightImageIndex = -1;
    ParseImageAttribute(DuiXmlAttr(e, "image"), imagePath, imageIndex);
    ParseImageAttribute(DuiXmlAttr(e, "right-img"), rightImagePath, rightImageIndex);
    MyTreeNode node = BuildNode(DuiXmlAttr(e, "id"), DuiXmlAttr(e, "collapse") == L"1", imageIndex,
                                ParseColorText(DuiXmlAttr(e, "crtext")), imagePath, rightImageIndex, rightImagePath,
                                check.IsEmpty() ? -1 : DuiStringToInt(check), ParseColorText(DuiXmlAttr(e, "crback")));
    int handle = AddNodeRecord(parentHandle, std::move(node));
    if (handle <= 0) continue;

    // Cells take their column from the order of the "item" elements; items beyond the last column
    // find no cell and are dropped.
    int column = 0;
    for (pugi::xml_node item : e.children("item")) {
      CString itemImagePath;
      int itemImageIndex = -1;
      ParseImageAttribute(DuiXmlAttr(item, "image"), itemImagePath, itemImageIndex);
      Gdiplus::ARGB color = ParseColorText(DuiXmlAttr(item, "crtext"));
      CString link = DuiSystem::ParseDuiString(DuiXmlAttr(item, "link"));
      // One kind of cell per item: "collapse" wins over a link, and a link over title and content.
      if (DuiXmlAttr(item, "collapse") == L"1")
        SetSubItemCollapse(handle, column, itemImagePath, DuiStringToInt(DuiXmlAttr(item, "img-count")));
      else if (!link.IsEmpty())
        SetSubItemLink(handle, column, link, DuiSystem::ParseDuiString(DuiXmlAttr(item, "linkaction")), itemImageIndex,
                       color, itemImagePath);
      else
        SetSubItem(handle, column, DuiSystem::ParseDuiString(DuiXmlAttr(item, "title")),
                   DuiSystem::ParseDuiString(DuiXmlAttr(item, "content")), DuiXmlAttr(item, "font-title") == L"1",
                   itemImageIndex, color, itemImagePath);
      for (pugi::xml_node child : item.children()) {
        if (child.type() != pugi::node_element) continue;
        // Without a cell, as for an item past the last column, the control would have no place, so
        // none is created.
        if (!GetSubItem(handle, column)) break;
        CControlBase* control = CreateChildByTag(DuiUtf8ToWide(child.name()));
        if (!control) continue;
        control->LoadXml(child, TRUE);
        // Stays hidden until DrawRow has given it a place.
        SetShown(control, FALSE);
        AddControl(control);
        // The cell lists the control for placing and showing it; the control itself belongs to the
        // tree's children.
        GetSubItem(handle, column)->controls.push_back(control);
      }
      column++;
    }
    // Passes the handle and not a node pointer, since the nodes added below move the vector's
    // elements.
    LoadNode(handle, e);
  }
  return TRUE;
}

// ---------------------------------------------------------------- queries

int CDuiMyTreeCtrl::GetNodeRow(int handle) const {
  // Handles name a node for its whole life, while rows shift with each insertion and deletion.
  // Handle 0, the top level, has no row, and -1 means not found.
  if (handle <= 0) return -1;
  for (size_t i = 0; i < m_nodes.size(); i++)
    if (m_nodes[i].handle == handle) return (int)i;
  return -1;
}

MyTreeNode* CDuiMyTreeCtrl::GetNode(int handle) { return GetNodeByRow(GetNodeRow(handle)); }

// The pointer is into the vector and is good until a node is added or removed.
MyTreeNode* CDuiMyTreeCtrl::GetNodeByRow(int row) {
  if (row < 0 || row >= GetNodeCount()) return nullptr;
  return &m_nodes[row];
}

TreeSubItem* CDuiMyTreeCtrl::GetSubItem(int handle, int column) {
  MyTreeNode* node = GetNode(handle);
  // A node may have fewer cells than there are columns, so both limits are tested.
  if (!node || column < 0 || column >= GetColumnCount() || column >= (int)node->cells.size()) return nullptr;
  return &node->cells[column];
}

const TreeColumn* CDuiMyTreeCtrl::GetColumn(int index) const {
  if (index < 0 || index >= GetColumnCount()) return nullptr;
  return &m_columns[index];
}

// The walk is bounded by the node count: parent handles are the caller's, and two nodes may
// name each other.
int CDuiMyTreeCtrl::GetNodeLevel(int handle) const {
  int row = GetNodeRow(handle);
  if (row < 0) return 0;
  // A top-level node has depth 0, its child 1, a grandchild 2. A parent handle without a node
  // still counts as one level and ends the walk.
  int depth = 0;
  for (int parent = m_nodes[row].parentHandle; parent != 0 && depth < GetNodeCount();) {
    depth++;
    int up = GetNodeRow(parent);
    if (up < 0) break;
    parent = m_nodes[up].parentHandle;
  }
  return depth;
}

int CDuiMyTreeCtrl::GetParentNode(int handle) const {
  int row = GetNodeRow(handle);
  return row < 0 ? 0 : m_nodes[row].parentHandle;
}

BOOL CDuiMyTreeCtrl::HasChildren(int handle) const { return GetChildCount(handle) > 0; }

int CDuiMyTreeCtrl::GetChildCount(int handle) const {
  // Counts direct children; nodes further down are not included.
  return (int)std::count_if(m_nodes.begin(), m_nodes.end(),
                            [handle](const MyTreeNode& n) { return n.parentHandle == handle; });
}

int CDuiMyTreeCtrl::GetFirstChild(int handle) const {
  for (const MyTreeNode& n : m_nodes)
    if (n.parentHandle == handle) return n.handle;
  return 0;
}

int CDuiMyTreeCtrl::GetNextSibling(int handle) const {
  int row = GetNodeRow(handle);
  if (row < 0) return 0;
  // Siblings are ordered by row, so the first later row with the same parent is the next one.
  for (size_t i = row + 1; i < m_nodes.size(); i++)
    if (m_nodes[i].parentHandle == m_nodes[row].parentHandle) return m_nodes[i].handle;
  return 0;
}

int CDuiMyTreeCtrl::GetPrevSibling(int handle) const {
  int row = GetNodeRow(handle);
  // For an unknown handle the row is -1, the loop does not run and the result is 0.
  for (int i = row - 1; i >= 0; i--)
    if (m_nodes[i].parentHandle == m_nodes[row].parentHandle) return m_nodes[i].handle;
  return 0;
}

// Goes from last child to last child until a node has none. With rows A, A1, A2, A2a it finds A2
// and then A2a and returns 3. A node without children gives -1, which AddNodeRecord relies on; the
// step limit ends a loop of parent handles.
int CDuiMyTreeCtrl::GetLastDescendantRow(int handle) const {
  int result = -1;
  for (int steps = 0; steps < GetNodeCount(); steps++) {
    int last = -1;
    for (size_t i = 0; i < m_nodes.size(); i++)
      if (m_nodes[i].parentHandle == handle) last = (int)i;
    if (last < 0) break;
    result = last;
    handle = m_nodes[last].handle;
  }
  return result;
}

int CDuiMyTreeCtrl::FindNodeById(const CString& id) const {
  // If several nodes share an id, the first row wins.
  for (const MyTreeNode& n : m_nodes)
    if (n.id == id) return n.handle;
  return 0;
}

MyTreeNode* CDuiMyTreeCtrl::GetNodeById(const CString& id) { return GetNode(FindNodeById(id)); }

// An empty tree answers 0 and not -1, so the result alone does not prove that the row exists.
int CDuiMyTreeCtrl::GetHotRow() const { return m_nodes.empty() ? 0 : m_hotRow; }

int CDuiMyTreeCtrl::GetNodeCheck(int handle) const {
  int row = GetNodeRow(handle);
  return row < 0 ? -1 : m_nodes[row].check;
}

// Counts on the hidden flags that LayoutRows set last, so collapsed branches add nothing.
int CDuiMyTreeCtrl::GetTotalRowsHeight() const {
  int total = 0;
  for (const MyTreeNode& n : m_nodes)
    if (!n.hidden) total += GetRowHeight(n);
  return total;
}

// Maps handles to rows and parents to their child rows in one pass, so layout and drawing need no
// search through all nodes for each row. The index holds row numbers and is out of date as soon as
// a node is added or removed.
CDuiMyTreeCtrl::RowIndex CDuiMyTreeCtrl::BuildRowIndex() const {
  RowIndex index;
  index.rowOfHandle.reserve(m_nodes.size() * 2);
  for (size_t i = 0; i < m_nodes.size(); i++) {
    index.rowOfHandle[m_nodes[i].handle] = (int)i;
    index.childRows[m_nodes[i].parentHandle].push_back((int)i);
  }
  return index;
}

// Must give the same depth as GetNodeLevel: rows are drawn with this one, while PtOnToggle finds
// the toggle with the other.
int CDuiMyTreeCtrl::RowIndex::Depth(const std::vector<MyTreeNode>& nodes, int row) const {
  int depth = 0;
  for (int parent = nodes[row].parentHandle; parent != 0 && depth < (int)nodes.size();) {
    depth++;
    auto it = rowOfHandle.find(parent);
    if (it == rowOfHandle.end()) break;
    parent = nodes[it->second].parentHandle;
  }
  return depth;
}

// ---------------------------------------------------------------- changing nodes

std::shared_ptr<Gdiplus::Bitmap> CDuiMyTreeCtrl::LoadSharedImage(const CString& path) {
  if (path.IsEmpty()) return nullptr;
  std::wstring key(path.GetString());
  auto it = m_imageCache.find(key);
  // The cache holds weak references, so an image lives as long as some node or cell uses it; an
  // expired entry is loaded again.
  if (it != m_imageCache.end())
    if (std::shared_ptr<Gdiplus::Bitmap> image = it->second.lock()) return image;
  std::shared_ptr<Gdiplus::Bitmap> image(DuiSystem::LoadSkinImage(path, m_imageEcm));
  // A failed load leaves no entry, so the next request tries the file again.
  if (image)
    m_imageCache[key] = image;
  else
    m_imageCache.erase(key);
  return image;
}

// Scales an image to 48 x 48 once and keeps the result for later drawings. The map owns the
// returned icon.
const TreeBitmap* CDuiMyTreeCtrl::IconAt48(const std::shared_ptr<Gdiplus::Bitmap>& image) {
  if (!image) return nullptr;
  auto it = m_icons48.find(image);
  if (it != m_icons48.end()) return it->second.get();
  // Before an icon is added, those whose source image is gone are removed, which keeps the map
  // from growing as lists are refilled.
  for (auto stale = m_icons48.begin(); stale != m_icons48.end();)
    stale = stale->first.expired() ? m_icons48.erase(stale) : std::next(stale);
  std::unique_ptr<TreeBitmap> icon(new TreeBitmap);
  if (!icon->Make(image.get(), 48, 48)) return nullptr;
  return (m_icons48[image] = std::move(icon)).get();
}

void CDuiMyTreeCtrl::ApplyNodeImages(MyTreeNode& node, const CString& imagePath, const CString& rightImagePath) {
  auto apply = [this](const CString& path, int index, std::shared_ptr<Gdiplus::Bitmap>& image, int& width,
                      int& height) {
    image.reset();
    width = height = 0;
    // A path takes precedence over the index, even if the file cannot be loaded; the size is then
    // 0. An index takes its size from the tree's strip, which must already be set.
    if (!path.IsEmpty()) {
      image = LoadSharedImage(path);
      if (image) {
        width = (int)image->GetWidth();
        height = (int)image->GetHeight();
      }
    } else if (index != -1 && m_pImage) {
      width = m_sizeImage.cx;
      height = m_sizeImage.cy;
    }
  };
  apply(imagePath, node.imageIndex, node.image, node.imageWidth, node.imageHeight);
  apply(rightImagePath, node.rightImageIndex, node.rightImage, node.rightImageWidth, node.rightImageHeight);
}

MyTreeNode CDuiMyTreeCtrl::BuildNode(const CString& id, BOOL collapsed, int imageIndex, Gdiplus::ARGB textColor,
                                     const CString& imagePath, int rightImageIndex, const CString& rightImagePath,
                                     int check, Gdiplus::ARGB backColor) {
  MyTreeNode node;
  node.id = id;
  node.check = check;
  node.imageIndex = imageIndex;
  node.rightImageIndex = rightImageIndex;
  node.collapsed = collapsed;
  node.textColor = textColor;
  // Colour 0 means "not given", so the node falls back to the tree's text colour.
  node.hasTextColor = textColor != 0;
  node.backColor = backColor;
  node.hasBackColor = backColor != 0;
  ApplyNodeImages(node, imagePath, rightImagePath);
  return node;
}

int CDuiMyTreeCtrl::InsertNode(int parentHandle, CString id, CString title, BOOL collapsed, int imageIndex,
                               Gdiplus::ARGB textColor, CString imagePath, int rightImageIndex, CString rightImagePath,
                               int check, Gdiplus::ARGB backColor) {
  MyTreeNode node =
      BuildNode(id, collapsed, imageIndex, textColor, imagePath, rightImageIndex, rightImagePath, check, backColor);
  int handle = AddNodeRecord(parentHandle, std::move(node));
  // The title is kept in the cell of column 0. If the tree has no columns yet, the title is
  // dropped and the node's handle is returned all the same.
  if (!title.IsEmpty()) SetSubItem(handle, 0, title, L"", FALSE, -1, 0, L"");
  return handle;
}

int CDuiMyTreeCtrl::AddNodeRecord(int parentHandle, MyTreeNode node) {
  node.parentHandle = parentHandle;
  // Handles count upward and are not given out again, so an old handle does not come to mean a
  // newer node.
  node.handle = m_nextHandle++;
  node.hidden = FALSE;
  node.hotColumn = -1;
  node.progressPercent = 0;
  node.taskId = 0;
  node.value = 0;
  // The record may be a copy of another node; its controls stay with the original, since a control
  // lives in one cell.
  for (TreeSubItem& cell : node.cells) cell.controls.clear();
  int parentRow = GetNodeRow(parentHandle);
  int lastDescendant = GetLastDescendantRow(parentHandle);
  // The new row goes behind the parent's last descendant, else right behind the parent, else to
  // the end. With rows P, P1, Q a new child of P goes to row 2, before Q, which keeps each branch
  // together.
  int at = lastDescendant != -1 ? lastDescendant + 1 : parentRow != -1 ? parentRow + 1 : GetNodeCount();
  int handle = node.handle;
  // Rows behind this place shift by one, and node pointers obtained earlier are no longer valid.
  m_nodes.insert(m_nodes.begin() + at, std::move(node));
  LayoutRows();
  return handle;
}

// The caller has already removed the cells that listed these controls. They leave the child list
// before the first is deleted, so that no walk over the children meets a dead one.
void CDuiMyTreeCtrl::DestroyEmbeddedControls(std::vector<CControlBase*>& controls) {
  if (controls.empty()) return;
  // Sorting allows the binary search below, and dropping duplicates prevents a second delete of
  // the same control.
  std::sort(controls.begin(), controls.end());
  controls.erase(std::unique(controls.begin(), controls.end()), controls.end());
  m_vecControl.erase(
      std::remove_if(m_vecControl.begin(), m_vecControl.end(),
                     [&](CControlBase* c) { return std::binary_search(controls.begin(), controls.end(), c); }),
      m_vecControl.end());
  // A control tells its dialog that it goes (hover, capture, focus, tooltip) as it is deleted.
  for (CControlBase* c : controls) delete c;
  controls.clear();
  RequestRedraw();
}

BOOL CDuiMyTreeCtrl::DeleteNode(int handle) {
  int row = GetNodeRow(handle);
  if (row < 0) return FALSE;
  // The controls are collected before the erase, since the cells that list them go with the node.
  std::vector<CControlBase*> doomed;
  for (TreeSubItem& cell : m_nodes[row].cells) doomed.insert(doomed.end(), cell.controls.begin(), cell.controls.end());
  // One row is removed; its children stay in the list and keep its handle as their parent.
  m_nodes.erase(m_nodes.begin() + row);
  DestroyEmbeddedControls(doomed);
  LayoutRows();
  return TRUE;
}

void CDuiMyTreeCtrl::DeleteAllNodes() {
  std::vector<CControlBase*> doomed;
  for (MyTreeNode& node : m_nodes)
    for (TreeSubItem& cell : node.cells) doomed.insert(doomed.end(), cell.controls.begin(), cell.controls.end());
  m_nodes.clear();
  DestroyEmbeddedControls(doomed);
  // LayoutRows is not run here, so the bar is hidden directly.
  if (m_pVScroll) m_pVScroll->SetVisible(FALSE);
  UpdateControl(TRUE);
}

// Stores the colour without asking for a redraw; it shows at the next drawing.
void CDuiMyTreeCtrl::SetNodeTextColor(int handle, Gdiplus::ARGB color) {
  if (MyTreeNode* node = GetNode(handle)) {
    node->hasTextColor = TRUE;
    node->textColor = color;
  }
}

void CDuiMyTreeCtrl::SetNodeBackColor(int handle, Gdiplus::ARGB color) {
  if (MyTreeNode* node = GetNode(handle)) {
    node->hasBackColor = TRUE;
    node->backColor = color;
  }
}

void CDuiMyTreeCtrl::SetNodeCheck(int handle, int check) {
  // Unlike a click on the box, this sends no message and asks for no redraw. A check of -1 means
  // the node has no box.
  if (MyTreeNode* node = GetNode(handle)) node->check = check;
}

void CDuiMyTreeCtrl::ToggleNode(int handle) {
  MyTreeNode* node = GetNode(handle);
  if (!node || !HasChildren(handle)) return;
  node->collapsed = !node->collapsed;
  LayoutRows();
}

// Expanding also opens the ancestors, as the node would otherwise stay hidden; collapsing touches
// this node alone. The step limit ends the walk if parent handles form a loop.
void CDuiMyTreeCtrl::ExpandNode(int handle, BOOL expand) {
  if (expand) {
    int parent = GetParentNode(handle);
    for (int steps = 0; parent != 0 && steps < GetNodeCount(); steps++) {
      MyTreeNode* up = GetNode(parent);
      if (!up) break;
      up->collapsed = FALSE;
      parent = up->parentHandle;
    }
  }
  // Handle 0 can have children but has no node, hence the second test. A node without children
  // keeps its state.
  if (HasChildren(handle) && GetNode(handle)) GetNode(handle)->collapsed = !expand;
  LayoutRows();
}

BOOL CDuiMyTreeCtrl::EnsureNodeVisible(int handle) {
  if (GetNodeRow(handle) < 0) return FALSE;
  // Done before any measuring, because its LayoutRows call sets the row rectangles and the bar's
  // range used below.
  ExpandNode(handle, TRUE);  // ancestors and, when it has children, the node itself expanded
  MyTreeNode* node = GetNode(handle);
  int total = GetTotalRowsHeight();
  int height = m_rc.Height();
  int range = m_pVScroll ? m_pVScroll->GetMaxRange() : 0;
  // If the rows fit, or there is no bar, nothing has to scroll.
  if (!m_pVScroll || total <= height || range <= 0) return TRUE;
  // The offset drawing will take from the position: (total - height) * pos / range.
  long long span = total - height;
  // With 1000 pixels of rows, a height of 400 and range 1000, position 500 is offset 300. A row at
  // 200 to 250 lies above it: position 333, offset 199. A row at 700 to 750 ends below 700:
  // position 584, offset 350, and its bottom meets the control's edge.
  int offset = (int)(span * m_pVScroll->GetCurrentPos() / range);
  long long pos = -1;
  if (node->rcRow.top < offset)
    pos = (long long)node->rcRow.top * range / span;  // rounded down: the row's top stays in view
  else if (node->rcRow.bottom > offset + height)
    pos = ((long long)(node->rcRow.bottom - height) * range + span - 1) / span;  // rounded up
  if (pos < 0) return TRUE;
  m_pVScroll->SetCurrentPos((int)std::min<long long>(pos, range));
  UpdateControl(TRUE);
  return TRUE;
}

// ---------------------------------------------------------------- cells and columns

void CDuiMyTreeCtrl::LayoutColumns() {
  int x = 0;
  for (TreeColumn& column : m_columns) {
    // Width -1 takes what is left: in a control 300 wide, widths 100 and -1 give 0 to 100 and 100
    // to 300. A further -1 column would get no width.
    int width = column.width == -1 ? m_rc.Width() - x : column.width;
    column.rect = CRect(x, 0, x + width, m_rowHeight);
    x = column.rect.right;
  }
}

BOOL CDuiMyTreeCtrl::InsertColumn(int index, CString title, int width, Gdiplus::ARGB color) {
  TreeColumn column;
  column.title = title;
  column.width = width;
  column.color = color;
  // An index that is negative or not below the column count appends.
  if (index < 0 || index >= GetColumnCount())
    m_columns.push_back(column);
  else
    m_columns.insert(m_columns.begin() + index, column);
  LayoutColumns();
  RequestRedraw();
  return TRUE;
}

void CDuiMyTreeCtrl::SetCellRect(MyTreeNode& node, int column) {
  TreeSubItem& cell = node.cells[column];
  // Cell rectangles are counted from the top of the first row, without the scroll offset; drawing
  // and hit tests subtract it.
  cell.rect = CRect(m_columns[column].rect.left, node.rcRow.top, m_columns[column].rect.right, node.rcRow.bottom);
}

// Fills all cells up to the wanted column, so a node's cells have no gaps: column 2 of an empty
// node creates 0, 1 and 2. The title font applies to the cells made here; an existing cell keeps
// its own. The pointer is good until the node gains more cells.
TreeSubItem* CDuiMyTreeCtrl::MakeCells(int handle, int column, BOOL titleFont) {
  MyTreeNode* node = GetNode(handle);
  if (!node || column < 0 || column >= GetColumnCount()) return nullptr;
  while ((int)node->cells.size() <= column) {
    node->cells.emplace_back();
    node->cells.back().titleFont = titleFont;
    SetCellRect(*node, (int)node->cells.size() - 1);
  }
  return &node->cells[column];
}

void CDuiMyTreeCtrl::SetOwnOrStripImage(TreeSubItem& cell, const CString& imagePath, int imageIndex) {
  cell.image.reset();
  // As for nodes, a path takes precedence over the index. The callers set the size to 0
  // beforehand, so a failed load leaves no old size behind.
  if (!imagePath.IsEmpty()) {
    cell.image = LoadSharedImage(imagePath);
    if (cell.image) {
      cell.imageWidth = (int)cell.image->GetWidth();
      cell.imageHeight = (int)cell.image->GetHeight();
    }
  } else if (imageIndex != -1 && m_pImage) {
    cell.imageWidth = m_sizeImage.cx;
    cell.imageHeight = m_sizeImage.cy;
  }
}

BOOL CDuiMyTreeCtrl::SetSubItem(int handle, int column, CString title, CString content, BOOL titleFont, int imageIndex,
                                Gdiplus::ARGB textColor, CString imagePath) {
  TreeSubItem* cell = MakeCells(handle, column, titleFont);
  if (!cell) return FALSE;
  cell->title = title;
  cell->content = content;
  cell->imageIndex = imageIndex;
  cell->textColor = textColor;
  cell->imageWidth = cell->imageHeight = 0;
  // MakeCells places new cells only; an existing one is fitted to its row and column here.
  SetCellRect(*GetNode(handle), column);
  SetOwnOrStripImage(*cell, imagePath, imageIndex);
  return TRUE;
}

BOOL CDuiMyTreeCtrl::SetSubItemLink(int handle, int column, CString link, CString linkAction, int imageIndex,
                                    Gdiplus::ARGB textColor, CString imagePath) {
  TreeSubItem* cell = MakeCells(handle, column, FALSE);
  if (!cell) return FALSE;
  // Title and content are left alone, but DrawRow draws the link in place of the title and leaves
  // the content out.
  cell->link = link;
  cell->linkAction = linkAction;
  cell->imageIndex = imageIndex;
  cell->textColor = textColor;
  cell->imageWidth = cell->imageHeight = 0;
  SetCellRect(*GetNode(handle), column);
  SetOwnOrStripImage(*cell, imagePath, imageIndex);
  return TRUE;
}

BOOL CDuiMyTreeCtrl::SetSubItemCollapse(int handle, int column, CString imagePath, int imageCount) {
  TreeSubItem* cell = MakeCells(handle, column, FALSE);
  if (!cell) return FALSE;
  cell->imageCount = imageCount;
  cell->collapseCell = TRUE;
  SetCellRect(*GetNode(handle), column);
  if (!imagePath.IsEmpty()) {
    cell->image = LoadSharedImage(imagePath);
    if (cell->image) {
      // A count of 0 is taken as 6 frames, so an image 96 wide gets frames of 16; the maximum
      // keeps a negative count from reaching the division.
      if (cell->imageCount == 0) cell->imageCount = 6;
      cell->imageHeight = (int)cell->image->GetHeight();
      cell->imageWidth = (int)cell->image->GetWidth() / std::max(1, cell->imageCount);
    }
  }
  return TRUE;
}

// Copies the look and the link of another cell. The controls are left out because a control lives
// in one cell, and the rectangle is computed for the new place.
void CDuiMyTreeCtrl::SetSubItemRecord(int handle, int column, const TreeSubItem& item) {
  TreeSubItem* cell = MakeCells(handle, column, FALSE);
  if (!cell) return;
  cell->title = item.title;
  cell->content = item.content;
  cell->imageIndex = item.imageIndex;
  cell->image = item.image;
  cell->imageWidth = item.imageWidth;
  cell->imageHeight = item.imageHeight;
  cell->textColor = item.textColor;
  cell->link = item.link;
  cell->linkAction = item.linkAction;
  cell->titleTruncated = item.titleTruncated;
  cell->contentTruncated = item.contentTruncated;
  cell->titleFont = item.titleFont;
  cell->collapseCell = item.collapseCell;
  SetCellRect(*GetNode(handle), column);
}

BOOL CDuiMyTreeCtrl::SetSubItemControl(int handle, int column, CControlBase* control) {
  if (!GetNode(handle) || column < 0 || column >= GetColumnCount()) return FALSE;
  // Creates the cell if needed, so a call with a null control just makes sure that the cell
  // exists.
  if (!GetSubItem(handle, column)) SetSubItem(handle, column, L"", L"", FALSE, -1, 0, L"");
  if (!control) return TRUE;
  // A control lives in one cell: embedding it again moves it.
  bool isChild = std::find(m_vecControl.begin(), m_vecControl.end(), control) != m_vecControl.end();
  if (isChild)
    for (MyTreeNode& node : m_nodes)
      for (TreeSubItem& cell : node.cells)
        cell.controls.erase(std::remove(cell.controls.begin(), cell.controls.end(), control), cell.controls.end());
  control->SetParent(this);
  SetShown(control, FALSE);
  // A control that is already a child is not added again; two entries would have it freed twice.
  if (!isChild) AddControl(control);
  GetSubItem(handle, column)->controls.push_back(control);
  RequestRedraw();
  return TRUE;
}

BOOL CDuiMyTreeCtrl::RemoveChild(CControlBase* control) {
  // Cells are cleared before the base removes the control, so that no cell keeps a pointer to it.
  for (MyTreeNode& node : m_nodes)
    for (TreeSubItem& cell : node.cells)
      cell.controls.erase(std::remove(cell.controls.begin(), cell.controls.end(), control), cell.controls.end());
  // The bar can be removed like any other child; this is why the other methods test m_pVScroll.
  if (control && control == m_pVScroll) m_pVScroll = nullptr;
  CControlBase::RemoveChild(control);
  return TRUE;
}

// The control to delete is chosen first and then taken out of every cell, so that no cell keeps
// a pointer to it (a cell may list two controls of one name).
void CDuiMyTreeCtrl::RemoveChildByIdOrName(UINT id, const CString& name) {
  for (CControlBase* c : m_vecControl)
    if (c != m_pVScroll && c->MatchesIdOrName(id, name)) {
      // RemoveChild changes the list being walked, so the loop has to end here. The scroll bar is
      // passed over even if its id or name matches.
      RemoveChild(c);
      return;
    }
}

// ---------------------------------------------------------------- the page's row values

MyTreeNode* CDuiMyTreeCtrl::NodeForRowSetter(int row, const wchar_t* operation) {
  // A row outside the list is logged under the caller's name, and the setter then does nothing.
  MyTreeNode* node = GetNodeByRow(row);
  if (!node)
    DuiLogEvent(LOG_LEVEL_ERROR, L"mytreectrl %s: %s: row %d is out of range (%d rows)", m_strName, operation, row,
                GetNodeCount());
  return node;
}

// This setter and the ones below take a row, not a handle, so the row must be current: an
// insertion or deletion above shifts it. They store the value and ask for no redraw.
void CDuiMyTreeCtrl::SetNodeUrl(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeUrl")) node->downloadUrl = text;
}
void CDuiMyTreeCtrl::SetNodeRowId(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeRowId")) node->rowId = text;
}
void CDuiMyTreeCtrl::SetNodeIconPath(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeIconPath")) node->iconPath = text;
}
void CDuiMyTreeCtrl::SetNodeSizeText(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeSizeText")) node->sizeText = text;
}
void CDuiMyTreeCtrl::SetNodeScoreText(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeScoreText")) node->scoreText = text;
}
void CDuiMyTreeCtrl::SetNodeDescription(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeDescription")) node->description = text;
}
void CDuiMyTreeCtrl::SetNodeScoreImage(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeScoreImage")) node->scoreImagePath = text;
}
void CDuiMyTreeCtrl::SetNodeSoftId(CString text, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetNodeSoftId")) node->softId = text;
}
void CDuiMyTreeCtrl::SetRowTaskId(int value, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetRowTaskId")) node->taskId = value;
}
void CDuiMyTreeCtrl::SetRowValue(int value, int row) {
  if (MyTreeNode* node = NodeForRowSetter(row, L"SetRowValue")) node->value = value;
}

// ---------------------------------------------------------------- layout

int CDuiMyTreeCtrl::VerticalPlacement(int k, int h) const {
  // Gives the top of an image k high in a row h high. For 16 in 50 it is 3, or 18 with middle
  // alignment. An image higher than half the row, such as 30 in 50, is centred in either case, at
  // 11.
  if (h >= 2 * k && m_uVAlignment != VAlign_Middle) return 3;
  return (h - k) / 2 + 1;
}

// For a single branch; LayoutRows passes its own index to the other form, so one index serves all
// collapsed nodes.
void CDuiMyTreeCtrl::HideDescendants(int handle) { HideDescendants(handle, BuildRowIndex()); }

// A node already hidden was walked by an earlier collapsed ancestor, so each node is visited
// once, also when parent handles form a loop.
void CDuiMyTreeCtrl::HideDescendants(int handle, const RowIndex& index) {
  auto it = index.childRows.find(handle);
  if (it == index.childRows.end()) return;
  for (int row : it->second) {
    MyTreeNode& child = m_nodes[row];
    if (child.hidden) continue;
    child.hidden = TRUE;
    // The embedded controls are children of their own and do not vanish with the row, so they are
    // hidden here.
    for (TreeSubItem& cell : child.cells)
      for (CControlBase* c : cell.controls) SetShown(c, FALSE);
    HideDescendants(child.handle, index);
  }
}

// Must run after each change to the nodes or their collapsed state: it sets the hidden flags, the
// row, check and cell rectangles and the scroll bar, all of which drawing and hit tests read.
void CDuiMyTreeCtrl::LayoutRows() {
  RowIndex index = BuildRowIndex();
  // All rows are shown first and then hidden again from the collapsed flags, so reopening a branch
  // brings back the state of the branches inside it.
  for (MyTreeNode& node : m_nodes) node.hidden = FALSE;
  for (MyTreeNode& node : m_nodes)
    if (node.collapsed) HideDescendants(node.handle, index);
  // The bar's width is kept free even while the bar is hidden, so rows do not change width when it
  // appears.
  const int width = m_rc.Width() - m_nScrollWidth;
  const int toggleWidth = m_toggleImage.IsSet() ? m_toggleImage.frameWidth : 0;
  int y = 0;
  int count = 0;
  for (size_t row = 0; row < m_nodes.size(); row++) {
    MyTreeNode& node = m_nodes[row];
    if (node.hidden) continue;
    int h = GetRowHeight(node);
    // Rows are stacked from 0 without the scroll offset. A hidden row keeps its old rectangle, so
    // users of it have to test the hidden flag.
    node.rcRow = CRect(0, y, width, y + h);
    bool hasChildren = index.HasChildren(node.handle);
    int depth = m_toggleImage.IsSet() ? index.Depth(m_nodes, (int)row) : 0;
    // With a toggle 16 wide, a node of depth 1 with children is indented by 32 and one without by
    // 16, so their check boxes start at 47 and 31. DrawRow arrives at the same positions; the two
    // must stay equal for clicks to hit the drawn box.
    int indent = m_toggleImage.IsSet() ? depth * toggleWidth + (hasChildren ? toggleWidth : 0) : 0;
    if (node.check != -1 && m_checkImage.IsSet()) {
      int left = m_showToggle ? indent + 15 : 15;
      int top = node.rcRow.top + VerticalPlacement(m_checkImage.frameHeight, h);
      node.rcCheck = CRect(left, top, left + m_checkImage.frameWidth, top + m_checkImage.frameHeight);
    } else {
      // An empty rectangle contains no point, so a node without a box cannot be checked by a
      // click.
      node.rcCheck = CRect();
    }
    for (TreeSubItem& cell : node.cells) {
      // Left and right come from the columns; only the height follows the row.
      cell.rect.top = node.rcRow.top;
      cell.rect.bottom = node.rcRow.bottom;
    }
    // The first cell of a node with children begins right of its toggle: with a toggle 16 wide, at
    // 16 for depth 0 and at 32 for depth 1.
    if (m_toggleImage.IsSet() && hasChildren && !node.cells.empty())
      node.cells[0].rect.left = (depth + 1) * toggleWidth;
    count++;
    y += h;
  }
  m_visibleRowCount = count;
  if (m_pVScroll) {
    int total = y;
    int height = m_rc.Height();
    // The range is the height of all rows. For 1000 pixels of rows in a height of 400 and rows of
    // 50, the step set below is 84, which moves the rows by 600 * 84 / 1000, about 50 pixels.
    if (m_pVScroll->GetMaxRange() != total) m_pVScroll->SetMaxRange(total);
    m_pVScroll->SetPageRange(height);
    // Drawing turns the position into (total - height) * pos / total pixels, so one step of
    // this size moves the rows by about one row.
    if (total > height)
      m_pVScroll->SetRowRange((int)(((long long)m_rowHeight * total + (total - height) - 1) / (total - height)));
    m_pVScroll->SetVisible(total > height);
  }
  RequestRedraw();
}

void CDuiMyTreeCtrl::SetControlRect(CRect rc) {
  m_redrawRequested = FALSE;  // a request for the old place does not cover the new one
  // Compared before m_rc takes the new rectangle.
  bool widthChanged = rc.Width() != m_rc.Width();
  if (widthChanged || rc.Height() != m_rc.Height()) m_bUpdate = FALSE;
  m_rc = rc;
  if (widthChanged) {
    // The skin is read before the control has its place, so columns of the rest of the width
    // get their size here; cells follow their columns.
    LayoutColumns();
    for (MyTreeNode& node : m_nodes)
      for (size_t c = 0; c < node.cells.size() && c < m_columns.size(); c++) {
        node.cells[c].rect.left = m_columns[c].rect.left;
        node.cells[c].rect.right = m_columns[c].rect.right;
      }
  }
  // The bar is placed in the dialog's coordinates, unlike the rows, which count from the tree's
  // own top left.
  if (m_pVScroll) m_pVScroll->SetControlRect(CRect(rc.right - m_nScrollWidth, rc.top, rc.right, rc.bottom));
  // Controls placed directly in the element (not in a cell) are placed by their own "pos".
  std::vector<CControlBase*> embedded;
  for (MyTreeNode& node : m_nodes)
    for (TreeSubItem& cell : node.cells) embedded.insert(embedded.end(), cell.controls.begin(), cell.controls.end());
  // Sorted for the binary search in the next loop.
  std::sort(embedded.begin(), embedded.end());
  for (CControlBase* c : m_vecControl)
    if (c != m_pVScroll && !std::binary_search(embedded.begin(), embedded.end(), c)) c->SetPositionWithParent(m_rc);
  LayoutRows();
}

// ---------------------------------------------------------------- drawing

// Filling a list changes it hundreds of times before it is drawn: one request stands until the
// drawing it asked for has happened.
void CDuiMyTreeCtrl::RequestRedraw() {
  if (m_redrawRequested && !IsDrawnValid()) return;
  m_redrawRequested = TRUE;
  UpdateControl(TRUE);
}

// Embedded controls are shown and hidden while the tree lays out or draws, and the tree's whole
// area is drawn again right after, the controls in it included; so the change asks for no redraw
// of the control's own area (the "show" attribute set as while loading).
void CDuiMyTreeCtrl::SetShown(CControlBase* control, BOOL shown) {
  if (control->GetVisible() != shown) control->SetAttribute(L"show", shown ? L"1" : L"0", TRUE);
}

// Finds the first row in view, draws the rows from there into a memory bitmap whose top is that
// row's top, and copies out the part in view.
void CDuiMyTreeCtrl::Draw(HDC hDC, CRect) {
  const int W = std::max(0, (int)m_rc.Width() - m_nScrollWidth);
  const int H = m_rc.Height();
  const int total = GetTotalRowsHeight();
  int range = m_pVScroll ? m_pVScroll->GetMaxRange() : 0;
  // Position 0 shows the top, and the full range shows the last row at the bottom edge. If the
  // rows have become lower than the control, the result is negative and the position goes back to
  // 0.
  int offset = range > 0 ? (int)((double)(total - H) * m_pVScroll->GetCurrentPos() / range) : 0;
  if (offset < 0) {
    offset = 0;
    if (m_pVScroll) m_pVScroll->SetCurrentPos(0);
  }
  // Kept for the hit tests, so they use the offset that is on the screen and not a position set
  // since.
  m_scrollOffset = offset;

  int first = -1;
  int firstTop = 0;
  for (int i = 0, top = 0; i < GetNodeCount(); i++) {
    if (m_nodes[i].hidden) continue;
    int h = GetRowHeight(m_nodes[i]);
    // The first row whose bottom lies below the offset: with rows of 50 and offset 120 that is row
    // 2, starting at 100, and y1 becomes 20, the part of it scrolled out of view.
    if (top + h > offset) {
      first = i;
      firstTop = top;
      break;
    }
    top += h;
  }
  if (first < 0) first = 0;
  m_firstDrawnRow = first;
  const int y1 = std::max(0, offset - firstTop);

  int fit = 0;
  for (int i = first, sum = 0; i < GetNodeCount(); i++) {
    if (m_nodes[i].hidden) continue;
    sum += GetRowHeight(m_nodes[i]);
    if (sum > H) break;
    fit++;
  }
  // The extra rows cover those cut off at the top and bottom: with rows of 50 and a height of 400,
  // 8 fit and 11 are drawn, 550 pixels for a view that needs at most 449.
  const int n = fit + 3;
  int rowsHeight = 0;
  for (int i = first, drawn = 0; i < GetNodeCount() && drawn < n; i++)
    if (!m_nodes[i].hidden) {
      rowsHeight += GetRowHeight(m_nodes[i]);
      drawn++;
    }
  // Below the last row the control shows the background, so the bitmap reaches the bottom.
  const int bitmapHeight = std::max(rowsHeight, y1 + H);

  // If nothing has changed since the last drawing, the finished bitmap is copied and no row is
  // drawn.
  if (IsDrawnValid() && GetMemoryDC()) {
    BitBlt(hDC, m_rc.left, m_rc.top, W, H, GetMemoryDC(), 0, y1, SRCCOPY);
    return;
  }
  // The bitmap keeps its size while scrolling changes the rows' height a little.
  if (!m_hMemDC || m_sizeMem.cx != std::max(1, W) || m_sizeMem.cy < bitmapHeight) {
    // Two spare rows of height spare a new bitmap when the next rows are slightly higher; the
    // minimum of 1 avoids asking for an empty one.
    int height = std::max(1, bitmapHeight + 2 * std::max(m_rowHeight, m_topRowHeight));
    DuiMakeMemoryDC(hDC, std::max(1, W), height, m_hMemDC, m_hMemBitmap, m_hMemOldBitmap);
    m_sizeMem = CSize(std::max(1, W), height);
  }
  HDC mem = GetMemoryDC();
  TreePainter::FillBackground(mem, W, bitmapHeight, y1, H, hDC, m_rc.left, m_rc.top, m_bkTransparent);

  RowIndex index = BuildRowIndex();
  int end = first;
  {
    // The surrounding block ends the painter before the bitmap is copied to the screen.
    TreePainter painter(mem, &m_textWidths);
    int y = 0;
    for (int drawn = 0; end < GetNodeCount() && drawn < n; end++) {
      MyTreeNode& node = m_nodes[end];
      if (node.hidden) continue;
      DrawRow(painter, node, end, index.Depth(m_nodes, end), index.HasChildren(node.handle), y, y1);
      y += GetRowHeight(node);
      drawn++;
    }
  }
  // DrawRow places the controls of the rows it draws; those of rows outside the drawn range would
  // stay at their last place, so they are hidden.
  for (int i = 0; i < GetNodeCount(); i++) {
    if (i >= first && i < end) continue;
    for (TreeSubItem& cell : m_nodes[i].cells)
      for (CControlBase* c : cell.controls) SetShown(c, FALSE);
  }
  // From now on the bitmap counts as valid, and the next change may ask for a redraw again.
  m_bUpdate = TRUE;
  m_redrawRequested = FALSE;
  BitBlt(hDC, m_rc.left, m_rc.top, W, H, mem, 0, y1, SRCCOPY);
}

// Here y is the row's top in the bitmap, and y1 is how much of the bitmap's top is scrolled out.
// Bitmap drawing uses y alone; embedded controls sit in the dialog and need both. The truncation
// flags are set here too, so tooltips depend on the last drawing.
void CDuiMyTreeCtrl::DrawRow(TreePainter& painter, MyTreeNode& node, int row, int depth, bool hasChildren, int y,
                             int y1) {
  const int W = std::max(0, (int)m_rc.Width() - m_nScrollWidth);
  const int h = GetRowHeight(node);
  const bool hot = row == m_hotRow;
  const bool down = row == m_downRow;
  int x = 0;

  if (m_toggleImage.IsSet() && m_showToggle) {
    x = depth * m_toggleImage.frameWidth;
    if (hasChildren) {
      // Frames 0 and 1 are collapsed and collapsed under the mouse, 3 and 4 the same for expanded.
      int frame = node.collapsed ? (hot ? 1 : 0) : (hot ? 4 : 3);
      painter.DrawFrame(*m_toggleImage.blend, 6, frame, x, y + (h - m_toggleImage.frameHeight) / 2);
      x += m_toggleImage.frameWidth;
    }
  }
  // 30 percent of a width of 400 fills 120 pixels; values below 0 draw nothing and those above 100
  // stop at the right edge.
  int fill = std::min(W, std::max(0, node.progressPercent) * W / 100);
  painter.FillRect(CRect(0, y, fill, y + h), kProgressColor);
  if (node.check != -1 && m_checkImage.IsSet()) {
    // Unchecked uses frame 0, or 1 under the mouse; checked uses 2, or 4 under the mouse.
    int frame = hot ? (node.check == 1 ? 4 : 1) : (node.check == 1 ? 2 : 0);
    painter.DrawFrame(*m_checkImage.blend, 6, frame, x + 15, y + VerticalPlacement(m_checkImage.frameHeight, h));
    x += m_checkImage.frameWidth + 3;
  }
  if (node.image) {
    // The icon is drawn 48 x 48 whatever the file's size, but the file's own height decides
    // whether it sits at the top: in a row of 60 an image 32 high is centred, at 7. The text start
    // moves by the file's own width.
    int e = (h >= 2 * node.imageHeight && m_uVAlignment != VAlign_Middle) ? 3 : (h - 48) / 2 + 1;
    if (const TreeBitmap* icon = IconAt48(node.image)) painter.DrawFrame(*icon, 1, 0, x + 20, y + e);
    x += node.imageWidth + 3;
  } else if (node.imageIndex != -1 && m_pImage) {
    painter.DrawFrame(m_pImage, m_nImagePicCount, node.imageIndex, x, y + VerticalPlacement(m_sizeImage.cy, h));
    x += m_sizeImage.cx + 3;
  }
  if (node.rightImage) {
    // Right images are set 1 pixel from the right edge and do not move the text start.
    int rw = (int)node.rightImage->GetWidth(), rh = (int)node.rightImage->GetHeight();
    painter.DrawFrame(node.rightImage.get(), 1, 0, W - rw - 1, y + VerticalPlacement(rh, h));
  } else if (node.rightImageIndex != -1 && m_pImage) {
    painter.DrawFrame(m_pImage, m_nImagePicCount, node.rightImageIndex, W - m_sizeImage.cx - 1,
                      y + VerticalPlacement(m_sizeImage.cy, h));
  }

  const CString controlFace = DuiSystem::ResolveFontFace(m_strFont);
  const TreePainter::Font controlFont{controlFace, m_nFontWidth, m_fontStyle};
  const TreePainter::Font titleFont{m_titleFontFace, m_titleFontSize, m_titleFontStyle};
  // A "left-pos" other than 0 fixes the text start; otherwise it follows the toggle, check box and
  // image just drawn.
  int t = m_textStart != 0 ? m_textStart : x;
  for (int c = 0; c < (int)node.cells.size(); c++) {
    TreeSubItem& cell = node.cells[c];
    const CRect& r = cell.rect;
    // A cell has two lines if it has content and is not a link.
    const bool single = cell.content.IsEmpty() || !cell.link.IsEmpty();
    // For a row of 50 at y 0, one line gets the box from -7 to 61. With two lines the title gets
    // -7 to 41 and the content 20 to 41. In column 0 the box ends at the column's width, in later
    // columns at the start plus that width.
    CRect box(t, y - 7, t + (c == 0 ? r.Width() - t : r.Width()), y - 7 + (single ? h + 18 : h - 2));
    if (box.right > W) box.right -= m_nScrollWidth;
    const int boxRight = box.right;

    int a = 0;
    // An image with several frames is left to the collapse branch below, which picks the frame by
    // the node's state.
    if (cell.image && cell.imageCount <= 1) {
      painter.DrawFrame(cell.image.get(), std::max(1, cell.imageCount), 0, t,
                        y + VerticalPlacement(cell.imageHeight, h));
      a = cell.imageWidth + 3;
    } else if (cell.imageIndex != -1 && m_pImage) {
      painter.DrawFrame(m_pImage, m_nImagePicCount, cell.imageIndex, t, y + VerticalPlacement(m_sizeImage.cy, h));
      a = m_sizeImage.cx + 3;
    }
    box.left += a;

    if (cell.collapseCell) {
      if (cell.image) {
        // The second half of the strip shows the expanded state: with 6 frames, 3 and 4 under the
        // mouse. The tree's own strip of 8 is used when the cell has no image, with frames 4 and
        // 5.
        int half = cell.imageCount / 2;
        int frame = node.collapsed ? (hot ? 1 : 0) : (hot ? half + 1 : half);
        painter.DrawFrame(cell.image.get(), std::max(1, cell.imageCount), frame, t + a + 35,
                          y + (h - cell.imageHeight) / 2);
      } else if (m_collapseImage.IsSet()) {
        int frame = node.collapsed ? (hot ? 1 : 0) : (hot ? 5 : 4);
        painter.DrawFrame(*m_collapseImage.blend, 8, frame, t + a + 35, y + (h - m_collapseImage.frameHeight) / 2);
      }
    }

    // The first colour that is not 0 wins, in the order hovered row, down row, cell, node, tree.
    Gdiplus::ARGB color = (hot && m_hoverColor)                   ? m_hoverColor
                          : (down && m_downRowColor)              ? m_downRowColor
                          : cell.textColor                        ? cell.textColor
                          : (node.hasTextColor && node.textColor) ? node.textColor
                                                                  : m_clrText;
    // Recorded for DecideCellTooltip, which offers the full text of a cell whose text is wider
    // than its box.
    cell.titleTruncated = painter.MeasureWidth(cell.title, controlFont) > box.Width();
    cell.contentTruncated = painter.MeasureWidth(cell.content, controlFont) > box.Width();
    const CString* text = &cell.title;
    if (!cell.link.IsEmpty()) {
      text = &cell.link;
      // A link takes the hover colour only in the column under the mouse, not along the whole row.
      color = (hot && c == node.hotColumn) ? m_hoverColor : cell.textColor ? cell.textColor : m_clrText;
    }
    if (cell.titleFont)
      painter.DrawText(*text, box, titleFont, m_titleColor, m_uAlignment, m_uVAlignment, m_bWrap);
    else
      painter.DrawText(*text, box, controlFont, color, m_uAlignment, m_uVAlignment, m_bWrap);
    if (!single) {
      CRect second(box.left, box.top + h / 2 + 2, box.right, box.top + h / 2 + 2 + h / 2 - 4);
      painter.DrawText(cell.content, second, controlFont, color, m_uAlignment, m_uVAlignment, m_bWrap);
    }

    if (!cell.controls.empty()) {
      // Converted to dialog coordinates and kept 1 pixel clear of the row's top and bottom.
      CRect place(m_rc.left + t, m_rc.top + y + 1 - y1, m_rc.left + boxRight, m_rc.top + y + h - 1 - y1);
      for (CControlBase* control : cell.controls) {
        control->SetPositionWithParent(place);
        CRect rc = control->GetRect();
        // A control that would reach past the tree's top or bottom edge is hidden instead of being
        // cut.
        SetShown(control, rc.top >= m_rc.top && rc.bottom <= m_rc.bottom);
      }
    }
    // The first cell starts at the text start but ends at its column's edge, so the second starts
    // there: with columns of 200 and 100 and a start of 40, the cells begin at 40 and 200.
    t = c == 0 ? (int)r.right : t + r.Width();
  }

  // Top-level rows get a line at their top and one at the bottom of the top-level height; deeper
  // rows get none.
  if (m_separatorImage.IsSet() && depth == 0) {
    const CRect source(0, 0, m_separatorImage.frameWidth - 5, m_separatorImage.frameHeight);
    painter.DrawPart(*m_separatorImage.blend, source, CRect(0, y, W - 3, y + m_separatorImage.frameHeight));
    int bottom = y + m_topRowHeight - 1;
    painter.DrawPart(*m_separatorImage.blend, source, CRect(0, bottom, W - 2, bottom + m_separatorImage.frameHeight));
  }
}

// ---------------------------------------------------------------- hit tests and mouse input

BOOL CDuiMyTreeCtrl::PtInRow(CPoint point, const MyTreeNode& node) const {
  // A hidden row still has the rectangle of its last showing and would otherwise catch clicks
  // meant for the row now there.
  if (node.hidden) return FALSE;
  // For a tree at y 100 scrolled by 300, a row stored at 350 to 400 lies at 150 to 200 in the
  // dialog.
  return Moved(node.rcRow, m_rc.left, m_rc.top - m_scrollOffset).PtInRect(point);
}

BOOL CDuiMyTreeCtrl::PtInCheckBox(CPoint point, const MyTreeNode& node) const {
  if (node.hidden) return FALSE;
  return Moved(node.rcCheck, m_rc.left, m_rc.top - m_scrollOffset).PtInRect(point);
}

BOOL CDuiMyTreeCtrl::PtOnToggle(CPoint point, const MyTreeNode& node) const {
  if (node.hidden) return FALSE;
  const int dy = m_rc.top - m_scrollOffset;
  if (m_toggleImage.IsSet() && HasChildren(node.handle)) {
    // The toggle reacts over the row's full height, not just on the drawn picture.
    int left = GetNodeLevel(node.handle) * m_toggleImage.frameWidth;
    CRect toggle(left, node.rcRow.top, left + m_toggleImage.frameWidth, node.rcRow.bottom);
    if (Moved(toggle, m_rc.left, dy).PtInRect(point)) return TRUE;
  }
  // A collapse cell acts as a toggle over its whole area, moved right by the text start as in
  // GetColumnAtPoint.
  for (const TreeSubItem& cell : node.cells)
    if (cell.collapseCell && Moved(cell.rect, m_rc.left + m_textStart, dy).PtInRect(point)) return TRUE;
  return FALSE;
}

int CDuiMyTreeCtrl::GetColumnAtPoint(CPoint point, const MyTreeNode& node) const {
  if (node.hidden) return -1;
  for (size_t c = 0; c < node.cells.size(); c++)
    if (Moved(node.cells[c].rect, m_rc.left + m_textStart, m_rc.top - m_scrollOffset).PtInRect(point)) return (int)c;
  return -1;
}

// Keeps two rows apart: m_hotRow is under the mouse, m_downRow was pressed last. Returns TRUE when
// the hot row changed or another row's column did; the column within the same hot row is handled
// on the way.
BOOL CDuiMyTreeCtrl::OnMouseMove(UINT, CPoint point) {
  if (m_nodes.empty()) return FALSE;
  // Both row numbers can outlive their rows when nodes are deleted, so they are tested before use.
  auto valid = [this](int row) { return row >= 0 && row < GetNodeCount(); };
  const int oldHot = m_hotRow;
  bool columnChanged = false;
  if (!m_rc.PtInRect(point)) {
    m_hotRow = -1;
  } else {
    if (valid(m_hotRow)) {
      MyTreeNode& node = m_nodes[m_hotRow];
      // The usual case, a move within the same row: only the column can change, which matters for
      // link colour and tooltip, and no search is needed.
      if (PtInRow(point, node)) {
        int column = GetColumnAtPoint(point, node);
        if (column != node.hotColumn) {
          node.hotColumn = column;
          UpdateControl(TRUE);
        }
        if (m_cellTooltips) DecideCellTooltip(node, node.hotColumn);
        return FALSE;
      }
      m_hotRow = -1;
    }
    if (valid(m_downRow) && PtInRow(point, m_nodes[m_downRow])) {
      MyTreeNode& node = m_nodes[m_downRow];
      int column = GetColumnAtPoint(point, node);
      columnChanged = column != node.hotColumn;
      node.hotColumn = column;
      // The down row is not made hot, so it keeps its own colour under the mouse.
      m_hotRow = -1;
      if (m_cellTooltips) DecideCellTooltip(node, node.hotColumn);
    } else {
      // The row found here gets its tooltip decided at the next move, when it is already the hot
      // row.
      for (int i = 0; i < GetNodeCount(); i++) {
        MyTreeNode& node = m_nodes[i];
        if (!PtInRow(point, node)) continue;
        m_hotRow = i;
        int column = GetColumnAtPoint(point, node);
        columnChanged = column != node.hotColumn;
        node.hotColumn = column;
        break;
      }
    }
  }
  if (m_hotRow == oldHot && !columnChanged) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiMyTreeCtrl::OnLButtonDown(UINT, CPoint point) {
  if (m_nodes.empty()) return FALSE;
  FocusHostWindow();
  auto valid = [this](int row) { return row >= 0 && row < GetNodeCount(); };
  if (valid(m_hotRow)) {
    MyTreeNode& node = m_nodes[m_hotRow];
    // Check boxes and toggles act on release, in OnLButtonUp, so the press is not reported as one
    // on the row.
    if (!PtInRow(point, node) || PtInCheckBox(point, node) || PtOnToggle(point, node)) return FALSE;
    node.hotColumn = GetColumnAtPoint(point, node);
    if (m_hotRow == m_downRow) return FALSE;
    // Copied out before the page is told: its handler may add or delete nodes, after which the
    // reference is no longer valid.
    const int handle = node.handle;
    const int column = node.hotColumn;
    if (m_keepDownRow) {
      // With "down-row" on, the pressed row passes from hot to down; a later press on it is
      // reported by the branch further below.
      m_downRow = m_hotRow;
      m_hotRow = -1;
    }
    // The page gets the node's handle and the column, -1 if the point is in no cell.
    NotifyParent(MSG_BUTTON_DOWN, (WPARAM)handle, (LPARAM)column);
    UpdateControl(TRUE);
    return TRUE;
  }
  if (valid(m_downRow)) {
    MyTreeNode& node = m_nodes[m_downRow];
    if (PtInRow(point, node) && !PtInCheckBox(point, node)) {
      node.hotColumn = GetColumnAtPoint(point, node);
      NotifyParent(MSG_BUTTON_DOWN, (WPARAM)node.handle, (LPARAM)node.hotColumn);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CDuiMyTreeCtrl::OnLButtonUp(UINT, CPoint point) {
  if (m_nodes.empty()) return FALSE;
  // A press may have turned the hot row into the down row, so the down row is the second choice.
  int row = (m_hotRow >= 0 && m_hotRow < GetNodeCount())     ? m_hotRow
            : (m_downRow >= 0 && m_downRow < GetNodeCount()) ? m_downRow
                                                             : -1;
  if (row < 0) return FALSE;
  MyTreeNode& node = m_nodes[row];
  if (!PtInRow(point, node)) return FALSE;
  if (PtInCheckBox(point, node)) {
    // Any state other than 1 becomes 1, and 1 becomes 0; the page receives the new state.
    node.check = node.check == 1 ? 0 : 1;
    NotifyParent(MSG_BUTTON_CHECK, (WPARAM)node.handle, (LPARAM)node.check);
    UpdateControl(TRUE);
    return TRUE;
  }
  if (PtOnToggle(point, node)) {
    // Only the flag changes here; LayoutRows then hides or shows the branch and asks for the
    // redraw.
    node.collapsed = !node.collapsed;
    LayoutRows();
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiMyTreeCtrl::OnLButtonDblClk(UINT, CPoint point) {
  if (m_nodes.empty() || !m_rc.PtInRect(point)) return FALSE;
  // Searches by the point and not by the hot row. A double click on a check box or toggle is
  // passed over and ends with FALSE.
  for (const MyTreeNode& node : m_nodes) {
    if (!PtInRow(point, node) || PtInCheckBox(point, node) || PtOnToggle(point, node)) continue;
    NotifyParent(MSG_BUTTON_DBLCLK, (WPARAM)node.handle, (LPARAM)GetColumnAtPoint(point, node));
    // Leaves the loop at once, as the handler may have changed the nodes being walked.
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiMyTreeCtrl::OnScroll(BOOL, UINT nFlags, CPoint) {
  // Nothing to scroll while the rows fit. Otherwise the wheel is taken even at the end of the
  // range, where the position does not move.
  if (GetTotalRowsHeight() <= m_rc.Height() || !m_pVScroll) return FALSE;
  if (m_pVScroll->ScrollRows(nFlags == 1 ? 1 : -1)) UpdateControl(TRUE);
  return TRUE;
}

// The first row with a control of this id is returned, so embedded controls need ids that differ
// between rows.
int CDuiMyTreeCtrl::RowOfEmbeddedControl(UINT controlId) const {
  for (size_t row = 0; row < m_nodes.size(); row++)
    for (const TreeSubItem& cell : m_nodes[row].cells)
      for (const CControlBase* c : cell.controls)
        if (c->GetID() == controlId) return (int)row;
  return -1;
}

LRESULT CDuiMyTreeCtrl::OnControlMessage(UINT uID, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The tree's own id may have the same number as the bar's; the second test then treats the
  // message as the tree's.
  if (uID == kScrollBarId && uID != m_uID) {
    if (msg == MSG_SCROLL_CHANGE) UpdateControl(TRUE);
  } else if (uID == m_uID) {
    // The tree's own press: wParam is the handle and lParam the column, and -1 means that no cell
    // was hit. The cell is looked up again here, so one deleted meanwhile is ignored.
    if (msg == MSG_BUTTON_DOWN && lParam != -1) {
      TreeSubItem* cell = GetSubItem((int)wParam, (int)lParam);
      if (cell && !cell->linkAction.IsEmpty())
        DuiSystem::QueueActionTask(m_uID, MSG_BUTTON_UP, wParam, lParam, m_strName, cell->linkAction, GetParent());
    }
  } else {
    // A control embedded in a row reports: the page asks for the row under the mouse, which is
    // this control's row even when the dialog handed the move to the control, not to the tree.
    int row = RowOfEmbeddedControl(uID);
    if (row >= 0) m_hotRow = row;
  }
  // The panel receives each message as well, whatever was done with it above.
  return CDuiPanel::OnControlMessage(uID, msg, wParam, lParam);
}

// ---------------------------------------------------------------- tooltips

void CDuiMyTreeCtrl::DecideCellTooltip(const MyTreeNode& node, int column) {
  // The title has priority: when both texts are cut off, the tooltip shows the title. A cell whose
  // texts fit takes the tooltip away.
  const TreeSubItem* cell = column >= 0 && column < (int)node.cells.size() ? &node.cells[column] : nullptr;
  if (!cell)
    HideCellTooltip();
  else if (cell->titleTruncated)
    ShowCellTooltip(node.handle, column, cell->title);
  else if (cell->contentTruncated)
    ShowCellTooltip(node.handle, column, cell->content);
  else
    HideCellTooltip();
}

void CDuiMyTreeCtrl::ShowCellTooltip(int handle, int column, const CString& text) {
  MyTreeNode* node = GetNode(handle);
  if (!node) return;
  // Mouse moves within one cell leave a standing tooltip alone. The scroll offset is compared too,
  // since after scrolling the same cell lies elsewhere and the tooltip area has to follow.
  if (handle == m_tipHandle && column == m_tipColumn && m_scrollOffset == m_tipScrollOffset) return;
  const TreeSubItem* cell = column >= 0 && column < (int)node->cells.size() ? &node->cells[column] : nullptr;
  if (cell && (cell->titleTruncated || cell->contentTruncated))
    ShowTooltip(text, Moved(cell->rect, m_rc.left, m_rc.top - m_scrollOffset), m_rc.Width());
  else
    HideTooltip();
  m_tipHandle = handle;
  m_tipColumn = column;
  m_tipScrollOffset = m_scrollOffset;
}

void CDuiMyTreeCtrl::HideCellTooltip() {
  CDlgBase* dlg = GetParentDialog();
  if (!dlg) return;
  dlg->ClearTooltip();
  // Forgetting the cell lets the next ShowCellTooltip for that same cell pass its test and show
  // the text again.
  m_tipHandle = 0;
  m_tipColumn = -1;
  m_tipScrollOffset = 0;
}
