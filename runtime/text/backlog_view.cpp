/*
 * Draws the backlog as a modal, scrollable list over the game and handles jumps and voice replays
 * from it. Open takes a count of the stored lines, loads the textures and blocks in a loop that
 * feeds input events to HandleInput until something sets closeRequested or a quit is asked. Input
 * changes the one shared ViewState, then asks for a recompose; AddSprites turns that state into
 * quads. Geometry is kept in a 1280 x 720 design space: MakeMapping scales it to the client area
 * for drawing, and ToDesign brings pointer positions back for hit tests. The text of the visible
 * rows lives in textures that must be rebuilt whenever the scroll offset changes.
 */
#include "runtime/text/backlog_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "platform/key_state.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound_settings.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/text/backlog.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {

// Wheel events within this time of opening are swallowed, so a spin still under way when the view
// opens neither scrolls nor closes it.
constexpr std::uint64_t kWheelQuietMs = 350;

// Parts of the scroll bar and buttons, as the hit test numbers them.
enum Part : int { kNone = 0, kBack = 1, kLineUp = 2, kPageUp = 3, kPageDown = 4, kLineDown = 5, kThumb = 6 };

// One replaceable picture: key is the fixed name callers use, defaultName the file name used until
// SetBacklogAssetName changes it.
struct AssetKey {
  const char* key;
  const char* defaultName;
  bool stated;  // four textures: _normal, _rollover, _active, _inactive
};

// The order must match enum Asset, because textures are stored by position here and read back by
// the enum's values.
constexpr std::array<AssetKey, 15> kAssets = {{
    {"bg", "backlog_bg", false},
    {"frame", "backlog_frame", false},
    {"label", "backlog_label", false},
    {"row", "backlog_row", false},
    {"rowFrame", "backlog_row_frame", false},
    {"rowSep", "backlog_rowsep", false},
    {"scrollTrack", "backlog_scrolltrack", false},
    {"thumb", "backlog_sbthumb", true},
    {"btnScrollUp", "btn_scroll_up", true},
    {"btnScrollDown", "btn_scroll_down", true},
    {"btnScrollPageUp", "btn_scroll_pageup", true},
    {"btnScrollPageDown", "btn_scroll_pagedown", true},
    {"btnBack", "btn_back", true},
    {"btnJump", "btn_jump", true},
    {"btnVoice", "btn_voice", true},
}};
enum Asset : int {
  kBg, kFrame, kLabel, kRow, kRowFrame, kRowSep, kTrack, kThumbTex, kUp, kDown, kPgUp, kPgDown, kBackTex, kJump, kVoice
};
// The suffixes stand in the order of enum State, so a state value is also the index into an
// asset's four texture ids.
constexpr const char* kStates[4] = {"_normal", "_rollover", "_active", "_inactive"};
enum State : int { kNormal = 0, kRollover = 1, kActive = 2, kInactive = 3 };

// State of the single view. Open resets the interaction fields, while the asset textures and
// texturesLoaded survive from one opening to the next.
struct ViewState {
  bool open = false;
  bool closeRequested = false;
  bool texturesLoaded = false;
  // Taken once in Open; the scroll range is worked out from this number and not from the live
  // list.
  std::int32_t count = 0;
  // Index of the entry in the top visible row, kept between 0 and MaxOffset().
  std::int32_t scrollOffset = 0;
  std::uint64_t openTick = 0;
  int hoveredPart = kNone;
  // These hold entry indexes, not row numbers, with -1 for none, so they still mean the same line
  // after a scroll.
  std::int32_t hoveredJump = -1, hoveredVoice = -1;
  int pressedPart = kNone;
  std::int32_t pressedJump = -1, pressedVoice = -1;
  bool dragging = false;
  int dragStartY = 0;
  std::int32_t dragStartOffset = 0;
  // True when the next downward notch at the bottom may close the view.
  bool bottomCloseArmed = false;
  // Set when a jump was agreed and accepted; OpenFromChoice reads it after Open returns to tell a
  // jump from a plain close.
  bool jumped = false;
  // Assets without states use slot 0 only. An id of 0 means no texture, and AddQuad skips it.
  std::array<std::array<int, 4>, kAssets.size()> textures{};
  // Parallel lists indexed by visible row; a speaker slot is 0 when names are drawn as pictures.
  std::vector<int> speakerTextures, textTextures;
  std::map<char, int> nameTextures;
};

