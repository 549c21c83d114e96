// The work key in use and the content policy of this build.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvex {

/// The process-wide work key: written once during start-up, then read only.
struct WorkKeyStore final {
  std::uint8_t key[32] = {};
  std::uint8_t key_id[4] = {};
  bool present = false;
};

/// The work key in use (read-only view).
const WorkKeyStore& GetWorkKeyStore();
/// Replaces the work key (start-up and tests only).
void SetWorkKeyStore(const WorkKeyStore& store);
/// The build kind: true for a distribution build (cached).
bool IsDistributionBuild();
/// True when the executable carries a TORVEX_WORKKEY resource or the game
/// data holds the wrapped key file GameData/torvex.wkey.
bool ProbeDistributionBuild();
/// Distribution build without a TORVEX_ALLOW_MODS resource beginning with '1'.
bool IsStrictContentPolicy();
/// Same test for loose script files (cached separately).
bool IsScriptSourcePolicyOn();

/// Settings of the work-key code. The defaults can be replaced at build time
/// (TORVEX_WORKKEY_ID_LABEL, TORVEX_WORKKEY_WRAP_SECRET,
/// TORVEX_SAMPLE_WORKKEY_HEX) or by start-up code before AcquireWorkKey.
struct WorkKeySettings final {
  std::string key_id_label;               ///< 12-character HMAC label of the key ID
  std::string wrap_secret;                ///< secret of the TWK1 wrapping
  std::array<std::uint8_t, 32> sample_key{};  ///< the key of last resort
};
WorkKeySettings GetWorkKeySettings();
void SetWorkKeySettings(const WorkKeySettings& settings);

/// Key ID of `key`: the first 4 bytes of HMAC-SHA256(key, label). With an
/// expected ID the two are compared in constant time. On success fills
/// `out` (key, ID, present); on failure wipes it and answers false.
bool ComputeKeyId(const std::uint8_t key[32], const std::uint8_t* expected_key_id,
                  WorkKeyStore* out);

/// Key sources, as SetWorkKey logs them.
enum class WorkKeySource : int { kBuiltIn = 1, kExeResource = 2, kAuthorFile = 3, kWrappedFile = 4 };
/// Null key: wipes the store (answers true). Otherwise stores the key when
/// its ID matches `expected_key_id` (when given); false on a mismatch with
/// the previous key kept.
bool SetWorkKey(const std::uint8_t* key, const std::uint8_t* expected_key_id, int source);
/// Receives the store after every change (the script decryptor's copy).
void SetWorkKeyListener(std::function<void(const WorkKeyStore&)> listener);

/// TWK1 wrapped key, 68 bytes (the TORVEX_WORKKEY resource and torvex.wkey):
///   0  4  "TWK1"
///   4  4  key ID as stored
///   8 12  nonce
///  20 32  AES-256-GCM of the key, additional data = bytes 0..7
///  52 16  tag
/// The wrapping key is HKDF-SHA256(wrap secret, no salt, "TWK1 work key wrap").
inline constexpr std::size_t kWrappedWorkKeySize = 68;
bool UnwrapWorkKey(std::string_view blob, std::uint8_t key[32], std::uint8_t key_id[4]);
/// Writer of the same form (tools and tests).
std::string WrapWorkKey(const std::uint8_t key[32]);

/// Where AcquireWorkKey looks; empty fields mean the running executable and
/// its folder.
struct WorkKeySearch final {
  std::string exe_path;
  std::string exe_directory;
};
/// The work key of a game data folder without changing the store: from
/// source `first` on (0 the executable's TORVEX_WORKKEY resource, `exe_path`
/// or the running program when empty; 1 `data_folder`/torvex.wkey; 2
/// `data_folder`/.author/torvex_work.key), the first that reads. Answers the
/// WorkKeySource number and the index in `found_at`, or 0 with the key wiped.
int FindWorkKey(std::string_view data_folder, std::string_view exe_path, int first, std::uint8_t key[32],
                std::uint8_t key_id[4], int* found_at = nullptr);
/// The start-up key search: the executable's TORVEX_WORKKEY resource,
/// GameData/torvex.wkey, GameData/.author/torvex_work.key, the sample key.
/// The first key accepted by SetWorkKey wins; answers its source, 0 for none.
int AcquireWorkKey(const WorkKeySearch& search = {});
/// The last key came from the executable's resource.
bool IsKeyFromExecutable();

/// True when the path names a place of system or scenario scripts.
bool IsScriptLocationPath(std::u16string_view path);
/// In a distribution build: one debug-output line per path (256 at most).
void ReportRefusedScriptSource(std::u16string_view kind, std::u16string_view path);

/// The pack archive's part of the pass phrase: `store_policy` receives the
/// strict-policy flag under the archive's lock, `derive` the work-key pass
/// phrase. Registered by the pack archive.
struct PackPassPhraseHooks final {
  std::function<void(bool strict)> store_policy;
  std::function<bool(std::u16string* out)> derive;
};
void SetPackPassPhraseHooks(PackPassPhraseHooks hooks);
/// Stores the policy flag, then answers the pack pass phrase while the
/// policy is strict (empty without a key), else empty. The caller wipes it.
std::u16string PreparePackPassPhrase();

}  // namespace torvex
