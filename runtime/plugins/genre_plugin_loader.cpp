/*
 * Binds the genre plug-in on demand and keeps its root table and genre tables in one process-wide
 * record. A load attempt finds the module, checks its information record and tables, runs its init
 * with the host callbacks, and only then publishes the tables. After that come the remembered Idle
 * clock shift, the comparison of method names and the replay of held save chunks. A module that
 * fails a check is refused from then on, while a missing one is tried again later. Shutdown clears
 * the record and also ends further attempts.
 */
#include "runtime/plugins/genre_plugin_loader.h"

#include <array>
#include <cstring>

#include "platform/clock.h"
#include "platform/module.h"
#include "plugin/include/torvex_plugin_info.h"
#include "runtime/core/run_mode.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/plugins/genre_host_callbacks.h"
#include "runtime/plugins/genre_save_chunks.h"
#include "runtime/plugins/plugin_info_check.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex {
namespace {

// Once this many messages wait, newer ones are dropped and the oldest are kept.
constexpr std::size_t kMaxPendingHostMessages = 16;
constexpr std::uint64_t kGenreRetryMs = 1000;
constexpr std::uint32_t kGenreRootMinSize = 152;
constexpr std::size_t kIdleClockShiftEntry = 16;

// Describes what the loader needs from one genre table. minSize must reach past the entries read
// here: entries lie 8 bytes apart, so Idle's name entry 19 starts at byte 152, inside its minimum
// of 168.
struct GenreTableShape {
  std::uint32_t minSize;
  std::size_t nameCountEntry;
  std::size_t nameEntry;
  const char* label;
};

// Idle, Explore, Rhythm, Dungeon, Defense, Puzzle, Cards, Physics2D.
constexpr std::array<GenreTableShape, kGenreKinds> kGenreTableShapes = {{
    {168, 18, 19, "放置の表: "},
    {168, 18, 19, "探索の表: "},
    {176, 19, 20, "リズムの表: "},
    {208, 23, 24, "ローグライクの表: "},
    {176, 19, 20, "タワーディフェンスの表: "},
    {120, 12, 13, "パズルの表: "},
    {160, 17, 18, "カードの表: "},
    {112, 11, 12, "2D の物理の表: "},
}};

// Outside debug mode the messages stay queued. The list is swapped out before logging, so the
// record is already empty while Game2DLog runs.
void FlushPendingHostMessages(GenrePluginState& state) {
  if (state.pendingHostMessages.empty() || !IsDebugMode()) return;
  std::vector<std::string> messages;
  messages.swap(state.pendingHostMessages);
  for (const std::string& text : messages) Game2DLog(text);
}

// Does nothing while Idle has no table or leaves this entry null.
void CallIdleClockShift(const GenrePluginState& state) {
  const GenreFunctionTable* idle = state.genreTables[static_cast<std::size_t>(Genre::kIdle)];
  if (idle == nullptr) return;
  if (auto shift = GenreEntry<GenreIdleClockShiftFn>(idle, kIdleClockShiftEntry)) shift(state.idleClockShift);
}

// Why the plug-in must not be used, or empty.
std::string CheckGenrePlugin(ModuleHandle module, const TorvexPluginInfo** info_out) {
  // Checks from the outside in: export, information record, root table, then each genre table.
  // *info_out is set as soon as the record passes, so a later failure returns a reason together
  // with a non-null info.
  auto get_info = reinterpret_cast<TorvexPluginGetInfoFn>(GetProcAddressSafe(module, "TorvexPlugin_GetInfo"));
  if (get_info == nullptr) return "TorvexPlugin_GetInfo がありません";
  const TorvexPluginInfo* info = get_info();
  std::string reason = CheckPluginInfo(info, "kasgenre2d", "kas", kPluginEngineVersion);
  if (!reason.empty()) return reason;
  *info_out = info;
  static constexpr std::uint32_t kRootRequired[] = {8, 16};
  reason = CheckPluginFunctionTable(info->functionTable, info->functionTableSize, kGenreRootMinSize, 1,
                                    kRootRequired, 2);
  if (!reason.empty()) return reason;
  const auto* root = static_cast<const GenreRootTable*>(info->functionTable);
  // Stops at the first bad table; its label in front of the reason tells which genre failed.
  for (std::size_t i = 0; i < kGenreKinds; ++i) {
    reason = CheckPluginFunctionTable(root->genres[i].table, root->genres[i].size, kGenreTableShapes[i].minSize, 1);
    if (!reason.empty()) return kGenreTableShapes[i].label + reason;
  }
  return {};
}

// A difference only posts a message and the plug-in stays bound. It calls the name entries of each
// genre without a null check, so genreTables must be filled first.
void WarnOnNameListDifferences(const GenrePluginState& state) {
  for (std::size_t i = 0; i < kGenreKinds; ++i) {
    const GenreFunctionTable* table = state.genreTables[i];
    const GenreTableShape& shape = kGenreTableShapes[i];
    const std::uint32_t count = GenreEntry<GenreNameCountFn>(table, shape.nameCountEntry)();
    const auto name_at = GenreEntry<GenreNameFn>(table, shape.nameEntry);
    const std::vector<std::string>& engine = GenreMethodNames(static_cast<Genre>(i));
    bool same = count == engine.size();
    // Runs only when the counts agree, which keeps engine[n] in range, and ends at the first
    // difference. A null name is compared as an empty one.
    for (std::uint32_t n = 0; same && n < count; ++n) {
      const char* name = name_at(n);
      same = engine[n] == (name == nullptr ? "" : name);
    }
    if (!same) {
      PostGenreHostMessage(std::string("kasgenre2d.dll の ") + GenreObjectName(static_cast<Genre>(i)) +
                           ".* の関数の名前がエンジンの表と違います（DLL とエンジンの版をそろえてください）");
    }
  }
}

}  // namespace

