#include "runtime/text/backlog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/storage/path_forms.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/names/asset_names.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/core/debug_log.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

constexpr std::uint32_t kMaxBlobEntries = 10000;
constexpr std::uint32_t kMaxBlobVariables = 100000;
constexpr int kThumbWidth = 256;
constexpr int kThumbHeight = 144;
constexpr int kMaxThumbnails = 100;
constexpr std::int64_t kMaxLegacyBytes = 16 * 1024 * 1024;

struct Store {
  std::vector<BacklogEntry> entries;
  std::int32_t maxEntries = 100;
  std::string pendingVoiceFile;
  std::string pendingVoiceCharacter;
  std::shared_ptr<backlog::BacklogThumb> pendingCapture;
  bool detailStyle = false;
  int timingLines = 0;
};

Store& S() {
  static Store store;
  return store;
}

void PutU16(std::vector<std::uint8_t>* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutString(std::vector<std::uint8_t>* out, const std::string& s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out->insert(out->end(), s.begin(), s.end());
}

// Bounds-checked little-endian reader.
class Reader final {
 public:
  Reader(const std::vector<std::uint8_t>& data, std::size_t pos) : m_data(data), m_pos(pos) {}
  bool U32(std::uint32_t* v) {
    if (m_data.size() - m_pos < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
    m_pos += 4;
    return true;
  }
  bool String(std::string* s) {
    std::uint32_t n = 0;
    if (!U32(&n) || m_data.size() - m_pos < n) return false;
    s->assign(reinterpret_cast<const char*>(m_data.data() + m_pos), n);
    m_pos += n;
    return true;
  }

 private:
  const std::vector<std::uint8_t>& m_data;
  std::size_t m_pos;
};

// The bytes a line takes in the BLOG blob: the six strings with their
// lengths, the variables with theirs, the counts and the line index.
std::size_t LineBytes(std::string_view speaker, std::string_view text, std::string_view script_path,
                      std::string_view label, const std::unordered_map<std::string, std::int32_t>& variables,
                      std::string_view voice_file, std::string_view voice_character) {
  std::size_t bytes = 6 * 4 + 4 + 4 + speaker.size() + text.size() + script_path.size() + label.size() +
                      voice_file.size() + voice_character.size();
  for (const auto& [name, value] : variables) bytes += 4 + name.size() + sizeof(value);
  return bytes;
}

std::size_t LineBytes(const BacklogEntry& e) {
  return LineBytes(e.speaker, e.text, e.scriptPath, e.label, e.variables, e.voiceFile, e.voiceCharacter);
}

// The blob's magic, version and count.
constexpr std::size_t kBlobHeaderBytes = 10;

// The newest `max` lines, as many of them as the bytes cap holds (the
// newest always stays).
void TrimToMax(std::vector<BacklogEntry>* entries, std::int32_t max) {
  if (entries->size() > static_cast<std::size_t>(max)) {
    entries->erase(entries->begin(), entries->end() - max);
  }
  if (entries->empty()) return;
  std::size_t keep_from = entries->size() - 1;
  std::size_t bytes = kBlobHeaderBytes + LineBytes(entries->back());
  while (keep_from > 0 && bytes + LineBytes((*entries)[keep_from - 1]) <= kBacklogCap.bytes) {
    bytes += LineBytes((*entries)[--keep_from]);
  }
  entries->erase(entries->begin(), entries->begin() + static_cast<std::ptrdiff_t>(keep_from));
}

std::string LegacyBacklogPath() {
  const std::string folder = GetSaveFolderPath();
  return folder.empty() ? std::string() : JoinPath(folder, "backlog.dat");
}

void LogTiming(const char* word, double ms) {
  if (S().timingLines >= 12) return;
  ++S().timingLines;
  DiagLog::Writef("[Backlog] サムネイル %s %.2fms", word, ms);
}

// Keeps the newest 100 thumbnails.
void LimitThumbnails() {
  int present = 0;
  auto& entries = S().entries;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->thumbnail || !it->thumbnail->Present()) continue;
    if (++present > kMaxThumbnails) it->thumbnail.reset();
  }
}

}  // namespace

