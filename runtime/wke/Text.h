// Text helpers of the web view: code page conversions, decoding fetched bytes, and URLs.
#pragma once

#include <string>

namespace wke {

std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);
// Decodes a fetched document: a byte order mark wins, then the charset named by the server or
// the page (utf-8, gbk, gb2312, gb18030), else UTF-8 when the bytes are valid UTF-8, else 936.
std::wstring DecodeText(const std::string& bytes, const std::wstring& charsetHint);
// The charset a page names in <meta charset> or <meta http-equiv content>, empty when none.
std::wstring SniffMetaCharset(const std::string& bytes);

std::wstring ToLower(std::wstring s);
std::wstring Trim(const std::wstring& s);
bool IsSpace(wchar_t c);

// URLs: absolute ones are "scheme://host[:port]/path?query#fragment" or "file:///C:/...".
std::wstring ResolveUrl(const std::wstring& base, const std::wstring& ref);
std::wstring UrlScheme(const std::wstring& url);
std::wstring StripFragment(const std::wstring& url);
std::wstring FilePathToUrl(const std::wstring& path);
// The local path of a file: URL with %xx decoded ("C:\..."); empty for other URLs, and for
// file: URLs with a host or without a drive (shares on other machines).
std::wstring FileUrlToPath(const std::wstring& url);

}  // namespace wke
