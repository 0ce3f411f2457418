// The download folder: Setting.xml beside the executable (read with Poco's XML configuration,
// written with its DOM writer), the per-user default in the registry, and the choice of the
// default drive. Everything here runs on the UI thread.
#include <Poco/AutoPtr.h>
#include <Poco/DOM/Comment.h>
#include <Poco/DOM/DOMWriter.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/ProcessingInstruction.h>
#include <Poco/DOM/Text.h>
#include <Poco/Exception.h>
#include <Poco/Util/XMLConfiguration.h>
#include <Poco/XML/XMLWriter.h>
#include <wincrypt.h>
#include <winioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "download/DownManager.h"
#include "platform/OrvLog.h"
#include "src/OtherFun.h"

namespace {

constexpr wchar_t kRegistryKey[] = L"Software\\ZoVandrel";
constexpr wchar_t kRegistryValue[] = L"DownLoadPath";
constexpr unsigned short kBusTypeUsb = 7;  // BusTypeUsb of the storage descriptor

// Empty when the executable's folder cannot be read whole: never a file somewhere else.
std::wstring SettingFilePath() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetModuleDir(dir)) return std::wstring();
  return std::wstring(dir) + L"\\Setting.xml";
}

UINT SystemDriveType(const char* root) { return GetDriveTypeA(root); }

BOOL SystemDiskFreeSpace(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                         DWORD* totalClusters) {
  return GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}

const DriveQueries kSystemDriveQueries = {SystemDriveType, SystemDiskFreeSpace, QueryStorageBusType};
const DriveQueries* g_driveQueries = &kSystemDriveQueries;

void HandToDownManager(const char* folder) { g_DownManager.SetSaveDirA(folder); }
SaveDirHandOver g_saveDirHandOver = HandToDownManager;

// The system's text for an error code, without its line end.
std::wstring SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' '))
    reason.pop_back();
  wchar_t code[32];
  std::swprintf(code, 32, L"（错误 %lu）", static_cast<unsigned long>(error));
  return reason + code;
}

// Setting.xml as the DOM writer puts it: declaration, comment, Root holding DownLoadPath, one
// per line, DownLoadPath indented by a tab, CR LF after every line.
std::string SerializeSetting(const wchar_t* folder) {
  char utf8Folder[MAX_PATH] = {};
  WideToMultiByteBuf(folder, utf8Folder, MAX_PATH, CP_UTF8);
  Poco::AutoPtr<Poco::XML::Document> document = new Poco::XML::Document;
  Poco::AutoPtr<Poco::XML::Element> root = document->createElement("Root");
  Poco::AutoPtr<Poco::XML::Element> path = document->createElement("DownLoadPath");
  Poco::AutoPtr<Poco::XML::Text> text = document->createTextNode(utf8Folder);
  Poco::AutoPtr<Poco::XML::ProcessingInstruction> declaration =
      document->createProcessingInstruction("xml", "version='1.0' encoding='UTF-8'");
  Poco::AutoPtr<Poco::XML::Comment> comment = document->createComment("Setting");
  path->appendChild(text);
  root->appendChild(path);
  document->appendChild(declaration);
  document->appendChild(comment);
  document->appendChild(root);

  Poco::XML::DOMWriter writer;
  writer.setOptions(Poco::XML::XMLWriter::PRETTY_PRINT);
  std::ostringstream out;
  writer.writeNode(out, document);
  return out.str();
}

// Writes bytes to a file beside path and puts it in path's place in one step, so that the old
// file stays whole until the new one is complete. 0, or the system's error code.
DWORD ReplaceFileContents(const std::wstring& path, const std::string& bytes) {
  // A read-only file is one the user keeps as it is; the system refuses to replace it, though
  // not everywhere (Wine run by root does), so ask first.
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return ERROR_ACCESS_DENIED;
  std::wstring temporary = path + L".tmp";
  HANDLE file =
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    ok = FALSE;
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    if (error == 0) error = ERROR_WRITE_FAULT;
  }
  return error;
}

// The bytes of the folder in the ANSI code page, terminator included; 0 when a character has no
// exact counterpart there (it would come out as "?" or a look-alike).
int AnsiBytesWhole(const wchar_t* folder) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder, -1, nullptr, 0, nullptr, &lossy);
  return n > 0 && !lossy ? n : 0;
}

// The folder in the ANSI code page, whole: false when it cannot be converted exactly or does
// not fit bytes.
bool ToAnsiWhole(const wchar_t* folder, char* out, int bytes) {
  int n = AnsiBytesWhole(folder);
  if (n == 0 || n > bytes) return false;
  BOOL lossy = FALSE;
  return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder, -1, out, bytes, nullptr, &lossy) == n && !lossy;
}

