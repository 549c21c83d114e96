// A stand-in X server for the tests of the start on a display: it listens
// where a client of display ":N" looks first on Linux (the abstract socket
// "/tmp/.X11-unix/XN"), answers the connection setup of its first client
// with success (a server with no screens) and that of every later client
// with a refusal, as a server in the middle of a reset does, and tells
// whether its first client still holds its connection.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvex::testing {

class FakeXServer final {
 public:
  FakeXServer() {
    for (int number = 700 + ::getpid() % 200, tries = 0; tries < 100 && m_listen < 0; ++number, ++tries) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd, 8) == 0) {
        m_listen = fd;
        m_display = ":" + std::to_string(number);
      } else {
        ::close(fd);
      }
    }
    if (m_listen >= 0 && ::pipe2(m_stop, O_CLOEXEC) == 0) m_thread = std::thread([this] { Serve(); });
  }
  ~FakeXServer() {
    if (m_thread.joinable()) {
      const char byte = 1;
      while (::write(m_stop[1], &byte, 1) < 0 && errno == EINTR) {
      }
      m_thread.join();
    }
    for (int fd : {m_listen, m_stop[0], m_stop[1]}) {
      if (fd >= 0) ::close(fd);
    }
    for (int fd : m_clients) ::close(fd);
  }
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  /// ":N", empty when no display number was free.
  const std::string& display() const { return m_display; }
  /// Clients whose setup was answered so far.
  int clients() const { return m_answered.load(); }
  /// True while the first client keeps its connection open (waits up to
  /// `timeout_ms` for it to close).
  bool FirstClientConnected(int timeout_ms = 0) {
    int fd = -1;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_clients.empty()) return false;
      fd = m_clients.front();
    }
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    char byte = 0;
    return (p.revents & (POLLRDHUP | POLLHUP)) == 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
  }

 private:
  static bool ReadAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return false;
      const ssize_t got = ::recv(fd, bytes, size, 0);
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static std::uint16_t Word(const std::uint8_t* p, bool little) {
    return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
  }
  static void PutWord(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t value, int bytes, bool little) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
      (*out)[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
  }

  // The setup request: byte order, protocol version, the lengths of the
  // authorisation name and data, then both padded to four bytes.
  void Answer(int fd, bool first) {
    std::uint8_t head[12] = {};
    if (!ReadAll(fd, head, sizeof(head))) return;
    const bool little = head[0] == 'l';
    const std::size_t rest = (Word(head + 6, little) + 3u) / 4u * 4u + (Word(head + 8, little) + 3u) / 4u * 4u;
    std::vector<std::uint8_t> skipped(rest);
    if (rest > 0 && !ReadAll(fd, skipped.data(), rest)) return;
    std::vector<std::uint8_t> reply;
    if (first) {
      // Success: 8 bytes, then 32 bytes of server data with no vendor,
      // formats or screens.
      reply.assign(40, 0);
      reply[0] = 1;
      PutWord(&reply, 2, 11, 2, little);
      PutWord(&reply, 6, 8, 2, little);
      PutWord(&reply, 12, 0x00400000, 4, little);  // resource id base
      PutWord(&reply, 16, 0x001FFFFF, 4, little);  // resource id mask
      PutWord(&reply, 26, 0xFFFF, 2, little);      // maximum request length
      reply[34] = 8;                               // min keycode
      reply[35] = 255;                             // max keycode
    } else {
      const std::string reason = "server is resetting";
      const std::size_t padded = (reason.size() + 3) / 4 * 4;
      reply.assign(8 + padded, 0);
      reply[0] = 0;
      reply[1] = static_cast<std::uint8_t>(reason.size());
      PutWord(&reply, 2, 11, 2, little);
      PutWord(&reply, 6, static_cast<std::uint32_t>(padded / 4), 2, little);
      std::memcpy(reply.data() + 8, reason.data(), reason.size());
    }
    ++m_answered;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  void Serve() {
    for (;;) {
      pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      bool first = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_clients.empty();
        m_clients.push_back(fd);
      }
      Answer(fd, first);
    }
  }

  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  std::string m_display;
  std::atomic<int> m_answered{0};
  std::mutex m_mutex;
  std::vector<int> m_clients;
  std::thread m_thread;
};

}  // namespace torvex::testing