ViewState& V() {
  static ViewState v;
  return v;
}

// Filled with the defaults on first use. The names are read only while LoadTextures runs, so a new
// name shows after ResetTextures and another load.
std::map<std::string, std::string>& AssetNames() {
  static std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m;
    for (const AssetKey& a : kAssets) m[a.key] = a.defaultName;
    return m;
  }();
  return names;
}

int g_test_client_w = 0, g_test_client_h = 0;
std::function<void()> g_idle_hook;

RenderCore& BacklogCore() { return GetMessageWindowRenderCore(); }

// The design surface in the client area.
struct Mapping {
  double scale = 1.0;
  int offX = 0, offY = 0;
};

// Fits the design surface into the client area with its proportions kept and centres it. A 1920 x
// 1200 client gives scale min(1.5, 1.67) = 1.5, offX 0 and offY (1200 - 1080) / 2 = 60.
Mapping MakeMapping() {
  int w = 1280, h = 720;
  if (g_test_client_w > 0 && g_test_client_h > 0) {
    w = g_test_client_w;
    h = g_test_client_h;
  } else if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
    window->platform()->GetClientSize(&w, &h);
    // An empty client area would make the scale 0, and ToDesign divides by it.
    if (w < 1 || h < 1) w = 1280, h = 720;
  }
  Mapping m;
  m.scale = std::min(w / 1280.0, h / 720.0);
  m.offX = (w - static_cast<int>(1280 * m.scale + 0.5)) / 2;
  m.offY = (h - static_cast<int>(720 * m.scale + 0.5)) / 2;
  return m;
}

int BacklogRound(double v) { return static_cast<int>(v + 0.5); }

// Appends one quad given in design units. A texture id of 0 or less adds nothing, so a missing
// picture leaves a gap instead of failing.
void AddQuad(std::vector<SystemUiSprite>* list, const Mapping& m, int texture, const BacklogRect& r,
             float alpha = 1.0f) {
  if (texture <= 0) return;
  SystemUiSprite s;
  s.textureId = texture;
  s.x = BacklogRound(r.x * m.scale) + m.offX;
  s.y = BacklogRound(r.y * m.scale) + m.offY;
  s.width = BacklogRound(r.w * m.scale);
  s.height = BacklogRound(r.h * m.scale);
  s.opacity = alpha;
  // The other sampler mode is chosen only when the picture is enlarged by more than 1%.
  s.samplerMode = m.scale > 1.01 ? 2 : 1;
  list->push_back(s);
}

// The offset at which the last line sits in the bottom row: 12 lines in 5 rows give 7, and 3 lines
// give 0, which means no scrolling.
std::int32_t MaxOffset() { return std::max(0, V().count - GetBacklogLayout().rows); }
std::int32_t VisibleRows() { return std::max(0, std::min(V().count - V().scrollOffset, GetBacklogLayout().rows)); }

// Takes the row's place on screen, counted from 0 at the top, not an entry index; add scrollOffset
// to get the entry.
BacklogRect RowRect(int i) {
  const BacklogLayout& l = GetBacklogLayout();
  return {l.rowArea.x, l.rowArea.y + i * (l.rowArea.h + l.rowGap), l.rowArea.w, l.rowArea.h};
}

BacklogRect InRow(const BacklogRect& row, const BacklogRect& r) { return {row.x + r.x, row.y + r.y, r.w, r.h}; }

BacklogRect ScrollButton(int y) {
  const BacklogLayout& l = GetBacklogLayout();
  return {l.scrollButtonX, y, l.scrollButtonW, l.scrollButtonH};
}

// Places the thumb in proportion to the offset. With a track at y 100 of height 500, a thumb of
// 50, 25 lines and 5 rows, offset 10 gives 100 + 450 * 10 / 20 = 325. Multiplying before dividing
// keeps the integer result fine enough, and the max avoids a division by zero when all lines fit.
BacklogRect ThumbRect() {
  const BacklogLayout& l = GetBacklogLayout();
  const int y = l.track.y + (l.track.h - l.thumbH) * V().scrollOffset / std::max(1, V().count - l.rows);
  return {l.track.x, y, l.thumbW, l.thumbH};
}

