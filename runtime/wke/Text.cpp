// Code page conversions, charset decoding and URL resolution for the web view.
#include "runtime/wke/Text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace wke {

// Converts between UTF-16 strings and UTF-8 or code page bytes, decides how a text is encoded, and
// resolves URLs and translates them to and from Windows paths. DecodeText tries a byte order mark,
// the caller's hint, a charset named in the text and finally a validity test. ResolveUrl takes the
// base apart, joins the reference to it and lets NormalizePath clean up the path. The functions
// keep no state between calls, and a conversion that fails gives an empty string.
static std::wstring MultiToWide(UINT cp, const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring w(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), w.data(), n);
  return w;
}

std::wstring Utf8ToWide(const std::string& s) { return MultiToWide(CP_UTF8, s); }

// The first call measures, the second fills. Empty input returns early because the API treats a
// length of zero as an error. Passing the length keeps embedded nulls and adds no terminator.
std::string WideToUtf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
  return s;
}

// The flag makes the call fail on a malformed sequence instead of replacing it; with no output
// buffer, it only measures.
static bool IsValidUtf8(const std::string& s) {
  return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), (int)s.size(), nullptr, 0) > 0;
}

// Looks at the first 2048 bytes only and takes the first "charset=" found there: both
// charset="GBK" and "text/html; charset=gbk" give "gbk". The result is empty when there is none.
std::wstring SniffMetaCharset(const std::string& bytes) {
  std::string head = bytes.substr(0, 2048);
  std::transform(head.begin(), head.end(), head.begin(), [](char c) { return (char)tolower((unsigned char)c); });
  size_t at = head.find("charset=");
  if (at == std::string::npos) return {};
  at += 8;
  while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' ')) ++at;
  size_t end = at;
  while (end < head.size() && (isalnum((unsigned char)head[end]) || head[end] == '-' || head[end] == '_')) ++end;
  return Utf8ToWide(head.substr(at, end - at));
}

std::wstring DecodeText(const std::string& bytes, const std::wstring& charsetHint) {
  if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB &&
      (unsigned char)bytes[2] == 0xBF)
    return Utf8ToWide(bytes.substr(3));
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    // Two bytes per character after the mark; an odd last byte is dropped, so 7 bytes give 2
    // characters.
    std::wstring w((bytes.size() - 2) / 2, L'\0');
    memcpy(w.data(), bytes.data() + 2, w.size() * 2);
    return w;
  }
  std::wstring cs = ToLower(charsetHint);
  // The text's own claim is read only when the caller has no hint, so the hint wins.
  if (cs.empty()) cs = ToLower(SniffMetaCharset(bytes));
  if (cs == L"gbk" || cs == L"gb2312" || cs == L"gb18030") return MultiToWide(936, bytes);
  if (cs == L"utf-8" || cs == L"utf8") return Utf8ToWide(bytes);
  // Reached with no charset or an unknown one. Plain ASCII passes as UTF-8; bytes that are not
  // valid UTF-8 are read as code page 936.
  return IsValidUtf8(bytes) ? Utf8ToWide(bytes) : MultiToWide(936, bytes);
}

