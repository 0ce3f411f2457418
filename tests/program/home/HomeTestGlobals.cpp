// The process-wide objects that the program's start-up file defines; these tests have their own.
#include <list>

#include "download/DownManager.h"
#include "pages/SoftDownloadItem.h"
#include "src/SmallWString.h"

Poco::FastMutex g_DownLock;
CSmallWString g_SettingBrowseFolder;
CDownManager g_DownManager;
std::list<SoftDownloadItem> g_SoftDownloadList;
