/*
 * Writes the visible state of the engine into one byte blob and puts it back. The blob has an
 * untagged front, whose fields are read strictly in the order they were written, and then tagged
 * chunks that each carry a length. Serialize takes a snapshot from the current VisualStateHost and
 * adds the records of the shared state objects. Deserialize drives the same host step by step,
 * notes which chunks were taken, and afterwards resets the kinds that were not. The host is
 * replaceable: with none registered, a built-in default forwards sound, Live2D and 2D game calls
 * and does little else. Texts that must wait for a later resume go through a shared
 * ResumeTextRecord.
 */
#include "runtime/save/visual/visual_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/clock.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/localization.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/board_store.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/rpg/rpg_save_hooks.h"
#include "runtime/genres/tactics/tactics_save_hooks.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/mask_layers.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/storage/path_forms.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_restore.h"

namespace torvex {
namespace {

// Deserialize accepts versions 1 to 4 by literal numbers, so raising this value means raising its
// upper limit too, or new saves are refused.
constexpr std::uint16_t kWriteVersion = 4;
// Serialize writes the genre chunks in this order. Deserialize reads them in its own fixed orders,
// so a tag added here must also be added to one of the lists there.
const char* const kGenreTags[] = {"G2R1", "RPG1", "TAC1", "GRD1", "PZL1", "CRD1", "TDF1", "DGN1", "PHY1"};
// The order is part of the save format: a saved position code is the index plus one, so code 3 is
// "right". Code 0 stands for a free position given by x and y.
const char* const kPositionNames[] = {"center", "left", "right", "middleleft", "middleright"};

// Not owned. Null selects the fallback object in GetVisualStateHost.
VisualStateHost* g_host = nullptr;

std::uint64_t TransitionTickMs() { return NowMs(); }

// The cast keeps the bit pattern, so negative coordinates survive: -1 is written as FF FF FF FF.
void AppendI32(std::vector<std::uint8_t>& out, std::int32_t v) { AppendU32LE(out, static_cast<std::uint32_t>(v)); }


// Reads four bytes unconditionally; the caller must have checked that they exist.
bool IsTag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool IsGenreTag(const std::string& tag) {
  for (const char* t : kGenreTags) {
    if (tag == t) return true;
  }
  return false;
}

// --- writer -------------------------------------------------------------

void WriteImageLayer(std::vector<std::uint8_t>& out, const ImageLayerState& layer) {
  // Saves the end of a fade and not its middle: fade state 2 counts as not visible, and states 1
  // and 3 are written with full opacity below.
  AppendU8(out, layer.in_use && layer.fade_state != 2 ? 1 : 0);
  AppendText16(out, layer.image);
  AppendI32(out, layer.x);
  AppendI32(out, layer.y);
  AppendF32LE(out, layer.fade_state == 1 || layer.fade_state == 3 ? 1.0f : layer.opacity);
  AppendU8(out, layer.scrolling ? 1 : 0);
  AppendF32LE(out, layer.speed_x);
  AppendF32LE(out, layer.speed_y);
  AppendF32LE(out, layer.offset_x);
  AppendF32LE(out, layer.offset_y);
}

// Writes a short name and a detail text, then opacity and place. The short name is the part before
// the first comma, or the whole text when there is none, because find then gives npos. The reader
// shows the character by this short name.
void WriteCharacter(std::vector<std::uint8_t>& out, const CharacterSlotState& slot) {
  AppendU8(out, slot.shown && slot.fade_state != 2 ? 1 : 0);
  if (slot.model_index >= 0 && !slot.model_spec.empty()) {
    AppendText16(out, slot.model_spec.substr(0, slot.model_spec.find(',')));
    AppendText16(out, slot.model_spec);
  } else {
    AppendText16(out, slot.spec.substr(0, slot.spec.find(',')));
    AppendText16(out, slot.image_path);
  }
  AppendF32LE(out, slot.fade_state == 1 ? 1.0f : slot.opacity);
  // A code outside 1 to 5 is written as 0, which makes the reader place the character by x and y.
  AppendU8(out, static_cast<std::uint8_t>(slot.position_code >= 1 && slot.position_code <= 5 ? slot.position_code : 0));
  AppendI32(out, slot.x);
  AppendI32(out, slot.y);
}

// Like the other writers it stores where a fade is heading. The base picture and the layers have
// target opacities of their own, while the CG as a whole goes to 1.
void WriteEventCg(std::vector<std::uint8_t>& out, const EventCgSnapshot& cg) {
  AppendU8(out, cg.shown && cg.base_fade_state != 2 && cg.fade_state != 2 ? 1 : 0);
  AppendText16(out, cg.base);
  AppendF32LE(out, cg.base_fade_state == 1 ? cg.base_target_opacity : cg.base_opacity);
  AppendF32LE(out, cg.view_x);
  AppendF32LE(out, cg.view_y);
  AppendF32LE(out, cg.zoom);
  AppendF32LE(out, cg.fade_state == 1 ? 1.0f : cg.opacity);
  // The reader loops by this byte, so it must equal the number of elements in cg.layers; otherwise
  // all that follows is read from the wrong place.
  AppendU8(out, 4);
  for (const EventCgLayerState& layer : cg.layers) {
    AppendU8(out, layer.in_use && layer.fade_state != 2 ? 1 : 0);
    AppendText16(out, layer.image);
    AppendF32LE(out, layer.fade_state == 1 ? layer.target_opacity : layer.opacity);
  }
}

// Layout: one mode byte, a 32-bit line count, then each line with a 32-bit length. A paragraph
// still being typed is left out, so three paragraphs with the last one typing give a count of 2.
std::vector<std::uint8_t> WriteNvlPage(const ScreenSnapshot& screen) {
  std::vector<std::uint8_t> out;
  AppendU8(out, screen.nvl_mode ? 1 : 0);
  std::size_t lines = screen.nvl_paragraphs.size();
  if (screen.nvl_last_typing && lines > 0) --lines;
  AppendU32LE(out, static_cast<std::uint32_t>(lines));
  for (std::size_t i = 0; i < lines; ++i) AppendText32(out, screen.nvl_paragraphs[i]);
  return out;
}

// Layout: a version byte, the language, the overlay folder and a flag byte. The RDS1 branch of
// HandleChunk needs the last byte to be present, or it drops the whole record.
std::vector<std::uint8_t> WriteSaveLanguage(VisualStateHost& host) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  AppendText32(out, GetLocalization().CurrentLanguage());
  AppendText32(out, host.LanguageOverlayFolder());
  AppendU8(out, 1);
  return out;
}

// --- reader -------------------------------------------------------------

struct LoadState {
  // Stays true when the blob ends before the window flag, so such a save loads with the window
  // shown.
  bool window_flag = true;
  bool nvl_read = false;
  bool nvl_mode = false;
  std::vector<std::string> nvl_lines;
  // By chunk tag: true once a chunk of that kind was taken. A missing entry and a false one mean
  // the same to Deserialize, which then resets that kind.
  std::map<std::string, bool> applied;
  /// Genre chunks as they lie in the blob (never copied: they may be large).
  std::map<std::string, std::pair<const std::uint8_t*, std::size_t>> genre;
};

// Takes the page whole or not at all: lines are gathered locally and moved into load after the
// last one has been read. The bytes 01 01 00 00 00 02 00 00 00 'h' 'i' give mode on and the single
// line "hi".
void ReadNvlChunk(const std::uint8_t* p, std::size_t size, LoadState* load) {
  if (size < 5) return;
  std::uint32_t count = static_cast<std::uint32_t>(p[1]) | (static_cast<std::uint32_t>(p[2]) << 8) |
                        (static_cast<std::uint32_t>(p[3]) << 16) | (static_cast<std::uint32_t>(p[4]) << 24);
  // Bounds the loop before a count from the file is used.
  if (count > 4096) return;
  std::size_t pos = 5;
  std::vector<std::string> lines;
  for (std::uint32_t i = 0; i < count; ++i) {
    // pos never exceeds size here, so the unsigned subtraction cannot wrap. The same form is used
    // for the text length below, where pos + n could overflow on a narrow size_t.
    if (size - pos < 4) return;
    const std::uint32_t n = static_cast<std::uint32_t>(p[pos]) | (static_cast<std::uint32_t>(p[pos + 1]) << 8) |
                            (static_cast<std::uint32_t>(p[pos + 2]) << 16) |
                            (static_cast<std::uint32_t>(p[pos + 3]) << 24);
    pos += 4;
    if (n > size - pos) return;
    lines.emplace_back(reinterpret_cast<const char*>(p + pos), n);
    pos += n;
  }
  load->nvl_read = true;
  load->nvl_mode = p[0] != 0;
  load->nvl_lines = std::move(lines);
}

// Hands one payload to its owner and notes the result. Because results are combined with |=, a
// kind that was taken once stays marked even if a second chunk with the same tag is refused. Tags
// not known here have no effect, which lets the caller pass over them.
void HandleChunk(VisualStateHost& host, const std::string& tag, const std::uint8_t* p, std::size_t size,
                 LoadState* load) {
  bool& applied = load->applied[tag];
  if (tag == "SCX1") {
    applied |= host.ReadMessageContext(p, size);
  } else if (tag == "MSK1") {
    applied |= host.ReadMaskState(p, size);
  } else if (tag == "GST1") {
    applied |= host.ReadGameState(p, size);
  } else if (tag == "EMO1") {
    applied |= host.ReadEmotes(p, size);
  } else if (tag == "SVOL") {
    SoundSettings& sound = GetSoundSettings();
    // The volumes are pushed in both cases, and the kind counts as applied even after a failure,
    // because the defaults are already in force.
    if (size == 0 || !RestoreSoundSettings(sound, p, size, TransitionTickMs())) ResetSoundSettings(sound);
    PushSoundVolumes(sound);
    applied = true;
  } else if (tag == "SPF1") {
    applied |= RestoreSpeakerFocus(GetSpeakerFocus(), p, size);
  } else if (tag == "CMV1") {
    applied |= RestoreCharacterTransforms(GetStandMotions(), p, size);
  } else if (tag == "STR1" || tag == "AMS1" || tag == "FXS1") {
    const bool ok = tag == "STR1"   ? RestoreSceneTransition(GetSceneTransitionState(), p, size)
                    : tag == "AMS1" ? RestoreAnimeMotionRecord(GetAnimeMotionState(), p, size)
                                    : RestoreFxRecord(GetFxRecordState(), p, size);
    // Commands that break the rules are never run; say why they are missing.
    if (!ok) DiagLog::Write("[VisualState] 記録したコマンドが決まりに合わないので出し直しません: " + tag);
    applied |= ok;
  } else if (tag == "SFC1") {
    const bool ok =
        RestoreFilterCutInChunk(GetFilterState(), GetCutInState(), p, size, static_cast<double>(NowUs()) / 1000.0);
    // Both states are cleared together, since they share this one chunk.
    if (!ok) {
      ResetFilterState(GetFilterState());
      ResetCutInState(GetCutInState());
    }
    applied |= ok;
  } else if (tag == "STH1") {
    // Marked before the payload is looked at: a bad or refused name leaves name empty, and the
    // assignment at the end of this branch clears the override by itself.
    applied = true;
    std::string name;
    if (size >= 4) {
      // The first two bytes form a little-endian version and the next two the text length.
      // Serialize writes version 1 as the bytes 1 and 0.
      const std::uint16_t version = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
      const std::size_t n = static_cast<std::size_t>(p[2] | (p[3] << 8));
      if (version >= 1 && n != 0 && size >= 4 + n) {
        name.assign(reinterpret_cast<const char*>(p + 4), n);
        if (!IsSafeAssetSpec(name, 0)) name.clear();
      }
    }
    GetThumbnailOverride().image = std::move(name);
  } else if (tag == "RDS1") {
    if (size >= 1 && p[0] >= 1) {
      std::size_t pos = 1;
      std::string language;
      std::string folder;
      // Both texts and the flag byte must be there before the record is touched. The test pos <
      // size guards the read of p[pos].
      if (ReadU32String(p, size, pos, &language) && ReadU32String(p, size, pos, &folder) && pos < size) {
        ResumeTextRecord& record = GetResumeTextRecord();
        record.language_present = true;
        record.save_language = std::move(language);
        record.overlay_folder = std::move(folder);
        record.language_flag = p[pos];
      }
    }
  } else if (IsGenreTag(tag)) {
    // Only the pointer and size are kept, so the blob must outlive load. Deserialize meets this
    // because it holds both until it returns. A later chunk with the same tag replaces the earlier
    // one.
    load->genre[tag] = {p, size};
  }
}

}  // namespace