bool Backlog::Push(const std::string& speaker, const std::string& text, const std::string& scriptPath,
                   const std::string& label, const std::unordered_map<std::string, std::int32_t>& variables,
                   std::uint64_t lineIndex) {
  Store& s = S();
  if (LineBytes(speaker, text, scriptPath, label, variables, s.pendingVoiceFile, s.pendingVoiceCharacter) >
      kBacklogLineCap.bytes) {
    TellStoreFull(kBacklogLineCap);
    return false;
  }
  if (!s.entries.empty()) {
    const BacklogEntry& last = s.entries.back();
    if (last.lineIndex == lineIndex && last.scriptPath == scriptPath && last.text == text) {
      s.pendingVoiceFile.clear();
      s.pendingVoiceCharacter.clear();
      return true;
    }
  }
  BacklogEntry entry;
  entry.speaker = speaker;
  entry.text = text;
  entry.scriptPath = scriptPath;
  entry.label = label;
  entry.variables = variables;
  entry.lineIndex = lineIndex;
  entry.voiceFile = std::move(s.pendingVoiceFile);
  entry.voiceCharacter = std::move(s.pendingVoiceCharacter);
  s.pendingVoiceFile.clear();
  s.pendingVoiceCharacter.clear();
  // The screen as the line finds it: a jump back to the line shows it again.
  entry.visualState = VisualState::Serialize();
  // The pictures on screen: a line without its own screen copy borrows the
  // copy of a neighbour shown over the same pictures, or is drawn from the
  // first of them.
  ScreenSnapshot screen;
  GetVisualStateHost().CaptureScreen(&screen);
  const std::vector<std::string> shown = CollectShownImageNames(screen);
  for (const std::string& name : shown) {
    entry.imageSetKey += name;
    entry.imageSetKey += '\n';
  }
  if (!shown.empty()) entry.thumbnailImage = shown.front();
  s.entries.push_back(std::move(entry));
  // The oldest lines make room for the newest within both caps.
  TrimToMax(&s.entries, s.maxEntries);
  // Once the tools hold the whole list, each new line follows on its own.
  if (DebugToolsBacklogSent()) PushBacklogEntryToDebugTools(static_cast<std::int32_t>(s.entries.size()) - 1);
  return true;
}

void Backlog::SetPendingVoice(const std::string& voiceFile, const std::string& voiceCharacter) {
  S().pendingVoiceFile = voiceFile;
  S().pendingVoiceCharacter = voiceCharacter;
}

void Backlog::Clear() { S().entries.clear(); }

void Backlog::SetEntryText(std::int32_t index, const std::string& speaker, const std::string& text) {
  std::vector<BacklogEntry>& entries = S().entries;
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  entries[static_cast<std::size_t>(index)].speaker = speaker;
  entries[static_cast<std::size_t>(index)].text = text;
}

void Backlog::SetMaxEntries(std::int32_t n) {
  Store& s = S();
  s.maxEntries = std::clamp(n, 1, 10000);
  if (s.entries.size() > static_cast<std::size_t>(s.maxEntries)) s.entries.resize(s.maxEntries);
}

std::int32_t Backlog::GetMaxEntries() { return S().maxEntries; }

void Backlog::RemoveAfter(std::int32_t index) {
  std::vector<BacklogEntry>& entries = S().entries;
  if (index >= 0 && static_cast<std::size_t>(index) + 1 < entries.size()) entries.resize(index + 1);
}

const std::vector<BacklogEntry>& Backlog::Entries() { return S().entries; }

namespace {
const BacklogEntry* At(std::int32_t i) {
  if (i < 0 || static_cast<std::size_t>(i) >= S().entries.size()) return nullptr;
  return &S().entries[static_cast<std::size_t>(i)];
}
}  // namespace

std::string Backlog::GetSceneTitle(std::int32_t i) { return At(i) ? At(i)->sceneTitle : std::string(); }

const std::unordered_map<std::string, std::int32_t>* Backlog::GetVariables(std::int32_t i) {
  return At(i) ? &At(i)->variables : nullptr;
}

