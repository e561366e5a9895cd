// A TCP server on 127.0.0.1 at a free port, for tests that must show that
// nothing reaches it: it accepts every connection on a thread of its own and
// keeps the first line of what each one sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
 public:
  LoopbackServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return m_port; }
  // The first line of each connection so far ("" for one that sent nothing).
  std::vector<std::string> Seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd p{m_listener, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string line;
      pollfd c{connection, POLLIN, 0};
      char buffer[512];
      if (::poll(&c, 1, 500) > 0) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n > 0) line.assign(buffer, static_cast<std::size_t>(n));
      }
      line = line.substr(0, line.find_first_of("\r\n"));
      {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(line);
      }
      static constexpr char kAnswer[] =
          "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 2\r\n"
          "Connection: close\r\n\r\nok";
      ::send(connection, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
      ::close(connection);
    }
  }

  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_seen;
  std::thread m_thread;
};
