// The download folder: Setting.xml byte for byte, reading it back and its failures, writes that
// fail without losing the old file, the registry default and the choice of the default drive.
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "src/OtherFun.h"
#include "tests/program/src/TestFiles.h"

namespace {

// Spelled as UTF-8 bytes, so that the text searched for in the log doesn't depend on the character
// set the compiler uses for literals.
const char kReadFailure[] =
    "Poco\xe8\xaf\xbb\xe5\x8f\x96\xe9\x85\x8d\xe7\xbd\xae\xe5\xbc\x82\xe5\xb8\xb8\xef\xbc\x81";  // Poco读取配置异常！

// Cuts the program's own path at its last backslash, so the result carries none and callers add
// one before a file name.
std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  *wcsrchr(path, L'\\') = 0;
  return path;
}

// The folder goes in as given: the caller supplies it in UTF-8 and already escaped, for example
// "E:\\R&amp;D" for E:\R&D. Line ends are CR LF, since the tests compare whole files.
std::string SettingBytes(const std::string& utf8Folder) {
  return "<?xml version='1.0' encoding='UTF-8'?>\r\n<!--Setting-->\r\n<Root>\r\n\t<DownLoadPath>" + utf8Folder +
         "</DownLoadPath>\r\n</Root>\r\n";
}

// An empty folder: the DOM writer closes the empty element in its short form.
const std::string kEmptySetting =
    "<?xml version='1.0' encoding='UTF-8'?>\r\n<!--Setting-->\r\n<Root>\r\n\t<DownLoadPath/>\r\n</Root>\r\n";

// Global because RecordHandOver gets nothing but the folder and has no other place to put it. Each
// entry is a copy, in the bytes that were handed over.
std::vector<std::string> g_handedOver;
void RecordHandOver(const char* folder) { g_handedOver.push_back(folder); }

// Setting.xml beside this test program, removed before and after each test; the folders handed
// to the download manager are recorded instead of being set.
class SettingFile : public testing::Test {
 protected:
  // Clears before the test as well as after it, because a run that was cut short may have left a
  // file. The former hand-over function is kept for TearDown to put back.
  void SetUp() override {
    Clear();
    g_handedOver.clear();
    m_previous = SetSaveDirHandOver(RecordHandOver);
  }
  void TearDown() override {
    SetSaveDirHandOver(m_previous);
    Clear();
  }
  // The temporary name is removed as a tree too: one test puts a folder in its place.
  void Clear() {
    RemoveTree(m_path);
    RemoveTree(m_path + L".tmp");
  }

  const std::wstring m_path = ExecutableFolder() + L"\\Setting.xml";
  SaveDirHandOver m_previous = nullptr;
};