// Changes ASCII letters only, whatever the locale, and keeps the length, so positions found in the
// result also fit the original string.
std::wstring ToLower(std::wstring s) {
  for (auto& c : s)
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
  return s;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::wstring UrlScheme(const std::wstring& url) {
  size_t colon = url.find(L':');
  if (colon == std::wstring::npos || colon < 2) return {};  // "C:\..." is a path, not a scheme
  for (size_t i = 0; i < colon; ++i)
    if (!iswalnum(url[i]) && url[i] != L'+' && url[i] != L'-' && url[i] != L'.') return {};
  return ToLower(url.substr(0, colon));
}

std::wstring StripFragment(const std::wstring& url) {
  size_t hash = url.find(L'#');
  return hash == std::wstring::npos ? url : url.substr(0, hash);
}

// Drops "." and ".." segments of an absolute path ("/a/b/../c" -> "/a/c").
static std::wstring NormalizePath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  // Remembered here because the loop drops empty segments, and with them the final slash.
  bool trailing = !path.empty() && path.back() == L'/';
  while (i <= path.size()) {
    size_t j = path.find(L'/', i);
    if (j == std::wstring::npos) j = path.size();
    std::wstring seg = path.substr(i, j - i);
    if (seg == L"..") {
      // At the root there is nothing to remove, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != L".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::wstring out;
  for (auto& p : parts) out += L"/" + p;
  if (out.empty() || (trailing && out.back() != L'/')) out += L"/";
  return out;
}

std::wstring ResolveUrl(const std::wstring& base, const std::wstring& refIn) {
  std::wstring ref = Trim(refIn);
  if (!UrlScheme(ref).empty()) return ref;
  // UrlScheme refuses one-letter schemes, so a drive path gets this far and must be caught before
  // it is taken for a relative reference.
  if (ref.size() >= 3 && ref[1] == L':' && (ref[2] == L'\\' || ref[2] == L'/')) return FilePathToUrl(ref);
  std::wstring b = StripFragment(base);
  if (ref.empty()) return b;
  if (ref[0] == L'#') return b + ref;
  std::wstring scheme = UrlScheme(b);
  if (scheme.empty()) return ref;
  size_t authStart = scheme.size() + 3;  // after "scheme://"
  size_t pathStart = b.find(L'/', authStart);
  if (pathStart == std::wstring::npos) pathStart = b.size();
  std::wstring prefix = b.substr(0, pathStart);
  if (scheme == L"file") {
    // file:///C:/dir/page.html: the drive belongs to the path's first segment.
    prefix = L"file://";
    pathStart = authStart;
  }
  if (ref.size() >= 2 && ref[0] == L'/' && ref[1] == L'/') return scheme + L":" + ref;
  std::wstring query;
  // The query is set aside so that NormalizePath doesn't treat slashes and dots in it as path
  // segments.
  size_t q = ref.find_first_of(L"?");
  std::wstring refPath = ref;
  if (q != std::wstring::npos) {
    query = ref.substr(q);
    refPath = ref.substr(0, q);
  }
  std::wstring basePath = b.substr(pathStart);
  size_t bq = basePath.find(L'?');
  // A slash in the base's query would otherwise be mistaken for the end of its directory.
  if (bq != std::wstring::npos) basePath = basePath.substr(0, bq);
  if (basePath.empty()) basePath = L"/";
  std::wstring path;
  if (refPath.empty()) {
    path = basePath;
    if (query.empty() && bq != std::wstring::npos) query = b.substr(pathStart + bq);
  } else if (refPath[0] == L'/') {
    path = refPath;
  } else {
    // Replaces everything after the last slash: "/a/b.html" with "c.png" gives "/a/c.png".
    path = basePath.substr(0, basePath.rfind(L'/') + 1) + refPath;
  }
  return prefix + NormalizePath(path) + query;
}

std::wstring FilePathToUrl(const std::wstring& path) {
  std::wstring p = path;
  std::replace(p.begin(), p.end(), L'\\', L'/');
  std::wstring out = L"file:///";
  for (wchar_t c : p) {
    if (c == L' ')
      out += L"%20";
    else if (c == L'#')
      out += L"%23";
    else if (c == L'%')
      out += L"%25";
    else if (c == L'?')
      out += L"%3F";
    else
      out += c;
  }
  return out;
}

// Returns a path on a drive letter, or an empty string for anything else.
std::wstring FileUrlToPath(const std::wstring& url) {
  if (UrlScheme(url) != L"file") return {};
  std::wstring rest = url.substr(5);
  // Cut before decoding, so an escaped "%23" stays part of the file name.
  size_t cut = rest.find_first_of(L"?#");
  if (cut != std::wstring::npos) rest.resize(cut);
  // "file:///C:/..." and "file:/C:/...": a drive and nothing before it. A host
  // ("file://server/share") or a path without a drive ("file:////server/share") names a share
  // on another machine, or a path the current folder decides: refused.
  if (rest.compare(0, 3, L"///") == 0)
    rest.erase(0, 3);
  else if (rest.compare(0, 2, L"//") == 0)
    return {};
  else if (rest.compare(0, 1, L"/") == 0)
    rest.erase(0, 1);
  // Collects neighbouring escapes, since one character can take several UTF-8 bytes: "%E4%B8%AD"
  // must be decoded as a whole. A "%" without two hex digits stays as it is.
  std::string bytes;
  std::wstring out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == L'%' && i + 2 < rest.size() && iswxdigit(rest[i + 1]) && iswxdigit(rest[i + 2])) {
      bytes += (char)wcstol(rest.substr(i + 1, 2).c_str(), nullptr, 16);
      i += 2;
      continue;
    }
    if (!bytes.empty()) {
      out += Utf8ToWide(bytes);
      bytes.clear();
    }
    out += rest[i] == L'/' ? L'\\' : rest[i];
  }
  if (!bytes.empty()) out += Utf8ToWide(bytes);
  // Decoded, the path must still start with a drive: "%5C%5Cserver" is a share too.
  bool drive = out.size() >= 3 && ((out[0] >= L'A' && out[0] <= L'Z') || (out[0] >= L'a' && out[0] <= L'z')) &&
               out[1] == L':' && out[2] == L'\\';
  if (!drive) return {};
  // An escape such as "%00" can bring in a control character, and a null would cut the path short
  // in calls that take C strings.
  for (wchar_t c : out)
    if (c < 0x20 || c == 0x7F) return {};
  return out;
}

}  // namespace wke
