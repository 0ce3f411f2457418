// The process-wide objects that the program's start-up file defines; these tests have their own.
#include "download/DownManager.h"

Poco::FastMutex g_DownLock;
CDownManager g_DownManager;
