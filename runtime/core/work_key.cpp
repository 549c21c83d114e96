// Work key: key ID, the TWK1 wrapping, the start-up key search, the build
// kind and the content policy.
#include "runtime/core/work_key.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "platform/exe_resources.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/core_private.h"
#include "runtime/core/core_test_hooks.h"

#ifndef TORVEX_WORKKEY_ID_LABEL
#define TORVEX_WORKKEY_ID_LABEL "TORVEX-KEYID"
#endif
#ifndef TORVEX_WORKKEY_WRAP_SECRET
#define TORVEX_WORKKEY_WRAP_SECRET "Torvex work key wrap 1"
#endif
#ifndef TORVEX_SAMPLE_WORKKEY_HEX
#define TORVEX_SAMPLE_WORKKEY_HEX "da54aa8cec4334c7d5fcc326d0ecec5f3116c5716eb4589c2965771a50c2b2ab"
#endif

namespace torvex {
namespace {

constexpr char kWrapMagic[4] = {'T', 'W', 'K', '1'};
constexpr std::string_view kWrapInfo = "TWK1 work key wrap";
constexpr std::size_t kRefusedScriptReportLimit = 256;

// 0 not yet known, 1 distribution, 2 not a distribution.
std::atomic<int> g_distribution_state{0};
std::atomic<bool> g_key_from_executable{false};
std::atomic<int> g_forced_distribution{-1};
// 0 not yet known, 1 on, 2 off.
std::atomic<int> g_strict_policy{0};
std::atomic<int> g_script_source_policy{0};

WorkKeyStore g_store;

struct KeyState {
  std::mutex mutex;
  WorkKeySettings settings;
  std::function<void(const WorkKeyStore&)> listener;
  PackPassPhraseHooks pack_hooks;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 64 hex digits, white space between them ignored.
bool ParseHexKey(std::string_view text, std::uint8_t out[32]) {
  std::size_t count = 0;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const int digit = HexDigit(c);
    if (digit < 0 || count >= 32) return false;
    if (high < 0) {
      high = digit;
    } else {
      out[count++] = static_cast<std::uint8_t>(high * 16 + digit);
      high = -1;
    }
  }
  return count == 32 && high < 0;
}

KeyState& WorkKeyState() {
  static KeyState* s_state = [] {
    auto* state = new KeyState();
    state->settings.key_id_label = TORVEX_WORKKEY_ID_LABEL;
    state->settings.wrap_secret = TORVEX_WORKKEY_WRAP_SECRET;
    ParseHexKey(TORVEX_SAMPLE_WORKKEY_HEX, state->settings.sample_key.data());
    return state;
  }();
  return *s_state;
}

core_internal::OnceReporter& RefusedScriptReports() {
  static auto* s_reports = new core_internal::OnceReporter(kRefusedScriptReportLimit);
  return *s_reports;
}

bool ExeHasWorkKeyResource() {
  static const bool s_has = ReadExeResource("TORVEX_WORKKEY").has_value();
  return s_has;
}

bool ExeAllowsMods() {
  static const bool s_allows = [] {
    const auto data = ReadExeResource("TORVEX_ALLOW_MODS");
    return data.has_value() && !data->empty() && (*data)[0] == '1';
  }();
  return s_allows;
}

bool CachedPolicy(std::atomic<int>* cache) {
  int state = cache->load(std::memory_order_acquire);
  if (state == 0) {
    state = IsDistributionBuild() && !ExeAllowsMods() ? 1 : 2;
    cache->store(state, std::memory_order_release);
  }
  return state == 1;
}

bool DeriveWrapKey(std::uint8_t out[32]) {
  const std::string secret = GetWorkKeySettings().wrap_secret;
  const bool ok = HkdfSha256(
      ByteSpan(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()), ByteSpan(),
      ByteSpan(reinterpret_cast<const std::uint8_t*>(kWrapInfo.data()), kWrapInfo.size()), out, 32);
  return ok;
}

const char* SourceText(int source) {
  switch (source) {
    case 1: return "組み込み";
    case 2: return "exe のリソース";
    case 3: return ".author";
    case 4: return "包みファイル";
    default: return "なし";
  }
}

bool IsLetterWord(std::u16string_view component, std::u16string_view word) {
  return EqualsNoCaseWide(component, word);
}

}  // namespace

const WorkKeyStore& GetWorkKeyStore() { return g_store; }

void SetWorkKeyStore(const WorkKeyStore& store) { g_store = store; }

bool ProbeDistributionBuild() {
  if (ExeHasWorkKeyResource()) return true;
  const std::string folder = GetExeDirectory();
  if (folder.empty()) return false;
  return FileExists(JoinPath(folder, "GameData/torvex.wkey"));
}

bool IsDistributionBuild() {
  const int forced = g_forced_distribution.load(std::memory_order_acquire);
  if (forced >= 0) return forced == 1;
  const int state = g_distribution_state.load(std::memory_order_acquire);
  if (state == 1) return true;
  if (state != 2 && ProbeDistributionBuild()) {
    g_distribution_state.store(1, std::memory_order_release);
    return true;
  }
  return g_key_from_executable.load(std::memory_order_acquire);
}

bool IsStrictContentPolicy() { return CachedPolicy(&g_strict_policy); }

bool IsScriptSourcePolicyOn() { return CachedPolicy(&g_script_source_policy); }

WorkKeySettings GetWorkKeySettings() {
  std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
  return WorkKeyState().settings;
}

void SetWorkKeySettings(const WorkKeySettings& settings) {
  std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
  WorkKeyState().settings = settings;
}

bool ComputeKeyId(const std::uint8_t key[32], const std::uint8_t* expected_key_id,
                  WorkKeyStore* out) {
  const std::string label = GetWorkKeySettings().key_id_label;
  std::uint8_t mac[32];
  bool ok = HmacSha256(ByteSpan(key, 32),
                       ByteSpan(reinterpret_cast<const std::uint8_t*>(label.data()), label.size()),
                       mac);
  if (ok && expected_key_id != nullptr) ok = ConstantTimeEqual(mac, expected_key_id, 4);
  if (ok) {
    std::memcpy(out->key, key, 32);
    std::memcpy(out->key_id, mac, 4);
    out->present = true;
  } else {
    SecureZero(out, sizeof(*out));
  }
  SecureZero(mac, sizeof(mac));
  return ok;
}

bool SetWorkKey(const std::uint8_t* key, const std::uint8_t* expected_key_id, int source) {
  std::function<void(const WorkKeyStore&)> listener;
  {
    std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
    listener = WorkKeyState().listener;
  }
  if (key == nullptr) {
    SecureZero(&g_store, sizeof(g_store));
    if (listener) listener(g_store);
    return true;
  }
  WorkKeyStore candidate;
  if (!ComputeKeyId(key, expected_key_id, &candidate)) {
    DebugOut("[WorkKey] 作品の鍵を設定できません（鍵 ID が合いません）\n");
    return false;
  }
  g_store = candidate;
  SecureZero(&candidate, sizeof(candidate));
  if (listener) listener(g_store);
  DebugOut(std::string("[WorkKey] 作品の鍵を設定しました（") + SourceText(source) + "、鍵 ID " +
           BytesToHex(g_store.key_id, 4) + "）\n");
  return true;
}

void SetWorkKeyListener(std::function<void(const WorkKeyStore&)> listener) {
  std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
  WorkKeyState().listener = std::move(listener);
}

bool UnwrapWorkKey(std::string_view blob, std::uint8_t key[32], std::uint8_t key_id[4]) {
  if (blob.size() != kWrappedWorkKeySize || std::memcmp(blob.data(), kWrapMagic, 4) != 0) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(blob.data());
  std::uint8_t wrap_key[32];
  bool ok = DeriveWrapKey(wrap_key);
  ok = ok && AesGcmDecrypt(wrap_key, bytes + 8, ByteSpan(bytes, 8), ByteSpan(bytes + 20, 32),
                           bytes + 52, key);
  SecureZero(wrap_key, sizeof(wrap_key));
  if (!ok) {
    SecureZero(key, 32);
    return false;
  }
  std::memcpy(key_id, bytes + 4, 4);
  return true;
}

std::string WrapWorkKey(const std::uint8_t key[32]) {
  WorkKeyStore computed;
  std::uint8_t wrap_key[32];
  std::uint8_t blob[kWrappedWorkKeySize] = {};
  std::memcpy(blob, kWrapMagic, 4);
  std::string result;
  if (ComputeKeyId(key, nullptr, &computed) && DeriveWrapKey(wrap_key) && RandomBytes(blob + 8, 12)) {
    std::memcpy(blob + 4, computed.key_id, 4);
    if (AesGcmEncrypt(wrap_key, blob + 8, ByteSpan(blob, 8), ByteSpan(key, 32), blob + 20,
                      blob + 52)) {
      result.assign(reinterpret_cast<const char*>(blob), sizeof(blob));
    }
  }
  SecureZero(&computed, sizeof(computed));
  SecureZero(wrap_key, sizeof(wrap_key));
  return result;
}

int FindWorkKey(std::string_view data_folder, std::string_view exe_path, int first, std::uint8_t key[32],
                std::uint8_t key_id[4], int* found_at) {
  std::memset(key_id, 0, 4);
  if (found_at) *found_at = -1;
  if (first <= 0) {
    if (auto resource = ReadExeResource("TORVEX_WORKKEY", std::string(exe_path))) {
      const std::string_view blob(reinterpret_cast<const char*>(resource->data()), resource->size());
      const bool unwrapped = UnwrapWorkKey(blob, key, key_id);
      SecureZero(resource->data(), resource->size());
      if (unwrapped) {
        if (found_at) *found_at = 0;
        return 2;
      }
      DebugOut("[WorkKey] exe のリソースの鍵を開けません（TWK1 の形ではないか、壊れています）\n");
    }
  }
  if (first <= 1 && !data_folder.empty()) {
    std::string blob;
    if (ReadWholeFileText(JoinPath(data_folder, "torvex.wkey"), &blob)) {
      const bool unwrapped = UnwrapWorkKey(blob, key, key_id);
      SecureZero(blob.data(), blob.size());
      if (unwrapped) {
        if (found_at) *found_at = 1;
        return 4;
      }
      DebugOut("[WorkKey] torvex.wkey を開けません（TWK1 の形ではないか、壊れています）\n");
    }
  }
  if (first <= 2 && !data_folder.empty()) {
    std::vector<std::uint8_t> data;
    if (ReadWholeFile(JoinPath(data_folder, ".author/torvex_work.key"), &data)) {
      const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
      bool have = false;
      if (data.size() == 32) {
        std::memcpy(key, data.data(), 32);
        have = true;
      } else {
        have = ParseHexKey(text, key);
      }
      SecureZero(data.data(), data.size());
      WorkKeyStore computed;
      if (have && ComputeKeyId(key, nullptr, &computed)) {
        std::memcpy(key_id, computed.key_id, 4);
        SecureZero(&computed, sizeof(computed));
        if (found_at) *found_at = 2;
        return 3;
      }
      DebugOut("[WorkKey] torvex_work.key を読めません（32 バイトか 16 進 64 桁にしてください）\n");
    }
  }
  SecureZero(key, 32);
  return 0;
}

int AcquireWorkKey(const WorkKeySearch& search) {
  const std::string folder = search.exe_directory.empty() ? GetExeDirectory() : search.exe_directory;
  const std::string data_folder = folder.empty() ? std::string() : JoinPath(folder, "GameData");
  std::uint8_t key[32];
  std::uint8_t key_id[4];
  int found = 0;

  // Each source in turn; a key whose ID does not match leaves the search
  // going with the next source.
  for (int first = 0; first < 3;) {
    int at = -1;
    const int got = FindWorkKey(data_folder, search.exe_path, first, key, key_id, &at);
    if (got == 0) break;
    if (SetWorkKey(key, got == 3 ? nullptr : key_id, got)) {
      if (got == 2) g_key_from_executable.store(true, std::memory_order_release);
      found = got;
      break;
    }
    first = at + 1;
  }
  if (found == 0) {
    WorkKeySettings settings = GetWorkKeySettings();
    if (SetWorkKey(settings.sample_key.data(), nullptr, 1)) found = 1;
    SecureZero(settings.sample_key.data(), settings.sample_key.size());
  }
  SecureZero(key, sizeof(key));
  SecureZero(key_id, sizeof(key_id));
  return found;
}

bool IsKeyFromExecutable() { return g_key_from_executable.load(std::memory_order_acquire); }

bool IsScriptLocationPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'/' || path[i] == u'\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() < 2) return true;
  if (IsLetterWord(parts[parts.size() - 2], u"data0")) return true;
  // Inside a numbered data folder only what lies below the last one counts.
  std::size_t first = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::u16string_view part = parts[i];
    if (part.size() == 5 && EqualsNoCaseWide(part.substr(0, 4), u"data") && part[4] >= u'0' &&
        part[4] <= u'9') {
      first = i + 1;
    }
  }
  for (std::size_t i = first; i + 1 < parts.size(); ++i) {
    const std::u16string_view part = parts[i];
    if (IsLetterWord(part, u"system") || IsLetterWord(part, u"scenario") ||
        IsLetterWord(part, u"macro") || IsLetterWord(part, u"macros")) {
      return true;
    }
  }
  return false;
}