std::int32_t GetBacklogCount() { return static_cast<std::int32_t>(S().entries.size()); }
std::string GetBacklogSpeaker(std::int32_t i) { return At(i) ? At(i)->speaker : std::string(); }
std::string GetBacklogText(std::int32_t i) { return At(i) ? At(i)->text : std::string(); }
std::string GetBacklogScriptPath(std::int32_t i) { return At(i) ? At(i)->scriptPath : std::string(); }
std::string GetBacklogLabel(std::int32_t i) { return At(i) ? At(i)->label : std::string(); }

bool IsBacklogEntryJumpable(std::int32_t i) {
  const BacklogEntry* e = At(i);
  if (!e || e->label.empty()) return false;
  // Entries restored from saves name the jump target: only relative game paths.
  return IsRelativePathForm(e->scriptPath, 0) && IsRelativePathForm(e->label, 0);
}

std::vector<std::uint8_t> Backlog::SerializeToBlob() {
  std::vector<std::uint8_t> out;
  out.reserve(4096);
  out.insert(out.end(), {'B', 'L', 'O', 'G'});
  PutU16(&out, 3);
  const auto& entries = S().entries;
  PutU32(&out, static_cast<std::uint32_t>(entries.size()));
  for (const BacklogEntry& e : entries) {
    PutString(&out, e.speaker);
    PutString(&out, e.text);
    PutString(&out, e.scriptPath);
    PutString(&out, e.label);
    PutU32(&out, static_cast<std::uint32_t>(e.variables.size()));
    for (const auto& [name, value] : e.variables) {
      PutString(&out, name);
      PutU32(&out, static_cast<std::uint32_t>(value));
    }
    PutU32(&out, static_cast<std::uint32_t>(e.lineIndex));
    PutString(&out, e.voiceFile);
    PutString(&out, e.voiceCharacter);
  }
  DebugLog("[Backlog] SerializeToBlob: " + std::to_string(entries.size()) + " entries\n");
  return out;
}

bool Backlog::DeserializeFromBlob(const std::vector<std::uint8_t>& blob) {
  if (blob.size() < 10) {
    DebugOut("[Backlog] DeserializeFromBlob: too small\n");
    return false;
  }
  if (std::memcmp(blob.data(), "BLOG", 4) != 0) {
    DebugOut("[Backlog] DeserializeFromBlob: bad magic\n");
    return false;
  }
  const std::uint16_t version = static_cast<std::uint16_t>(blob[4] | (blob[5] << 8));
  if (version < 1 || version > 3) {
    DebugOut("[Backlog] DeserializeFromBlob: unsupported version\n");
    return false;
  }
  Reader reader(blob, 6);
  std::uint32_t count = 0;
  reader.U32(&count);
  if (count > kMaxBlobEntries) {
    DebugOut("[Backlog] DeserializeFromBlob: entryCount exceeds limit\n");
    return false;
  }
  std::vector<BacklogEntry> entries;
  entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    BacklogEntry e;
    std::uint32_t vars = 0;
    if (!reader.String(&e.speaker) || !reader.String(&e.text) || !reader.String(&e.scriptPath) ||
        !reader.String(&e.label) || !reader.U32(&vars) || vars > kMaxBlobVariables) {
      return false;
    }
    for (std::uint32_t v = 0; v < vars; ++v) {
      std::string name;
      std::uint32_t value = 0;
      if (!reader.String(&name) || !reader.U32(&value)) return false;
      if (!name.empty()) e.variables[name] = static_cast<std::int32_t>(value);
    }
    if (version >= 2) {
      std::uint32_t line = 0;
      if (!reader.U32(&line)) return false;
      e.lineIndex = line;
    }
    if (version >= 3) {
      if (!reader.String(&e.voiceFile) || !reader.String(&e.voiceCharacter)) return false;
      if (!IsUsableAssetNameList(e.voiceFile, 0) || !IsUsableAssetNameList(e.voiceCharacter, 0)) {
        DiagLog::Write("[Backlog] セーブの声の名前が決まりに合わないので外します: " + e.voiceFile + "\n");
        e.voiceFile.clear();
        e.voiceCharacter.clear();
      }
    }
    entries.push_back(std::move(e));
  }
  TrimToMax(&entries, S().maxEntries);
  S().entries = std::move(entries);
  DebugLog("[Backlog] DeserializeFromBlob: restored " + std::to_string(S().entries.size()) + " entries\n");
  return true;
}