// The right and bottom edges are outside, so two rectangles that touch never both claim a point.
bool Inside(const BacklogRect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

bool EntryHasLabel(std::int32_t index) { return !GetBacklogLabel(index).empty(); }

bool EntryHasVoice(std::int32_t index) {
  const std::vector<BacklogEntry>& e = Backlog::Entries();
  return index >= 0 && static_cast<std::size_t>(index) < e.size() && !e[static_cast<std::size_t>(index)].voiceFile.empty();
}

// The part of the scroll bar or the buttons under a design point.
int HitPart(int x, int y) {
  const BacklogLayout& l = GetBacklogLayout();
  if (Inside(l.backButton, x, y)) return kBack;
  if (Inside(ScrollButton(l.lineUpY), x, y)) return kLineUp;
  if (Inside(ScrollButton(l.pageUpY), x, y)) return kPageUp;
  if (Inside(ScrollButton(l.pageDownY), x, y)) return kPageDown;
  if (Inside(ScrollButton(l.lineDownY), x, y)) return kLineDown;
  // The thumb can be hit only under the condition on which AddSprites draws it.
  if (V().count > l.rows && Inside(ThumbRect(), x, y)) return kThumb;
  return kNone;
}

// The visible row whose jump (or voice) button lies under the point; -1 none.
std::int32_t HitRowButton(int x, int y, bool jump) {
  // Returns the entry index. The tests repeat those of AddSprites: a jump button exists only with
  // the logJump setting on and a label present, and a voice button without a voice is drawn but
  // cannot be pressed.
  const BacklogLayout& l = GetBacklogLayout();
  for (int i = 0; i < VisibleRows(); ++i) {
    const std::int32_t entry = V().scrollOffset + i;
    if (jump && !(UserConfig::Instance().logJump && EntryHasLabel(entry))) continue;
    if (!jump && !EntryHasVoice(entry)) continue;
    if (Inside(InRow(RowRect(i), jump ? l.jumpButton : l.voiceButton), x, y)) return entry;
  }
  return -1;
}

// Client pixels to design units, the inverse of MakeMapping. Floor matters in the margins: with
// offY 60 and scale 1.5, client y 59 gives -1, where a plain cast would give 0 and count as inside
// the surface.
void ToDesign(int cx, int cy, int* x, int* y) {
  const Mapping m = MakeMapping();
  *x = static_cast<int>(std::floor((cx - m.offX) / m.scale));
  *y = static_cast<int>(std::floor((cy - m.offY) / m.scale));
}

// Returns 0 for a picture that cannot be loaded or uploaded, the value AddQuad takes as nothing to
// draw.
int LoadTexture(const std::string& name) {
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned w = 0, h = 0;
  if (!LoadImage(name, &resolved, &image, &w, &h) || !image) {
    DebugLog("[BacklogUI] texture not found: " + name + "\n");
    return 0;
  }
  const int id = BacklogCore().CreateSystemUiTextureFromBgra32(image->pixels.data(), image->width, image->height,
                                                        image->stride);
  if (id <= 0) DebugLog("[BacklogUI] CreateTexture failed: " + name + "\n");
  return std::max(id, 0);
}

void Recompose() { RebuildSystemUiSprites(); }

// Renders the text of the visible rows anew. It depends on scrollOffset and count, so both must be
// set before the call; the old textures are released first, or their ids would be lost.
void BuildRowTextures() {
  BacklogUI::ReleaseRowTextures();
  const BacklogLayout& l = GetBacklogLayout();
  ViewState& v = V();
  const auto colour = [](const BacklogColour& c) {
    // Packs red into the lowest byte: r 255, g 128, b 0 becomes 0x0080FF.
    return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
           (static_cast<std::uint32_t>(c.b) << 16);
  };
  for (int i = 0; i < VisibleRows(); ++i) {
    const std::int32_t entry = v.scrollOffset + i;
    int speaker = 0;
    if (l.nameMode == 0) {
      TextTextureSpec spec;
      spec.text = Utf8ToWideLenient(GetBacklogSpeaker(entry));
      spec.colour = colour(l.speakerColor);
      spec.emSize = l.speakerSize;
      spec.style = 1;
      spec.width = l.speaker.w;
      spec.height = l.speaker.h;
      spec.family = l.fontFamily;
      speaker = RenderTextToTexture(&BacklogCore(), spec);
    }
    TextTextureSpec text;
    text.text = Utf8ToWideLenient(GetBacklogText(entry));
    text.colour = colour(l.textColor);
    text.emSize = l.textSize;
    // The same 16 and 8 are taken off in AddSprites, which also shifts the quad by 8 and 4; change
    // them together or the text is stretched.
    text.width = l.text.w - 16;
    text.height = l.text.h - 8;
    text.family = l.fontFamily;
    // Pushed even when it is 0, to keep both lists in step with the row numbers.
    v.speakerTextures.push_back(speaker);
    v.textTextures.push_back(RenderTaggedTextToTexture(&BacklogCore(), text));
  }
}

int StatedTexture(int asset, int state) { return V().textures[static_cast<std::size_t>(asset)][static_cast<std::size_t>(state)]; }

// Confirms and requests the jump to an entry; closes the view when agreed.
void AskJump(std::int32_t entry) {
  ViewState& v = V();
  // ConfirmByKind receives only the kind, so the entry is passed through the dialog context and
  // has to be set first.
  GetConfirmDialogContext().backlog_entry = entry;
  if (!ConfirmByKind("backlogJump")) {
    v.pressedJump = -1;
    Recompose();
    return;
  }
  // If the request is turned down the view stays open, since neither flag is set.
  if (RequestBacklogJump(entry)) {
    v.jumped = true;
    v.closeRequested = true;
  }
}

void Scroll(std::int32_t by) { BacklogUI::SetScroll(V().scrollOffset + by); }

void RunModalLoop() {
  ViewState& v = V();
  // Without a working pump no event could ever close the view, so the loop is not entered.
  if (!IsPumpReady()) {
    DebugLog("[BacklogUI] 入力を受け取れないので閉じる\n");
    return;
  }
  InputHoldScope hold;
  // The moves are taken in their place among the presses: a move right
  // behind the press on the thumb drags it.
  PointerNotesScope notes;
  while (!v.closeRequested) {
    // A quit, and a load asked from the menu while the view is up (it stops
    // the story to load it again), close the view.
    if (IsQuitRequested()) break;
    InputEvent e;
    // Queued events are all handled before the loop waits or pumps, and closeRequested is checked
    // again after each one.
    if (PeekInputEvent(&e, kAnyInput | kPointerNotes, true)) {
      BacklogUI::HandleInput(e);
      continue;
    }
    if (g_idle_hook) g_idle_hook();
    // The hook may have called Close; checking here saves one more wait.
    if (v.closeRequested) break;
    KeepAliveIfStalled(16, true);
    // Sleeps a little when the wait itself fails, as the loop would otherwise spin at full speed.
    if (WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, 16)) == WaitResult::kFailed) SleepMs(1);
    NestedPump nested;
    PumpPendingMessages();
  }
}

}  // namespace

