// System rows that choose where the save data lives and how the system save
// is written. A save redirect (the player moved the save folder) wins: the
// rows then change nothing and say so.
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"

namespace torvex {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string Dir() { return Quoted(GetSaveFolderPath()); }

// The "[SaveDiag] " line of a row (debug mode only).
void SaveDiag(const std::string& text) { DebugLog("[SaveDiag] " + text + "\n"); }

// True (with the skipped answer) while a redirect is active.
bool SkippedForRedirect(ApiCall& c, const std::string& row, bool* answer) {
  if (!IsSaveRedirectActive()) return false;
  SaveDiag(row + " SKIPPED (redirect active)");
  *answer = c.Ok("System." + row + " skipped (redirect active)");
  return true;
}

bool SetSaveRoot(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSaveRoot requires 1 argument");
  const std::string kind = c.Text(0);
  if (kind.empty()) return c.Fail("System.setSaveRoot requires non-empty kind");
  bool answer = true;
  if (SkippedForRedirect(c, "setSaveRoot", &answer)) return answer;
  if (!SetSaveRootKindFromString(kind)) return c.Fail("System.setSaveRoot invalid kind: " + LogExcerpt(kind, 64));
  SaveDiag("setSaveRoot: " + kind + " dir=" + Dir() + " sys=" + Quoted(GetSystemDataPath()));
  return c.Ok("System.setSaveRoot ok: " + kind + " dir=" + Dir());
}

bool SetSaveDataModeRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSaveDataMode requires 1 argument");
  const std::string mode = c.Text(0);
  bool answer = true;
  if (SkippedForRedirect(c, "setSaveDataMode", &answer)) return answer;
  if (!SetSaveDataModeFromString(mode)) {
    return c.Fail("System.setSaveDataMode invalid mode: " + Quoted(mode) + " (expected: " + Quoted("") + " | " +
                  Quoted("c") + " | " + Quoted("z") + ")");
  }
  SaveDiag("setSaveDataMode: " + Quoted(mode));
  return c.Ok("System.setSaveDataMode ok: " + Quoted(mode));
}

bool SetSaveDataIdRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSaveDataId requires 1 argument");
  const std::string id = c.Text(0);
  if (id.size() > kMaxSaveDataIdBytes) {
    const std::string bytes = std::to_string(id.size());
    SaveDiag("setSaveDataId refused: " + bytes + " バイト（上限 1024）");
    SetSaveDataId(Utf8ToWide(id));  // refuses it with its own log line
    return c.Ok("System.setSaveDataId refused: ID が長すぎます（" + bytes +
                " バイト。上限 1024 バイト）。今の ID のままにします");
  }
  bool answer = true;
  if (SkippedForRedirect(c, "setSaveDataId", &answer)) return answer;
  SetSaveDataId(Utf8ToWide(id));
  return c.Ok("System.setSaveDataId ok: id=" + Quoted(id) + " dir=" + Dir());
}

bool SetSaveFolderRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSaveFolder requires 1 argument");
  const std::string name = c.Text(0);
  if (name.empty()) return c.Fail("System.setSaveFolder requires non-empty name");
  bool answer = true;
  if (SkippedForRedirect(c, "setSaveFolder", &answer)) return answer;
  SetSaveFolder(Utf8ToWide(name));
  const std::string stored = Quoted(WideToUtf8(GetSaveFolderName()));
  SaveDiag("setSaveFolder: name=" + stored + " dir=" + Dir());
  return c.Ok("System.setSaveFolder ok: name=" + stored + " dir=" + Dir());
}

bool SetSaveProduct(ApiCall& c) {
  if (c.Count() < 1 || c.Count() > 2) return c.Fail("System.setSaveProduct requires 1 or 2 arguments");
  const std::string brand = c.Text(0);
  const std::string game = c.Text(1);
  if (brand.empty() && game.empty()) return c.Fail("System.setSaveProduct requires non-empty brand or game");
  bool answer = true;
  if (SkippedForRedirect(c, "setSaveProduct", &answer)) return answer;
  SetProductNames(Utf8ToWide(brand), Utf8ToWide(game));
  return c.Ok("System.setSaveProduct ok: brand=" + Quoted(brand) + " game=" + Quoted(game) + " dir=" + Dir());
}

constexpr ApiMethod kSaveLocation[] = {
    // args: kind: text; answer: "System.setSaveRoot ok: <kind> dir=<folder>"; does: which folder the saves go under
    //   (application data, documents and so on)
    {"setSaveRoot", &SetSaveRoot},
    // args: mode: text; answer: "System.setSaveDataMode ok: <mode>"; does: how the save folder is named
    {"setSaveDataMode", &SetSaveDataModeRow},
    // args: id: text; answer: "System.setSaveDataId ok: id=<id> dir=<folder>"; does: the ID that the save folder is
    //   named by (at most 1024 bytes)
    {"setSaveDataId", &SetSaveDataIdRow},
    // args: id: text; answer: "System.setSaveDataId ok: id=<id> dir=<folder>"; does: as setSaveDataId
    {"setSaveDataID", &SetSaveDataIdRow},
    // args: name: text; answer: "System.setSaveFolder ok: name=<name> dir=<folder>"; does: the save folder's own name
    {"setSaveFolder", &SetSaveFolderRow},
    // args: name: text; answer: "System.setSaveFolder ok: name=<name> dir=<folder>"; does: as setSaveFolder
    {"setSaveFolderName", &SetSaveFolderRow},
    // args: brand: text, game: text = none; answer: "System.setSaveProduct ok: brand=<brand> game=<game> dir=<folder>";
    //   does: the maker and game names the save folder is named by
    {"setSaveProduct", &SetSaveProduct},
};

}  // namespace

std::span<const ApiMethod> SystemSaveLocationMethods() { return kSaveLocation; }

}  // namespace torvex
