// The restore steps after a load: the choice list rebuilt from its record
// or from the block start, the screen blob of a snapshot, the display
// journals replayed, and the message text mapped between languages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/scenario/resume_points.h"
#include "runtime/scenario/scenario_engine.h"

namespace torvex {

struct ChoiceGates {
  std::size_t start = kNoIndex;
  std::vector<std::size_t> gates;
};

bool IsChoiceReplayCommand(const SimpleScript::Call& call);
/// First command with that lowered name and fingerprint, looking back from
/// `index` - 1 and then forward from `index` + 1; kNoIndex when none.
std::size_t FindCommandByHash(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                              std::int32_t fingerprint, const std::string& name);
bool FindRecordedChoiceCommands(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                                const ChoiceRecord& record, std::vector<std::size_t>* out);
ChoiceGates FindChoiceGates(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                            const std::vector<std::size_t>& recorded);

int ClassifyTextCommand(const std::string& lowered_method, bool has_object);
int FindTextEntry(const std::vector<TextEntry>& table, std::size_t from, int kind, const std::string& needle,
                  std::size_t window);
bool SameCommandKeys(const std::vector<TextEntry>& a, const std::vector<TextEntry>& b);
/// Text without every `<` up to the next `>`; an unclosed `<` drops the rest.
std::string StripTextTags(const std::string& text);
/// The text a call shows in the message window.
std::string BuildMessageText(const SimpleScript::Call& call);
/// Empty (the base files) or a safe relative path inside the game.
bool IsUsableOverlayFolder(const std::string& folder);

}  // namespace torvex