// Poco's XML parser seeds its hash tables from the system's crypto provider, twice for each
// document (the name pool and the parser), and each time the provider's modules are loaded and
// unloaded again: under Wine some 10 ms each, on the UI thread. A context held for the length of
// a parse keeps them loaded across both. Without one the parse goes on as before.
class CryptoProviderHold {
 public:
  CryptoProviderHold() {
    if (!CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) m_provider = 0;
  }
  ~CryptoProviderHold() {
    if (m_provider) CryptReleaseContext(m_provider, 0);
  }
  CryptoProviderHold(const CryptoProviderHold&) = delete;
  CryptoProviderHold& operator=(const CryptoProviderHold&) = delete;

 private:
  HCRYPTPROV m_provider = 0;
};

// format holds the limit's and the path's byte counts, in this order.
std::wstring TooLongText(const wchar_t* format, int bytes) {
  wchar_t text[160];
  std::swprintf(text, 160, format, MAX_PATH - 1, bytes);
  return text;
}

}  // namespace

std::wstring DownLoadPathProblem(const wchar_t* folder) {
  if (!folder || !*folder) return L"没有指定目录";
  const int utf8Bytes = static_cast<int>(WideToUtf8String(folder).size());
  if (utf8Bytes + 1 > MAX_PATH)
    return TooLongText(L"目录路径太长：配置文件最多保存 %d 个字节（UTF-8），此路径有 %d 个字节", utf8Bytes);
  const int ansiBytes = AnsiBytesWhole(folder);
  if (ansiBytes == 0) return L"目录路径含有系统代码页（ANSI）无法表示的字符，下载组件无法使用此目录";
  if (ansiBytes > MAX_PATH)
    return TooLongText(L"目录路径太长：下载组件最多接受 %d 个字节（ANSI 代码页），此路径有 %d 个字节", ansiBytes - 1);
  return std::wstring();
}

CString SettleDownLoadPath() {
  CString folder = ReadSettingDownLoadPath();
  std::wstring problem = folder.IsEmpty() ? std::wstring() : DownLoadPathProblem(folder);
  if (problem.empty() && !folder.IsEmpty() && DirectoryExists(folder)) return folder;
  if (!problem.empty()) {
    // The stored choice stays in Setting.xml; this run downloads into the default folder.
    std::wstring text =
        L"下载目录无法使用：" + std::wstring(folder.GetString()) + L"：" + problem + L"；改用默认下载目录";
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, text.c_str());
  }
  CSmallWString fallback;
  GetDefaultDownLoadPath(fallback);
  std::wstring fallbackProblem = DownLoadPathProblem(fallback.GetString());
  if (!fallbackProblem.empty()) {
    std::wstring text = L"默认下载目录也无法使用：" + std::wstring(fallback.GetString()) + L"：" + fallbackProblem;
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, text.c_str());
    return CString();
  }
  if (problem.empty()) WriteSettingDownLoadPath(fallback.GetString());
  return CString(fallback.GetString());
}

const DriveQueries* SetDriveQueries(const DriveQueries* queries) {
  const DriveQueries* previous = g_driveQueries;
  g_driveQueries = queries ? queries : &kSystemDriveQueries;
  return previous;
}

SaveDirHandOver SetSaveDirHandOver(SaveDirHandOver handOver) {
  SaveDirHandOver previous = g_saveDirHandOver;
  g_saveDirHandOver = handOver ? handOver : HandToDownManager;
  return previous;
}

CString ReadSettingDownLoadPath() {
  std::wstring path = SettingFilePath();
  char utf8Path[MAX_PATH] = {};
  WideToMultiByteBuf(path.c_str(), utf8Path, MAX_PATH, CP_UTF8);
  wchar_t folder[MAX_PATH] = {};
  CryptoProviderHold provider;
  try {
    Poco::AutoPtr<Poco::Util::XMLConfiguration> config = new Poco::Util::XMLConfiguration(utf8Path);
    std::string value = config->getString("DownLoadPath");
    Utf8ToWideBuf(value.c_str(), folder, MAX_PATH);
  } catch (const Poco::Exception&) {
    Trace("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, L"Poco读取配置异常！");
  }
  return CString(folder);
}

void WriteSettingDownLoadPath(CString folder) {
  std::wstring path = SettingFilePath();
  std::wstring reason;
  try {
    DWORD error = path.empty() ? ERROR_PATH_NOT_FOUND : ReplaceFileContents(path, SerializeSetting(folder));
    if (error) reason = SystemReason(error);
  } catch (const Poco::Exception& e) {
    reason = AnsiStringToWString(e.displayText());
    if (reason.empty()) reason = L"Poco";
  }
  // A folder the user cannot write to must not stop the program: say so and go on.
  if (!reason.empty()) {
    std::wstring text =
        L"配置文件写入失败：" + (path.empty() ? std::wstring(L"程序所在目录无法读取") : path) + L"：" + reason;
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, text.c_str());
  }
  // A folder the download manager cannot take whole is not handed over: it keeps the folder it
  // has, and downloads never move to the executable's folder unasked.
  char narrowFolder[MAX_PATH] = {};
  if (!ToAnsiWhole(folder, narrowFolder, MAX_PATH)) {
    std::wstring text =
        L"下载目录无法交给下载组件（ANSI 代码页，最多 259 个字节）：" + std::wstring(folder.GetString());
    Warn("Vandrel", "[%s(%d)] %S", __FILE__, __LINE__, text.c_str());
    return;
  }
  g_saveDirHandOver(narrowFolder);
}