// --- default host: an empty screen; operations of owners not built yet ----

void VisualStateHost::CaptureScreen(ScreenSnapshot* out) { *out = ScreenSnapshot{}; }
// False keeps Deserialize from starting a scroll on a layer that was not shown.
bool VisualStateHost::ShowBgLayer(int, const std::string&, int, int) {
  LogStandInOnce("ShowBgLayer");
  return false;
}
bool VisualStateHost::BgLayerShows(int, const std::string&) { return false; }
void VisualStateHost::SetBgLayerPosition(int, int, int) { LogStandInOnce("SetBgLayerPosition"); }
void VisualStateHost::StartBgLayerScroll(int, float, float) {}
void VisualStateHost::SetBgLayerOpacity(int, float) { LogStandInOnce("SetBgLayerOpacity"); }
void VisualStateHost::HideBackgroundLayer(int) { LogStandInOnce("HideBackgroundLayer"); }
bool VisualStateHost::ShowCharacter(int, const std::string&, const std::string&, int) {
  LogStandInOnce("ShowCharacter");
  return false;
}
void VisualStateHost::SetCharacterOpacity(int, float) { LogStandInOnce("SetCharacterOpacity"); }
bool VisualStateHost::IsCharacterShown(int) { return false; }
void VisualStateHost::EmptyCharacterSlot(int) { LogStandInOnce("CharacterSlot::ReleaseTextures"); }
bool VisualStateHost::ShowSprite(int, const std::string&, int, int) {
  LogStandInOnce("ShowSprite");
  return false;
}
// False makes Deserialize skip the opacity step after ShowSprite.
bool VisualStateHost::IsSpriteInUse(int) { return false; }
void VisualStateHost::SetSpriteOpacity(int, float) { LogStandInOnce("SetSpriteOpacity"); }
void VisualStateHost::ClearSprite(int) {}
bool VisualStateHost::ShowEventCg(const std::string&, int) {
  LogStandInOnce("ShowEventCg");
  return false;
}
void VisualStateHost::SetEventCgView(float, float, float, float, float) { LogStandInOnce("SetEventCgView"); }
void VisualStateHost::ClearEventCg() { LogStandInOnce("EventCgState::Clear"); }
void VisualStateHost::SetEventCgLayer(const std::string&, const std::string&, int, int, int) {
  LogStandInOnce("SetEventCgLayer");
}
void VisualStateHost::SetMessageWindowVisible(bool) { LogStandInOnce("SetMessageWindowVisible"); }
// The qualifier selects the free function; without it the member would call itself forever.
// StopBgm below needs it for the same reason.
void VisualStateHost::SetBgmLoop(bool loop) { torvex::SetBgmLoop(loop); }
std::string VisualStateHost::CurrentBgmName() { return GetCurrentBgmName(); }
bool VisualStateHost::BgmLoop() { return GetSoundChannels().bgmLoop; }
void VisualStateHost::PlayBgm(const std::string& name) { Sound::BGM::Play(name); }
void VisualStateHost::StopBgm() { torvex::StopBgm(); }
void VisualStateHost::SetNameBoxText(const std::string&) { LogStandInOnce("SetNameBoxText"); }
void VisualStateHost::SetMessageText(const std::string&) { LogStandInOnce("SetMessageText"); }
void VisualStateHost::CompleteMessageText() { LogStandInOnce("CompleteMessageText"); }
void VisualStateHost::RequestMessageWindowRepaint() { LogStandInOnce("RequestMessageWindowRepaint"); }
void VisualStateHost::SetAutoSkip(const AutoSkipSettings&) { LogStandInOnce("SetAutoSkip"); }
bool VisualStateHost::ScenarioBackgroundShows(const std::string&) { return false; }
void VisualStateHost::SetScenarioBackground(const std::string&) { LogStandInOnce("SetScenarioBackground"); }
void VisualStateHost::ClearScenarioBackground() {}
std::vector<std::uint8_t> VisualStateHost::SerializeLive2DState() { return Live2DSaveState(); }
// A damaged block has restored what it could; the rest of the blob goes on.
void VisualStateHost::RestoreLive2DState(const std::vector<std::uint8_t>& block) { Live2DRestoreState(block); }
void VisualStateHost::LeaveNvlMode() { LogStandInOnce("LeaveNvlMode"); }
void VisualStateHost::RestoreNvlPage(const std::vector<std::string>&) { LogStandInOnce("NvlPageState::RestorePage"); }
// Serialize adds the SCX1 chunk even when this is empty, which keeps the pair NVL1 and SCX1 that
// FindMessageContext looks for.
std::vector<std::uint8_t> VisualStateHost::WriteMessageContext() { return {}; }
bool VisualStateHost::ReadMessageContext(const std::uint8_t*, std::size_t) {
  LogStandInOnce("ReadMessageContext");
  return false;
}
void VisualStateHost::ResetMessageContext() { LogStandInOnce("ResetMessageContext"); }
bool VisualStateHost::HasLayerStateToSave() { return false; }
std::vector<std::uint8_t> VisualStateHost::WriteMaskState() { return {}; }
bool VisualStateHost::ReadMaskState(const std::uint8_t*, std::size_t) {
  LogStandInOnce("ReadMaskState");
  return false;
}
// A saved state without masks shows none after the load.
void VisualStateHost::ResetMaskState() { GetMaskLayers().ClearAll(); }
void VisualStateHost::IdlePreSave() { PrepareIdleSave(); }
std::vector<std::uint8_t> VisualStateHost::WriteGameState() { return SaveGameStatePayload(); }
bool VisualStateHost::ReadGameState(const std::uint8_t* data, std::size_t size) {
  return LoadGameStatePayload(data, size);
}
// The free function of the 2D host, not this member.
void VisualStateHost::ClearGameState() { torvex::ClearGameState(); }
// Before a load the 2D host ends its game and the boards and lists are
// emptied, so that a save without a GRD1 block loads with an empty store.
void VisualStateHost::ResetGame2DForLoad() {
  Game2DHost::Instance().ResetForLoad();
  game2d::ResetBoardStore(true);
}
// The genres of the plug-in write and take their own chunks; of the 2D
// modes of the engine the game paused for a conversation keeps G2R1, GRD1
// holds the boards and lists, RPG1 the RPG game and TAC1 the tactics battle.
bool VisualStateHost::WriteGenreBlock(const std::string& tag, std::vector<std::uint8_t>* out) {
  // A false result is not an error: Serialize then looks for a pending chunk under the same tag
  // and writes that one.
  if (tag == "G2R1") return WriteG2r1Block(true, out);
  if (tag == "GRD1") return game2d::WriteGrd1Block(true, out);
  if (tag == "RPG1") return game2d::WriteRpg1Block(out);
  if (tag == "TAC1") return game2d::WriteTac1Block(out);
  return WriteGenreChunk(GenreChunkTagOf(tag), out);
}
void VisualStateHost::ReadGenreBlock(const std::string& tag, const std::uint8_t* data, std::size_t size) {
  if (tag == "G2R1") {
    ReadG2r1Block(true, data, size);
  } else if (tag == "GRD1") {
    game2d::ReadGrd1Block(true, data, size);
  } else if (tag == "RPG1") {
    game2d::ReadRpg1Block(data, size);
  } else if (tag == "TAC1") {
    game2d::ReadTac1Block(data, size);
  } else if (tag == "PHY1") {
    // PHY1 has its own reader, although WriteGenreBlock sends it through the general
    // WriteGenreChunk.
    ReadPhy1Block(data, size);
  } else {
    RestoreGenreChunk(GenreChunkTagOf(tag), data, size);
  }
}
bool VisualStateHost::HasRunningEmote() { return false; }
std::vector<std::uint8_t> VisualStateHost::WriteEmotes() { return {}; }
// The screen's host keeps the emotes (screen_visual_host.cpp); without it
// there are none to read or clear.
bool VisualStateHost::ReadEmotes(const std::uint8_t*, std::size_t) { return false; }
void VisualStateHost::ClearEmotes() {}
// With this answer Serialize writes neither an FXS1 nor an STR1 chunk, because both ask it about
// their items.
bool VisualStateHost::IsSavableFxItem(const std::string&) { return false; }
void VisualStateHost::ComposeFrame() { LogStandInOnce("ComposeFrame"); }
void VisualStateHost::FitMessageWindowToMain() { LogStandInOnce("FitMessageWindowToMain"); }
void VisualStateHost::RenderMessageWindowImage() { LogStandInOnce("RenderMessageWindowImage"); }
void VisualStateHost::RefreshMessageFace() { LogStandInOnce("MessageFace::Refresh"); }
void VisualStateHost::ReleaseTexture(std::int32_t) { LogStandInOnce("RenderCore::ReleaseTexture"); }
// No language overlay without a screen host.
std::string VisualStateHost::LanguageOverlayFolder() { return {}; }
// Called by Deserialize between its longer steps. An override may present a frame here, so it has
// to cope with a screen that is only partly restored.
void VisualStateHost::BetweenRestoreSteps() {}