// Each case overwrites the file of the case before. The three spellings of a folder differ: UTF-16
// in the call, escaped UTF-8 in the file, and code page 936 without escapes for the download
// manager. The last case, 259 characters, is the longest that fits MAX_PATH (260) with its
// terminator.
TEST_F(SettingFile, WrittenByteForByteReadBackAndHandedOver) {
  struct Case {
    std::wstring folder;
    std::string inFile;  // UTF-8, escaped as character data
    std::string handedOver;
  } cases[] = {
      {L"D:\\SoftDownLoad\\", "D:\\SoftDownLoad\\", "D:\\SoftDownLoad\\"},
      {L"D:\\软件下载", "D:\\\xe8\xbd\xaf\xe4\xbb\xb6\xe4\xb8\x8b\xe8\xbd\xbd", "D:\\\xc8\xed\xbc\xfe\xcf\xc2\xd4\xd8"},
      {L"E:\\R&D <new>", "E:\\R&amp;D &lt;new&gt;", "E:\\R&D <new>"},
      {L"\\\\server\\share\\dl", "\\\\server\\share\\dl", "\\\\server\\share\\dl"},
      {std::wstring(259, L'x'), std::string(259, 'x'), std::string(259, 'x')},
  };
  for (const Case& c : cases) {
    g_handedOver.clear();
    WriteSettingDownLoadPath(c.folder.c_str());
    EXPECT_EQ(ReadBytes(m_path), SettingBytes(c.inFile)) << c.inFile;
    EXPECT_EQ(std::wstring(ReadSettingDownLoadPath().GetString()), c.folder) << c.inFile;
    // Fatal on purpose: without exactly one entry the index on the next line would have nothing
    // valid to read.
    ASSERT_EQ(g_handedOver.size(), 1u);
    EXPECT_EQ(g_handedOver[0], c.handedOver);
  }
  EXPECT_EQ(GetFileAttributesW((m_path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "no temporary file left";
}

// The whole file is compared, so a tail of the 250-character folder behind the new, shorter
// document would show.
TEST_F(SettingFile, AShortFolderAfterALongOneLeavesNothingOfIt) {
  WriteSettingDownLoadPath(std::wstring(250, L'L').c_str());
  WriteSettingDownLoadPath(L"C:\\x");
  EXPECT_EQ(ReadBytes(m_path), SettingBytes("C:\\x"));
}

// The file and the hand-over have separate limits of 259 bytes. 100 Chinese characters make 300
// bytes of UTF-8 but 200 in code page 936: the file gets an empty element while the folder is
// still handed over. 200 characters make 600 and 400 bytes, and 260 letters make 260 in both, so
// neither side takes them.
TEST_F(SettingFile, FoldersTooLongForTheBuffers) {
  std::wstring chinese100, chinese200;
  for (int i = 0; i < 100; ++i) chinese100 += L"软";
  chinese200 = chinese100 + chinese100;
  struct Case {
    std::wstring folder;
    size_t handedBytes;  // 300 bytes of UTF-8 never fit; 200 bytes of code page 936 do
  } cases[] = {{chinese100, 200}, {chinese200, 0}, {std::wstring(260, L'x'), 0}};
  for (const Case& c : cases) {
    g_handedOver.clear();
    // This watch covers the write and the one below covers the read, so that a warning from the
    // first isn't counted with the second.
    LogWatch writing;
    WriteSettingDownLoadPath(c.folder.c_str());
    EXPECT_EQ(ReadBytes(m_path), kEmptySetting) << "an empty element";
    // What the download manager cannot take whole is not handed over at all (an empty folder
    // would send downloads to the executable's folder), and a warning says so.
    ASSERT_EQ(g_handedOver.size(), c.handedBytes ? 1u : 0u);
    if (c.handedBytes) {
      EXPECT_EQ(g_handedOver[0].size(), c.handedBytes);
    }
    // The warning is tied to the hand-over, not to the file: the first case expects none although
    // its element was written empty.
    EXPECT_EQ(writing.Count("WARN"), c.handedBytes ? 0 : 1) << writing.NewText();
    LogWatch log;
    EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), L"");
    EXPECT_EQ(log.Count(kReadFailure), 0) << "an empty element is no failure";
  }
}

// What separates the cases is whether the element was reached. A missing or malformed file, or one
// without the element directly under the document element, logs one failure. An element that is
// found but empty or too long gives an empty folder without a log line. The document element's own
// name doesn't matter.
TEST_F(SettingFile, ReadingFilesOfOtherShapes) {
  struct Case {
    const char* name;
    std::string bytes;  // "" for no file at all
    const wchar_t* folder;
    // How often kReadFailure is expected in the log during this one read.
    int traceLines;
  } cases[] = {
      {"no file", "", L"", 1},
      {"other document element", "<Config><DownLoadPath>E:\\dl</DownLoadPath></Config>", L"E:\\dl", 0},
      {"empty element", "<Root><DownLoadPath/></Root>", L"", 0},
      {"element without text", "<Root>\r\n\t<DownLoadPath></DownLoadPath>\r\n</Root>\r\n", L"", 0},
      {"no such element", "<Root><Other>E:\\dl</Other></Root>", L"", 1},
      {"only deeper down", "<Root><A><DownLoadPath>E:\\dl</DownLoadPath></A></Root>", L"", 1},
      {"malformed", "<Root><DownLoadPath>E:\\dl</Root>", L"", 1},
      {"not XML", "DownLoadPath=E:\\dl", L"", 1},
      {"value too long", "<Root><DownLoadPath>" + std::string(260, 'v') + "</DownLoadPath></Root>", L"", 0},
      {"UTF-8 with a byte-order mark",
       "\xef\xbb\xbf<?xml version='1.0' encoding='UTF-8'?><Root><DownLoadPath>F:\\\xe4\xb8\x8b</DownLoadPath></Root>",
       L"F:\\下", 0},
  };
  for (const Case& c : cases) {
    // Removes the file of the preceding case, so that "no file" holds wherever such a case stands
    // in the table.
    Clear();
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteBytes(m_path, c.bytes));
    }
    LogWatch log;
    EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), c.folder) << c.name;
    EXPECT_EQ(log.Count(kReadFailure), c.traceLines) << c.name;
  }
}

