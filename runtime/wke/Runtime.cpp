// Library state, fetch workers (WinINet for http(s), the file system for file: URLs) and the
// hidden window that runs completions and timers on the UI thread.
#include "runtime/wke/Runtime.h"

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ModulePath.h"
#include "platform/ThreadStack.h"
#include "runtime/wke/ApiGuard.h"
#include "runtime/wke/Gdip.h"
#include "runtime/wke/Text.h"

namespace wke {

namespace {

constexpr UINT kDrainMessage = WM_APP + 17;
constexpr size_t kMaxBody = 32u << 20;         // a resource larger than this fails
constexpr ULONGLONG kRequestBudgetMs = 30000;  // a slow-dripping server fails after this
constexpr int kWorkers = 4;                    // started as requests queue up
constexpr int kMaxWorkers = 16;                // more are started while all are stuck in slow requests
// A worker with nothing to do leaves after this: under Wine each thread keeps about 1 MB of
// memory resident, and a page asks for nothing once it has loaded.
constexpr auto kWorkerIdle = std::chrono::milliseconds(1000);
Runtime* g_runtime = nullptr;

struct Job {
  std::wstring url;
  std::shared_ptr<bool> alive;
  std::function<void(FetchResult&)> done;
  FetchResult result;
};

std::wstring LastErrorText(DWORD err) { return L"error " + std::to_wstring(err); }

bool ReadLocalFile(const std::wstring& path, FetchResult& r) {
  HANDLE f =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    r.error = L"cannot open " + path + L" (" + LastErrorText(GetLastError()) + L")";
    return false;
  }
  LARGE_INTEGER size = {};
  GetFileSizeEx(f, &size);
  if (size.QuadPart > (LONGLONG)kMaxBody) {
    CloseHandle(f);
    r.error = L"file too large: " + path;
    return false;
  }
  r.body.resize((size_t)size.QuadPart);
  DWORD got = 0;
  BOOL ok = r.body.empty() || ReadFile(f, r.body.data(), (DWORD)r.body.size(), &got, nullptr);
  CloseHandle(f);
  if (!ok || got != r.body.size()) {
    r.error = L"cannot read " + path;
    return false;
  }
  return true;
}

RequestCalls g_requestCalls = {InternetOpenUrlW, InternetReadFile, InternetCloseHandle};

// One open request. The worker that reads it and the UI thread that may cancel it both hold
// it, so the handle is closed exactly once, by whichever side comes first, and a table entry
// is never found again by a handle value that the system may have handed to another request.
// The worker makes every call on the handle under lock: a handle closed by the UI thread while
// the worker is about to use it could meanwhile have been handed to another request.
struct Request {
  std::mutex lock;
  std::atomic<HINTERNET> handle{nullptr};  // null once closed
  std::atomic<bool> abandoned{false};      // its page is gone: the worker stops at its next read
  std::shared_ptr<bool> alive;

  // The worker, done with it; or the UI thread when no call is under way.
  void Close() {
    std::lock_guard<std::mutex> g(lock);
    CloseHandleOnce();
  }
  // UI thread: closes at once when no call is under way (true); else the worker stops after it.
  bool Abandon() {
    abandoned = true;
    std::unique_lock<std::mutex> g(lock, std::try_to_lock);
    if (!g.owns_lock()) return false;
    CloseHandleOnce();
    return true;
  }
  // Shut-down: closes even under a call, which ends a read blocked on a silent server.
  void CloseNow() {
    abandoned = true;
    CloseHandleOnce();
  }
  // Reads the next piece; false once closed or abandoned, or on an error.
  bool Read(void* into, DWORD room, DWORD* got) {
    std::lock_guard<std::mutex> g(lock);
    *got = 0;
    HINTERNET h = handle.load();
    if (!h || abandoned) {
      SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
      return false;
    }
    return g_requestCalls.read(h, into, room, got);
  }