// Never fails: without a registered host it gives one shared default object, built on first use.
VisualStateHost& GetVisualStateHost() {
  static VisualStateHost fallback;
  return g_host != nullptr ? *g_host : fallback;
}

// Stores the bare pointer. The host must stay alive while it is registered; passing null brings
// the default back.
void SetVisualStateHost(VisualStateHost* host) { g_host = host; }

ThumbnailOverride& GetThumbnailOverride() {
  static ThumbnailOverride record;
  return record;
}

// --- names read from a save ------------------------------------------------

bool IsSafeAssetSpec(const std::string& spec, int mode) {
  int pieces = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = spec.find_first_of("|+", start);
    // start is at most the size of the text, even after a trailing separator, where the piece is
    // empty. The substr call therefore cannot throw.
    std::string_view piece = std::string_view(spec).substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    if (++pieces > 16) return false;
    // The prefix is removed before the path test, so the rest of the piece has to pass on its own.
    if (piece.size() >= 7 && piece.substr(0, 7) == "@stand/") piece.remove_prefix(7);
    if (!IsRelativePathForm(piece, mode)) return false;
    if (cut == std::string::npos) return true;
    start = cut + 1;
  }
}

// Reports a refusal by emptying the name. The callers in Deserialize treat an empty name as
// nothing to show, so the load goes on without that picture.
void CheckRestoredAssetName(std::string& name) {
  if (IsSafeAssetSpec(name, 0)) return;
  DiagLog::Write("[VisualState] 素材の名前の決まりに合わないので戻しません: " + name + "\n");
  name.clear();
}

