// Request handles of the web view's fetch workers. Pages that are left cancel their requests on
// the UI thread while workers still read them; the system hands a closed handle's value to the
// next request at once. Every request must keep its own handle: a cancelled one never closes or
// reads the handle of another, and every other request still arrives whole.
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off
#include <windows.h>
// clang-format on
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/wke/Runtime.h"
#include "tests/runtime/wke/WkeTestSupport.h"

namespace {

constexpr u_short kPort = WKE_REQUEST_TEST_PORT;
constexpr size_t kPiece = 1024;

// The body of request id: bytes that differ from one request to the next.
std::string BodyOf(int id, size_t size) {
  std::string body(size, '\0');
  unsigned state = 2654435761u * static_cast<unsigned>(id + 1);
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    body[i] = static_cast<char>(state >> 23);
  }
  return body;
}

// A loopback HTTP server that drips each body ("/drip?id=N&size=S&pace=P": S bytes, a piece of
// 1 KiB every P ms), one connection per request.
class DripServer {
 public:
  ~DripServer() { Stop(); }

  bool Start(u_short port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    m_started = true;
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listener == INVALID_SOCKET) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, SOMAXCONN) != 0)
      return false;
    m_acceptor = std::thread([this] { Accept(); });
    return true;
  }

  // Closes the listener and waits for every connection to end (each ends with its body).
  void Stop() {
    m_stopping = true;
    if (m_listener != INVALID_SOCKET) closesocket(m_listener);
    m_listener = INVALID_SOCKET;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> g(m_lock);
      connections.swap(m_connections);
    }
    for (auto& t : connections) t.join();
    if (m_started) WSACleanup();
    m_started = false;
  }

 private:
  void Accept() {
    for (;;) {
      SOCKET s = accept(m_listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      std::lock_guard<std::mutex> g(m_lock);
      m_connections.emplace_back([this, s] { Serve(s); });
    }
  }

  void Serve(SOCKET s) {
    std::string head;
    char buf[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, n);
    }
    int id = 0, size = 0, pace = 0;
    if (std::sscanf(head.c_str(), "GET /drip?id=%d&size=%d&pace=%d", &id, &size, &pace) != 3 || size < 0) {
      const char notFound[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      send(s, notFound, sizeof notFound - 1, 0);
      closesocket(s);
      return;
    }
    const std::string body = BodyOf(id, static_cast<size_t>(size));
    std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(size) +
        "\r\nConnection: close\r\n\r\n";
    bool ok = send(s, header.data(), static_cast<int>(header.size()), 0) == static_cast<int>(header.size());
    for (size_t at = 0; ok && at < body.size() && !m_stopping; at += kPiece) {
      const int n = static_cast<int>(std::min(kPiece, body.size() - at));
      ok = send(s, body.data() + at, n, 0) == n;
      Sleep(pace);  // the server's pace, not a wait for anything
    }
    shutdown(s, SD_SEND);
    closesocket(s);
  }

  SOCKET m_listener = INVALID_SOCKET;
  bool m_started = false;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  std::mutex m_lock;
  std::vector<std::thread> m_connections;
};

// WinINet's calls on request handles, counted per handle and the request that opened it: who
// opened it (the worker thread and the address), what was read from it, and who closed it.
struct Ledger {
  struct Owner {
    DWORD thread = 0;
    std::wstring url;
  };
  std::mutex lock;
  DWORD uiThread = 0;
  std::map<HINTERNET, Owner> open;
  std::map<std::wstring, size_t> bytesRead;  // by address
  std::vector<std::string> faults;
  int opens = 0;
  int closes = 0;

  void Fault(const std::string& what) { faults.push_back(what); }
  size_t BytesRead(const std::wstring& url) {
    std::lock_guard<std::mutex> g(lock);
    auto it = bytesRead.find(url);
    return it == bytesRead.end() ? 0 : it->second;
  }
  size_t OpenCount() {
    std::lock_guard<std::mutex> g(lock);
    return open.size();
  }
};
Ledger* g_ledger = nullptr;

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

HINTERNET WINAPI CountingOpen(HINTERNET session, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                              DWORD_PTR context) {
  HINTERNET h = InternetOpenUrlW(session, url, headers, headersLength, flags, context);
  if (!h) return h;
  std::lock_guard<std::mutex> g(g_ledger->lock);
  if (g_ledger->open.count(h)) g_ledger->Fault("a handle still counted open was handed out again: " + Narrow(url));
  g_ledger->open[h] = {GetCurrentThreadId(), url};
  ++g_ledger->opens;
  return h;
}

BOOL WINAPI CountingRead(HINTERNET h, LPVOID into, DWORD room, LPDWORD got) {
  std::wstring url;
  {
    std::lock_guard<std::mutex> g(g_ledger->lock);
    auto it = g_ledger->open.find(h);
    if (it == g_ledger->open.end()) {
      g_ledger->Fault("a read on a handle that was already closed");
    } else {
      url = it->second.url;
      if (it->second.thread != GetCurrentThreadId())
        g_ledger->Fault("a worker read the handle of another request: " + Narrow(url));
    }
  }
  BOOL ok = InternetReadFile(h, into, room, got);
  const DWORD error = GetLastError();
  bool closedUnderTheRead = false;
  {
    std::lock_guard<std::mutex> g(g_ledger->lock);
    if (ok && !url.empty()) g_ledger->bytesRead[url] += *got;
    closedUnderTheRead = !url.empty() && !g_ledger->open.count(h);
  }
  // The worker is taken off the processor right after its read was cut off by a close (the
  // system may do that at any time): meanwhile other workers open requests, and the closed
  // handle's value goes to one of them.
  if (!ok && closedUnderTheRead) Sleep(30);
  SetLastError(error);
  return ok;
}

