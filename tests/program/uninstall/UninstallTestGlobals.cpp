// The process-wide objects that the program's start-up file defines; the uninstall page tests have their own.
#include <list>

#include "download/DownManager.h"
#include "pages/SoftDownloadItem.h"

Poco::FastMutex g_DownLock;
CDownManager g_DownManager;
std::list<SoftDownloadItem> g_SoftDownloadList;
