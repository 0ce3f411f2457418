// The skin package and the resource file: member lookup and unreadable members, loose files
// over package members, the "xml\" and "skins\" fallbacks, entry filters, strings, fonts, the
// toolkit log and dialog name resolution.
#include <gtest/gtest.h>

#include "TestSkin.h"

using namespace testskin;

namespace {

// The second name goes to the text control. Tests look for that control, or for its name in the
// raw XML, to learn which copy of a dialog was loaded.
const char* kDialog = "<dlg name=\"%s\" width=\"100\" height=\"50\"><body><text name=\"%s\"/></body></dlg>";

// snprintf cuts the text at 255 characters, which would leave broken XML, so both names must stay
// short.
std::string DialogXml(const char* dlgName, const char* textName) {
  char buf[256];
  snprintf(buf, sizeof(buf), kDialog, dlgName, textName);
  return buf;
}

// A package in the executable's folder with a resource file inside, and a loose file that
// shadows one of its members.
class PackageTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so each gets its own stem. It names the
  // package, the loose folder and the members, which keeps these files apart from others in the
  // executable's folder.
  CString stem = UniqueStem();
  CString package, looseDir;
  // The package and the loose file are written before the toolkit is constructed, because the
  // constructor opens the package and reads the resource file inside it.
  void SetUp() override {
    std::string s = Utf8(stem);
    ZipWriter zip;
    // The entry names the dialog's file without a folder, although the member itself is stored
    // under "XML/".
    zip.Add("xml/resource.xml",
            "<root><res type=\"cfg\" name=\"appMutex\" value=\"from-package\"/>"
            "<res type=\"xml\" name=\"dlg_pkg\" file=\"" +
                s + "_dlg.xml\"/></root>");
    zip.Add("XML/" + s + "_dlg.xml", DialogXml("dlg_pkg", "in.package"));
    // Stored without compression, so the tests read both kinds of member.
    zip.Add(s + "/shadowed.xml", DialogXml("shadow", "from.package"), false);
    zip.Add("skins/" + s + "/pic.bmp", MakeBmp(6, 4, [](int, int) { return 0x00FF00u; }));
    zip.Add(s + "/empty.bin", "");
    // One byte over the limit of 4 * 1024 * 1024 = 4194304 bytes; limit.bin sits exactly on it and
    // must still be readable.
    zip.Add(s + "/big.bin", std::string(4 * 1024 * 1024 + 1, 'x'));
    zip.Add(s + "/limit.bin", std::string(4 * 1024 * 1024, 'y'));
    // The last argument spoils only the recorded checksum. The compressed data itself is intact,
    // so the member is refused only if the reader compares checksums.
    zip.Add(s + "/damaged.xml", DialogXml("bad", "bad"), true, true);
    package = stem + L".ui";
    WriteFile(DuiSystem::GetExePath() + package, zip.Finish());
    looseDir = DuiSystem::GetExePath() + stem + L"\\";
    CreateDirectoryW(looseDir, nullptr);
    WriteFile(looseDir + L"shadowed.xml", DialogXml("shadow", "from.disk"));
    // The pointer is not kept: the object is reached through DuiSystem's static functions and
    // destroyed by DeleteInstance.
    new DuiSystem(GetModuleHandleW(nullptr), 2052, package, 11160, 102, L"");
  }
  // The toolkit goes first, so that no file it may hold open blocks the deletions.
  void TearDown() override {
    DuiSystem::DeleteInstance();
    DeleteFileW(DuiSystem::GetExePath() + package);
    DeleteTree(looseDir);
  }
};

}  // namespace