// The loop tag contains '|', which IsSafeAssetSpec would take for a separator, so it is stripped
// for the test. The name itself keeps its tag, as the comparison with the current BGM and the play
// call use the full text.
void CheckRestoredBgmName(std::string& name) {
  if (IsSafeAssetSpec(StripLoopTag(name), 0)) return;
  DiagLog::Write("[VisualState] BGM の名前が決まりに合わないので戻しません: " + name + "\n");
  name.clear();
}

// Reads a 32-bit little-endian length and that many bytes. pos and out change only on success, and
// pos then stands just after the text. Texts over 4096 bytes are refused.
bool ReadU32String(const std::uint8_t* data, std::size_t size, std::size_t& pos, std::string* out) {
  if (pos > size || size - pos < 4) return false;
  const std::uint32_t n = static_cast<std::uint32_t>(data[pos]) | (static_cast<std::uint32_t>(data[pos + 1]) << 8) |
                          (static_cast<std::uint32_t>(data[pos + 2]) << 16) |
                          (static_cast<std::uint32_t>(data[pos + 3]) << 24);
  // The check above guarantees four bytes from pos on, so size - pos - 4 cannot wrap below zero.
  if (n > size - pos - 4 || n > 4096) return false;
  out->assign(reinterpret_cast<const char*>(data + pos + 4), n);
  pos += 4 + n;
  return true;
}

