// A local update server for the updater's tests: throw-away certificates
// (made once per test program), a server process per test serving a
// folder, and its request log.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"

extern char** environ;

namespace torvex::update::testing {

/// The folder with ca.pem, good.pem/key and wrong.pem/key; empty on failure.
inline const std::filesystem::path& TestCertificates() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-certs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::path();
    const std::string command = std::string("sh '") + TORVEX_UPDATE_TEST_DIR + "/make_test_certs.sh' '" + pattern + "'";
    return std::system(command.c_str()) == 0 ? std::filesystem::path(pattern) : std::filesystem::path();
  }();
  return dir;
}

/// A port where nothing listens (bound, then closed).
inline int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

class UpdateServer final {
 public:
  enum class Kind { kHttps, kWrongName, kPlain };

  UpdateServer(const std::filesystem::path& root, Kind kind) {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-server-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_dir = pattern;
    const std::string port_file = (m_dir / "port").string();
    m_log = m_dir / "requests.log";
    std::vector<std::string> args = {"/usr/bin/python3", std::string(TORVEX_UPDATE_TEST_DIR) + "/update_test_server.py",
                                     "--root", root.string(), "--port-file", port_file, "--log", m_log.string()};
    if (kind != Kind::kPlain) {
      const std::string name = kind == Kind::kHttps ? "good" : "wrong";
      args.insert(args.end(), {"--cert", (TestCertificates() / (name + ".pem")).string(), "--key",
                               (TestCertificates() / (name + ".key")).string()});
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      m_pid = -1;
      return;
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream(port_file) >> m_port;
  }
  ~UpdateServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  bool ok() const { return m_port > 0; }
  /// "https://127.0.0.1:PORT/" (http for the plain kind) plus `path`.
  std::string Url(const std::string& path = "", bool plain = false) const {
    return std::string(plain ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port) + "/" + path;
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path m_dir;
  std::filesystem::path m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

/// Writes a site folder's signed manifest: update.txt and its update.sig.
template <typename Signer>
void PublishSignedManifest(const std::filesystem::path& site, const std::string& manifest, const Signer& signer) {
  std::filesystem::create_directories(site);
  std::ofstream(site / "update.txt", std::ios::binary) << manifest;
  std::ofstream(site / "update.sig", std::ios::binary) << signer.Sign(manifest);
}

/// A fake updater at `path`: a script that writes each of its arguments on
/// a line of argv.txt beside itself (complete once the file exists).
inline void WriteArgvRecorder(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/argv.tmp\"\n"
                         "mv \"$(dirname \"$0\")/argv.tmp\" \"$(dirname \"$0\")/argv.txt\"\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

/// The lines of `folder`/argv.txt, waiting up to five seconds for it.
inline std::vector<std::string> RecordedArgs(const std::filesystem::path& folder) {
  for (int i = 0; i < 500 && !std::filesystem::exists(folder / "argv.txt"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> lines;
  std::ifstream in(folder / "argv.txt");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Trusts the test CA for the life of the object.
class TrustTestCa final {
 public:
  TrustTestCa() { SetHttpTestCaFile((TestCertificates() / "ca.pem").string()); }
  ~TrustTestCa() { SetHttpTestCaFile(""); }
};

}  // namespace torvex::update::testing
