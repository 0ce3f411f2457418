// The skin background in the current user's registry, as the toolkit asks the main window's
// handler for it ("skin.wnd", uID 905) and through CRegConfig itself. The key is saved before
// and put back after each test.
#include <gtest/gtest.h>

#include <string>

#include "pages/DuiHandlerMain.h"
#include "pages/RegConfig.h"

namespace {

// One registry value as raw bytes with its type, so that it goes back exactly as it was, whatever
// type it had. When "present" is false the value did not exist and is not written back.
struct StoredValue {
  std::wstring name;
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};

// Lets each test start without the key and puts the user's own values back at the end. The handler
// is called directly, without toolkit or window, as the messages need neither.
class SkinBackground : public testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    // Kept apart from the values, so that TearDown can tell a key that was absent from one that
    // was empty.
    m_keyExisted = RegOpenKeyExW(HKEY_CURRENT_USER, kSkinConfigKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    // The key is deleted whole, so a further value the program comes to keep in it has to be added
    // to this list, or it would be lost to the user.
    for (const wchar_t* name : {L"BkType", L"BkPicRes", L"BkColor", L"BkPicFile"}) {
      StoredValue value{name};
      if (m_keyExisted) {
        BYTE data[1024];
        // Set anew for each name, because the query overwrites it with the size of the value it
        // found.
        DWORD size = sizeof data;
        if (RegQueryValueExW(key, name, nullptr, &value.type, data, &size) == ERROR_SUCCESS) {
          value.present = true;
          value.bytes.assign(reinterpret_cast<char*>(data), size);
        }
      }
      m_saved.push_back(value);
    }
    // Closed before the deletion, since a deleted key is not removed until its last handle is
    // closed. The handle is null when the key could not be opened.
    if (key) RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, kSkinConfigKey);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, kSkinConfigKey);
    // Without a key at the start, the deletion above has already brought back the old state.
    if (!m_keyExisted) return;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kSkinConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (const StoredValue& value : m_saved)
      if (value.present)
        RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                       static_cast<DWORD>(value.bytes.size()));
    RegCloseKey(key);
  }

  // Sends what the toolkit would send for the skin window. Code 1 fetches the kind through the
  // pointer in wParam; code 2 fetches the value of the kind in wParam through the pointer in
  // lParam; code 3 stores kind and value. The result is 1 when the request was answered and 0
  // otherwise.
  LRESULT Ask(UINT msg, WPARAM wParam, LPARAM lParam) {
    return m_handler.OnDuiMessage(ID_SKIN_WND, L"skin.wnd", msg, wParam, lParam);
  }
  int Kind() {
    // Starts at -1, so that a handler which answers 1 but writes nothing is not taken for the
    // default kind 0.
    int kind = -1;
    EXPECT_EQ(Ask(1, reinterpret_cast<WPARAM>(&kind), 0), 1);
    return kind;
  }
  int Number(int kind) {
    int value = -1;
    EXPECT_EQ(Ask(2, kind, reinterpret_cast<LPARAM>(&value)), 1);
    return value;
  }
  CString File() {
    CString file = L"<untouched>";
    // Kind 2 is the one whose value is a CString; the pointer in lParam must match the kind.
    EXPECT_EQ(Ask(2, 2, reinterpret_cast<LPARAM>(&file)), 1);
    return file;
  }

  CDuiHandlerMain m_handler;
  CRegConfig m_reg;
  bool m_keyExisted = false;
  std::vector<StoredValue> m_saved;
};

}  // namespace

TEST_F(SkinBackground, FirstStartGivesPictureZero) {
  EXPECT_EQ(Kind(), 0);
  EXPECT_EQ(Number(0), 0);
  EXPECT_EQ(Number(1), 0);
  EXPECT_EQ(File(), L"");
  HKEY key = nullptr;
  // Asking for the values must fall back on defaults without leaving a key behind, so opening it
  // still has to fail.
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kSkinConfigKey, 0, KEY_READ, &key), ERROR_SUCCESS)
      << "reading creates no key";
}