void Backlog::SetDetailStyle(bool on) { S().detailStyle = on; }
bool Backlog::IsDetailStyle() { return S().detailStyle; }

bool Backlog::SaveToFile() {
  // A replay's lines never take the place of the story's saved backlog.
  if (IsSceneReplayActive()) {
    DebugOut("[Backlog] SaveToFile: 回想中なので書かない\n");
    return false;
  }
  const std::vector<std::uint8_t> blob = SerializeToBlob();
  const bool ok = SaveBacklogBlob(blob);
  DebugOut("[Backlog] SaveToFile: " + std::to_string(S().entries.size()) + " entries, " +
           std::to_string(blob.size()) + " bytes " + (ok ? "ok" : "FAILED") + "\n");
  // The legacy file goes only once the system save holds the backlog (in a
  // batch the write is still to come: a later save removes it).
  const std::string legacy = LegacyBacklogPath();
  if (ok && !IsSystemSaveBatchOpen() && !legacy.empty() && FileExists(legacy)) RemoveFile(legacy);
  return ok;
}

bool Backlog::LoadFromFile() {
  std::vector<std::uint8_t> blob;
  if (!LoadBacklogBlob(&blob)) {
    DebugOut("[Backlog] LoadFromFile: SystemSave load failed\n");
    return false;
  }
  if (!blob.empty()) {
    const bool ok = DeserializeFromBlob(blob);
    DebugOut("[Backlog] LoadFromFile: restored " + std::to_string(S().entries.size()) + " entries\n");
    return ok;
  }
  const std::string legacy = LegacyBacklogPath();
  std::vector<std::uint8_t> bytes;
  if (!legacy.empty() && FileExists(legacy)) {
    const std::int64_t size = GetFileSizeOf(legacy);
    if (size > 0 && size <= kMaxLegacyBytes && ReadWholeFile(legacy, &bytes) && !bytes.empty()) {
      DebugOut("[Backlog] LoadFromFile: migrating from legacy backlog.dat\n");
      if (DeserializeFromBlob(bytes)) {
        SaveToFile();
        DebugOut("[Backlog] LoadFromFile: migrated " + std::to_string(S().entries.size()) + " entries\n");
        return true;
      }
    }
  }
  DebugOut("[Backlog] LoadFromFile: no data\n");
  return true;
}

void Backlog::AfterLineShown(const std::string& sceneTitle, bool capture) {
  if (S().entries.empty()) return;
  if (!sceneTitle.empty()) S().entries.back().sceneTitle = sceneTitle;
  if (capture) BeginThumbnailCapture();
  CollectThumbnail(false);
}

void Backlog::BeginThumbnailCapture() {
  Store& s = S();
  if (s.entries.empty() || s.pendingCapture) return;
  if (s.entries.back().thumbnail && s.entries.back().thumbnail->Present()) return;
  const std::uint64_t start = NowUs();
  RenderCore& core = GetMessageWindowRenderCore();
  if (!core.IsInitialized() || !core.RequestFrameCapture()) return;
  s.pendingCapture = std::make_shared<backlog::BacklogThumb>();
  s.entries.back().thumbnail = s.pendingCapture;
  LogTiming("始め", static_cast<double>(NowUs() - start) / 1000.0);
}

void Backlog::CollectThumbnail(bool wait) {
  Store& s = S();
  if (!s.pendingCapture) return;
  const std::uint64_t start = NowUs();
  std::vector<std::uint8_t> pixels;
  const int result = GetMessageWindowRenderCore().ReadCapturedFrameScaled(kThumbWidth, kThumbHeight, &pixels, wait);
  // 1 ready, 0 not yet, anything else failed.
  if (result == 0) return;
  if (result == 1) {
    s.pendingCapture->pixels = std::move(pixels);
    s.pendingCapture->width = kThumbWidth;
    s.pendingCapture->height = kThumbHeight;
  }
  s.pendingCapture.reset();
  LimitThumbnails();
  LogTiming(wait ? "受け取り（待つ）" : "受け取り", static_cast<double>(NowUs() - start) / 1000.0);
}