// The shared, changeable layout. Positions are read at each draw, but row textures keep the size
// they were built with until the next scroll or opening.
BacklogLayout& GetBacklogLayout() {
  static BacklogLayout layout;
  return layout;
}

bool SetBacklogAssetName(const std::string& key, const std::string& name) {
  auto it = AssetNames().find(key);
  if (it == AssetNames().end()) return false;
  it->second = name;
  return true;
}

std::string GetBacklogAssetName(const std::string& key) {
  auto it = AssetNames().find(key);
  return it == AssetNames().end() ? std::string() : it->second;
}

// Blocks until the view is closed; a call while it is already open does nothing.
void BacklogUI::Open() {
  ViewState& v = V();
  if (v.open) return;
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  if (!entries.empty() && Backlog::IsDetailStyle()) {
    // Done before open is set: AddSprites adds nothing until then, so the view does not draw
    // itself while the newest line still lacks its thumbnail.
    if (!entries.back().thumbnail) Backlog::BeginThumbnailCapture();
    Backlog::CollectThumbnail(false);
  }
  v.open = true;
  v.closeRequested = false;
  v.jumped = false;
  v.openTick = NowMs();
  // The count must come before the offset, because MaxOffset reads it. The view starts at the
  // newest lines, which is also why the bottom close starts armed.
  v.count = GetBacklogCount();
  v.scrollOffset = MaxOffset();
  v.bottomCloseArmed = true;
  WheelAccumulator::Shared().IgnoreBefore(v.openTick);
  v.hoveredPart = v.pressedPart = kNone;
  v.hoveredJump = v.hoveredVoice = v.pressedJump = v.pressedVoice = -1;
  v.dragging = false;
  if (v.count == 0) {
    v.open = false;
    DebugLog("[BacklogUI] Open: エントリ数 0、表示キャンセル\n");
    return;
  }
  DebugLog("[BacklogUI] Open: " + std::to_string(v.count) + " entries, scrollOffset=" +
           std::to_string(v.scrollOffset) + "\n");
  BacklogCore().SetOverlayWithSystemUi(false);
  BacklogCore().ReleaseOverlay();
  LoadTextures();
  BuildRowTextures();
  Recompose();
  RunModalLoop();
  // Cleared before the last Recompose, so that AddSprites no longer contributes the view.
  v.open = false;
  // Closed in the middle of a thumb drag (a right click, a key, a quit).
  if (v.dragging) CaptureMainWindowPointer(false);
  v.dragging = false;
  ReleaseRowTextures();
  BacklogCore().ClearSystemUiSprites();
  Recompose();
  RelightMessageButtonsAtPointer();
  MarkMessageWindowDirty();
  InvalidateMessageWindow();
  RenderMessageWindowImage(false);
  DebugLog("[BacklogUI] Closed\n");
}

