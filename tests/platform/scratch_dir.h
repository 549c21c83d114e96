// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::testing {

class ScratchDir final {
 public:
  ScratchDir() {
    const char* env = std::getenv("TMPDIR");
    std::string pattern = std::string(env != nullptr && env[0] != '\0' ? env : "/tmp") + "/torvex-files-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string Sub(std::string_view relative) const { return m_path + "/" + std::string(relative); }

  // Writes straight to disk, bypassing the layer under test.
  void Put(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path full = Sub(relative);
    std::filesystem::create_directories(full.parent_path());
    FILE* file = std::fopen(full.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void MakeDir(std::string_view relative) const { std::filesystem::create_directories(Sub(relative)); }
  std::string Get(std::string_view relative) const {
    std::string out;
    FILE* file = std::fopen(Sub(relative).c_str(), "rb");
    if (file == nullptr) return "<missing>";
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out.append(buffer, got);
    std::fclose(file);
    return out;
  }
  // Names in the folder, sorted, one per line.
  std::string Names(std::string_view relative = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Sub(relative))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) out += name + "\n";
    return out;
  }

 private:
  std::string m_path;
};

}  // namespace torvex::testing
