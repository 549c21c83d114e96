/*
 * Writes the shown emotes that have timeMs 0 as bytes and shows them again from those bytes.
 * SerializeEmoteState stores names, ids and the saved argument texts. DeserializeEmoteState reads
 * the whole payload through PayloadReader before it shows the first emote, then rebuilds an
 * argument list per entry and passes it through ParseEmoteShowArgs and ShowEmote. A change to the
 * argument syntax therefore also affects existing saves.
 */
#include "runtime/effects/emotes/emote_state_chunk.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_show.h"

namespace torvex::emote {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kMaxSavedEmotes = 48;
// The writer cuts a text to this length and the reader refuses a longer one, so both sides depend
// on it. 1000 also fits the two-byte length.
constexpr std::size_t kMaxTextBytes = 1000;
constexpr std::size_t kMaxSavedArgs = 40;

void PutText(std::vector<std::uint8_t>* out, std::string_view text) {
  const std::size_t n = std::min(text.size(), kMaxTextBytes);
  // Low byte first: a length of 1000 is written as E8 03.
  out->push_back(static_cast<std::uint8_t>(n & 0xFF));
  out->push_back(static_cast<std::uint8_t>(n >> 8));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// The id travels in its own field; the show gets it back from there.
bool IsIdArgument(std::string_view arg) { return arg.size() >= 3 && AsciiToLower(arg.substr(0, 3)) == "id="; }

struct SavedEmote {
  std::string name;
  std::string id;
  std::vector<std::string> args;
};

// Reads with bounds checks; every length must lie inside the payload.
class PayloadReader final {
 public:
  PayloadReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool U8(std::uint8_t* value) {
    if (m_size - m_pos < 1) return false;
    *value = m_data[m_pos++];
    return true;
  }
  bool Text(std::string* text) {
    if (m_size - m_pos < 2) return false;
    const std::size_t n = static_cast<std::size_t>(m_data[m_pos]) | (static_cast<std::size_t>(m_data[m_pos + 1]) << 8);
    m_pos += 2;
    // n is compared with what remains and not added to m_pos, so the test cannot overflow. m_pos
    // never passes m_size, which keeps the subtractions from wrapping.
    if (n > kMaxTextBytes || n > m_size - m_pos) return false;
    text->assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return true;
  }
  bool AtEnd() const { return m_pos == m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// On false, out may already hold the entries read so far, so the caller must drop it. The shortest
// valid payload is 01 00, no emotes; bytes left after the last entry make it malformed.
bool ReadEntries(const std::uint8_t* data, std::size_t size, std::vector<SavedEmote>* out) {
  if (data == nullptr || size < 2) return false;
  PayloadReader reader(data, size);
  std::uint8_t version = 0, count = 0;
  if (!reader.U8(&version) || !reader.U8(&count) || version != kVersion || count > kMaxSavedEmotes) return false;
  for (std::uint8_t i = 0; i < count; ++i) {
    SavedEmote entry;
    std::uint8_t arg_count = 0;
    if (!reader.Text(&entry.name) || !reader.Text(&entry.id) || !reader.U8(&arg_count) ||
        arg_count > kMaxSavedArgs) {
      return false;
    }
    entry.args.resize(arg_count);
    for (std::string& arg : entry.args) {
      if (!reader.Text(&arg)) return false;
    }
    out->push_back(std::move(entry));
  }
  return reader.AtEnd();
}

}  // namespace

bool HasEmoteStateToSave() {
  const std::vector<EmoteInstance>& shown = EmoteRegistry::Instance().shown;
  return std::any_of(shown.begin(), shown.end(), [](const EmoteInstance& e) { return e.def.timeMs == 0; });
}

std::vector<std::uint8_t> SerializeEmoteState() {
  std::vector<const EmoteInstance*> endless;
  for (const EmoteInstance& e : EmoteRegistry::Instance().shown) {
    if (e.def.timeMs == 0 && endless.size() < kMaxSavedEmotes) endless.push_back(&e);
  }
  std::vector<std::uint8_t> out{kVersion, static_cast<std::uint8_t>(endless.size())};
  for (const EmoteInstance* e : endless) {
    PutText(&out, e->def.name);
    PutText(&out, e->id);
    std::vector<std::string_view> args;
    for (const std::string& arg : e->savedArgs) {
      // A restored emote has id= among its savedArgs, since the load passes it as an argument;
      // without this test the next save would hold the id twice.
      if (!IsIdArgument(arg) && args.size() < kMaxSavedArgs) args.emplace_back(arg);
    }
    out.push_back(static_cast<std::uint8_t>(args.size()));
    for (std::string_view arg : args) PutText(&out, arg);
  }
  return out;
}

bool DeserializeEmoteState(const std::uint8_t* data, std::size_t size, double nowMs, bool /*animEnabled*/) {
  // The update reads the animation switch every frame; the show needs none.
  EmoteRegistry& registry = EmoteRegistry::Instance();
  // Cleared before the payload is read, so a malformed one leaves no emote shown rather than those
  // from before the load.
  registry.Clear();
  std::vector<SavedEmote> entries;
  if (!ReadEntries(data, size, &entries)) return false;
  for (const SavedEmote& entry : entries) {
    std::vector<std::string> args{entry.name};
    if (!entry.id.empty()) args.push_back("id=" + entry.id);
    args.insert(args.end(), entry.args.begin(), entry.args.end());
    EmoteShowArgs request;
    std::string message;
    // A name a later game version dropped, or refused arguments, drop that
    // emote alone.
    if (!ParseEmoteShowArgs(args, &request, &message)) continue;
    // The result is ignored: an emote that can no longer be shown is dropped and the loop goes on
    // with the next.
    ShowEmote(registry, request, nowMs, false, true, &message);
  }
  return true;
}

}  // namespace torvex::emote
