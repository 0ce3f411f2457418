// Texts of one thing checked in one go: each part's name, the text it holds and the text wanted
// (null: not checked). A failure names every part that differs, with what it holds.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace testcases {

struct HeldText {
  const char* name;
  std::wstring held;
  const wchar_t* wanted;
};

inline ::testing::AssertionResult HoldsTexts(std::initializer_list<HeldText> texts) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (const HeldText& text : texts) {
    if (!text.wanted || text.held == text.wanted) continue;
    if (result) result = ::testing::AssertionFailure();
    result << text.name << " \"" << text.held << "\" instead of \"" << text.wanted << "\"; ";
  }
  return result;
}

}  // namespace testcases
