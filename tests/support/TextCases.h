// A table of cases for a function from one text to another: each case's input, given to the
// function under test, comes out as the case's output; a failure names the input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace testcases {

struct TextCase {
  const wchar_t* input;
  const wchar_t* output;
};

template <class Function, size_t N>
void ExpectEachText(Function function, const TextCase (&cases)[N]) {
  for (const TextCase& c : cases) EXPECT_EQ(function(c.input), std::wstring(c.output)) << c.input;
}

}  // namespace testcases