GenrePluginState& GenrePluginState::Instance() {
  static GenrePluginState* state = new GenrePluginState();  // kept to the end of the process
  return *state;
}

// Cheap to call often: a bound plug-in returns at once and a refused one gives null without
// another attempt. Waiting messages are flushed before those exits, so they appear even when
// nothing is left to load.
const GenreRootTable* LoadGenrePlugin() {
  GenrePluginState& state = GenrePluginState::Instance();
  FlushPendingHostMessages(state);
  if (state.rootTable != nullptr) return state.rootTable;
  if (state.refused) return nullptr;
  const std::uint64_t now = NowMs();
  // With a last attempt at 5000, a call at 5999 returns null and one at 6000 tries again. The
  // value 0 means no attempt yet and skips the wait.
  if (state.lastAttemptMs != 0 && now - state.lastAttemptMs < kGenreRetryMs) return nullptr;
  // A clock that starts at 0 must still count as "tried".
  state.lastAttemptMs = now == 0 ? 1 : now;

  ModuleHandle module = EnsurePluginLoaded("kasgenre2d.dll");
  if (module == nullptr) {
    // The retries go on, but the message about the missing module is posted once.
    if (!state.missingReported) {
      state.missingReported = true;
      PostGenreHostMessage(
          "kasgenre2d.dll（2D のジャンルのプラグイン）を読めません。Initialize.txt の setAllowedPlugins に "
          "kasgenre2d.dll があるか・DLL フォルダーにあるかを確かめてください（読めるまで 1 秒ごとに試します）");
    }
    return nullptr;
  }

  const TorvexPluginInfo* info = nullptr;
  std::string reason = CheckGenrePlugin(module, &info);
  const auto* root = info == nullptr ? nullptr : static_cast<const GenreRootTable*>(info->functionTable);
  // The && keeps init from running on a plug-in that failed a check, and keeps root from being
  // used while null: an empty reason means that info was set. A result of 0 from init counts as
  // failure.
  if (reason.empty() && root->init(&GenreHostCallbackTable()) == 0) {
    reason = "kasgenre2d の初めの支度に失敗しました";
  }
  if (!reason.empty()) {
    // No later attempt is made in this process, apart from the state reset for tests.
    state.refused = true;
    PostGenreHostMessage("kasgenre2d.dll を使いません: " + reason);
    return nullptr;
  }

  // The tables are published only after init succeeded, and before the steps below, since the
  // clock shift and the name check read them from the record.
  state.rootTable = root;
  for (std::size_t i = 0; i < kGenreKinds; ++i) {
    state.genreTables[i] = static_cast<const GenreFunctionTable*>(root->genres[i].table);
  }
  RegisterPluginUnloadHook(&ShutdownGenrePlugin);
  // Idle gets its clock shift before the held save chunks are replayed.
  if (state.idleClockShiftGiven) CallIdleClockShift(state);
  WarnOnNameListDifferences(state);
  PostGenreHostMessage(std::string("kasgenre2d.dll を読みました（") +
                       (info->description == nullptr ? "" : info->description) + "）");
  const std::size_t replayed = ReplayPendingGenreChunks();
  if (replayed > 0) {
    PostGenreHostMessage("kasgenre2d.dll: ロードの時に覚えておいたジャンルのセーブの区画を " +
                         std::to_string(replayed) + " 個渡しました");
  }
  return state.rootTable;
}

