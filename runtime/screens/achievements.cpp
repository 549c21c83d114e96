/*
 * Holds the achievement definitions and the script object that works on them. The list itself is
 * filled by a data script that runs on first need, while the unlocked state lives apart from it in
 * persistent system flags, so reloading the list does not lock anything. Unlock sets the flag,
 * mirrors it to Steam and shows a notice; unlocks made while Steam was away are sent once by
 * ResendToSteam, after both the list and the connection are there.
 */
#include "runtime/screens/achievements.h"

#include <algorithm>
#include <array>

#include "platform/debug_output.h"
#include "runtime/api/host/notifications.h"
#include "runtime/core/localization.h"
#include "runtime/plugins/steam_bridge.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

// Unlocking, locking and testing all build the flag name here. Id "end.1" is stored as
// "achv.end.1"; changing the prefix would make existing unlocks read as locked.
std::string AchievementFlagName(std::string_view id) { return "achv." + std::string(id); }

const std::string& SteamNameOf(const AchievementEntry& entry) {
  return entry.steamName.empty() ? entry.id : entry.steamName;
}

}  // namespace

// Tests plain byte ranges, so the result does not depend on the locale and each byte of a
// non-ASCII letter is refused. The limit of 64 counts bytes.
bool IsValidAchievementId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
  });
}

bool IsAchievementUnlocked(std::string_view id) {
  return IsValidAchievementId(id) && GetScriptSysFlag(AchievementFlagName(id).c_str()) != 0;
}

void AchievementRegistry::Define(const std::string& id, const std::string& title, const std::string& description,
                                 bool hidden, const std::string& steam_name) {
  if (!IsValidAchievementId(id)) {
    DebugOut("[実績] 使えない id（英数字と _ . - だけ）: " + id + "\n");
    return;
  }
  // A Steam name that is empty or not a valid id is stored as empty, which makes SteamNameOf fall
  // back to the id.
  AchievementEntry entry{id, title, LineBreaksFromEscapes(description), hidden,
                         IsValidAchievementId(steam_name) ? steam_name : std::string()};
  // Defining an id again replaces it in place, so ids stay unique and the indexes scripts use do
  // not shift.
  const int index = Find(id);
  if (index >= 0) {
    entries[static_cast<std::size_t>(index)] = std::move(entry);
  } else {
    entries.push_back(std::move(entry));
  }
}

int AchievementRegistry::Find(std::string_view id) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void AchievementRegistry::RunDataScript() {
  // Set before the script runs: if the script itself asks for something like count, LoadOnce then
  // does not start it a second time. It also stays set when the file cannot be read, so only
  // Reload tries again.
  loaded = true;
  // Holds back ResendToSteam while the list is half filled, as it runs only once and would miss
  // the later entries.
  loading = true;
  if (!RunScriptFile("system/AchievementData")) {
    DebugOut("[実績] system/AchievementData を読めませんでした（実績は Achievement.define で登録できます）\n");
  }
  loading = false;
  ResendToSteam();
}

void AchievementRegistry::LoadOnce() {
  if (!loaded) RunDataScript();
}

// Emptying first drops entries the script no longer defines, along with those defined from
// elsewhere.
int AchievementRegistry::Reload() {
  entries.clear();
  RunDataScript();
  return static_cast<int>(entries.size());
}