// The steps build on each other and must stay in order: the 7 stored first is still read while a
// colour and then a file are active, and the colour survives until the last step replaces the
// picture with 3.
TEST_F(SkinBackground, EachKindKeepsTheOthersValues) {
  struct Step {
    const char* what;
    int kind;
    int number;
    const wchar_t* file;
    int expectedPicture, expectedColour;
    const wchar_t* expectedFile;
  } steps[] = {
      {"a built-in picture", 0, 7, nullptr, 7, 0, L""},
      {"a colour leaves the picture", 1, 0x00C08040, nullptr, 7, 0x00C08040, L""},
      {"a picture file leaves both", 2, 0, L"D:\\图片\\背景.png", 7, 0x00C08040, L"D:\\图片\\背景.png"},
      {"back to a picture leaves the colour and the file", 0, 3, nullptr, 3, 0x00C08040, L"D:\\图片\\背景.png"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    CString file = s.file ? s.file : L"";
    // The meaning of lParam depends on the kind: the address of a CString for 2, the number itself
    // for the others.
    LPARAM value = s.kind == 2 ? reinterpret_cast<LPARAM>(&file) : static_cast<LPARAM>(s.number);
    EXPECT_EQ(Ask(3, s.kind, value), 1);
    EXPECT_EQ(Kind(), s.kind);
    EXPECT_EQ(Number(0), s.expectedPicture);
    EXPECT_EQ(Number(1), s.expectedColour);
    EXPECT_EQ(File(), s.expectedFile);
  }
}

// Storing succeeds at any of these lengths; the limit shows in reading. 127 characters and the
// terminating null make 128, while a path of 128 characters needs one more and comes back as the
// empty default.
TEST_F(SkinBackground, PictureFilesUpToTheBuffer) {
  struct Case {
    size_t length;
    bool readBack;
  } cases[] = {{127, true}, {128, false}, {300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // "C:\" and ".png" take 7 characters, so a length of 127 leaves 120 for the name.
    CString file = (L"C:\\" + std::wstring(c.length - 7, L'图') + L".png").c_str();
    ASSERT_EQ(static_cast<size_t>(file.GetLength()), c.length);
    EXPECT_EQ(Ask(3, 2, reinterpret_cast<LPARAM>(&file)), 1);
    EXPECT_EQ(File(), c.readBack ? file : CString(L"")) << "a longer path reads as the empty default";
  }
}

// An unknown kind is stored and read back as the kind, but it has no value: the request for one
// gives 0 and leaves the caller's variable alone.
TEST_F(SkinBackground, OtherKindsAndCodes) {
  EXPECT_EQ(Ask(3, 5, 99), 1);
  EXPECT_EQ(Kind(), 5);
  int value = -1;
  EXPECT_EQ(Ask(2, 5, reinterpret_cast<LPARAM>(&value)), 0);
  EXPECT_EQ(value, -1);
  // The default 42 tells a missing value from a stored 0.
  EXPECT_EQ(m_reg.ReadDword(kSkinConfigKey, L"BkPicRes", 42), 42u) << "only BkType is written";
  EXPECT_EQ(m_reg.ReadDword(kSkinConfigKey, L"BkColor", 42), 42u);
  EXPECT_EQ(m_reg.ReadString(kSkinConfigKey, L"BkPicFile", L"none"), L"none");
  EXPECT_EQ(Ask(4, 0, 0), 0);
  // Mouse-over of the skin window goes to the skin row first, which does not take code 7.
  EXPECT_EQ(Ask(7, 0, 0), 0);
}

TEST(RegConfig, ValuesOfAnotherTypeAndMissingKeysGiveTheDefault) {
  const wchar_t* key = L"Software\\Vandrel\\DuiVision\\RegConfigTest";
  // Clears what an interrupted earlier run may have left, so the first reads really find no key.
  RegDeleteKeyW(HKEY_CURRENT_USER, key);
  CRegConfig reg;
  EXPECT_EQ(reg.ReadDword(key, L"n", 9), 9u);
  EXPECT_EQ(reg.ReadString(key, L"s", L"d"), L"d");
  EXPECT_EQ(reg.WriteString(key, L"n", L"text"), 1);
  EXPECT_EQ(reg.ReadDword(key, L"n", 9), 9u) << "a text is no number";
  EXPECT_EQ(reg.WriteDword(key, L"s", 5), 1);
  EXPECT_EQ(reg.ReadString(key, L"s", L"d"), L"d") << "a number is no text";
  EXPECT_EQ(reg.WriteString(key, L"null", nullptr), 1);
  EXPECT_EQ(reg.ReadString(key, L"null", L"d"), L"d") << "a null text writes nothing";
  EXPECT_EQ(reg.WriteDword(L"\\\\bad\\key", L"n", 1), 0) << "a key that cannot be made";
  RegDeleteKeyW(HKEY_CURRENT_USER, key);
}