void GetDefaultDownLoadPath(CSmallWString& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    key = nullptr;
  wchar_t stored[MAX_PATH] = {};
  if (key) {
    DWORD size = sizeof stored;
    if (RegQueryValueExW(key, kRegistryValue, nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size) !=
        ERROR_SUCCESS)
      std::memset(stored, 0, sizeof stored);
    // A value that fills the buffer carries no terminator of its own.
    stored[MAX_PATH - 1] = 0;
  }
  if (stored[0]) {
    folder.Assign(stored);
  } else {
    char root[MAX_PATH] = {};
    ChooseDefaultDrive(root);
    std::wstring wideRoot = AnsiStringToWStringByCopy(root);
    folder.Format(L"%sSoftDownLoad", wideRoot.c_str());
    DWORD attributes = GetFileAttributesW(folder.GetString());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      CreateDirectoryW(folder.GetString(), nullptr);
    folder.Append(L"\\");
    if (key)
      RegSetValueExW(key, kRegistryValue, 0, REG_SZ, folder.GetData(), static_cast<DWORD>(folder.GetLength() + 1) * 2);
  }
  if (key) RegCloseKey(key);
}

void ChooseDefaultDrive(char* root) {
  double bestMegabytes = 0;
  // A and B are floppy letters; Z is left out as well.
  for (char letter = 'C'; letter <= 'Y'; ++letter) {
    char drive[4] = {letter, ':', '\\', 0};
    if (g_driveQueries->getDriveType(drive) != DRIVE_FIXED) continue;
    unsigned short busType = 0;
    if (g_driveQueries->queryBusType(drive, busType) == 0 && busType == kBusTypeUsb) continue;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!g_driveQueries->getDiskFreeSpace(drive, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
      continue;
    double megabytes = static_cast<double>(freeClusters) * static_cast<double>(bytesPerSector) *
                       static_cast<double>(sectorsPerCluster) * (1.0 / 1024) * (1.0 / 1024);
    if (megabytes > bestMegabytes) {
      bestMegabytes = megabytes;
      std::memcpy(root, drive, sizeof drive);
    }
  }
}

int QueryStorageBusType(const char* path, unsigned short& busType) {
  if (!path || !*path) return -1;
  // A drive root names a folder; the query goes to its volume ("\\.\D:"), which needs no access
  // rights beyond opening.
  std::string device = path;
  if ((device.size() == 2 || device.size() == 3) && device[1] == ':' && (device.size() == 2 || device[2] == '\\'))
    device = std::string("\\\\.\\") + device.substr(0, 2);
  HANDLE handle =
      CreateFileA(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;

  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  static_assert(sizeof query == 12, "the device property query");
  STORAGE_DESCRIPTOR_HEADER header = {};
  static_assert(sizeof header == 8, "the descriptor header");
  DWORD returned = 0;
  int result = -1;
  if (DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &header, sizeof header, &returned,
                      nullptr) &&
      header.Size >= offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(STORAGE_BUS_TYPE)) {
    auto* descriptor = static_cast<STORAGE_DEVICE_DESCRIPTOR*>(std::malloc(header.Size));
    if (descriptor &&
        DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, descriptor, header.Size, &returned,
                        nullptr) &&
        returned >= offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(STORAGE_BUS_TYPE)) {
      busType = static_cast<unsigned short>(descriptor->BusType & 0xFFFF);
      result = 0;
    }
    std::free(descriptor);
  }
  CloseHandle(handle);
  return result;
}

int IsUsbOrNotFixedDrive(const char* root) {
  if (g_driveQueries->getDriveType(root) != DRIVE_FIXED) return 1;
  unsigned short busType = 0;
  return g_driveQueries->queryBusType(root, busType) == 0 && busType == kBusTypeUsb ? 1 : 0;
}

bool CheckPathKind(const wchar_t* path, int wantDirectory) {
  if (!path) return false;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return wantDirectory ? isDirectory : !isDirectory;
}

bool DirectoryExists(const wchar_t* path) {
  if (!path || !*path) return false;
  return CheckPathKind(path, 1);
}
