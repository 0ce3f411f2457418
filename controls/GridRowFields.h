// The program's values in every grid row: what a catalogue, search, uninstall or download-list
// row shows and what its buttons need. The record hangs on the toolkit's row (GridRow::
// pProgramData), so it lives and dies with the row. Pages write the fields through the grid's
// SetRow... setters, read them here, and write progressPercent directly (then UpdateControl).
#pragma once

#include "platform/toolkit/DuiGridCtrl.h"

struct GridRowFields : GridRowData {
  CString downloadUrl;      // SetRowUrl
  int packageKey = 0;       // SetRowValue
  int progressPercent = 0;  // 0..100, drawn as the row's green band
  CString iconPath;         // SetRowIconPath
  CString sizeText;         // SetRowSizeText ("%.1f MB")
  CString scoreText;        // SetRowScoreText ("%.1f 分")
  CString description;      // SetRowDescription
  CString scoreImagePath;   // SetRowScoreImage
  CString softIdText;       // SetRowSoftId ("%d")
  int taskId = 0;           // SetRowTaskId: the download task handle
};

// The row's fields; made on first use for a row that has none yet (a grid filled before the
// program's hooks were installed). Null for a null row or a row that carries another record.
GridRowFields* GetGridRowFields(GridRow* row);
// The same without making one: for drawing, which only reads.
const GridRowFields* FindGridRowFields(const GridRow& row);
