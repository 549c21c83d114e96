#include "runtime/plugins/plugin_info_check.h"

#include <cstring>

#include "plugin/include/torvex_plugin_info.h"

namespace torvex {
namespace {

// Bytes before the first NUL, counting at most `limit`; 0 for null.
std::size_t BoundedLength(const char* text, std::size_t limit) {
  if (text == nullptr) return 0;
  const void* nul = std::memchr(text, '\0', limit);
  return nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
}

bool IsKnownKind(std::string_view kind) { return kind == "vel" || kind == "kas" || kind == "dun" || kind == "hov"; }

}  // namespace

std::string CheckPluginInfo(const TorvexPluginInfo* info, std::string_view expected_name,
                            std::string_view expected_kind, std::uint32_t engine_version) {
  if (info == nullptr) return "TorvexPlugin_GetInfo が答えを返しません";
  if (info->size < 56) return "共通の関数の答えが小さすぎます（前の形のプラグイン）";
  if (info->infoVersion != 1) return "共通の関数の版が違います（" + std::to_string(info->infoVersion) + "）";
  if (info->minEngineVersion > engine_version) return "このエンジンより新しい版のエンジン向けです";
  const std::size_t name_len = BoundedLength(info->name, 65);
  if (name_len < 1 || name_len > 64) return "名前がありません・長すぎます";
  const std::size_t kind_len = BoundedLength(info->kind, 65);
  if (kind_len < 1 || kind_len > 64) return "種類がありません・長すぎます";
  if (info->description != nullptr && BoundedLength(info->description, 513) > 512) return "説明が長すぎます";
  const std::string_view name(info->name, name_len);
  const std::string_view kind(info->kind, kind_len);
  if (name != expected_name) return "名前がファイルの名前と違います（" + std::string(name) + "）";
  if (!IsKnownKind(kind)) return "種類が vel・kas・dun・hov のどれでもありません（" + std::string(kind) + "）";
  if (name.substr(0, 3) != kind) return "名前の頭と種類が違います";
  if (!expected_kind.empty() && kind != expected_kind) return "種類が " + std::string(expected_kind) + " ではありません";
  return {};
}

}  // namespace torvex
