// The SCX1 visual-state chunk: the face window, the background movie,
// vertical writing and the player names.
//
//   u16 version (5 written)
//   string16 face                                   since 1
//   string16 movie, u16 layer, u16 loop             since 2
//   u16 vertical                                    since 3
//   u16 linked, u16 manual, string16 manualSpeaker,
//   string16 speaker                                since 4
//   u16 count (<= 64), count x (string16 key, string16 name), sorted   since 5
//
// string16 = u16 byte length + UTF-8 bytes; little-endian throughout.
#include <algorithm>
#include <map>

#include "runtime/save/names/asset_names.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window_extras.h"
#include "runtime/text/player_name.h"
#include "runtime/text/vertical_writing.h"

namespace torvex {
namespace {

constexpr std::uint16_t kChunkVersion = 5;

void AidPutU16(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(static_cast<std::uint8_t>(v & 0xFF));
  out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The length counts bytes, and text past 65535 bytes is cut together with it, so the reader stays
// in step with the fields that follow.
void PutString16(std::vector<std::uint8_t>* out, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
  AidPutU16(out, static_cast<std::uint32_t>(n));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

class ChunkReader {
 public:
  ChunkReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool ReadU16(std::uint16_t* v) {
    // Subtracting is sound because m_pos does not pass m_size; each read checks what is left
    // before it moves on.
    if (m_size - m_pos < 2) return false;
    *v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
  }
  /// False, without moving, when the data is too short.
  bool ReadString16(std::string* text) {
    if (m_size - m_pos < 2) return false;
    const std::size_t n = static_cast<std::size_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    if (m_size - m_pos - 2 < n) return false;
    text->assign(reinterpret_cast<const char*>(m_data + m_pos + 2), n);
    m_pos += 2 + n;
    return true;
  }
  std::size_t Left() const { return m_size - m_pos; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// Returns the name unchanged when IsUsableAssetNameList accepts it, else an empty string, which
// the callers treat as no picture or no movie.
std::string SafePath(const std::string& text) { return IsUsableAssetNameList(text, 0) ? text : std::string(); }

// The chunk's front: its version, the face and (since 2) the background
// movie's request.
struct AidChunkFront {
  std::uint16_t version = 0;
  std::string face;
  bool has_movie = false;
  std::string movie;
  std::uint16_t layer = 0, loop = 0;
};

// Fails only without a nonzero version and a complete face string. A movie part that is cut short
// or has an unusable name still succeeds, with movie left empty.
bool ReadAidChunkFront(ChunkReader* in, AidChunkFront* out) {
  if (!in->ReadU16(&out->version) || out->version == 0 || !in->ReadString16(&out->face)) return false;
  out->has_movie = out->version >= 2 && in->ReadString16(&out->movie) && in->ReadU16(&out->layer) &&
                   in->ReadU16(&out->loop);
  if (!out->has_movie || SafePath(out->movie).empty()) out->movie.clear();
  return true;
}

}  // namespace

// The order of the writes is the format: ReadMessageAidChunk reads the same fields in the same
// order, so both must change together, and a new field belongs at the end under a higher version.
std::vector<std::uint8_t> WriteMessageAidChunk() {
  const MessageFace& face = GetMessageFace();
  const BgMovie& movie = GetBgMovie();
  std::vector<std::uint8_t> out;
  AidPutU16(&out, kChunkVersion);
  PutString16(&out, face.faceFile);
  PutString16(&out, movie.movieName);
  AidPutU16(&out, static_cast<std::uint32_t>(movie.layer));
  AidPutU16(&out, movie.loop ? 1 : 0);
  AidPutU16(&out, GetVerticalWriting().on ? 1 : 0);
  AidPutU16(&out, face.linked ? 1 : 0);
  AidPutU16(&out, face.manualFace ? 1 : 0);
  PutString16(&out, face.manualSpeaker);
  PutString16(&out, face.speaker);
  const std::map<std::string, std::string>& names = GetPlayerName().names;  // sorted by key
  const std::size_t count = std::min(names.size(), PlayerName::kMaxRestoredNames);
  AidPutU16(&out, static_cast<std::uint32_t>(count));
  std::size_t written = 0;
  for (const auto& [key, name] : names) {
    // The count is already written, so exactly that many pairs must follow: with count 2, the
    // third pass finds written at 2 and stops.
    if (written++ == count) break;
    PutString16(&out, key);
    PutString16(&out, name);
  }
  return out;
}

// An unreadable front returns false before any state changes. After that the call succeeds, and
// parts that are absent or cut short fall back to defaults or stay empty.
bool ReadMessageAidChunk(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 2) return false;
  ChunkReader in(data, size);
  AidChunkFront front;
  if (!ReadAidChunkFront(&in, &front)) return false;
  const std::uint16_t version = front.version;
  const std::string face = SafePath(front.face);
  // Stopping first means that a chunk without a movie also ends the one that was playing.
  BgMovie::Stop();
  if (!front.movie.empty()) BgMovie::Play(front.movie, front.layer, front.loop != 0);

  std::uint16_t vertical = 0;
  const bool has_vertical = version >= 3 && in.ReadU16(&vertical);
  SetVerticalWritingOn(has_vertical ? vertical != 0 : GetVerticalWriting().defaultOn);

  std::uint16_t linked = 0, manual = 0;
  std::string manual_speaker, speaker;
  // The reads run in layout order and stop at the first that fails. The cursor may then stand
  // inside this part, which is why the names below are read only when extended is true.
  const bool extended = version >= 4 && in.ReadU16(&linked) && in.ReadU16(&manual) &&
                        in.ReadString16(&manual_speaker) && in.ReadString16(&speaker);

  std::map<std::string, std::string> names;
  std::uint16_t count = 0;
  if (version >= 5 && extended && in.ReadU16(&count)) {
    for (std::uint16_t i = 0; i < count && names.size() < PlayerName::kMaxRestoredNames; ++i) {
      std::string key, name;
      // A pair cut off halfway is dropped, while the complete pairs before it are kept.
      if (!in.ReadString16(&key) || !in.ReadString16(&name)) break;
      // A repeated key overwrites the earlier name and takes no extra place towards the limit.
      names[key] = name;
    }
  }
  // Also runs for older chunks, which pass an empty map.
  PlayerName::RestoreNames(names);

  // With extended false, the four values after it may be unset or only partly read; the flag tells
  // Restore which case it has.
  GetMessageFace().Restore(face, extended, linked != 0, manual != 0, manual_speaker, speaker);
  return true;
}

// Goes through the same front parser as the full read, so it applies the same name check, but it
// leaves the playing movie and the other message state alone.
std::string BgMovieOfMessageAidChunk(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 2) return std::string();
  ChunkReader in(data, size);
  AidChunkFront front;
  return ReadAidChunkFront(&in, &front) ? front.movie : std::string();
}

void ResetMessageAids(bool keep_player_names) {
  GetMessageFace().Reset();
  BgMovie::Stop();
  SetVerticalWritingOn(GetVerticalWriting().defaultOn);
  if (!keep_player_names) GetPlayerName().names.clear();
}

}  // namespace torvex
