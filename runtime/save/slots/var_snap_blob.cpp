#include "runtime/save/slots/var_snap_blob.h"

#include <set>

#include "runtime/save/visual/save_blob_writer.h"

namespace torvex {
namespace {

struct Reader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t pos = 0;
  bool ok = true;

  std::uint32_t U32() {
    if (!ok || bytes.size() - pos < 4) {
      ok = false;
      return 0;
    }
    const std::uint8_t* p = bytes.data() + pos;
    pos += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::string Text(std::uint32_t max_length) {
    const std::uint32_t length = U32();
    if (!ok || length > max_length || bytes.size() - pos < length) {
      ok = false;
      return std::string();
    }
    std::string out(reinterpret_cast<const char*>(bytes.data() + pos), length);
    pos += length;
    return out;
  }
};

bool IsPointName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  AppendU32LE(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> SerializeVarSnapEntries(const std::vector<VarSnapEntry>& oldest_first) {
  std::map<std::string, std::uint32_t> names;
  for (const VarSnapEntry& entry : oldest_first) {
    for (const auto& [name, value] : entry.variables) names.emplace(name, 0);
  }
  std::uint32_t next = 0;
  for (auto& [name, index] : names) index = next++;

  std::vector<std::uint8_t> out = {'T', 'V', 'G', '1'};
  AppendU32LE(out, 1);
  AppendU32LE(out, static_cast<std::uint32_t>(names.size()));
  for (const auto& [name, index] : names) PutText(out, name);
  AppendU32LE(out, static_cast<std::uint32_t>(oldest_first.size()));
  std::map<std::uint32_t, std::int32_t> previous;
  for (const VarSnapEntry& entry : oldest_first) {
    std::map<std::uint32_t, std::int32_t> current;
    for (const auto& [name, value] : entry.variables) current[names[name]] = value;
    PutText(out, entry.point);
    std::vector<std::pair<std::uint32_t, std::int32_t>> changed;
    for (const auto& [index, value] : current) {
      auto it = previous.find(index);
      if (it == previous.end() || it->second != value) changed.emplace_back(index, value);
    }
    AppendU32LE(out, static_cast<std::uint32_t>(changed.size()));
    for (const auto& [index, value] : changed) {
      AppendU32LE(out, index);
      AppendU32LE(out, static_cast<std::uint32_t>(value));
    }
    std::vector<std::uint32_t> removed;
    for (const auto& [index, value] : previous) {
      if (current.count(index) == 0) removed.push_back(index);
    }
    AppendU32LE(out, static_cast<std::uint32_t>(removed.size()));
    for (std::uint32_t index : removed) AppendU32LE(out, index);
    previous = std::move(current);
  }
  return out;
}

// blob := "TVG1" u32(1) u32(N) N*text32 u32(M) M*(text32 u32(C) C*(u32 i32) u32(R) R*u32)
bool DeserializeVarSnapEntries(const std::vector<std::uint8_t>& blob, std::vector<VarSnapEntry>* out) {
  out->clear();
  auto fail = [out] {
    out->clear();
    return false;
  };
  if (blob.size() < kMinVarSnapBlobBytes || blob.size() > kMaxVarSnapBlobBytes) return fail();
  if (blob[0] != 'T' || blob[1] != 'V' || blob[2] != 'G' || blob[3] != '1') return fail();
  Reader r{blob, 4};
  if (r.U32() != 1 || !r.ok) return fail();
  const std::uint32_t name_count = r.U32();
  if (!r.ok || name_count > kMaxVarSnapNames) return fail();
  std::vector<std::string> names;
  names.reserve(name_count);
  for (std::uint32_t i = 0; i < name_count; ++i) {
    std::string name = r.Text(255);
    if (!r.ok || name.empty() || name.compare(0, 2, "__") == 0) return fail();
    names.push_back(std::move(name));
  }
  const std::uint32_t count = r.U32();
  if (!r.ok || count > kMaxVarSnapshots) return fail();
  std::map<std::uint32_t, std::int32_t> working;
  for (std::uint32_t s = 0; s < count; ++s) {
    VarSnapEntry entry;
    entry.point = r.Text(200);
    if (!r.ok || !IsPointName(entry.point)) return fail();
    const std::uint32_t changed = r.U32();
    if (!r.ok || changed > kMaxVarSnapVariables) return fail();
    for (std::uint32_t i = 0; i < changed; ++i) {
      const std::uint32_t index = r.U32();
      const auto value = static_cast<std::int32_t>(r.U32());
      if (!r.ok || index >= name_count) return fail();
      working[index] = value;
    }
    const std::uint32_t removed = r.U32();
    if (!r.ok || removed > kMaxVarSnapVariables) return fail();
    for (std::uint32_t i = 0; i < removed; ++i) {
      const std::uint32_t index = r.U32();
      if (!r.ok || index >= name_count) return fail();
      working.erase(index);
    }
    if (working.size() > kMaxVarSnapVariables) return fail();
    for (const auto& [index, value] : working) entry.variables.emplace(names[index], value);
    out->push_back(std::move(entry));
  }
  if (r.pos != blob.size()) return fail();
  return true;
}

}  // namespace torvex