// A read holds the system's crypto provider only while it parses: afterwards its module is gone
// again, also when the read failed, so nothing stays loaded for the rest of the run.
TEST_F(SettingFile, AReadLeavesTheCryptoProviderUnloaded) {
  // If something else in the process already holds the module, its presence after a read says
  // nothing about the read.
  if (GetModuleHandleW(L"rsaenh.dll")) GTEST_SKIP() << "the crypto provider was loaded before the test";
  const struct {
    const char* name;
    std::string bytes;  // "" for no file at all
    const wchar_t* folder;
  } cases[] = {
      {"a folder", SettingBytes("D:\\dl\\"), L"D:\\dl\\"},
      {"no file", "", L""},
      {"malformed", "<Root><DownLoadPath>E:\\dl</Root>", L""},
  };
  for (const auto& c : cases) {
    Clear();
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteBytes(m_path, c.bytes));
    }
    EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), c.folder) << c.name;
    // GetModuleHandleW neither loads the module nor adds a reference to it, so the check doesn't
    // disturb what it measures.
    EXPECT_EQ(GetModuleHandleW(L"rsaenh.dll"), nullptr) << c.name << ": the crypto provider stayed loaded";
  }
}

// The program installed in a folder with a Chinese name: the paths go to the XML library in
// UTF-8 and to the system in UTF-16, and both find the same file.
TEST(SettingFileElsewhere, AnExecutableFolderWithAChineseName) {
  TempFolder folder;
  // The name has a space as well as Chinese characters, so the quoting of the command line is
  // tested along with the conversions.
  std::wstring programFolder = folder / L"软件管家 测试";
  ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
  std::wstring out = folder / L"read.txt";
  // The folder reaches the command line as "D:\下载\\" in quotes. The backslash before the closing
  // quote must be doubled: the argument rules then read one backslash and the end of the argument,
  // where a single one would turn the quote into text.
  ASSERT_EQ(RunProbeAt(programFolder + L"\\src_probe.exe", L"\"" + out + L"\" setting \"D:\\下载\\\\\""), 0);
  EXPECT_EQ(ReadBytes(out), "D:\\\xe4\xb8\x8b\xe8\xbd\xbd\\");
  EXPECT_EQ(ReadBytes(programFolder + L"\\Setting.xml"), SettingBytes("D:\\\xe4\xb8\x8b\xe8\xbd\xbd\\"));
}

// A hand-edited file may spell characters as references (this caught an XML library built with
// two meanings of FASTCALL, which dropped every reference).
TEST_F(SettingFile, CharacterReferencesAreRead) {
  // One reference of each kind: decimal 36719 (hexadecimal 8F6F) is 软, hexadecimal 4EF6 is 件, then
  // a named one, and 65 is the letter A.
  ASSERT_TRUE(WriteBytes(m_path, "<Root><DownLoadPath>D:\\&#36719;&#x4EF6;&amp;&#65;</DownLoadPath></Root>"));
  EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), L"D:\\软件&A");
}