// True only when this call did the unlocking; an invalid id or a repeated unlock gives false and
// shows no notice.
bool AchievementRegistry::Unlock(const std::string& id) {
  if (!IsValidAchievementId(id) || IsAchievementUnlocked(id)) return false;
  LoadOnce();
  const int index = Find(id);
  if (index < 0) DebugOut("[実績] 登録されていない実績: " + id + "\n");
  // The flag is set before Steam is tried, so the unlock holds whatever Steam answers. An id that
  // is not registered is stored too.
  ApplyPersistFlagCommand("setsysflag", AchievementFlagName(id).c_str(), 1);
  if (steamMirror && SteamIsInitialized()) {
    // Without an entry the id itself serves as the Steam name.
    const std::string& name = index >= 0 ? SteamNameOf(entries[static_cast<std::size_t>(index)]) : id;
    if (SteamSetAchievement(name)) SteamStoreStats();
  }
  if (!notify || index < 0) return true;
  std::string text = Localize("achieve.notify", "実績「%s」を達成しました");
  const std::size_t at = text.find("%s");
  // Puts the title in by text replacement and not as a format string, so a % in the title or
  // translation does no harm. Only the first %s is filled, and a text without one is shown as it
  // is.
  if (text.size() > 1 && at != std::string::npos) text.replace(at, 2, entries[static_cast<std::size_t>(index)].title);
  ShowNotify(text);
  return true;
}

// A call that comes too early returns without setting resent, so a later one can still do the
// work; after one full pass the rest return 0.
int AchievementRegistry::ResendToSteam() {
  if (resent || !steamMirror || !loaded || loading || !IsSteamConnected()) return 0;
  resent = true;
  int sent = 0;
  for (const AchievementEntry& entry : entries) {
    if (!IsAchievementUnlocked(entry.id)) continue;
    const std::string& name = SteamNameOf(entry);
    // Only achievements Steam does not have yet are set and counted, and one store after the loop
    // covers them all.
    if (!SteamGetAchievement(name) && SteamSetAchievement(name)) ++sent;
  }
  if (sent > 0) SteamStoreStats();
  DebugOut("[実績] Steam へ送り直した実績: " + std::to_string(sent) + " 個\n");
  return sent;
}

AchievementRegistry& GetAchievementRegistry() {
  static AchievementRegistry registry;
  // Hooks into Steam on the first call only. If Steam becomes ready after the data script has run,
  // this hook does the resend that RunDataScript could not.
  static const bool registered = [] {
    SetSteamReadyHook([] { GetAchievementRegistry().ResendToSteam(); });
    return true;
  }();
  (void)registered;
  return registry;
}

bool UnlockAchievement(const std::string& id) { return GetAchievementRegistry().Unlock(id); }

// ---- the script object Achievement ----