// True only when the view closed because of a jump; the caller's choice is then not restored. An
// empty backlog returns false without opening.
bool BacklogUI::OpenFromChoice() {
  if (GetBacklogCount() < 1) return false;
  const bool window_was_visible = GetMessageWindowState().visible != 0;
  if (!IsTextComplete()) CompleteMessageText();
  DebugLog("[選択肢] バックログを開く\n");
  Open();
  if (V().jumped) return true;
  InputEvent e;
  // Drops presses and releases left in the queue, so a click or key meant for the backlog does not
  // also pick a choice.
  while (PeekInputEvent(&e, InputKindBit(InputKind::kMouseDown) | InputKindBit(InputKind::kMouseUp) |
                                InputKindBit(InputKind::kKeyDown) | InputKindBit(InputKind::kKeyUp),
                        true)) {
  }
  const ChoiceSettings& s = GetChoiceSettings();
  // Brings the message window back if it was visible before, except when the player has hidden it
  // while a choice is shown.
  if (window_was_visible && !(s.choiceShown && s.hiddenByPlayer)) {
    SetMessageWindowVisible(true);
    RenderMessageWindowImage(true);
  }
  Recompose();
  return false;
}

bool BacklogUI::IsOpen() { return V().open; }
bool BacklogUI::IsPointerOverPart() {
  const ViewState& v = V();
  return v.open && (v.hoveredPart != kNone || v.hoveredJump >= 0 || v.hoveredVoice >= 0);
}
// Only sets the flag; the modal loop sees it and Open does the cleaning up.
void BacklogUI::Close() { V().closeRequested = true; }

// Loads once and keeps the textures across openings. Files are named directory/name plus the state
// suffix, such as btn_jump_rollover under the asset directory.
void BacklogUI::LoadTextures() {
  ViewState& v = V();
  if (v.texturesLoaded) return;
  const BacklogLayout& l = GetBacklogLayout();
  for (std::size_t i = 0; i < kAssets.size(); ++i) {
    const std::string base = l.assetDirectory + "/" + AssetNames()[kAssets[i].key];
    if (!kAssets[i].stated) {
      v.textures[i][0] = LoadTexture(base);
      continue;
    }
    for (int s = 0; s < 4; ++s) v.textures[i][static_cast<std::size_t>(s)] = LoadTexture(base + kStates[s]);
  }
  if (l.nameMode == 1) {
    const std::string folder = l.nameAssetsPath.empty() ? "meswnd" : l.nameAssetsPath;
    for (char c = 'A'; c <= 'Z'; ++c) {
      const int id = LoadTexture(folder + "/name_" + c);
      // Letters without a picture stay out of the map, so a lookup finds either a usable id or
      // nothing.
      if (id > 0) v.nameTextures[c] = id;
    }
    DebugLog("[BacklogUI] Name image textures loaded: " + std::to_string(v.nameTextures.size()) + "\n");
  }
  DebugLog("[BacklogUI] Textures loaded: bg=" + std::to_string(v.textures[kBg][0]) +
           " frame=" + std::to_string(v.textures[kFrame][0]) + " row=" + std::to_string(v.textures[kRow][0]) +
           " back=" + std::to_string(v.textures[kBackTex][0]) + " jump=" + std::to_string(v.textures[kJump][0]) +
           "\n");
  // Set even if some pictures were missing: they are not tried again until ResetTextures.
  v.texturesLoaded = true;
}