// The two cases stop the write at different points: at replacing Setting.xml, and earlier, at
// making the temporary file, whose name a folder already occupies. The expected outcome is the
// same for both.
TEST_F(SettingFile, AFailedWriteKeepsTheOldFileAndGoesOn) {
  const std::string old = SettingBytes("D:\\Old\\");
  struct Case {
    const char* name;
    // Plain function pointers suffice because the lambdas capture nothing; the path comes in as
    // the argument.
    void (*block)(const std::wstring& setting);
    void (*unblock)(const std::wstring& setting);
  } cases[] = {
      {"read-only Setting.xml",
       [](const std::wstring& setting) { SetFileAttributesW(setting.c_str(), FILE_ATTRIBUTE_READONLY); },
       [](const std::wstring& setting) { SetFileAttributesW(setting.c_str(), FILE_ATTRIBUTE_NORMAL); }},
      {"no temporary file can be made",
       [](const std::wstring& setting) { CreateDirectoryW((setting + L".tmp").c_str(), nullptr); },
       [](const std::wstring& setting) { RemoveDirectoryW((setting + L".tmp").c_str()); }},
  };
  for (const Case& c : cases) {
    Clear();
    ASSERT_TRUE(WriteBytes(m_path, old));
    c.block(m_path);
    g_handedOver.clear();
    LogWatch log;
    WriteSettingDownLoadPath(L"E:\\New\\");  // returns: the process lives on
    std::string written = log.NewText();
    // Undone before the first check, so that a fatal failure below can't leave a read-only file or
    // a blocking folder for TearDown.
    c.unblock(m_path);
    EXPECT_EQ(ReadBytes(m_path), old) << c.name;
    // The log is UTF-8, so the path is converted to that before it is searched for.
    EXPECT_EQ(log.Count(Narrow(m_path, CP_UTF8)), 1) << c.name << ": one warning naming the file\n" << written;
    EXPECT_NE(written.find("WARN"), std::string::npos) << written;
    ASSERT_EQ(g_handedOver.size(), 1u) << c.name;
    EXPECT_EQ(g_handedOver[0], "E:\\New\\") << "the folder is handed over all the same";
    // After a failed write the two places differ: the download manager has the new folder, while
    // the file still gives the old one.
    EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), L"D:\\Old\\");
  }
}

// ---- The drive choice, over drives that this machine does not have ----

struct FakeDrive {
  // The defaults describe a fixed SATA drive that answers its queries but has no free space; the
  // helper functions below change just what a case is about.
  UINT type = DRIVE_FIXED;
  double freeGigabytes = 0;
  bool freeSpaceOk = true;
  int busQuery = 0;             // 0 success, -1 failure
  unsigned short busType = 11;  // SATA
};

// Keyed by the capital drive letter. A letter that isn't in the map is a drive that doesn't exist.
std::map<char, FakeDrive> g_drives;
std::string g_examined;  // drive letters whose type was asked, in order

// The sole place that adds to g_examined, so that string shows which letters were tried and in
// what order, whatever was asked about them afterwards.
UINT FakeDriveType(const char* root) {
  g_examined += root[0];
  auto it = g_drives.find(root[0]);
  return it == g_drives.end() ? DRIVE_NO_ROOT_DIR : it->second.type;
}

// Clusters are 8 * 512 = 4096 bytes, so 50 GB gives 13,107,200 free clusters. The count must stay
// below 2^32, which limits a case to less than 16384 GB; the largest here, 15000 GB, gives
// 3,932,160,000. For a letter not in the map, at() throws, so asking for the space of an absent
// drive fails the test.
BOOL FakeFreeSpace(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                   DWORD* totalClusters) {
  const FakeDrive& d = g_drives.at(root[0]);
  if (!d.freeSpaceOk) return FALSE;
  *sectorsPerCluster = 8;
  *bytesPerSector = 512;
  *freeClusters = static_cast<DWORD>(d.freeGigabytes * 1024 * 1024 * 1024 / 4096);
  *totalClusters = 0xFFFFFFFF;
  return TRUE;
}

