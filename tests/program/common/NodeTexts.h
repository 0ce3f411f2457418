// The texts a tree-list row keeps for its page's download road, checked in one go: a failure
// names every text that differs, with what the row holds.
#pragma once

#include <gtest/gtest.h>

#include "controls/DuiMyTreeCtrl.h"

namespace pagetest {

struct NodeTexts {
  const wchar_t* downloadUrl;
  const wchar_t* rowId;
  const wchar_t* iconPath;
  const wchar_t* sizeText;
  const wchar_t* scoreText;
  const wchar_t* description;
  const wchar_t* scoreImagePath;
  const wchar_t* softId;
};

inline ::testing::AssertionResult HoldsTexts(const MyTreeNode& node, const NodeTexts& want) {
  const struct {
    const char* name;
    const CString& held;
    const wchar_t* wanted;
  } texts[] = {
      {"downloadUrl", node.downloadUrl, want.downloadUrl},
      {"rowId", node.rowId, want.rowId},
      {"iconPath", node.iconPath, want.iconPath},
      {"sizeText", node.sizeText, want.sizeText},
      {"scoreText", node.scoreText, want.scoreText},
      {"description", node.description, want.description},
      {"scoreImagePath", node.scoreImagePath, want.scoreImagePath},
      {"softId", node.softId, want.softId},
  };
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (const auto& text : texts) {
    if (text.held == text.wanted) continue;
    if (result) result = ::testing::AssertionFailure();
    result << text.name << " \"" << text.held.GetString() << "\" instead of \"" << text.wanted << "\"; ";
  }
  return result;
}

}  // namespace pagetest
