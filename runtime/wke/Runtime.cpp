// Library state, fetch workers (WinINet for http(s), the file system for file: URLs) and the
// hidden window that runs completions and timers on the UI thread.
#include "runtime/wke/Runtime.h"

#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "runtime/wke/Gdip.h"
#include "runtime/wke/Text.h"

namespace wke {

namespace {

constexpr UINT kDrainMessage = WM_APP + 17;
constexpr size_t kMaxBody = 32u << 20;         // a resource larger than this fails
constexpr ULONGLONG kRequestBudgetMs = 30000;  // a slow-dripping server fails after this
constexpr int kWorkers = 4;                    // started with the library
constexpr int kMaxWorkers = 16;                // more are started while all are stuck in slow requests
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

}  // namespace

// What the fetch workers share. The workers hold it too, so that a worker still blocked in a
// request when the library shuts down finds it intact when it returns.
struct FetchPool {
  std::mutex lock;
  std::condition_variable wake, exited;
  std::deque<std::unique_ptr<Job>> queue;
  std::deque<std::unique_ptr<Job>> finished;
  std::map<HINTERNET, std::shared_ptr<bool>> active;  // open requests and their owners' tokens
  HWND window = nullptr;                              // null once stopped
  HINTERNET session = nullptr;
  bool stopping = false;
  bool drainPosted = false;
  int running = 0;
  int idle = 0;

  void Work() {
    for (;;) {
      std::unique_ptr<Job> job;
      {
        std::unique_lock<std::mutex> g(lock);
        ++idle;
        wake.wait(g, [&] { return stopping || !queue.empty(); });
        --idle;
        if (stopping) break;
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
    for (auto& a : active) InternetCloseHandle(a.first);
    active.clear();
    if (session) InternetCloseHandle(session);
    session = nullptr;
    wake.notify_all();
    exited.wait_for(g, std::chrono::milliseconds(1000), [&] { return running == 0; });
    queue.clear();
    finished.clear();
  }

  // UI thread: requests whose owner is gone are dropped from the queue or closed, so that
  // they do not hold a worker (a server that never answers, for example).
  void Cancel() {
    std::lock_guard<std::mutex> g(lock);
    for (auto it = active.begin(); it != active.end();) {
      if (it->second && *it->second) {
        ++it;
        continue;
      }
      InternetCloseHandle(it->first);
      it = active.erase(it);
    }
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](const std::unique_ptr<Job>& j) { return !j->alive || !*j->alive; }),
                queue.end());
  }

  HINTERNET Open(const std::wstring& url, DWORD flags, const std::shared_ptr<bool>& alive) {
    HINTERNET s;
    {
      std::lock_guard<std::mutex> g(lock);
      if (stopping || !session) return nullptr;
      s = session;
    }
    HINTERNET req = InternetOpenUrlW(s, url.c_str(), L"Accept: */*\r\n", (DWORD)-1, flags, 0);
    if (!req) return nullptr;
    std::lock_guard<std::mutex> g(lock);
    if (stopping) {
      InternetCloseHandle(req);
      return nullptr;
    }
    active[req] = alive;
    return req;
  }

  void Close(HINTERNET req) {
    std::lock_guard<std::mutex> g(lock);
    if (active.erase(req)) InternetCloseHandle(req);  // else Stop closed it already
  }

  void FetchOne(Job& job) {
    FetchResult& r = job.result;
    r.finalUrl = job.url;
    std::wstring scheme = UrlScheme(job.url);
    if (scheme == L"file") {
      r.ok = ReadLocalFile(FileUrlToPath(job.url), r);
      r.status = r.ok ? 200 : 404;
      return;
    }
    if (scheme != L"http" && scheme != L"https") {
      r.error = L"unsupported address: " + job.url;
      return;
    }
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
    HINTERNET req = Open(job.url, flags, job.alive);
    if (!req) {
      r.error = L"cannot fetch " + job.url + L" (" + LastErrorText(GetLastError()) + L")";
      return;
    }
    DWORD status = 0, len = sizeof(status);
    HttpQueryInfoW(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &len, nullptr);
    r.status = (int)status;
    wchar_t buf[2048];
    len = sizeof(buf);
    if (HttpQueryInfoW(req, HTTP_QUERY_CONTENT_TYPE, buf, &len, nullptr))
      r.contentType.assign(buf, len / sizeof(wchar_t));
    len = sizeof(buf);
    if (InternetQueryOptionW(req, INTERNET_OPTION_URL, buf, &len)) r.finalUrl = buf;
    ULONGLONG deadline = GetTickCount64() + kRequestBudgetMs;
    char chunk[16384];
    for (;;) {
      DWORD got = 0;
      if (!InternetReadFile(req, chunk, sizeof(chunk), &got)) {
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
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  m_appFolder = exe;
  m_appFolder.resize(m_appFolder.find_last_of(L"\\/") + 1);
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
  pool.running = kWorkers;
  for (int i = 0; i < kWorkers; ++i) std::thread([p = m_impl->pool] { p->Work(); }).detach();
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
    // Requests of a server that never answers hold their workers until the time-outs: the
    // others do not wait behind them.
    if (pool.idle == 0 && pool.running < kMaxWorkers) {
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

static std::wstring NormalizeOrigin(const std::wstring& origin) {
  std::wstring o = origin;
  while (!o.empty() && o.back() == L'/') o.pop_back();
  return UrlOrigin(o + L"/");
}

void Runtime::SetTrustedOrigin(const std::wstring& origin) { TheSettings().trustedOrigin = NormalizeOrigin(origin); }

bool Runtime::IsTrusted(const std::wstring& url) const {
  if (UrlScheme(url) == L"file") {
    std::wstring path = FileUrlToPath(url);
    wchar_t full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2) return false;
    std::wstring p = ToLower(full), root = ToLower(m_appFolder);
    for (auto& c : p)
      if (c == L'/') c = L'\\';
    for (auto& c : root)
      if (c == L'/') c = L'\\';
    return !root.empty() && p.size() > root.size() && p.compare(0, root.size(), root) == 0;
  }
  std::wstring o = UrlOrigin(url);
  return !o.empty() && o == TheSettings().trustedOrigin;
}

}  // namespace wke