 private:
  void CloseHandleOnce() {
    HINTERNET h = handle.exchange(nullptr);
    if (h) g_requestCalls.close(h);
  }
};

// The final address of a request after its redirects, read whole: false when it cannot be.
bool FinalUrlOf(HINTERNET req, std::wstring& url) {
  DWORD bytes = 0;
  if (InternetQueryOptionW(req, INTERNET_OPTION_URL, nullptr, &bytes) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      bytes == 0 || bytes > (64u << 10))
    return false;
  std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD room = bytes;
  if (!InternetQueryOptionW(req, INTERNET_OPTION_URL, buf.data(), &room)) return false;
  url.assign(buf.data(), wcsnlen(buf.data(), buf.size()));
  return !url.empty();
}

}  // namespace

RequestCalls SetRequestCalls(const RequestCalls& calls) {
  RequestCalls previous = g_requestCalls;
  g_requestCalls.open = calls.open ? calls.open : InternetOpenUrlW;
  g_requestCalls.read = calls.read ? calls.read : InternetReadFile;
  g_requestCalls.close = calls.close ? calls.close : InternetCloseHandle;
  return previous;
}

bool WebOrigin(const std::wstring& url, std::wstring* origin) {
  if (origin) origin->clear();
  std::wstring scheme = UrlScheme(url);
  if (scheme != L"http" && scheme != L"https") return false;
  for (wchar_t c : url)
    if (c < 0x20 || c == 0x7F) return false;
  // The authority as written: user info or a backslash there is read differently by different
  // parsers, so an address that has them is refused rather than guessed at.
  size_t start = scheme.size() + 3;
  if (url.compare(scheme.size(), 3, L"://") != 0) return false;
  size_t end = url.find_first_of(L"/?#", start);
  std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  if (authority.empty() || authority.find_first_of(L"@\\") != std::wstring::npos) return false;
  // The parts as the fetcher itself (WinINet) reads them.
  wchar_t host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {}, user[64] = {}, password[64] = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = (DWORD)std::size(host);
  parts.lpszUserName = user;
  parts.dwUserNameLength = (DWORD)std::size(user);
  parts.lpszPassword = password;
  parts.dwPasswordLength = (DWORD)std::size(password);
  if (!InternetCrackUrlW(url.c_str(), (DWORD)url.size(), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (user[0] || password[0] || !host[0]) return false;
  for (const wchar_t* c = host; *c; ++c)
    if (*c == L'\\' || *c == L'@' || *c == L'/') return false;
  if (!origin) return true;
  bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  *origin = (https ? L"https://" : L"http://") + ToLower(host);
  INTERNET_PORT defaultPort = https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (parts.nPort != defaultPort) *origin += L":" + std::to_wstring(parts.nPort);
  return true;
}

// What the fetch workers share. The workers hold it too, so that a worker still blocked in a
// request when the library shuts down finds it intact when it returns.
struct FetchPool {
  std::mutex lock;
  std::condition_variable wake, exited;
  std::deque<std::unique_ptr<Job>> queue;
  std::deque<std::unique_ptr<Job>> finished;
  std::vector<std::shared_ptr<Request>> active;  // open requests
  HWND window = nullptr;                         // null once stopped
  HINTERNET session = nullptr;
  bool stopping = false;
  bool drainPosted = false;
  int running = 0;
  int idle = 0;

  void Work() {
    vandrel::ReleaseUnusedStack();
    for (;;) {
      std::unique_ptr<Job> job;
      {
        std::unique_lock<std::mutex> g(lock);
        ++idle;
        bool work = wake.wait_for(g, kWorkerIdle, [&] { return stopping || !queue.empty(); });
        --idle;
        if (stopping || !work) break;
        job = std::move(queue.front());
        queue.pop_front();
      }
      FetchOne(*job);
      std::lock_guard<std::mutex> g(lock);
      if (stopping) break;
      finished.push_back(std::move(job));
      if (!drainPosted && window) {
        drainPosted = true;
        PostMessageW(window, kDrainMessage, 0, 0);
      }
    }
    std::lock_guard<std::mutex> g(lock);
    --running;
    exited.notify_all();
  }

  // Stops the workers: no new requests, open ones closed; waits a little for them to leave.
  void Stop() {
    std::unique_lock<std::mutex> g(lock);
    stopping = true;
    window = nullptr;
    for (auto& a : active) a->CloseNow();
    active.clear();
    if (session) InternetCloseHandle(session);
    session = nullptr;
    wake.notify_all();
    exited.wait_for(g, std::chrono::milliseconds(1000), [&] { return running == 0; });
    queue.clear();
    finished.clear();
  }

  // UI thread: requests whose owner is gone are dropped from the queue or closed, so that
  // they do not hold a worker (a server that never answers, for example); one in the middle
  // of a read stops when that read returns.
  void Cancel() {
    std::lock_guard<std::mutex> g(lock);
    for (auto it = active.begin(); it != active.end();) {
      if ((*it)->alive && *(*it)->alive) {
        ++it;
        continue;
      }
      // One still in a call stays in the table, for shut-down to close, until its worker is done.
      if ((*it)->Abandon())
        it = active.erase(it);
      else
        ++it;
    }
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](const std::unique_ptr<Job>& j) { return !j->alive || !*j->alive; }),
                queue.end());
  }

  std::shared_ptr<Request> Open(const std::wstring& url, DWORD flags, const std::shared_ptr<bool>& alive) {
    HINTERNET s;
    {
      std::lock_guard<std::mutex> g(lock);
      if (stopping || !session) return nullptr;
      s = session;
    }
    HINTERNET handle = g_requestCalls.open(s, url.c_str(), L"Accept: */*\r\n", (DWORD)-1, flags, 0);
    if (!handle) return nullptr;
    auto req = std::make_shared<Request>();
    req->handle = handle;
    req->alive = alive;
    std::lock_guard<std::mutex> g(lock);
    if (stopping) {
      req->Close();
      SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
      return nullptr;
    }
    active.push_back(req);
    return req;
  }

  // The worker is done with the request: out of the table (unless Stop or Cancel took it out
  // first) and closed.
  void Close(const std::shared_ptr<Request>& req) {
    {
      std::lock_guard<std::mutex> g(lock);
      active.erase(std::remove(active.begin(), active.end(), req), active.end());
    }
    req->Close();
  }

  void FetchOne(Job& job) {
    FetchResult& r = job.result;
    r.finalUrl = job.url;
    std::wstring scheme = UrlScheme(job.url);
    if (scheme == L"file") {
      std::wstring path = FileUrlToPath(job.url);
      if (path.empty()) {
        r.error = L"refused: " + job.url + L" is no local file with a drive";
        r.status = 404;
        return;
      }
      r.ok = ReadLocalFile(path, r);
      r.status = r.ok ? 200 : 404;
      r.finalUrlKnown = true;
      return;
    }
    if (scheme != L"http" && scheme != L"https") {
      r.error = L"unsupported address: " + job.url;
      return;
    }
    if (!WebOrigin(job.url, nullptr)) {
      r.error = L"refused: " + job.url + L" has user info, a backslash or control characters in it";
      return;
    }
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
    std::shared_ptr<Request> req = Open(job.url, flags, job.alive);
    if (!req) {
      r.error = L"cannot fetch " + job.url + L" (" + LastErrorText(GetLastError()) + L")";
      return;
    }
    {
      // The UI thread closes the handle only through the request's own lock, and only after
      // taking it out of the table: while held here the handle is this request's.
      std::lock_guard<std::mutex> g(req->lock);
      if (HINTERNET h = req->handle.load()) {
        DWORD status = 0, len = sizeof(status);
        HttpQueryInfoW(h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr);
        r.status = (int)status;
        wchar_t buf[2048];
        len = sizeof(buf);
        if (HttpQueryInfoW(h, HTTP_QUERY_CONTENT_TYPE, buf, &len, nullptr))
          r.contentType.assign(buf, len / sizeof(wchar_t));
        // An address that cannot be read whole stays the requested one, and counts as unknown:
        // the page is not trusted on the strength of where it was asked for.
        r.finalUrlKnown = FinalUrlOf(h, r.finalUrl);
        if (!r.finalUrlKnown) r.finalUrl = job.url;
      }
    }
    DWORD status = (DWORD)r.status;
    ULONGLONG deadline = GetTickCount64() + kRequestBudgetMs;
    char chunk[16384];
    for (;;) {
      DWORD got = 0;
      if (!req->Read(chunk, sizeof(chunk), &got)) {
        r.error = L"transfer of " + job.url + L" broke off (" + LastErrorText(GetLastError()) + L")";
        break;
      }
      if (got == 0) {
        r.ok = status >= 200 && status < 300;
        if (!r.ok) r.error = L"HTTP " + std::to_wstring(status) + L" for " + job.url;
        break;
      }
      if (r.body.size() + got > kMaxBody) {
        r.error = L"resource too large: " + job.url;
        break;
      }
      r.body.append(chunk, got);
      if (GetTickCount64() > deadline || stopping) {
        r.error = L"transfer of " + job.url + L" took too long";
        break;
      }
    }
    Close(req);
    if (!r.ok) r.body.clear();
  }
};

