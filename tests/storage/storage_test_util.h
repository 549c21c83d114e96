// Helpers shared by the storage tests: temporary folders, file bytes and
// the packs whose keys cost a full PBKDF2 run (built once per test run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack_writer.h"

namespace torvex::testing {

/// A fresh folder under the temporary folder, removed with its contents.
class TempDir final {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  /// Writes bytes (creating folders); returns the full path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string m_path;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string AsText(const std::vector<std::uint8_t>& bytes);
/// Deterministic bytes that compress moderately.
std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed);

inline constexpr char16_t kTestPassPhrase[] = u"correct horse";
/// The key derivation's iteration count of the storage fuzz target's packs.
inline constexpr std::uint32_t kFuzzPackKeyIterations = 1;
inline constexpr std::uint16_t kAllV3Protection = 0x0001 | 0x0004 | 0x0010 | 0x0020 | 0x0080;

/// Entries of the fully protected pack: stored, compressed, empty, hidden,
/// non-ASCII and large ones.
const std::vector<TestPackEntry>& ProtectedEntries();
/// A version-3 pack with every protection flag on, built once per run.
const std::vector<std::uint8_t>& ProtectedPackBytes();

}  // namespace torvex::testing