// On failure busType keeps what the caller had in it, so the caller has to go by the return value.
int FakeBusType(const char* root, unsigned short& busType) {
  const FakeDrive& d = g_drives.at(root[0]);
  if (d.busQuery == 0) busType = d.busType;
  return d.busQuery;
}

const DriveQueries kFakeQueries = {FakeDriveType, FakeFreeSpace, FakeBusType};

class FakeDrives : public testing::Test {
 protected:
  // Starting from an empty map means that a test which sets no drives runs on a machine without
  // any.
  void SetUp() override {
    g_drives.clear();
    g_examined.clear();
    m_previous = SetDriveQueries(&kFakeQueries);
  }
  void TearDown() override { SetDriveQueries(m_previous); }

  const DriveQueries* m_previous = nullptr;
};

FakeDrive Fixed(double gigabytes) {
  FakeDrive d;
  d.freeGigabytes = gigabytes;
  return d;
}
FakeDrive OnUsb(double gigabytes) {
  FakeDrive d = Fixed(gigabytes);
  // 7 stands for USB here, against the default 11 for SATA. The drive stays of type DRIVE_FIXED,
  // so the bus alone must rule it out.
  d.busType = 7;
  return d;
}
FakeDrive UnknownBus(double gigabytes) {
  FakeDrive d = Fixed(gigabytes);
  // The default SATA bus type is not delivered in this case, because FakeBusType sets it only on
  // success.
  d.busQuery = -1;
  return d;
}
FakeDrive OfType(UINT type, double gigabytes) {
  FakeDrive d = Fixed(gigabytes);
  d.type = type;
  return d;
}
FakeDrive NoFreeSpaceAnswer(double gigabytes) {
  FakeDrive d = Fixed(gigabytes);
  d.freeSpaceOk = false;
  return d;
}

// On equal space the earlier letter stays, and a drive with none can't win. The case beyond 32
// bits uses multiples of 4 GB: in 32-bit arithmetic both 3000 GB and 15000 GB would wrap to 0
// bytes, and neither drive would be chosen.
TEST_F(FakeDrives, TheFixedNonUsbDriveWithTheMostFreeSpaceWins) {
  struct Case {
    const char* name;
    std::map<char, FakeDrive> drives;
    const char* root;
  } cases[] = {
      {"C 10 GB, D 50 GB", {{'C', Fixed(10)}, {'D', Fixed(50)}}, "D:\\"},
      {"equal free space", {{'C', Fixed(50)}, {'D', Fixed(50)}}, "C:\\"},
      {"Z is never examined", {{'C', Fixed(10)}, {'Z', Fixed(900)}}, "C:\\"},
      {"A and B are never examined", {{'A', Fixed(900)}, {'B', Fixed(900)}, {'E', Fixed(1)}}, "E:\\"},
      {"Y is", {{'C', Fixed(10)}, {'Y', Fixed(11)}}, "Y:\\"},
      {"USB is skipped", {{'C', Fixed(10)}, {'D', OnUsb(900)}}, "C:\\"},
      {"a failed bus query does not skip", {{'C', Fixed(10)}, {'D', UnknownBus(60)}}, "D:\\"},
      {"removable is skipped", {{'C', Fixed(10)}, {'D', OfType(DRIVE_REMOVABLE, 900)}}, "C:\\"},
      {"network is skipped", {{'C', Fixed(10)}, {'D', OfType(DRIVE_REMOTE, 900)}}, "C:\\"},
      {"no free-space answer is skipped", {{'C', Fixed(10)}, {'D', NoFreeSpaceAnswer(900)}}, "C:\\"},
      {"beyond 32-bit byte counts", {{'C', Fixed(3000)}, {'D', Fixed(15000)}}, "D:\\"},
      {"no free space never wins", {{'C', Fixed(0)}, {'D', Fixed(0)}}, "(before)"},
      {"no drive at all", {}, "(before)"},
  };
  for (const Case& c : cases) {
    g_drives = c.drives;
    g_examined.clear();
    // The marker shows that the buffer is left alone when no drive qualifies.
    char root[MAX_PATH] = "(before)";
    ChooseDefaultDrive(root);
    EXPECT_STREQ(root, c.root) << c.name;
    // All 23 letters from C to Y are asked once and in order, also after a good drive has been
    // found. A, B and Z are missing from the string.
    EXPECT_EQ(g_examined, "CDEFGHIJKLMNOPQRSTUVWXY") << c.name;
  }
}