struct Runtime::Impl {
  HWND window = nullptr;
  ULONG_PTR gdiplusToken = 0;
  std::shared_ptr<FetchPool> pool = std::make_shared<FetchPool>();
  // UI thread only:
  struct Timer {
    std::shared_ptr<bool> alive;
    std::function<void()> fire;
    bool repeat;
  };
  std::map<UINT_PTR, Timer> timers;
  UINT_PTR nextTimer = 1;
  std::deque<std::pair<std::shared_ptr<bool>, std::function<void()>>> posted;
};

Runtime* Runtime::Get() { return g_runtime; }

namespace {
struct Settings {
  wkeLogCallback log = nullptr;
  void* logParam = nullptr;
  std::vector<BoundFunction> bound;
  std::wstring trustedOrigin = L"http://127.0.0.1:8790";
};
Settings& TheSettings() {
  static Settings s;
  return s;
}
}  // namespace

std::vector<BoundFunction>& Runtime::Bound() { return TheSettings().bound; }

void Runtime::SetLog(wkeLogCallback cb, void* param) {
  TheSettings().log = cb;
  TheSettings().logParam = param;
}

Runtime& Runtime::Init() {
  if (!g_runtime) g_runtime = new Runtime();
  return *g_runtime;
}

void Runtime::Shutdown() {
  delete g_runtime;
  g_runtime = nullptr;
}