TEST_F(PackageTest, ResourceFileAndMembersComeFromThePackage) {
  ASSERT_TRUE(DuiSystem::Instance()->IsPackageOpen());
  EXPECT_EQ(DuiSystem::GetConfig(L"appMutex"), L"from-package");
  std::string data;
  // "\" or "/", any case.
  EXPECT_TRUE(DuiSystem::ReadSkinFile(L"Xml\\Resource.XML", data, FALSE));
  EXPECT_NE(data.find("from-package"), std::string::npos);
  // The dialog's member lies under "xml\": found through the entry's file name alone.
  CDlgBase* dlg = DuiSystem::CreateDuiDialog(L"dlg_pkg", nullptr, L"", FALSE, 0, TRUE);
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(dlg->FindControl(L"in.package"), nullptr);
  DuiSystem::RemoveDuiDialog(dlg);
}

TEST_F(PackageTest, LooseFilesWinAndImagesFallBackToSkins) {
  // Both copies carry the same dialog name and differ only in the text control's name, which tells
  // them apart.
  CString xml = DuiSystem::LoadXmlText(stem + L"\\shadowed.xml", TRUE);
  EXPECT_GE(xml.Find(L"from.disk"), 0);
  EXPECT_LT(xml.Find(L"from.package"), 0);
  DeleteFileW(looseDir + L"shadowed.xml");
  // The same toolkit now falls back to the package member, so the earlier lookup must not have
  // been cached.
  xml = DuiSystem::LoadXmlText(stem + L"\\shadowed.xml", TRUE);
  EXPECT_GE(xml.Find(L"from.package"), 0);

  // The member is "skins/<stem>/pic.bmp"; the request leaves out the "skins" folder and differs in
  // case. The 6 x 4 size shows that the right picture was decoded.
  Gdiplus::Bitmap* pic = DuiSystem::LoadSkinImage(stem + L"\\PIC.bmp");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 6u);
  EXPECT_EQ(pic->GetHeight(), 4u);
  // The caller owns the loaded bitmap.
  delete pic;
  EXPECT_EQ(DuiSystem::LoadSkinImage(stem + L"\\missing.bmp"), nullptr);
}