// A failed bus query counts as not USB, so E gives 0. G isn't in the map, where a bus query would
// throw, so the answer for it has to come from the drive type alone.
TEST_F(FakeDrives, UsbOrNotFixed) {
  g_drives = {{'C', Fixed(1)}, {'D', OnUsb(1)}, {'E', UnknownBus(1)}, {'F', OfType(DRIVE_REMOVABLE, 1)}};
  EXPECT_EQ(IsUsbOrNotFixedDrive("C:\\"), 0);
  EXPECT_EQ(IsUsbOrNotFixedDrive("D:\\"), 1);
  EXPECT_EQ(IsUsbOrNotFixedDrive("E:\\"), 0);
  EXPECT_EQ(IsUsbOrNotFixedDrive("F:\\"), 1);
  EXPECT_EQ(IsUsbOrNotFixedDrive("G:\\"), 1) << "no drive is not a fixed drive";
}

// Runs the real query, not the fake one, and relies on the machine having no drive Q. The odd
// start value shows that the failures don't write to busType.
TEST(StorageBusType, AMissingDriveOrPathFails) {
  unsigned short busType = 12345;
  EXPECT_EQ(QueryStorageBusType("Q:\\", busType), -1);
  EXPECT_EQ(QueryStorageBusType("C:\\no\\such\\file", busType), -1);
  EXPECT_EQ(QueryStorageBusType("", busType), -1);
  EXPECT_EQ(busType, 12345);
  // Drive C answers or fails; either way it answers at once.
  int result = QueryStorageBusType("C:\\", busType);
  EXPECT_TRUE(result == 0 || result == -1);
}

// ---- The registry default: HKEY_CURRENT_USER is redirected to a key of this test ----

class RegistryDefault : public FakeDrives {
 protected:
  // The order matters: the test's key is created in the real HKEY_CURRENT_USER first and only then
  // put in its place. The process id in its name keeps test runs at the same time apart. The
  // current directory moves to a temporary folder, because a relative default folder is created
  // there.
  void SetUp() override {
    FakeDrives::SetUp();
    m_keyName = L"Software\\VandrelTests\\src_" + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, m_keyName.c_str());
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, m_keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_user, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, m_user), ERROR_SUCCESS);
    GetCurrentDirectoryW(MAX_PATH, m_previousDirectory);
    SetCurrentDirectoryW(m_folder.Path().c_str());
  }
  // Leaves the temporary folder first, since Windows doesn't remove a folder that is a process's
  // current directory. The redirection must end before the key is deleted, or its name would be
  // looked up inside the key itself.
  void TearDown() override {
    SetCurrentDirectoryW(m_previousDirectory);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(m_user);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_keyName.c_str());
    FakeDrives::TearDown();
  }

  // The size is in bytes and includes the terminator, so an empty text is stored as 2 bytes. While
  // the redirection holds, the key is made under the test's own key.
  void Store(const wchar_t* text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"DownLoadPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>(wcslen(text) + 1) * 2);
    RegCloseKey(key);
  }

  struct Stored {
    LONG result = -1;
    // bytes is the buffer's size going into the query and the value's size coming out of it.
    DWORD type = 0, bytes = 0;
    std::wstring text;
  };
  // The 600 characters leave room for the 300-character value of the test with a value that is too
  // long. The buffer starts zeroed, so a missing value reads as empty text; result tells the two
  // apart.
  Stored ReadStored() {
    Stored s;
    wchar_t buffer[600] = {};
    s.bytes = sizeof buffer;
    s.result = RegGetValueW(HKEY_CURRENT_USER, L"Software\\ZoVandrel", L"DownLoadPath", RRF_RT_ANY | RRF_NOEXPAND,
                            &s.type, buffer, &s.bytes);
    s.text = buffer;
    return s;
  }

  HKEY m_user = nullptr;
  std::wstring m_keyName;
  TempFolder m_folder;  // the current directory during the test
  wchar_t m_previousDirectory[MAX_PATH] = {};
};

