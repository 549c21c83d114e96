#include "runtime/storage/pack_source.h"

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/storage/pack_file.h"

namespace torvex {

std::string ToolFilesFolder(std::string_view folder, std::string_view name) {
  std::string plain = JoinPath(folder, name);
  if (DirectoryExists(plain)) return plain;
  return plain + ".d";
}

PackSource::PackSource() = default;
PackSource::~PackSource() = default;

bool PackSource::Open(std::string_view folder, std::string_view name, std::u16string_view pass_phrase) {
  m_loose_folder = ToolFilesFolder(folder, name);
  m_pack_path = JoinPath(folder, std::string(name) + ".taf");
  m_pack.reset();
  auto pack = std::make_unique<PackFile>();
  if (!pack->Open(MakeLongPath(m_pack_path), pass_phrase)) return false;
  m_pack = std::move(pack);
  return true;
}

bool PackSource::ReadLooseBytes(std::u16string_view name, std::vector<std::uint8_t>* out) const {
  out->clear();
  if (m_loose_folder.empty() || name.empty()) return false;
  const std::string relative = WideToUtf8(name);
  if (relative.empty()) return false;
  return ReadWholeFile(MakeLongPath(JoinPath(m_loose_folder, relative)), out);
}

bool PackSource::ReadBytes(std::u16string_view name, std::vector<std::uint8_t>* out) {
  out->clear();
  if (m_pack) return m_pack->ReadEntry(name, out);
  return ReadLooseBytes(name, out);
}

bool PackSource::ReadText(std::u16string_view name, std::u16string* out) {
  out->clear();
  std::vector<std::uint8_t> bytes;
  const bool from_pack = m_pack != nullptr;
  if (!ReadBytes(name, &bytes)) return false;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    const std::size_t count = (bytes.size() - 2) / 2;
    out->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      (*out)[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    }
  } else {
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
    *out = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, bytes.size() - start));
  }
  if (from_pack && !bytes.empty()) SecureZero(bytes.data(), bytes.size());
  if (out->empty()) return false;
  return true;
}

}  // namespace torvex
