// What the update list shows of a package, apart from the tree: the texts of its row and the
// places of the controls in the row's button cell, shared by the list fill and the update page.
#pragma once

#include <cstdint>

#include "platform/framework/String.h"

// The cells of an update row.
constexpr int kUpdateNameCell = 1;
constexpr int kUpdateWhatsNewCell = 2;
constexpr int kUpdateSizeCell = 3;
constexpr int kUpdateDateCell = 4;
constexpr int kUpdateButtonCell = 5;

// Places of the controls in the button cell, in the order the fill embeds them.
enum UpdateRowControl : int {
  kUpdateOneKey = 0,   // "OneUpdateSoft"
  kUpdateResume = 1,   // "StartUpdate"
  kUpdateDelete = 2,   // "DelUpdate"
  kUpdatePause = 3,    // "PauseUpdate"
  kUpdateSetup = 4,    // "Setup"
  kUpdatePercent = 5,  // the percentage text
};

// Top-level group rows that the skin gives the tree: packages with update flag 4, and the others.
constexpr int kUpdateGroupBeta = 1;
constexpr int kUpdateGroupRelease = 2;
// The companion library answers at most this many update records.
constexpr int kMaxUpdateRows = 50;

// "%.1f MB" of the size in bytes.
CString UpdateSizeText(int64_t bytes);
// "%.1f 分" of the score times ten.
CString UpdateScoreText(int score);