void PostGenreHostMessage(std::string_view text) {
  if (IsDebugMode()) {
    Game2DLog(text);
    return;
  }
  GenrePluginState& state = GenrePluginState::Instance();
  // The text is copied into the queue, so the caller's view need not outlive the call.
  if (state.pendingHostMessages.size() < kMaxPendingHostMessages) state.pendingHostMessages.emplace_back(text);
}

void KeepIdleClockShift(std::int64_t seconds) {
  GenrePluginState& state = GenrePluginState::Instance();
  state.idleClockShift = seconds;
  state.idleClockShiftGiven = true;
}

// The value is stored first, so it survives a failed load and is delivered at a later binding. If
// this very call binds the plug-in, Idle's entry receives the same seconds twice, once from the
// binding and once from here.
void SetIdleClockShift(std::int64_t seconds) {
  KeepIdleClockShift(seconds);
  if (LoadGenrePlugin() != nullptr) CallIdleClockShift(GenrePluginState::Instance());
}

// The record is cleared and refused is set before the plug-in's shutdown runs, so a call coming
// back from it finds no table and cannot bind again. A second call sees a null root and skips the
// plug-in.
void ShutdownGenrePlugin() {
  GenrePluginState& state = GenrePluginState::Instance();
  const GenreRootTable* root = state.rootTable;
  state.rootTable = nullptr;
  for (auto& table : state.genreTables) table = nullptr;
  state.refused = true;
  if (root != nullptr) root->shutdown();
}

const GenreFunctionTable* GenreTable(Genre genre) {
  return GenrePluginState::Instance().genreTables[static_cast<std::size_t>(genre)];
}

const GenreFunctionTable* ResidentGenreTable(Genre genre) {
  return GenrePluginState::Instance().rootTable == nullptr ? nullptr : GenreTable(genre);
}

// Use this where a genre may be loaded for the request; GenreTable and ResidentGenreTable leave an
// unbound plug-in unbound.
const GenreFunctionTable* LoadedGenreTable(Genre genre) {
  return LoadGenrePlugin() == nullptr ? nullptr : GenreTable(genre);
}

// Overwrites the record in place, so references to it stay valid. The plug-in's shutdown is not
// called, and a refusal is forgotten.
void ResetGenrePluginStateForTest() { GenrePluginState::Instance() = GenrePluginState(); }

}  // namespace torvex
