// The texts a tree-list row keeps for its page's download road, checked in one go: a failure
// names every text that differs, with what the row holds.
#pragma once

#include <gtest/gtest.h>

#include "controls/DuiMyTreeCtrl.h"
#include "tests/support/HeldTexts.h"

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
  return testcases::HoldsTexts({
      {"downloadUrl", node.downloadUrl.GetString(), want.downloadUrl},
      {"rowId", node.rowId.GetString(), want.rowId},
      {"iconPath", node.iconPath.GetString(), want.iconPath},
      {"sizeText", node.sizeText.GetString(), want.sizeText},
      {"scoreText", node.scoreText.GetString(), want.scoreText},
      {"description", node.description.GetString(), want.description},
      {"scoreImagePath", node.scoreImagePath.GetString(), want.scoreImagePath},
      {"softId", node.softId.GetString(), want.softId},
  });
}

}  // namespace pagetest