void ResumeTextRecord::Reset() {
  language_present = false;
  save_language.clear();
  overlay_folder.clear();
  language_flag = 0;
  message_text.clear();
  speaker_name.clear();
  message_window_shown = true;
  // Reset also arms the record: Deserialize calls it at the start of a load, so that the texts can
  // be taken once afterwards.
  pending = true;
}

ResumeTextRecord& GetResumeTextRecord() {
  static ResumeTextRecord record;
  return record;
}

// Hands the record out once per load: a second call returns false until Reset has armed it again.
// The out object is untouched in that case.
bool TakeResumeTextRecord(ResumeTextRecord& record, ResumeTextRecord* out) {
  if (!record.pending) return false;
  *out = record;
  record.Reset();
  // Must come after Reset, which sets pending to true.
  record.pending = false;
  return true;
}

// --- Serialize ------------------------------------------------------------

std::vector<std::uint8_t> VisualState::Serialize() {
  // Writes the front in the exact order in which Deserialize reads it; it carries no tags, so a
  // field added or moved here must change there as well. Optional data belongs in the tagged
  // chunks behind it.
  VisualStateHost& host = GetVisualStateHost();
  ScreenSnapshot screen;
  host.CaptureScreen(&screen);
  // The BGM comes from the sound channels: its record name keeps a script's
  // "|loop=" tag, so a load restarts it with the same loop.
  if (screen.bgm_name.empty()) {
    screen.bgm_name = host.CurrentBgmName();
    screen.bgm_loop = host.BgmLoop();
  }
  std::vector<std::uint8_t> out;
  out.reserve(2048);
  out.insert(out.end(), {'V', 'S', 'N', 'P'});
  AppendU16LE(out, kWriteVersion);
  // This count and the ones for characters and sprites are literals, while the loops run over the
  // arrays. They must match, since the reader trusts the byte.
  AppendU8(out, 20);
  for (const ImageLayerState& layer : screen.layers) WriteImageLayer(out, layer);
  AppendU8(out, 10);
  for (const CharacterSlotState& slot : screen.characters) WriteCharacter(out, slot);
  AppendU8(out, 8);
  for (const SpriteSlotState& sprite : screen.sprites) {
    AppendU8(out, sprite.in_use ? 1 : 0);
    AppendText16(out, sprite.image);
    AppendI32(out, sprite.x);
    AppendI32(out, sprite.y);
    AppendF32LE(out, sprite.opacity);
  }
  WriteEventCg(out, screen.event_cg);
  AppendU8(out,
           (screen.window_hidden_for_a_while ? screen.message_window_visible_before : screen.message_window_visible)
               ? 1
               : 0);
  AppendText16(out, screen.bgm_name);
  AppendU32LE(out, screen.bgm_volume);
  AppendU8(out, screen.bgm_loop ? 1 : 0);
  AppendText16(out, screen.message_text);
  AppendText16(out, screen.speaker_name);
  const AutoSkipSettings& a = screen.auto_skip;
  AppendU8(out, a.auto_mode ? 1 : 0);
  AppendU8(out, a.skip_mode ? 1 : 0);
  // The base delay, not the delay divided by the speed level: a load stores
  // it as the base delay again, so it stays the same over saves and loads.
  AppendU32LE(out, static_cast<std::uint32_t>(std::max(a.auto_delay, 0)));
  // Clamped before the cast, as a negative delay would turn into a huge unsigned number.
  AppendU32LE(out, static_cast<std::uint32_t>(std::max(a.skip_delay, 0)));
  AppendU8(out, a.turbo ? 1 : 0);
  AppendU32LE(out, static_cast<std::uint32_t>(std::max(a.speed_level, 1)));
  // Layer 0 is written a second time as the shown image, which versions from 3 on read as the
  // scenario background.
  const ImageLayerState& first = screen.layers[0];
  AppendU8(out, first.in_use ? 1 : 0);
  AppendText16(out, first.image);
  const std::vector<std::uint8_t> live2d = host.SerializeLive2DState();
  AppendU32LE(out, static_cast<std::uint32_t>(live2d.size()));
  out.insert(out.end(), live2d.begin(), live2d.end());

  // NVL1 and SCX1 are written without conditions and next to each other. Deserialize reads NVL1
  // only as the first chunk, and FindMessageContext knows the right place by SCX1 following at
  // once.
  AppendChunk(out, "NVL1", WriteNvlPage(screen));
  AppendChunk(out, "SCX1", host.WriteMessageContext());
  if (host.HasLayerStateToSave()) AppendChunk(out, "MSK1", host.WriteMaskState());
  AppendChunk(out, "SVOL", WriteSoundSettings(GetSoundSettings()));
  // Must run before WriteGameState, so that the payload shows the state after this preparation.
  host.IdlePreSave();
  AppendChunk(out, "GST1", host.WriteGameState());
  for (const char* tag : kGenreTags) {
    std::vector<std::uint8_t> block;
    if (host.WriteGenreBlock(tag, &block)) {
      AppendChunk(out, tag, block);
    } else if (GetPendingGenreChunk(GenreChunkTagOf(tag), &block)) {
      AppendChunk(out, tag, block);
    }
  }
  const std::string& thumb = GetThumbnailOverride().image;
  if (!thumb.empty()) {
    std::vector<std::uint8_t> payload;
    // The bytes 1 and 0 together are the 16-bit version that the STH1 reader expects.
    AppendU8(payload, 1);
    AppendU8(payload, 0);
    AppendText16(payload, thumb);
    AppendChunk(out, "STH1", payload);
  }
  AppendChunk(out, "RDS1", WriteSaveLanguage(host));
  if (AnimeMotionHasSaveState(GetAnimeMotionState().live)) {
    AppendChunk(out, "AMS1", WriteAnimeMotionRecord(GetAnimeMotionState().live));
  }
  const auto keep = [&host](const std::string& name) { return host.IsSavableFxItem(name); };
  const FxRecordPart& fx = GetFxRecordState().live;
  // The chunk is written when at least one item may be saved; keep then goes to the writer as
  // well, so both use the same rule.
  if (std::any_of(fx.items.begin(), fx.items.end(), [&](const FxRecordedItem& item) { return keep(item.name); })) {
    AppendChunk(out, "FXS1", WriteFxRecord(fx, keep));
  }
  const SceneTransitionState& transition = GetSceneTransitionState();
  // The empty test has to stand before front(), which is undefined on an empty list.
  if (transition.active && !transition.definition.empty() && !transition.fx_items.empty() &&
      host.IsSavableFxItem(transition.fx_items.front())) {
    AppendChunk(out, "STR1", WriteSceneTransition(transition));
  }
  if (CharacterTransformsDiffer(GetStandMotions())) {
    AppendChunk(out, "CMV1", WriteCharacterTransforms(GetStandMotions()));
  }
  if (host.HasRunningEmote()) AppendChunk(out, "EMO1", host.WriteEmotes());
  const SpeakerFocusState& focus = GetSpeakerFocus();
  if (focus.on || focus.speaker_set) AppendChunk(out, "SPF1", WriteSpeakerFocus(focus));
  if (AnyFilterOrCutInActive(GetFilterState(), GetCutInState())) {
    AppendChunk(out, "SFC1", WriteFilterCutInChunk(GetFilterState(), GetCutInState()));
  }
  return out;
}

