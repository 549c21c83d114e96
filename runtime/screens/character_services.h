// Characters and the event CG as scenario code
// calls them, and the lip-sync mouth parts. What is not built yet logs its
// first call and answers the neutral result.
#pragma once

#include <string>
#include <vector>

namespace torvex {

void ClearEventCg();
/// Hides character layer 0..9 (at once for frames <= 0); false out of range.
bool HideCharacter(int layer, int frames);
/// Changes the image of a shown character layer; false when not shown.
bool ChangeCharacter(int layer, const std::string& spec, int frames);
/// Adds an image change of character layer 0..9 at a voice position (ms, or
/// frames in frame mode); false out of range.
bool AddVoiceSync(int layer, int position, const std::string& spec, bool frame_mode);
/// Empties the voice sync list of layer 0..9.
void ClearCharacterSyncList(int layer);
/// The mouth parts that the lip-sync of character `id` opens and closes
/// (replacing an earlier list).
void RegisterLipSyncParts(const std::string& id, const std::vector<std::string>& parts);
/// The mouth parts of `id` (exact text); null when none were registered.
const std::vector<std::string>* FindLipSyncParts(const std::string& id);
void ClearLipSyncParts();

}  // namespace torvex
