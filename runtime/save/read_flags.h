// The read-flag set of the system save: opaque 64-bit keys, one per line
// (or choice) the player has read. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "runtime/bind/store_cap.h"
#include "runtime/core/fnv1a.h"
#include "runtime/save/system/system_save_budget.h"

namespace torvex {

/// The read marks the system save holds beside every other section full
/// (system_save_budget.h): far fewer than its reader takes.
inline constexpr StoreCap kReadMarkCap{"既読", kSaveReadMarksCap.entries, kSaveReadMarksCap.bytes};

class ReadFlags final {
 public:
  /// FNV-1a 64 of the scenario name, one zero byte and the record text.
  static std::uint64_t Key(std::string_view scenario, std::string_view record);
  static bool IsRead(std::string_view scenario, std::string_view record);
  /// Past the cap a new mark is not recorded (told once a run).
  static void MarkRead(std::string_view scenario, std::string_view record);
  /// The set itself (the system save loads and saves it).
  static std::unordered_set<std::uint64_t>& Set();
};

}  // namespace torvex

namespace torvex {

/// FNV-1a 64 over text a, one zero byte and text b.
std::uint64_t ReadMarkKey(std::string_view a, std::string_view b);
void MarkRead(std::string_view a, std::string_view b);
bool IsMarkedRead(std::string_view a, std::string_view b);
/// Refills the read-flag set from the system save; true when it was read.
bool LoadReadFlagSet();
/// Writes the read flags and, through its installed flush, the changed
/// global snapshot store; answers the result of writing the read flags.
bool VarSnapGlobal();
/// Installs the write of the global snapshot store (true when written).
void SetGlobalVarSnapFlush(bool (*flush)());
/// Writes the text as UTF-8 with CR LF into a new file of the save folder's
/// "export" folder (name_2.txt ... when taken); `message` then says where.
bool ExportText(const std::string& name, const std::string& text, std::string* message);

}  // namespace torvex
