// The loading tests' HTTP server.
#include "tests/runtime/companion/TestHttpServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace companion_test {

// Listens on the loopback address and answers connections one after another on its own thread,
// which also runs the handler. If the socket cannot be created, bound or listened on, m_socket
// keeps ~0u, Listening() is false and no thread starts. Serve() reads a request up to its blank
// line, passes the path to the handler, sends the answer and closes the connection.
TestHttpServer::TestHttpServer(int port, Handler handler) : m_handler(std::move(handler)) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(s, 8) != 0) {
    closesocket(s);
    return;
  }
  m_socket = static_cast<unsigned>(s);
  m_thread = std::thread(&TestHttpServer::Serve, this);
}

TestHttpServer::~TestHttpServer() {
  m_stop = true;
  // Closing the listening socket makes a blocked accept fail, which lets the join below return.
  if (m_socket != ~0u) closesocket(static_cast<SOCKET>(m_socket));
  if (m_thread.joinable()) m_thread.join();
  WSACleanup();
}

void TestHttpServer::Serve() {
  while (!m_stop) {
    SOCKET c = accept(static_cast<SOCKET>(m_socket), nullptr, nullptr);
    if (c == INVALID_SOCKET) return;
    // A client that connects and stays silent would otherwise hold up the only serving thread.
    DWORD timeout = 10000;
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      int n = recv(c, buf, sizeof(buf), 0);
      if (n <= 0) break;
      request.append(buf, n);
    }
    ++m_requests;
    // "GET /a HTTP/1.1" has spaces at 3 and 6, giving "/a"; a request without two spaces counts as
    // "/".
    size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
    std::string path =
        sp1 == std::string::npos || sp2 == std::string::npos ? "/" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    HttpAnswer a = m_handler(path);
    // A declared length above the body's size makes the client see the connection end too early.
    long length = a.declaredLength >= 0 ? a.declaredLength : static_cast<long>(a.body.size());
    std::string head =
        "HTTP/1.1 " + std::to_string(a.status) + (a.status == 200 ? " OK" : " Error") +
        "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(length) +
        "\r\n\r\n";
    std::string all = head + a.body;
    send(c, all.data(), static_cast<int>(all.size()), 0);
    shutdown(c, SD_SEND);
    closesocket(c);
  }
}

}  // namespace companion_test
