// Entry point of every GoogleTest program: the build is -municode, so the entry is wmain.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  // Keep test output readable in the CTest log whatever the console code page is.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> narrow;
  for (int i = 0; i < argc; ++i) {
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, s.data(), n, nullptr, nullptr);
    narrow.push_back(s);
  }
  std::vector<char*> ptrs;
  for (auto& s : narrow) ptrs.push_back(s.data());
  int n = argc;
  testing::InitGoogleTest(&n, ptrs.data());
  return RUN_ALL_TESTS();
}