// --- Deserialize ----------------------------------------------------------

bool VisualState::FindMessageContext(const std::vector<std::uint8_t>& blob, const std::uint8_t** data,
                                     std::size_t* size) {
  // Finds the SCX1 payload without restoring anything. The result points into blob and is valid
  // only as long as blob is unchanged; on false the outputs are not written.
  if (blob.size() < 6 || std::memcmp(blob.data(), "VSNP", 4) != 0) return false;
  const auto length_at = [&blob](std::size_t at) {
    return static_cast<std::size_t>(blob[at + 4]) | (static_cast<std::size_t>(blob[at + 5]) << 8) |
           (static_cast<std::size_t>(blob[at + 6]) << 16) | (static_cast<std::size_t>(blob[at + 7]) << 24);
  };
  // The front's texts may hold the tag's letters too: a frame counts only
  // when its length fits and the SCX1 frame follows it at once, fitting too.
  for (std::size_t at = 6; blob.size() - at >= 16; ++at) {
    if (!IsTag(blob.data() + at, "NVL1")) continue;
    const std::size_t page = length_at(at);
    // Leaves room for the second header. With NVL1 at 100 and a page of 5 bytes, next is 113 and
    // the SCX1 payload begins at 121.
    if (page > blob.size() - at - 16) continue;
    const std::size_t next = at + 8 + page;
    if (!IsTag(blob.data() + next, "SCX1")) continue;
    const std::size_t context = length_at(next);
    if (context > blob.size() - next - 8) continue;
    *data = blob.data() + next + 8;
    *size = context;
    return true;
  }
  return false;
}