void BacklogUI::ResetTextures() {
  ViewState& v = V();
  for (auto& states : v.textures) {
    for (int& id : states) {
      if (id > 0) BacklogCore().ReleaseTexture(id);
      id = 0;
    }
  }
  for (auto& [letter, id] : v.nameTextures) BacklogCore().ReleaseTexture(id);
  v.nameTextures.clear();
  v.texturesLoaded = false;
}

void BacklogUI::ReleaseRowTextures() {
  ViewState& v = V();
  for (int id : v.speakerTextures) {
    if (id > 0) BacklogCore().ReleaseTexture(id);
  }
  for (int id : v.textTextures) {
    if (id > 0) BacklogCore().ReleaseTexture(id);
  }
  v.speakerTextures.clear();
  v.textTextures.clear();
}

// Appends the view's quads from the background up to the buttons, reading state without changing
// it.
void BacklogUI::AddSprites(std::vector<SystemUiSprite>* list) {
  const ViewState& v = V();
  if (!v.open) return;
  const BacklogLayout& l = GetBacklogLayout();
  const Mapping m = MakeMapping();
  AddQuad(list, m, v.textures[kBg][0], {0, 0, 1280, 720});
  AddQuad(list, m, v.textures[kFrame][0], l.frame);
  AddQuad(list, m, v.textures[kLabel][0], l.label);
  const int rows = VisibleRows();
  for (int i = 0; i < rows; ++i) {
    const std::int32_t entry = v.scrollOffset + i;
    const BacklogRect row = RowRect(i);
    AddQuad(list, m, v.textures[kRow][0], row, l.backgroundOpacity);
    AddQuad(list, m, v.textures[kRowFrame][0], row);
    // A separator fills the gap below a row, and the last visible row has none: 4 rows get 3.
    if (i + 1 < rows) AddQuad(list, m, v.textures[kRowSep][0], {row.x, row.y + row.h, row.w, l.rowGap});
    const BacklogRect speaker = InRow(row, l.speaker);
    if (l.nameMode == 0) {
      if (static_cast<std::size_t>(i) < v.speakerTextures.size()) {
        AddQuad(list, m, v.speakerTextures[static_cast<std::size_t>(i)], speaker);
      }
    } else {
      const std::string name = GetBacklogSpeaker(entry);
      // Picture names go by the first byte of the speaker, raised to upper case: "anna" uses
      // name_A. An empty name or one starting with a non-ASCII character finds no picture and
      // draws none.
      char c = name.empty() ? 0 : name[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (auto it = v.nameTextures.find(c); it != v.nameTextures.end()) AddQuad(list, m, it->second, speaker);
    }
    if (static_cast<std::size_t>(i) < v.textTextures.size()) {
      AddQuad(list, m, v.textTextures[static_cast<std::size_t>(i)],
              {row.x + l.text.x + 8, row.y + l.text.y + 4, l.text.w - 16, l.text.h - 8});
    }
    if (UserConfig::Instance().logJump && EntryHasLabel(entry)) {
      const int state = v.pressedJump == entry ? kActive : v.hoveredJump == entry ? kRollover : kNormal;
      AddQuad(list, m, StatedTexture(kJump, state), InRow(row, l.jumpButton));
    }
    // Unlike the jump button, which is left out, the voice button of a line without voice is shown
    // as inactive.
    const int voice_state = !EntryHasVoice(entry)       ? kInactive
                            : v.pressedVoice == entry   ? kActive
                            : v.hoveredVoice == entry   ? kRollover
                                                        : kNormal;
    AddQuad(list, m, StatedTexture(kVoice, voice_state), InRow(row, l.voiceButton));
  }
  // Inactive wins over pressed, and pressed over hovered.
  const auto button_state = [&](int part, bool usable) -> int {
    if (!usable) return kInactive;
    return v.pressedPart == part ? kActive : v.hoveredPart == part ? kRollover : kNormal;
  };
  const bool up = v.scrollOffset > 0, down = v.scrollOffset < MaxOffset();
  AddQuad(list, m, StatedTexture(kUp, button_state(kLineUp, up)), ScrollButton(l.lineUpY));
  AddQuad(list, m, StatedTexture(kPgUp, button_state(kPageUp, up)), ScrollButton(l.pageUpY));
  AddQuad(list, m, StatedTexture(kPgDown, button_state(kPageDown, down)), ScrollButton(l.pageDownY));
  AddQuad(list, m, StatedTexture(kDown, button_state(kLineDown, down)), ScrollButton(l.lineDownY));
  AddQuad(list, m, v.textures[kTrack][0], l.track);
  if (v.count > l.rows) {
    // Dragging counts as pressed, so the thumb stays lit when the pointer slips off it.
    const int state = (v.dragging || v.pressedPart == kThumb) ? kActive : v.hoveredPart == kThumb ? kRollover : kNormal;
    AddQuad(list, m, StatedTexture(kThumbTex, state), ThumbRect());
  }
  AddQuad(list, m, StatedTexture(kBackTex, button_state(kBack, true)), l.backButton);
}

// False for a bad index, a line without voice, a muted character or a failed playback.
bool BacklogUI::ReplayVoice(std::int32_t index) {
  const std::vector<BacklogEntry>& entries = Backlog::Entries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  const BacklogEntry& e = entries[static_cast<std::size_t>(index)];
  if (e.voiceFile.empty()) return false;
  // The character's voice as the scene's vo plays it: the script's voice
  // table and the player's setting both mute it and scale its volume.
  if (!e.voiceCharacter.empty() && IsVoiceCharacterMuted(e.voiceCharacter)) return false;
  // Set before Play on every replay, with 100 for a line without a character, so the scale of an
  // earlier voice does not carry over.
  SetVoiceCharaScale(e.voiceCharacter.empty() ? 100 : VoiceCharacterVolumePercent(e.voiceCharacter));
  const bool ok = Sound::Voice::Play(e.voiceFile);
  DebugLog("[Backlog] 声をもう一度: " + e.voiceFile + (ok ? " ok\n" : " failed\n"));
  return ok;
}

// Every scroll goes through here. Out-of-range offsets are clamped, so callers may pass any step,
// and an unchanged offset returns before the costly rebuild of the row textures.
void BacklogUI::SetScroll(std::int32_t offset) {
  ViewState& v = V();
  const std::int32_t clamped = std::clamp(offset, 0, MaxOffset());
  if (clamped == v.scrollOffset) return;
  v.scrollOffset = clamped;
  if (v.open) {
    BuildRowTextures();
    Recompose();
  }
}

std::int32_t BacklogUI::GetScrollOffset() { return V().scrollOffset; }
std::int32_t BacklogUI::GetEntryCount() { return V().count; }

// Returns true when the event was taken. Coordinates arrive in client pixels and are converted
// once for the mouse cases below.
bool BacklogUI::HandleInput(const InputEvent& e) {
  ViewState& v = V();
  const BacklogLayout& l = GetBacklogLayout();
  int x = 0, y = 0;
  ToDesign(e.x, e.y, &x, &y);
  switch (e.kind) {
    case InputKind::kKeyDown:
      switch (e.key) {
        case kVkBack:
        case kVkEscape:
          v.closeRequested = true;
          return true;
        case kVkPageUp:
          Scroll(-l.rows);
          return true;
        case kVkPageDown:
          Scroll(l.rows);
          return true;
        case kVkHome:
          SetScroll(0);
          return true;
        case kVkEnd:
          SetScroll(MaxOffset());
          return true;
        case kVkUp:
          Scroll(-1);
          return true;
        case kVkDown:
          Scroll(1);
          return true;
        default:
          // The view is modal: no other key reaches the game behind it.
          return true;
      }
    case InputKind::kWheel: {
      if (NowMs() - v.openTick < kWheelQuietMs || e.wheel_delta == 0) return true;
      WheelAccumulator& wheel = WheelAccumulator::Shared();
      // A negative delta means down. Feed is reached only at the bottom, when armed and when the
      // wheelDown setting is not 1; otherwise each event scrolls three lines, whatever the size of
      // its delta.
      if (e.wheel_delta < 0) {
        // Only a notch that starts at the bottom closes the view; the one
        // that reaches the bottom arms it.
        if (v.scrollOffset >= MaxOffset() && v.bottomCloseArmed && UserConfig::Instance().wheelDown != 1 &&
            wheel.Feed(e.wheel_delta, e.time_ms) < 0) {
          DiagLog::Write("[バックログ] いちばん下でホイールを下へ回したので閉じる\n");
          v.closeRequested = true;
          return true;
        }
        Scroll(3);
      } else {
        Scroll(-3);
      }
      // With 20 lines in 5 rows the bottom is 15. A notch up goes to 12 and disarms; a notch down
      // returns to 15, arms again and discards earlier wheel input; only a further notch down can
      // close.
      if (v.scrollOffset < MaxOffset()) {
        v.bottomCloseArmed = false;
      } else if (!v.bottomCloseArmed) {
        v.bottomCloseArmed = true;
        wheel.IgnoreBefore(NowMs());
      }
      return true;
    }
    // A double click counts as a press, so quick clicks on a scroll button each scroll. Scrolling
    // acts on the press, while back, jump and voice wait for the release.
    case InputKind::kMouseDown:
    case InputKind::kMouseDoubleClick:
      if (e.button == MouseButton::kRight) {
        v.closeRequested = true;
        return true;
      }
      if (e.button != MouseButton::kLeft) return false;
      v.pressedPart = HitPart(x, y);
      v.pressedJump = HitRowButton(x, y, true);
      v.pressedVoice = HitRowButton(x, y, false);
      switch (v.pressedPart) {
        case kLineUp:
          Scroll(-1);
          break;
        case kPageUp:
          Scroll(-l.rows);
          break;
        case kPageDown:
          Scroll(l.rows);
          break;
        case kLineDown:
          Scroll(1);
          break;
        case kThumb:
          v.dragging = true;
          // The drag is measured from this point and offset, not from the previous move.
          v.dragStartY = y;
          v.dragStartOffset = v.scrollOffset;
          // The drag's moves and its release come from outside the window too.
          CaptureMainWindowPointer(true);
          break;
        default:
          break;
      }
      Recompose();
      return true;
    case InputKind::kMouseUp: {
      if (e.button == MouseButton::kRight) {
        v.closeRequested = true;
        return true;
      }
      if (e.button != MouseButton::kLeft) return false;
      // Copied and cleared before acting: AskJump opens a dialog, and the button must not remain
      // pressed behind it.
      const int part = v.pressedPart;
      const std::int32_t jump = v.pressedJump, voice = v.pressedVoice;
      v.pressedPart = kNone;
      v.pressedJump = v.pressedVoice = -1;
      if (v.dragging) CaptureMainWindowPointer(false);
      v.dragging = false;
      // The release must land on the same control as the press, so sliding off a button cancels
      // it.
      if (part == kBack && HitPart(x, y) == kBack) {
        v.closeRequested = true;
      } else if (jump >= 0 && HitRowButton(x, y, true) == jump) {
        AskJump(jump);  // a refused jump leaves the pressed voice row alone too
      } else if (voice >= 0 && HitRowButton(x, y, false) == voice) {
        ReplayVoice(voice);
      }
      Recompose();
      return true;
    }
    case InputKind::kMouseMove:
      PointerMoved(e.x, e.y, true);
      return true;
    default:
      return false;
  }
}

// Takes client coordinates. During a drag it only scrolls and leaves the hover marks alone.
void BacklogUI::PointerMoved(int cx, int cy, bool inside) {
  ViewState& v = V();
  if (!v.open) return;
  NoteMouseActivity();
  int x = 0, y = 0;
  ToDesign(cx, cy, &x, &y);
  if (v.dragging) {
    // The pointer leaving the window is no point to drag to: the thumb
    // stays where the last move put it until the release.
    if (!inside) return;
    const BacklogLayout& l = GetBacklogLayout();
    // At least 1, because it is the divisor below. With 450 units of travel, 25 lines and 5 rows,
    // moving 90 down scrolls 90 * 20 / 450 = 4 lines; starting from the press each time keeps
    // rounding from adding up.
    const int travel = std::max(1, l.track.h - l.thumbH);
    SetScroll(v.dragStartOffset + (y - v.dragStartY) * std::max(1, v.count - l.rows) / travel);
    return;
  }
  const int part = HitPart(x, y);
  const std::int32_t jump = HitRowButton(x, y, true), voice = HitRowButton(x, y, false);
  // Moves within the same control change nothing on screen, so they skip the recompose.
  if (part == v.hoveredPart && jump == v.hoveredJump && voice == v.hoveredVoice) return;
  v.hoveredPart = part;
  v.hoveredJump = jump;
  v.hoveredVoice = voice;
  Recompose();
}

// Both values must be above 0 to take effect; passing 0 returns to the real window's size.
void SetBacklogViewClientSizeForTest(int width, int height) {
  g_test_client_w = width;
  g_test_client_h = height;
}

// The hook runs on each pass of the modal loop that finds no input event; an empty function turns
// it off.
void SetBacklogViewIdleHookForTest(std::function<void()> hook) { g_idle_hook = std::move(hook); }

}  // namespace torvex