BOOL WINAPI CountingClose(HINTERNET h) {
  {
    std::lock_guard<std::mutex> g(g_ledger->lock);
    auto it = g_ledger->open.find(h);
    if (it == g_ledger->open.end()) {
      g_ledger->Fault("a request handle was closed twice");
    } else {
      const DWORD self = GetCurrentThreadId();
      if (self != g_ledger->uiThread && self != it->second.thread)
        g_ledger->Fault("a worker closed the handle of another request: " + Narrow(it->second.url));
      g_ledger->open.erase(it);
    }
    ++g_ledger->closes;
  }
  return InternetCloseHandle(h);
}

struct Fetch {
  int id = 0;
  size_t size = 0;
  bool cancelled = false;
  std::wstring url;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool done = false;
  wke::FetchResult result;
};

TEST(RequestOwnership, CancelledRequestsNeverTouchAnotherRequestsHandle) {
  DripServer server;
  ASSERT_TRUE(server.Start(kPort)) << "port " << kPort << " is taken";
  Ledger ledger;
  ledger.uiThread = GetCurrentThreadId();
  g_ledger = &ledger;
  const wke::RequestCalls previous = wke::SetRequestCalls({CountingOpen, CountingRead, CountingClose});
  wke::Runtime& runtime = wke::Runtime::Init();

  std::vector<std::unique_ptr<Fetch>> fetches;
  auto start = [&](bool cancelled) {
    auto f = std::make_unique<Fetch>();
    f->id = static_cast<int>(fetches.size());
    f->cancelled = cancelled;
    // Cancelled ones are long, so that they are cancelled in the middle of their body; the others
    // of several sizes, under and over one piece.
    f->size = cancelled ? 256 * 1024 : 700 + 9000 * static_cast<size_t>(f->id % 5);
    f->url = L"http://127.0.0.1:" + std::to_wstring(kPort) + L"/drip?id=" + std::to_wstring(f->id) + L"&size=" +
             std::to_wstring(f->size) + L"&pace=" + (cancelled ? L"2" : L"1");
    Fetch* raw = f.get();
    runtime.Fetch(f->url, f->alive, [raw](wke::FetchResult& r) {
      raw->done = true;
      raw->result = std::move(r);
    });
    fetches.push_back(std::move(f));
    return raw;
  };

  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Fetch*> doomed;
    for (int i = 0; i < 4; ++i) doomed.push_back(start(true));
    for (int i = 0; i < 4; ++i) start(false);
    // Cancel them once each is reading its body.
    const bool reading = PumpUntil(
        [&] {
          for (Fetch* d : doomed)
            if (ledger.BytesRead(d->url) == 0) return false;
          return true;
        },
        20000);
    std::string seen;
    for (Fetch* d : doomed) seen += " " + std::to_string(ledger.BytesRead(d->url));
    ASSERT_TRUE(reading) << "round " << round << ": the requests to cancel had read only" << seen << " bytes";
    for (Fetch* d : doomed) *d->alive = false;
    runtime.CancelAbandonedFetches();
  }

  auto keptDone = [&] {
    int n = 0;
    for (auto& f : fetches) n += !f->cancelled && !f->done;
    return n;
  };
  EXPECT_TRUE(PumpUntil([&] { return keptDone() == 0; }, 60000)) << keptDone() << " requests never finished";
  for (auto& f : fetches) {
    SCOPED_TRACE(Narrow(f->url));
    if (f->cancelled) {
      EXPECT_FALSE(f->done) << "a cancelled request reported back";
      continue;
    }
    if (!f->done) continue;
    EXPECT_TRUE(f->result.ok) << Narrow(f->result.error);
    const std::string want = BodyOf(f->id, f->size);
    size_t same = 0;
    while (same < want.size() && same < f->result.body.size() && want[same] == f->result.body[same]) ++same;
    EXPECT_TRUE(f->result.body == want) << f->result.body.size() << " bytes of " << want.size()
                                        << ", the same up to byte " << same;
  }
  // The cancelled requests' workers close their handles once their read under way returns.
  EXPECT_TRUE(PumpUntil([&] { return ledger.OpenCount() == 0; }, 30000))
      << ledger.OpenCount() << " request handles were never closed";
  wke::Runtime::Shutdown();
  wke::SetRequestCalls(previous);
  server.Stop();
  std::lock_guard<std::mutex> g(ledger.lock);
  std::string faults;
  for (const std::string& f : ledger.faults) faults += "\n  " + f;
  EXPECT_TRUE(ledger.faults.empty()) << ledger.faults.size() << " faults:" << faults;
  EXPECT_EQ(ledger.opens, ledger.closes) << "every handle opened is closed exactly once";
  EXPECT_GT(ledger.opens, kRounds * 4) << "the requests reached the server";
  g_ledger = nullptr;
}

}  // namespace
