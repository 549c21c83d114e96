// Files the model tests write into their own folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace torvex::test {

/// Writes the bytes, making the folders on the way.
inline void WriteModelFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace torvex::test