// An empty member counts as unreadable, just like an absent one, so a caller cannot tell the two
// apart.
TEST_F(PackageTest, EmptyOversizedAndDamagedMembersAreUnreadable) {
  std::string data;
  struct Case {
    const wchar_t* name;
    bool readable;
  } cases[] = {
      {L"empty.bin", false}, {L"big.bin", false}, {L"limit.bin", true}, {L"damaged.xml", false}, {L"absent.bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DuiSystem::ReadSkinFile(stem + L"\\" + c.name, data, FALSE) != FALSE, c.readable) << Utf8(c.name);
  }
  // A dialog whose XML cannot be read gives null, not an empty dialog.
  EXPECT_EQ(DuiSystem::CreateDuiDialog(stem + L"\\damaged.xml", nullptr, L"", FALSE, 0, TRUE), nullptr);
}

// The constructor must survive a file that is not an archive. The toolkit then runs without a
// package, and dialog names simply resolve to nothing.
TEST(SkinPackage, MissingOrDamagedPackageMeansNoPackage) {
  CString name = UniqueStem() + L"_junk.ui";
  WriteFile(DuiSystem::GetExePath() + name, "this is not a zip archive at all, not even close");
  new DuiSystem(GetModuleHandleW(nullptr), 2052, name, 11160, 102, L"");
  EXPECT_FALSE(DuiSystem::Instance()->IsPackageOpen());
  EXPECT_EQ(DuiSystem::CreateDuiDialog(L"dlg_main", nullptr, L"", TRUE, 0, TRUE), nullptr);
  DuiSystem::DeleteInstance();
  DeleteFileW(DuiSystem::GetExePath() + name);
}

TEST(ResourceFile, FiltersEntriesAndReplacesStrings) {
  TempFolder more;
  more.Write(L"more.xml", "<root><res type=\"cfg\" name=\"fromMore\" value=\"yes\"/></root>");
  more.Write(L"never.xml", "<root><res type=\"cfg\" name=\"fromNever\" value=\"yes\"/></root>");
  CString stem = UniqueStem();
  std::string log = Utf8(stem) + "\\dui.log";
  // Entries are handled in file order, and some cases depend on it: "early" stands before
  // defaultStyle is set, so its blue style does not match yet, while "late" stands after it and is
  // kept.
  std::string xml =
      "<root>"
      "<res type=\"cfg\" name=\"appMutex\" value=\"first\"/>"
      "<res type=\"cfg\" name=\"appMutex\" value=\"second\"/>"
      "<res type=\"str\" name=\"early\" value=\"E\" style=\"blue\"/>"
      "<res type=\"cfg\" name=\"defaultStyle\" value=\"blue\"/>"
      "<res type=\"str\" name=\"late\" value=\"L\" style=\"blue\"/>"
      "<res type=\"str\" name=\"other\" value=\"O\" style=\"red\"/>"
      "<res type=\"str\" name=\"hello\" value=\"Hello\" lang=\"en-us\"/>"
      "<res type=\"str\" name=\"hello\" value=\"你好\" lang=\"zh-cn\"/>"
      "<res type=\"img\" name=\"logo\" file=\"a.png\"/>"
      "<res type=\"xml\" name=\"dlg_x\" file=\"x.xml\" style=\"red\"/>"
      "<res type=\"font\" name=\"f1\" font=\"\" size=\"14\" bold=\"true\" italic=\"True\"/>"
      "<res type=\"font\" name=\"f2\" font=\"Arial\" size=\"10\" os=\"win95,win98\"/>"
      "<res type=\"res\" file=\"" +
      Utf8(more.Path(L"more.xml")) +
      "\" lang=\"zh-cn\"/>"
      "<res type=\"res\" file=\"" +
      Utf8(more.Path(L"never.xml")) +
      "\" lang=\"en-us\"/>"
      "<res type=\"cfg\" name=\"logfile\" value=\"" +
      log +
      "\"/>"
      "<res type=\"cfg\" name=\"loglevel\" value=\"3\"/>"
      "<notres type=\"cfg\" name=\"ignored\" value=\"x\"/>"
      "</root>";
  // The logfile value is relative to the executable's folder. Its subfolder does not exist yet;
  // the toolkit creates it.
  CString logPath = DuiSystem::GetExePath() + stem + L"\\dui.log";
  {
    ToolkitFixture fx(xml, 2052);
    EXPECT_EQ(DuiSystem::GetLanguage(), L"zh-cn");
    // A later entry with the same name replaces the earlier one.
    EXPECT_EQ(DuiSystem::GetConfig(L"appMutex"), L"second");
    EXPECT_EQ(DuiSystem::GetConfig(L"ignored"), L"");
    EXPECT_EQ(DuiSystem::GetConfig(L"absent"), L"");
    EXPECT_EQ(DuiSystem::GetString(L"early"), L"");
    EXPECT_EQ(DuiSystem::GetString(L"late"), L"L");
    EXPECT_EQ(DuiSystem::GetString(L"other"), L"");
    EXPECT_EQ(DuiSystem::GetString(L"hello"), L"你好");
    EXPECT_EQ(DuiSystem::GetImageFile(L"logo"), L"a.png");
    // The style filter applies to dialog entries as well as to strings.
    EXPECT_EQ(DuiSystem::GetXmlFile(L"dlg_x"), L"");
    // The lang filter on a "res" entry decides whether the whole nested file is read: more.xml is
    // for zh-cn, never.xml for en-us.
    EXPECT_EQ(DuiSystem::GetConfig(L"fromMore"), L"yes");
    EXPECT_EQ(DuiSystem::GetConfig(L"fromNever"), L"");
    // An unknown name stays in the text with its brackets.
    EXPECT_EQ(DuiSystem::ParseDuiString(L"[hello] [missing] [late]"), L"你好 [missing] L");
    DuiFontInfo f;
    ASSERT_TRUE(DuiSystem::GetFontInfo(L"f1", f));
    // An empty face name takes the default for the language, here the Chinese one; the English
    // toolkit below gives Segoe UI.
    EXPECT_EQ(f.strFont, L"微软雅黑");
    EXPECT_EQ(f.nFontWidth, 14);
    // 1 is bold alone; italic would add 2.
    EXPECT_EQ(f.fontStyle, 1);  // "True" is not "true"
    // The entry's os list does not include the running system, so the font was never registered.
    EXPECT_FALSE(DuiSystem::GetFontInfo(L"f2", f));
    EXPECT_EQ(DuiSystem::ResolveFontFace(L"Arial"), L"Arial");
    // loglevel is 3: the debug line is dropped and the error line is written.
    DuiLogEvent(LOG_LEVEL_DEBUG, L"below the level %d", 1);
    DuiLogEvent(LOG_LEVEL_ERROR, L"written %s", L"中文");
  }
  // Read after the block has closed, when the toolkit and its log are finished.
  std::string text = ReadAll(logPath);
  EXPECT_NE(text.find(Utf8(L"written 中文")), std::string::npos);
  EXPECT_EQ(text.find("below the level"), std::string::npos);
  DeleteTree(DuiSystem::GetExePath() + stem);

  {
    // The same XML under the other language: the strings, the default face and the nested file
    // that is read all change.
    ToolkitFixture english(xml, 1033);
    EXPECT_EQ(DuiSystem::GetLanguage(), L"en-us");
    EXPECT_EQ(DuiSystem::GetString(L"hello"), L"Hello");
    EXPECT_EQ(DuiSystem::ResolveFontFace(L""), L"Segoe UI");
    EXPECT_EQ(DuiSystem::GetConfig(L"fromMore"), L"");
  }
  DeleteTree(DuiSystem::GetExePath() + stem);  // the log folder, made again by the second toolkit
}

TEST(ResourceFile, DialogNamesResolveToXmlOrNothing) {
  TempFolder f;
  f.Write(L"d.xml", DialogXml("dlg_file", "from.file"));
  CString path = f.Path(L"d.xml");
  std::string xml = "<root><res type=\"xml\" name=\"dlg_entry\" file=\"" + Utf8(path) +
                    "\"/>"
                    "<res type=\"xml\" name=\"dlg_gone\" file=\"nowhere.xml\"/></root>";
  ToolkitFixture fx(xml);
  struct Case {
    CString name;
    // Null marks a name that must not give a dialog: an entry whose file is missing, an unknown
    // name, malformed XML, or a root element other than dlg.
    const wchar_t* control;
  } cases[] = {
      {L"<?xml version=\"1.0\"?>" + DuiUtf8ToWide(DialogXml("inline", "from.text").c_str()), L"from.text"},
      {path, L"from.file"},
      {L"xml:" + path, L"from.file"},
      {L"dlg_entry", L"from.file"},
      {L"dlg_gone", nullptr},
      {L"no_such_dialog", nullptr},
      {L"<?xml version=\"1.0\"?><dlg><body><text name=\"broken\"></body></dlg>", nullptr},
      {L"<?xml version=\"1.0\"?><notdlg/>", nullptr},
  };
  for (auto& c : cases) {
    CDlgBase* dlg = DuiSystem::CreateDuiDialog(c.name, nullptr, L"", FALSE, 0, TRUE);
    if (!c.control) {
      EXPECT_EQ(dlg, nullptr) << Utf8(c.name);
      continue;
    }
    ASSERT_NE(dlg, nullptr) << Utf8(c.name);
    EXPECT_NE(dlg->FindControl(c.control), nullptr) << Utf8(c.name);
    DuiSystem::RemoveDuiDialog(dlg);
  }
  // Failed attempts must not leave a half-built dialog in the toolkit's list.
  EXPECT_EQ(DuiSystem::GetDuiDialogCount(), 0);
}
