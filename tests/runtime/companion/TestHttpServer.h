// A one-connection-at-a-time HTTP server on 127.0.0.1 for the loading tests: each request gets
// the answer the test's function gives, which may hold it back or cut it short.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace companion_test {

struct HttpAnswer {
  int status = 200;
  std::string body;
  long declaredLength = -1;  // Content-Length to claim; -1: the body's size
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpAnswer(const std::string& path)>;
  TestHttpServer(int port, Handler handler);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  bool Listening() const { return m_socket != ~0u; }
  int Requests() const { return m_requests; }

 private:
  void Serve();
  unsigned m_socket = ~0u;
  Handler m_handler;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  std::thread m_thread;
};

}  // namespace companion_test
