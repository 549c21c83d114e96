/*
 * Binds the dialog's export on first use, then passes on the drive budget and runs the dialog with
 * its owner disabled. The single host keeps the module, the entry point and the budget between
 * calls. Showing goes through the binding step first, so callers need no set-up, and a budget set
 * before a show is used by it.
 */
#include "runtime/dialogs/pellick_bridge.h"

#include <algorithm>

#include "runtime/core/diag_log.h"
#include "platform/info_windows.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/plugins/plugin_loader.h"

namespace torvex {
namespace {

constexpr const char* kPellickDll = "Pellick.dll";
constexpr const char* kPellickShowExport = "ShowPellickDialog";
constexpr const char* kPellickBudgetExport = "SetDriveQueryBudgetMs";

using ShowPellickDialogFn = int (*)(void* owner);
using SetDriveQueryBudgetMsFn = unsigned (*)(unsigned ms);

void ShowPellickErrorBox(WindowHandle owner, const std::string& caption, const std::string& text) {
  // Both guards live until the box is closed, because they are destroyed only when the function
  // returns.
  BlockingSection blocking;
  NestedPump nested;
  ShowMessageBox(owner, caption, text, MessageBoxIcon::kError);
}

}  // namespace

PellickHost& PellickHost::Instance() {
  static PellickHost s_host;
  return s_host;
}

int SetPellickDriveTimeout(int ms) {
  // A value stored here is at least 100 (50 becomes 100, 60000 becomes 30000), which leaves 0 free
  // to mean that none was set.
  const int stored = std::clamp(ms, 100, 30000);
  PellickHost::Instance().driveBudgetMs.store(stored);
  return stored;
}

int GetPellickDriveTimeout() { return PellickHost::Instance().driveBudgetMs.load(); }

bool BindPellickDll(PellickHost& host, std::string* error) {
  std::lock_guard<std::mutex> guard(host.lock);
  // A non-null entry marks the binding as done. The error is cleared so that text from an earlier
  // attempt is not taken for a new one.
  if (host.showEntry != nullptr) {
    error->clear();
    return true;
  }
  const std::string dll = kPellickDll;
  ModuleHandle module = EnsurePluginLoaded(dll);
  // A failed attempt leaves the host as it was, so the next call tries the load again.
  if (module == nullptr) {
    *error = dll + " を読み込めません。\nInitialize.txt の setupPlugins() で setAllowedPlugins に \"" + dll +
             "\" が入っているか確認してください。";
    PrintError("[Plugin] DLL未ロード (plugin system経由でのロードが必要): " + dll);
    ShowPellickErrorBox(nullptr, "Plugin Error", "DLL未ロード\nDLL名: " + dll + "\n\n" + *error);
    return false;
  }
  void* entry = GetProcAddressSafe(module, kPellickShowExport);
  if (entry == nullptr) {
    PrintError(std::string("[Plugin] エクスポート関数不在: ") + kPellickShowExport + " (" + dll + ")");
    *error = std::string(kPellickShowExport) + " エクスポートが見つかりません\nDLL名: " + dll;
    ShowPellickErrorBox(nullptr, "Plugin Error",
                        "エクスポート関数不在\nDLL名: " + dll + "\n関数名: " + kPellickShowExport +
                            "\nパス: ./Pellick/\n依存DLL: 要確認\n" + *error);
    return false;
  }
  // Module and entry are stored together, after both lookups succeeded, so whoever sees an entry
  // can also use the module.
  host.module = module;
  host.showEntry = entry;
  error->clear();
  return true;
}

bool ShowPellick(WindowHandle owner) {
  PellickHost& host = PellickHost::Instance();
  std::string error;
  if (!BindPellickDll(host, &error)) {
    // Binding has already shown its own box without an owner; this one belongs to the caller's
    // window.
    ShowPellickErrorBox(owner, "System Info", error.empty() ? "Pellick.dll の読み込みに失敗しました。" : error);
    return false;
  }
  // The budget is handed over at every show, so a change takes effect the next time. The export is
  // optional: without it the dialog opens all the same.
  if (const int budget = host.driveBudgetMs.load(); budget > 0) {
    if (auto set_budget =
            reinterpret_cast<SetDriveQueryBudgetMsFn>(GetProcAddressSafe(host.module, kPellickBudgetExport))) {
      set_budget(static_cast<unsigned>(budget));
    }
  }
  auto show = reinterpret_cast<ShowPellickDialogFn>(host.showEntry);
  BlockingSection blocking;
  NestedPump nested;
  // The library's return value is not used; true from here means that the dialog call was made and
  // came back.
  RunWithOwnerDisabled(owner, [&] { show(owner); });
  return true;
}

void ResetPellickHostForTest() {
  PellickHost& host = PellickHost::Instance();
  std::lock_guard<std::mutex> guard(host.lock);
  // Only the pointers are dropped, the library is not unloaded here. The next show looks both up
  // again.
  host.module = nullptr;
  host.showEntry = nullptr;
  host.driveBudgetMs.store(0);
}

}  // namespace torvex