TEST_F(RegistryDefault, NoValueChoosesTheDriveAndStoresSixteenCharacters) {
  g_drives = {{'C', Fixed(10)}, {'D', Fixed(50)}};
  CSmallWString folder;
  GetDefaultDownLoadPath(folder);
  // This machine has no drive D: the folder cannot be made, and is stored all the same.
  EXPECT_STREQ(folder.GetString(), L"D:\\SoftDownLoad\\");
  Stored stored = ReadStored();
  ASSERT_EQ(stored.result, ERROR_SUCCESS);
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
  // 17 characters of 2 bytes each make 34.
  EXPECT_EQ(stored.bytes, 34u) << "16 characters and the terminator";
  EXPECT_EQ(stored.text, L"D:\\SoftDownLoad\\");
}

// SetUp left the map without drives, so the drive part of the path stays empty and the folder is
// relative to the current directory, which is the temporary folder.
TEST_F(RegistryDefault, NoQualifyingDriveGivesTheRelativeFolder) {
  CSmallWString folder;
  GetDefaultDownLoadPath(folder);
  EXPECT_STREQ(folder.GetString(), L"SoftDownLoad\\");
  EXPECT_TRUE(DirectoryExists((m_folder / L"SoftDownLoad").c_str())) << "made in the current directory";
  EXPECT_TRUE(DirectoryExists(folder.GetString())) << "stored with its backslash, it names the folder";
  EXPECT_EQ(ReadStored().text, L"SoftDownLoad\\");
}

TEST_F(RegistryDefault, AStoredValueIsReturnedUnchangedWithoutLookingAtDrives) {
  for (const wchar_t* value : {L"Q:\\Gone\\", L"D:\\软件下载", L"relative"}) {
    Store(value);
    g_drives = {{'C', Fixed(10)}};
    g_examined.clear();
    CSmallWString folder;
    // Text from before the call must be replaced, not kept or added to.
    folder.Assign(L"previous");
    GetDefaultDownLoadPath(folder);
    EXPECT_STREQ(folder.GetString(), value);
    EXPECT_EQ(g_examined, "") << "no drive is examined";
    EXPECT_EQ(ReadStored().text, value);
  }
  // None of the three rounds may have created the default folder.
  EXPECT_FALSE(DirectoryExists((m_folder / L"SoftDownLoad").c_str()));
}

TEST_F(RegistryDefault, AnEmptyValueCountsAsNone) {
  Store(L"");
  g_drives = {{'E', Fixed(5)}};
  CSmallWString folder;
  GetDefaultDownLoadPath(folder);
  EXPECT_STREQ(folder.GetString(), L"E:\\SoftDownLoad\\");
  EXPECT_EQ(ReadStored().text, L"E:\\SoftDownLoad\\");
}

// 300 characters can't fit a MAX_PATH buffer. The result is the full default and not the first
// part of the stored text.
TEST_F(RegistryDefault, AValueTooLongForTheBufferCountsAsNone) {
  Store(std::wstring(300, L'v').c_str());
  g_drives = {{'E', Fixed(5)}};
  CSmallWString folder;
  GetDefaultDownLoadPath(folder);
  EXPECT_STREQ(folder.GetString(), L"E:\\SoftDownLoad\\");
}