Runtime::Runtime() : m_impl(std::make_unique<Impl>()) {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_impl->gdiplusToken, &input, nullptr);
  // Empty when the folder cannot be read whole: then no local page is trusted.
  m_appFolder = vandrel::ExecutableFolder();
  // Only the program's own pages: downloads and fetched icons land elsewhere in the
  // application folder, and must never run with the native functions.
  for (auto& c : m_appFolder)
    if (c == L'/') c = L'\\';
  if (!m_appFolder.empty()) m_trustedFolder = m_appFolder + L"webpage\\";
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &Runtime::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"WkeDispatchWindow";
  RegisterClassW(&wc);
  m_impl->window =
      CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrW(m_impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FetchPool& pool = *m_impl->pool;
  pool.window = m_impl->window;
  pool.session =
      InternetOpenW(L"Mozilla/5.0 (Windows NT 6.1) wke/1.0 Vandrel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  DWORD connectMs = 10000, receiveMs = 15000;
  InternetSetOptionW(pool.session, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof(connectMs));
  InternetSetOptionW(pool.session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof(receiveMs));
  InternetSetOptionW(pool.session, INTERNET_OPTION_SEND_TIMEOUT, &receiveMs, sizeof(receiveMs));
}

Runtime::~Runtime() {
  m_impl->pool->Stop();
  for (auto& t : m_impl->timers) KillTimer(m_impl->window, t.first);
  m_impl->timers.clear();
  m_impl->posted.clear();
  DestroyWindow(m_impl->window);
  Gdiplus::GdiplusShutdown(m_impl->gdiplusToken);
}

void Runtime::Fetch(const std::wstring& url, std::shared_ptr<bool> alive, std::function<void(FetchResult&)> done) {
  auto job = std::make_unique<Job>();
  job->url = url;
  job->alive = std::move(alive);
  job->done = std::move(done);
  FetchPool& pool = *m_impl->pool;
  bool more = false;
  {
    std::lock_guard<std::mutex> g(pool.lock);
    pool.queue.push_back(std::move(job));
    // A worker for each request that no idle one takes, up to four; requests of a server that
    // never answers hold their workers until the time-outs, and the others do not wait behind
    // them.
    const int waiting = static_cast<int>(pool.queue.size());
    if (waiting > pool.idle && pool.running < (pool.idle == 0 ? kMaxWorkers : kWorkers)) {
      ++pool.running;
      more = true;
    }
  }
  if (more) std::thread([p = m_impl->pool] { p->Work(); }).detach();
  pool.wake.notify_one();
}

unsigned Runtime::StartTimer(unsigned ms, bool repeat, std::shared_ptr<bool> alive, std::function<void()> fire) {
  UINT_PTR id = m_impl->nextTimer++;
  m_impl->timers[id] = {std::move(alive), std::move(fire), repeat};
  SetTimer(m_impl->window, id, std::max(ms, 1u), nullptr);
  return (unsigned)id;
}

void Runtime::CancelAbandonedFetches() { m_impl->pool->Cancel(); }

void Runtime::StopTimer(unsigned id) {
  if (m_impl->timers.erase(id)) KillTimer(m_impl->window, id);
}

void Runtime::Post(std::shared_ptr<bool> alive, std::function<void()> fn) {
  m_impl->posted.emplace_back(std::move(alive), std::move(fn));
  PostMessageW(m_impl->window, kDrainMessage, 1, 0);
}

void Runtime::Drain() {
  std::deque<std::unique_ptr<Job>> done;
  {
    std::lock_guard<std::mutex> g(m_impl->pool->lock);
    done.swap(m_impl->pool->finished);
    m_impl->pool->drainPosted = false;
  }
  for (auto& job : done)
    if (job->alive && *job->alive) job->done(job->result);
  auto posted = std::move(m_impl->posted);
  m_impl->posted.clear();
  for (auto& p : posted)
    if (p.first && *p.first) p.second();
}

LRESULT CALLBACK Runtime::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Runtime*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && msg == kDrainMessage) {
    self->Drain();
    return 0;
  }
  if (self && msg == WM_TIMER) {
    auto it = self->m_impl->timers.find(wp);
    if (it == self->m_impl->timers.end()) {
      KillTimer(hwnd, wp);
      return 0;
    }
    Impl::Timer t = it->second;  // the callback may stop or start timers
    if (!t.repeat) self->StopTimer((unsigned)wp);
    if (!t.alive || !*t.alive) {
      self->StopTimer((unsigned)wp);
      return 0;
    }
    t.fire();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Runtime::Log(int level, const std::wstring& line) {
  Settings& s = TheSettings();
  if (s.log) {
    s.log(level, line.c_str(), s.logParam);
    return;
  }
  OutputDebugStringW((L"wke: " + line + L"\n").c_str());
}

void LogEscapedFailure(const char* what, const char* why) noexcept {
  try {
    Runtime::Log(1, Utf8ToWide(std::string(what) + " failed: " + why));
  } catch (...) {
    OutputDebugStringA(what);
  }
}

void Runtime::SetTrustedOrigin(const std::wstring& origin) {
  std::wstring o = origin;
  while (!o.empty() && o.back() == L'/') o.pop_back();
  // An origin that the fetcher's own parse does not accept trusts nothing.
  if (!WebOrigin(o + L"/", &TheSettings().trustedOrigin)) TheSettings().trustedOrigin.clear();
}

bool Runtime::IsTrusted(const std::wstring& url) const {
  if (UrlScheme(url) == L"file") {
    std::wstring path = FileUrlToPath(url);
    if (path.empty()) return false;
    wchar_t full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2) return false;
    std::wstring p = ToLower(full), root = ToLower(m_trustedFolder);
    for (auto& c : p)
      if (c == L'/') c = L'\\';
    return !m_trustedFolder.empty() && p.size() > root.size() && p.compare(0, root.size(), root) == 0;
  }
  std::wstring o;
  return WebOrigin(url, &o) && !TheSettings().trustedOrigin.empty() && o == TheSettings().trustedOrigin;
}

}  // namespace wke