namespace {

using Args = BuiltinArgs;

AchievementRegistry& Achievements() { return GetAchievementRegistry(); }

BuiltinValue AchievementNumber(double n) { return BuiltinValue::Number(n); }

// Takes a 0-based index; a missing argument reads as -1 and gives null. The pointer leads into
// entries, so a define or reload ends its use.
const AchievementEntry* AchievementAt(const Args& a) {
  const int index = BuiltinArgInt(a, 0, -1);
  if (index < 0 || static_cast<std::size_t>(index) >= Achievements().entries.size()) return nullptr;
  return &Achievements().entries[static_cast<std::size_t>(index)];
}

void AchievementDefineRow(const Args& a, BuiltinValue* r) {
  Achievements().Define(BuiltinArgText(a, 0), BuiltinArgText(a, 1), BuiltinArgText(a, 2), BuiltinArgInt(a, 3, 0) != 0,
             BuiltinArgText(a, 4));
  *r = AchievementNumber(1);
}

// Counts registered entries only; a flag set for an unknown id is left out.
void AchievementUnlockedCountRow(const Args&, BuiltinValue* r) {
  int n = 0;
  for (const AchievementEntry& e : Achievements().entries) n += IsAchievementUnlocked(e.id) ? 1 : 0;
  *r = AchievementNumber(n);
}

// Clears the stored flag only and leaves Steam as it is. The id need not be registered.
void AchievementLockRow(const Args& a, BuiltinValue* r) {
  const std::string id = BuiltinArgText(a, 0);
  if (IsValidAchievementId(id)) ApplyPersistFlagCommand("setsysflag", AchievementFlagName(id).c_str(), 0);
  *r = AchievementNumber(1);
}

void AchievementLineCountRow(const Args& a, BuiltinValue* r) {
  const AchievementEntry* e = AchievementAt(a);
  *r = AchievementNumber(e == nullptr ? 0 : static_cast<double>(WrapTipText(e->description, BuiltinArgInt(a, 1, 30)).size()));
}

// Wraps the whole description again on each call, so the width must match the one given to
// lineCount or the line numbers will not agree. A line past the end gives empty text.
void AchievementLineRow(const Args& a, BuiltinValue* r) {
  const AchievementEntry* e = AchievementAt(a);
  const int n = BuiltinArgInt(a, 1, 0);
  std::string line;
  if (e != nullptr && n >= 0) {
    const std::vector<std::string> lines = WrapTipText(e->description, BuiltinArgInt(a, 2, 30));
    if (static_cast<std::size_t>(n) < lines.size()) line = lines[static_cast<std::size_t>(n)];
  }
  *r = BuiltinValue::Text(std::move(line));
}

// Methods that work without running the data script first.
constexpr std::array<BuiltinMethod, 4> kAchievementRowsBeforeLoad = {{
    {"define", &AchievementDefineRow},
    {"setNotify",
     [](const Args& a, BuiltinValue* r) {
       // Called without an argument, this turns the notice on.
       Achievements().notify = BuiltinArgInt(a, 0, 1) != 0;
       *r = AchievementNumber(1);
     }},
    {"setSteamMirror",
     [](const Args& a, BuiltinValue* r) {
       Achievements().steamMirror = BuiltinArgInt(a, 0, 1) != 0;
       *r = AchievementNumber(1);
     }},
    {"reload", [](const Args&, BuiltinValue* r) { *r = AchievementNumber(Achievements().Reload()); }},
}};

constexpr std::array<BuiltinMethod, 11> kAchievementRowsAfterLoad = {{
    {"count", [](const Args&, BuiltinValue* r) { *r = AchievementNumber(static_cast<double>(Achievements().entries.size())); }},
    {"unlockedCount", &AchievementUnlockedCountRow},
    {"unlock", [](const Args& a, BuiltinValue* r) { *r = AchievementNumber(Achievements().Unlock(BuiltinArgText(a, 0)) ? 1 : 0); }},
    {"lock", &AchievementLockRow},
    {"isUnlockedId",
     [](const Args& a, BuiltinValue* r) { *r = AchievementNumber(IsAchievementUnlocked(BuiltinArgText(a, 0)) ? 1 : 0); }},
    {"id",
     [](const Args& a, BuiltinValue* r) {
       const AchievementEntry* e = AchievementAt(a);
       *r = BuiltinValue::Text(e == nullptr ? std::string() : e->id);
     }},
    {"title",
     [](const Args& a, BuiltinValue* r) {
       const AchievementEntry* e = AchievementAt(a);
       *r = BuiltinValue::Text(e == nullptr ? std::string() : e->title);
     }},
    {"isHidden",
     [](const Args& a, BuiltinValue* r) {
       const AchievementEntry* e = AchievementAt(a);
       *r = AchievementNumber(e != nullptr && e->hidden ? 1 : 0);
     }},
    {"isUnlocked",
     [](const Args& a, BuiltinValue* r) {
       const AchievementEntry* e = AchievementAt(a);
       *r = AchievementNumber(e != nullptr && IsAchievementUnlocked(e->id) ? 1 : 0);
     }},
    {"lineCount", &AchievementLineCountRow},
    {"line", &AchievementLineRow},
}};

}  // namespace

// False means that the object or method is not known here. The name is checked against the second
// table before LoadOnce, so an unknown method does not run the data script.
bool CallAchievementMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                           BuiltinValue* result) {
  if (object != "Achievement") return false;
  if (RunBuiltinMethods(kAchievementRowsBeforeLoad, method, args, result)) return true;
  const bool known = std::any_of(kAchievementRowsAfterLoad.begin(), kAchievementRowsAfterLoad.end(),
                                 [&](const BuiltinMethod& row) { return row.name == method; });
  if (!known) return false;
  Achievements().LoadOnce();
  return RunBuiltinMethods(kAchievementRowsAfterLoad, method, args, result);
}

}  // namespace torvex
