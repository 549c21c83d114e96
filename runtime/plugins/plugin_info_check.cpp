/*
 * Validates what a plug-in hands to the engine: its information record and its function table. The
 * checks run from the outside in, so a size is tested before the fields it covers are read, and
 * the first failure ends the check with its sentence. Both table forms share one header check and
 * differ in which entries they require.
 */
#include "runtime/plugins/plugin_info_check.h"

#include <cstring>

#include "plugin/include/torvex_plugin_info.h"

namespace torvex {
namespace {

// Bytes before the first NUL, counting at most `limit`; 0 for null.
std::size_t BoundedLength(const char* text, std::size_t limit) {
  // memchr stops at the limit, so text without a terminator yields `limit` itself; callers pass
  // one more than the permitted length to tell "too long" from "just fits".
  if (text == nullptr) return 0;
  const void* nul = std::memchr(text, '\0', limit);
  return nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
}

bool IsKnownKind(std::string_view kind) { return kind == "vel" || kind == "kas" || kind == "dun" || kind == "hov"; }

constexpr const char* kUnknownTableShape = "関数の表の形が分かりません";
constexpr const char* kNullTableEntry = "関数の表に空の印があります";

// Reads a little-endian u32 or an entry pointer of the table without
// assuming its alignment.
std::uint32_t TableU32(const void* table, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, static_cast<const unsigned char*>(table) + offset, sizeof value);
  return value;
}

bool TableEntryIsNull(const void* table, std::size_t offset) {
  const void* entry = nullptr;
  std::memcpy(&entry, static_cast<const unsigned char*>(table) + offset, sizeof entry);
  return entry == nullptr;
}

// The checks both forms share: presence, shape, sizes and version.
std::string CheckFunctionTableHeader(const void* table, std::uint32_t stated_size, std::uint32_t min_size,
                                     std::uint32_t expected_version) {
  if (table == nullptr) return "関数の表がありません";
  // The size and version words take 8 bytes, so a smaller minimum could not cover the two reads
  // below.
  if (min_size < 8) return kUnknownTableShape;
  if (stated_size < min_size) return "関数の表が小さすぎます";
  // The table's own size word must reach the minimum as well as the size its source stated; a
  // larger table passes, which leaves room for entries added at the end.
  if (TableU32(table, 0) < min_size) return "関数の表の大きさが合いません";
  const std::uint32_t version = TableU32(table, 4);
  if (version != expected_version) return "関数の表の版が違います（" + std::to_string(version) + "）";
  return {};
}

}  // namespace

std::string CheckPluginFunctionTable(const void* table, std::uint32_t stated_size, std::uint32_t min_size,
                                     std::uint32_t expected_version, const std::uint32_t* required_offsets,
                                     std::size_t count) {
  std::string reason = CheckFunctionTableHeader(table, stated_size, min_size, expected_version);
  if (!reason.empty()) return reason;
  if (required_offsets == nullptr && count != 0) return kUnknownTableShape;
  for (std::size_t i = 0; i < count; ++i) {
    // Widened to 64 bits so that offset + 8 cannot wrap: 0xFFFFFFFC + 8 would be 4 in 32 bits and
    // pass the range test.
    const std::uint64_t offset = required_offsets[i];
    if (offset < 8 || offset + 8 > min_size) return kUnknownTableShape;
    if (TableEntryIsNull(table, offset)) return kNullTableEntry;
  }
  return {};
}

std::string CheckPluginFunctionTable(const void* table, std::uint32_t stated_size, std::uint32_t min_size,
                                     std::uint32_t expected_version) {
  std::string reason = CheckFunctionTableHeader(table, stated_size, min_size, expected_version);
  if (!reason.empty()) return reason;
  // Entries that fit whole are tested: a min_size of 32 checks offsets 8, 16 and 24, while 28
  // checks 8 and 16.
  for (std::size_t offset = 8; offset + 8 <= min_size; offset += 8) {
    if (TableEntryIsNull(table, offset)) return kNullTableEntry;
  }
  return {};
}

std::string CheckPluginInfo(const TorvexPluginInfo* info, std::string_view expected_name,
                            std::string_view expected_kind, std::uint32_t engine_version) {
  if (info == nullptr) return "TorvexPlugin_GetInfo が答えを返しません";
  // Tested first because the fields below are read on the strength of this size.
  if (info->size < 56) return "共通の関数の答えが小さすぎます（前の形のプラグイン）";
  if (info->infoVersion != 1) return "共通の関数の版が違います（" + std::to_string(info->infoVersion) + "）";
  if (info->minEngineVersion > engine_version) return "このエンジンより新しい版のエンジン向けです";
  // A 64-byte name measures 64 and passes, while anything longer measures 65 and is refused. A
  // null name measures 0 and is refused too, so the string_view below never gets a null pointer.
  const std::size_t name_len = BoundedLength(info->name, 65);
  if (name_len < 1 || name_len > 64) return "名前がありません・長すぎます";
  const std::size_t kind_len = BoundedLength(info->kind, 65);
  if (kind_len < 1 || kind_len > 64) return "種類がありません・長すぎます";
  if (info->description != nullptr && BoundedLength(info->description, 513) > 512) return "説明が長すぎます";
  const std::string_view name(info->name, name_len);
  const std::string_view kind(info->kind, kind_len);
  if (name != expected_name) return "名前がファイルの名前と違います（" + std::string(name) + "）";
  if (!IsKnownKind(kind)) return "種類が vel・kas・dun・hov のどれでもありません（" + std::string(kind) + "）";
  // Comparing three characters is enough because each kind accepted above has three letters:
  // "velaudio" goes with "vel".
  if (name.substr(0, 3) != kind) return "名前の頭と種類が違います";
  if (!expected_kind.empty() && kind != expected_kind) return "種類が " + std::string(expected_kind) + " ではありません";
  return {};
}

}  // namespace torvex