void ReportRefusedScriptSource(std::u16string_view kind, std::u16string_view path) {
  if (!IsDistributionBuild()) return;
  const std::string utf8_path = WideToUtf8(path);
  if (!RefusedScriptReports().Add(utf8_path)) return;
  DebugOut("[ScriptSource] 配布物のため " + WideToUtf8(kind) + " を読みません: " + utf8_path + "\n");
}

void SetPackPassPhraseHooks(PackPassPhraseHooks hooks) {
  std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
  WorkKeyState().pack_hooks = std::move(hooks);
}

std::u16string PreparePackPassPhrase() {
  PackPassPhraseHooks hooks;
  {
    std::lock_guard<std::mutex> lock(WorkKeyState().mutex);
    hooks = WorkKeyState().pack_hooks;
  }
  const bool strict = IsStrictContentPolicy();
  if (hooks.store_policy) hooks.store_policy(strict);
  std::u16string phrase;
  if (strict && hooks.derive && !hooks.derive(&phrase)) {
    std::fill(phrase.begin(), phrase.end(), u'\0');
    phrase.clear();
  }
  return phrase;
}

void SetDistributionBuildForTests(std::optional<bool> distribution) {
  g_forced_distribution.store(distribution.has_value() ? (*distribution ? 1 : 0) : -1);
  g_distribution_state.store(0);
  g_key_from_executable.store(false);
  core_internal::ResetContentPolicyCaches();
  core_internal::ResetDevSwitchReports();
  core_internal::ResetRunModeReports();
}

namespace core_internal {

void ResetContentPolicyCaches() {
  g_strict_policy.store(0);
  g_script_source_policy.store(0);
  RefusedScriptReports().Clear();
}

void SettleDistributionState() {
  if (g_distribution_state.load(std::memory_order_acquire) != 0) return;
  if (ProbeDistributionBuild()) {
    g_distribution_state.store(1, std::memory_order_release);
  } else {
    int expected = 0;
    g_distribution_state.compare_exchange_strong(expected, 2);
  }
}

}  // namespace core_internal

}  // namespace torvex