// ---- Start-up's folder: the stored one when it can be kept, else the default, never nothing quietly ----

class StartUpFolder : public RegistryDefault {
 protected:
  // The base class goes first, as it sets up the registry and the drives; TearDown undoes the
  // steps in reverse.
  void SetUp() override {
    RegistryDefault::SetUp();
    RemoveTree(m_setting);
    g_handedOver.clear();
    m_previousHandOver = SetSaveDirHandOver(RecordHandOver);
  }
  void TearDown() override {
    SetSaveDirHandOver(m_previousHandOver);
    RemoveTree(m_setting);
    RegistryDefault::TearDown();
  }
  const std::wstring m_setting = ExecutableFolder() + L"\\Setting.xml";
  // Has its own name because m_previous in FakeDrives already holds the former drive queries.
  SaveDirHandOver m_previousHandOver = nullptr;
};

TEST_F(StartUpFolder, AStoredFolderThatCannotBeKeptGivesTheDefaultWithAWarningAndStaysStored) {
  // Stored in the registry as the default, so the expected result is known and doesn't depend on
  // drives.
  std::wstring fallback = m_folder / L"默认下载\\";
  ASSERT_TRUE(CreateDirectoryW(fallback.c_str(), nullptr));
  Store(fallback.c_str());
  // Folders that exist, but that the download manager (ANSI code page 936) cannot take whole.
  std::wstring thai = m_folder / L"ดาวน์โหลด";
  // Each round adds 5 characters but 9 bytes in code page 936, so the path passes the 259-byte
  // limit while it is still much shorter in characters.
  std::wstring deep = m_folder.Path();
  while (Narrow(deep, CP_ACP).size() < 270) deep += L"\\深层目录";
  // Creates the levels from the top down, since CreateDirectoryW makes just the last one of a
  // path. The prefix is cut before each backslash, and the round at deep.size() makes the
  // innermost folder.
  for (size_t at = m_folder.Path().size() + 1; at <= deep.size(); ++at)
    if (at == deep.size() || deep[at] == L'\\') CreateDirectoryW(deep.substr(0, at).c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(thai.c_str(), nullptr));
  for (const std::wstring& stored : {thai, deep}) {
    std::string bytes = SettingBytes(Narrow(stored, CP_UTF8));
    ASSERT_TRUE(WriteBytes(m_setting, bytes));
    LogWatch log;
    CString folder = SettleDownLoadPath();
    EXPECT_STREQ(folder.GetString(), fallback.c_str()) << "never the executable's folder, never the unusable one";
    EXPECT_EQ(log.Count("WARN"), 1) << log.NewText();
    EXPECT_EQ(log.Count(Narrow(L"下载目录无法使用", CP_UTF8)), 1) << log.NewText();
    EXPECT_EQ(ReadBytes(m_setting), bytes) << "the choice stays in Setting.xml";
  }
  // A usable stored folder is kept as it is; a missing one gives the default, stored.
  std::wstring usable = m_folder / L"可用目录";
  ASSERT_TRUE(CreateDirectoryW(usable.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(m_setting, SettingBytes(Narrow(usable, CP_UTF8))));
  EXPECT_STREQ(SettleDownLoadPath().GetString(), usable.c_str());
  // Here the stored folder is gone, not unusable: the default replaces it in Setting.xml and no
  // warning is logged, whereas the folders above stayed in the file.
  ASSERT_TRUE(WriteBytes(m_setting, SettingBytes("Q:\\Gone\\")));
  LogWatch quiet;
  EXPECT_STREQ(SettleDownLoadPath().GetString(), fallback.c_str());
  EXPECT_EQ(quiet.Count("WARN"), 0);
  EXPECT_STREQ(ReadSettingDownLoadPath().GetString(), fallback.c_str());
}

}  // namespace