backlog::BacklogThumb MakeFittedThumbnail(const std::uint8_t* bgra, int width, int height, int stride) {
  backlog::BacklogThumb thumb;
  thumb.width = kThumbWidth;
  thumb.height = kThumbHeight;
  thumb.pixels.assign(static_cast<std::size_t>(kThumbWidth) * kThumbHeight * 4, 0);
  for (std::size_t i = 3; i < thumb.pixels.size(); i += 4) thumb.pixels[i] = 255;
  if (!bgra || width <= 0 || height <= 0 || stride < width * 4) return thumb;
  int fw = kThumbWidth;
  int fh = static_cast<int>(static_cast<std::int64_t>(kThumbWidth) * height / width);
  if (fh > kThumbHeight) {
    fh = kThumbHeight;
    fw = static_cast<int>(static_cast<std::int64_t>(kThumbHeight) * width / height);
  }
  fw = std::max(1, fw);
  fh = std::max(1, fh);
  const int ox = (kThumbWidth - fw) / 2, oy = (kThumbHeight - fh) / 2;
  for (int y = 0; y < fh; ++y) {
    int sy0 = static_cast<int>(static_cast<std::int64_t>(y) * height / fh);
    int sy1 = static_cast<int>(static_cast<std::int64_t>(y + 1) * height / fh);
    sy1 = std::max(sy1, sy0 + 1);  // a source smaller than the box still covers one pixel
    for (int x = 0; x < fw; ++x) {
      int sx0 = static_cast<int>(static_cast<std::int64_t>(x) * width / fw);
      int sx1 = static_cast<int>(static_cast<std::int64_t>(x + 1) * width / fw);
      sx1 = std::max(sx1, sx0 + 1);
      std::uint64_t sum[3] = {0, 0, 0};
      std::uint64_t n = 0;
      for (int sy = sy0; sy < sy1 && sy < height; ++sy) {
        const std::uint8_t* row = bgra + static_cast<std::size_t>(sy) * stride;
        for (int sx = sx0; sx < sx1 && sx < width; ++sx) {
          const std::uint8_t* p = row + static_cast<std::size_t>(sx) * 4;
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(p[c]) * p[3];
          ++n;
        }
      }
      std::uint8_t* out = thumb.pixels.data() + (static_cast<std::size_t>(oy + y) * kThumbWidth + ox + x) * 4;
      if (n == 0) continue;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n * 255 / 2) / (n * 255));
      out[3] = 255;
    }
  }
  return thumb;
}

bool Backlog::GetThumbnail(std::int32_t index, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                           std::int32_t* height) {
  CollectThumbnail(true);
  Store& s = S();
  if (index < 0 || static_cast<std::size_t>(index) >= s.entries.size()) return false;
  BacklogEntry& entry = s.entries[static_cast<std::size_t>(index)];
  std::shared_ptr<backlog::BacklogThumb> use;
  if (entry.thumbnail && entry.thumbnail->Present()) use = entry.thumbnail;
  if (!use && !entry.imageSetKey.empty()) {
    const std::int32_t count = static_cast<std::int32_t>(s.entries.size());
    for (std::int32_t d = 1; !use && (index - d >= 0 || index + d < count); ++d) {
      for (std::int32_t j : {index - d, index + d}) {
        if (j < 0 || j >= count) continue;
        const BacklogEntry& other = s.entries[static_cast<std::size_t>(j)];
        if (other.imageSetKey == entry.imageSetKey && other.thumbnail && other.thumbnail->Present()) {
          use = other.thumbnail;
          break;
        }
      }
    }
  }
  if (!use) {
    if (entry.thumbnailImage.empty()) return false;
    std::unique_ptr<ImageBgra> image;
    std::string resolved;
    unsigned w = 0, h = 0;
    if (!LoadImage(entry.thumbnailImage, &resolved, &image, &w, &h) || !image) return false;
    use = std::make_shared<backlog::BacklogThumb>(
        MakeFittedThumbnail(image->pixels.data(), image->width, image->height, image->stride));
    if (!entry.thumbnail || !entry.thumbnail->Present()) entry.thumbnail = use;
  }
  *pixels = use->pixels;
  *width = use->width;
  *height = use->height;
  return true;
}

}  // namespace torvex
