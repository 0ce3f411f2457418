// Where the program finds its site: the base URL of the companion library's services and the
// home page of the web view. Defaults point at the reference site on loopback; the per-user
// values "SiteUrl" and "HomeUrl" under HKCU\Software\ZoVandrel override them.
#pragma once

#include "platform/framework/String.h"

// The base URL without a trailing slash.
CString GetSiteBaseUrl();
CString GetHomePageUrl();