bool VisualState::Deserialize(const std::vector<std::uint8_t>& blob) {
  // Nothing has been changed when this check or the version check refuses the blob. After them the
  // host is driven as the fields are read, so a later false return leaves the steps already done
  // in place.
  if (blob.size() < 6 || std::memcmp(blob.data(), "VSNP", 4) != 0) return false;
  const std::uint16_t version = static_cast<std::uint16_t>(blob[4] | (blob[5] << 8));
  if (version < 1 || version > 4) return false;
  VisualStateHost& host = GetVisualStateHost();
  ByteCursor in(blob);
  in.Skip(6);
  LoadState load;
  GetResumeTextRecord().Reset();
  host.LeaveNvlMode();
  // After each step that may take a while (a picture read, a text laid out,
  // a chunk's owner) the screen may present a frame, under the load's black.

  // Image layers.
  std::uint8_t count = 0;
  if (!in.U8(&count)) return false;
  for (int j = 0; j < count; ++j) {
    bool visible = false, scrolling = false;
    std::string name;
    std::int32_t x = 0, y = 0;
    float opacity = 0, speed_x = 0, speed_y = 0, skip = 0;
    // The last two floats are the saved scroll offsets; they are read only to move the cursor past
    // them.
    if (!in.Flag(&visible) || !in.Text16(&name) || !in.I32(&x) || !in.I32(&y) || !in.F32(&opacity) ||
        !in.Flag(&scrolling) || !in.F32(&speed_x) || !in.F32(&speed_y) || !in.F32(&skip) || !in.F32(&skip)) {
      return false;
    }
    // Entries beyond the 20 layers are still read in full, so the cursor stands right for the next
    // section. The other lists do the same with their own limits.
    if (j >= 20) continue;
    CheckRestoredAssetName(name);
    // A name that begins with '<' is not loaded as a picture, and the layer is hidden. The empty
    // test must come first.
    if (visible && !name.empty() && name[0] != '<') {
      if (scrolling) {
        bool shown = true;
        // A layer that already shows this picture is only moved, which avoids loading it again.
        if (host.BgLayerShows(j, name)) {
          host.SetBgLayerPosition(j, x, y);
        } else {
          shown = host.ShowBgLayer(j, name, x, y);
        }
        if (shown) host.StartBgLayerScroll(j, speed_x, speed_y);
      } else {
        host.ShowBgLayer(j, name, x, y);
      }
      host.SetBgLayerOpacity(j, opacity);
      host.BetweenRestoreSteps();
    } else {
      host.HideBackgroundLayer(j);
    }
  }
  // A blob with fewer entries hides the rest: with a count of 12, layers 12 to 19.
  for (int j = count; j < 20; ++j) host.HideBackgroundLayer(j);

  // Characters.
  if (!in.U8(&count)) return false;
  for (int k = 0; k < count; ++k) {
    bool visible = false;
    std::string name, detail;
    float opacity = 0;
    std::uint8_t position = 0;
    std::int32_t x = 0, y = 0;
    if (!in.Flag(&visible) || !in.Text16(&name) || !in.Text16(&detail) || !in.F32(&opacity) || !in.U8(&position) ||
        !in.I32(&x) || !in.I32(&y)) {
      return false;
    }
    if (k >= 10) continue;
    CheckRestoredAssetName(name);
    CheckRestoredAssetName(detail);
    if (visible && !name.empty()) {
      // Code 2 becomes "left"; code 0 with x 120 and y -30 becomes "120,-30".
      const std::string where = position >= 1 && position <= 5 ? std::string(kPositionNames[position - 1])
                                                                : std::to_string(x) + "," + std::to_string(y);
      host.ShowCharacter(k, name, where, 0);
      host.SetCharacterOpacity(k, opacity);
      host.BetweenRestoreSteps();
    } else if (host.IsCharacterShown(k)) {
      host.EmptyCharacterSlot(k);
      ResetCharacterTransform(k);
      host.ComposeFrame();
      host.RefreshMessageFace();
    }
  }

  // Sprites.
  if (!in.U8(&count)) return false;
  for (int k = 0; k < count; ++k) {
    bool in_use = false;
    std::string name;
    std::int32_t x = 0, y = 0;
    float opacity = 0;
    if (!in.Flag(&in_use) || !in.Text16(&name) || !in.I32(&x) || !in.I32(&y) || !in.F32(&opacity)) return false;
    if (k >= 8) continue;
    CheckRestoredAssetName(name);
    if (in_use && !name.empty()) {
      host.ShowSprite(k, name, x, y);
      // ShowSprite may not have filled the slot, so this is asked before the opacity is set.
      if (host.IsSpriteInUse(k)) {
        // NaN has to be caught first, because its comparisons are all false and clamp would pass
        // it on.
        host.SetSpriteOpacity(k, std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f));
        host.ComposeFrame();
      }
      host.BetweenRestoreSteps();
    } else {
      host.ClearSprite(k);
      host.ComposeFrame();
    }
  }

  // Event CG.
  bool cg_visible = false;
  std::string base;
  float base_opacity = 0, view_x = 0, view_y = 0, zoom = 0, overall = 0;
  if (!in.Flag(&cg_visible) || !in.Text16(&base) || !in.F32(&base_opacity) || !in.F32(&view_x) ||
      !in.F32(&view_y) || !in.F32(&zoom) || !in.F32(&overall)) {
    return false;
  }
  CheckRestoredAssetName(base);
  const bool cg_shown = cg_visible && !base.empty();
  if (cg_shown) {
    host.ShowEventCg(base, 0);
    // The base opacity goes last here, although it comes first in the blob.
    host.SetEventCgView(view_x, view_y, zoom, overall, base_opacity);
  } else {
    host.ClearEventCg();
    host.ComposeFrame();
  }
  if (!in.U8(&count)) return false;
  for (int m = 0; m < count; ++m) {
    bool visible = false;
    std::string name;
    float opacity = 0;
    if (!in.Flag(&visible) || !in.Text16(&name) || !in.F32(&opacity)) return false;
    if (m >= 4) continue;
    CheckRestoredAssetName(name);
    // Layers need a shown base; without one they are read but not set.
    if (visible && !name.empty() && cg_shown) {
      // Scales to 0 to 255 and limits the value before the cast, as converting a float outside the
      // range of int is undefined. 0.5 gives 127.5 and becomes 127; 2.0 gives 510 and becomes 256.
      const float alpha = std::isnan(opacity) ? 0.0f : std::clamp(opacity * 255.0f, -1.0f, 256.0f);
      host.SetEventCgLayer(base, name, m, static_cast<int>(alpha), 0);
    }
  }
  host.BetweenRestoreSteps();

  // Message window.
  if (in.Left() >= 1) {
    in.Flag(&load.window_flag);
    host.SetMessageWindowVisible(load.window_flag);
  }

  // Audio, text and auto.
  if (version >= 2) {
    std::string bgm;
    // The volume is read only to pass over it; the volumes are restored from the SVOL chunk.
    std::uint32_t unused_volume = 0;
    bool loop = true;
    if (!in.Text16(&bgm) || !in.U32(&unused_volume) || !in.Flag(&loop)) return false;
    CheckRestoredBgmName(bgm);
    // Set before PlayBgm, so the loop choice is in place when the track starts.
    host.SetBgmLoop(loop);
    if (!bgm.empty()) {
      // The same track is not started again, so it plays on through the load.
      if (bgm != host.CurrentBgmName()) host.PlayBgm(bgm);
    } else {
      host.StopBgm();
    }
    host.BetweenRestoreSteps();
    std::string text, speaker;
    if (!in.Text16(&text) || !in.Text16(&speaker)) return false;
    if (!speaker.empty()) {
      host.SetNameBoxText(speaker);
      host.RequestMessageWindowRepaint();
      host.BetweenRestoreSteps();
    }
    if (!text.empty()) {
      host.SetMessageText(text);
      host.CompleteMessageText();
    }
    host.BetweenRestoreSteps();
    // Keeps the texts for TakeResumeTextRecord, besides showing them now.
    ResumeTextRecord& record = GetResumeTextRecord();
    record.message_text = text;
    record.speaker_name = speaker;
    record.message_window_shown = load.window_flag;
    AutoSkipSettings a;
    std::uint32_t auto_delay = 0, skip_delay = 0, level = 0;
    if (!in.Flag(&a.auto_mode) || !in.Flag(&a.skip_mode) || !in.U32(&auto_delay) || !in.U32(&skip_delay) ||
        !in.Flag(&a.turbo) || !in.U32(&level)) {
      return false;
    }
    // Values above the signed range turn negative in the cast and end up as 0; a speed level below
    // 1 becomes 1.
    a.auto_delay = std::max(static_cast<std::int32_t>(auto_delay), 0);
    a.skip_delay = std::max(static_cast<std::int32_t>(skip_delay), 0);
    a.speed_level = std::max(static_cast<std::int32_t>(level), 1);
    host.SetAutoSkip(a);
  } else {
    GetResumeTextRecord().message_window_shown = load.window_flag;
  }

  // Shown image.
  if (version >= 3) {
    // The shown image is the one part of the front that may fail without ending the load: the
    // cursor goes back to this mark and the next section is tried from there.
    const std::size_t mark = in.Pos();
    bool shown = false;
    std::string name;
    if (in.Flag(&shown) && in.Text16(&name)) {
      CheckRestoredAssetName(name);
      if (shown && !name.empty()) {
        if (!host.ScenarioBackgroundShows(name)) host.SetScenarioBackground(name);
      } else {
        host.ClearScenarioBackground();
        host.ComposeFrame();
      }
    } else {
      in.Seek(mark);
    }
  }

  // Live2D.
  std::vector<std::uint8_t> live2d;
  if (version >= 4 && in.Left() >= 4) {
    std::uint32_t length = 0;
    in.U32(&length);
    // A length that does not fit leaves the block empty and skips only the four length bytes.
    if (length > 0 && length <= in.Left()) {
      live2d.assign(in.At(), in.At() + length);
      in.Skip(length);
    }
  }
  // Called for each version, with an empty block when the blob holds no Live2D data.
  host.RestoreLive2DState(live2d);
  host.BetweenRestoreSteps();

  // "NVL1", read only as the first chunk.
  if (in.Left() >= 8 && IsTag(in.At(), "NVL1")) {
    const std::uint8_t* frame = in.At();
    const std::uint32_t length = static_cast<std::uint32_t>(frame[4]) | (static_cast<std::uint32_t>(frame[5]) << 8) |
                                 (static_cast<std::uint32_t>(frame[6]) << 16) |
                                 (static_cast<std::uint32_t>(frame[7]) << 24);
    // Compared with the bytes left behind the 8-byte header, so the payload lies wholly inside the
    // blob.
    if (length <= in.Left() - 8) {
      ReadNvlChunk(frame + 8, length, &load);
      in.Skip(8 + length);
    }
  }

  // Chunk loop.
  while (in.Left() >= 8) {
    const std::uint8_t* frame = in.At();
    const std::string tag(reinterpret_cast<const char*>(frame), 4);
    const std::uint32_t length = static_cast<std::uint32_t>(frame[4]) | (static_cast<std::uint32_t>(frame[5]) << 8) |
                                 (static_cast<std::uint32_t>(frame[6]) << 16) |
                                 (static_cast<std::uint32_t>(frame[7]) << 24);
    // A frame that runs past the end stops the loop but not the load: chunks taken so far count,
    // and the resets below handle the others.
    if (length > in.Left() - 8) break;
    // An NVL1 found here is not the first chunk and is passed over.
    if (tag != "NVL1") HandleChunk(host, tag, frame + 8, length, &load);
    in.Skip(8 + length);
  }
  host.BetweenRestoreSteps();

  // Resets of the kinds not applied.
  auto applied = [&load](const char* tag) {
    // Uses find and not [], so asking adds no entry. A chunk that was present but refused counts
    // as not applied.
    const auto it = load.applied.find(tag);
    return it != load.applied.end() && it->second;
  };
  if (!applied("STR1")) {
    SceneTransitionState& transition = GetSceneTransitionState();
    // Only the pending replay is dropped; the other fields of the transition are left alone.
    transition.pending = false;
    transition.pending_definition.clear();
    transition.pending_params.clear();
  }
  if (!applied("SPF1")) {
    SpeakerFocusState& focus = GetSpeakerFocus();
    focus.speaker_set = false;
    focus.speaker_named = false;
    focus.speaker.clear();
    focus.dirty = true;
  }
  if (!applied("SFC1")) {
    ResetFilterState(GetFilterState());
    ResetCutInState(GetCutInState());
  }
  GetCutinDrawState().restored = 1;
  if (!applied("CMV1")) ResetAllCharacterTransforms(GetStandMotions());
  if (!applied("EMO1")) host.ClearEmotes();
  if (!applied("FXS1")) DiscardPendingFxReplay(GetFxRecordState());
  if (!applied("AMS1")) DiscardPendingModelReplay(GetAnimeMotionState());
  if (!applied("SCX1")) host.ResetMessageContext();
  if (!applied("MSK1")) host.ResetMaskState();
  if (!applied("SVOL")) {
    // Reached only without an SVOL chunk, as HandleChunk deals with a bad one itself.
    ResetSoundSettings(GetSoundSettings());
    PushSoundVolumes(GetSoundSettings());
  }
  if (!applied("STH1")) GetThumbnailOverride().image.clear();

  // 2D modes and genre hand-over.
  host.ResetGame2DForLoad();
  if (!applied("GST1")) host.ClearGameState();
  // A chunk that is present but empty keeps a non-null pointer, so it is
  // held (and written back) as an empty chunk.
  auto block = [&load](const char* tag) -> std::pair<const std::uint8_t*, std::size_t> {
    const auto it = load.genre.find(tag);
    return it == load.genre.end() ? std::pair<const std::uint8_t*, std::size_t>{nullptr, 0} : it->second;
  };
  // Each reader is called even when its chunk is absent, then with a null pointer and size 0, so
  // it learns that the save holds nothing for it.
  for (const char* tag : {"RPG1", "TAC1", "GRD1", "PZL1", "CRD1", "TDF1", "DGN1"}) {
    const auto [data, size] = block(tag);
    host.ReadGenreBlock(tag, data, size);
  }
  // A second pass hands the same bytes on through RestoreGenreSaveChunk. GRD1 takes no part in it.
  for (const char* tag : {"RPG1", "TAC1", "PZL1", "CRD1", "TDF1", "DGN1"}) {
    const auto [data, size] = block(tag);
    RestoreGenreSaveChunk(GenreChunkTagOf(tag), data, size);
  }
  // These two are read last, after the boards and the other genres are in place.
  for (const char* tag : {"PHY1", "G2R1"}) {
    const auto [data, size] = block(tag);
    host.ReadGenreBlock(tag, data, size);
  }

  host.BetweenRestoreSteps();
  // The page is put back only if it was read whole and its mode was on. The saved window flag is
  // then applied once more, so it has the last word over the page.
  if (load.nvl_read && load.nvl_mode) {
    host.RestoreNvlPage(load.nvl_lines);
    host.SetMessageWindowVisible(load.window_flag);
    host.BetweenRestoreSteps();
  }
  host.ComposeFrame();
  // The window is fitted before its image is rendered; a hidden window needs none of this.
  if (load.window_flag) {
    host.FitMessageWindowToMain();
    host.RequestMessageWindowRepaint();
    host.RenderMessageWindowImage();
  }
  return true;
}

}  // namespace torvex
