/*
 * Decides whether a sound asked for by name is played now, and stops a less important voice when
 * all are taken. Play runs the request through the rule of its name and a list of voices whose
 * ends are estimated from the caller's clock, not reported by the player. Define and SetNamed fill
 * the per-name records Play reads. Names found to be absent gather until TakeAbsentNote turns them
 * into one message.
 */
#include "runtime/game2d/host/game2d_se_gate.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/platform/game2d_platform.h"

namespace torvex {

namespace {
// A voice whose length and duration are both unknown counts this long.
constexpr double kSeGateLeastVoiceSeconds = 0.05;
// Absent sounds kept for the note, and how many it names.
constexpr std::size_t kAbsentKept = 64;
constexpr std::size_t kAbsentNamed = 8;
constexpr std::size_t kAbsentNameChars = 40;

// A sound name without a folder and an extension: one of the names the
// modes play by themselves, or such a name of the game's.
bool IsBareSoundName(const std::string& name) {
  // "hit" is bare; "se/hit" and "hit.wav" are not, and HasSound lets those through without a
  // search.
  return !name.empty() && name.find_first_of("/\\.:") == std::string::npos;
}
}  // namespace

// Below 0, found means not yet looked up; 0 is absent and 1 present. The answer is kept until
// Define or Reset, so an absent name is noted once and not searched for at each play. Without a
// player it says true, and Play refuses later.
bool Game2DSeGate::HasSound(const std::string& name, NameRecord& record) {
  if (m_player == nullptr || !IsBareSoundName(name)) return true;
  if (record.found < 0) {
    std::string place;
    record.found = m_player->Finds(name, &place) ? 1 : 0;
    if (record.found == 0) {
      if (m_absent.size() < kAbsentKept) {
        m_absent.push_back({name, std::move(place)});
      } else {
        ++m_absentPastCap;
      }
    }
  }
  return record.found != 0;
}

// Returns the message and empties the list, so the same absence is not reported again by the next
// call.
std::string Game2DSeGate::TakeAbsentNote() {
  if (m_absent.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < m_absent.size() && i < kAbsentNamed; ++i) {
    if (i > 0) names += ", ";
    names += "\"" + LogExcerpt(m_absent[i].name, kAbsentNameChars) + "\"";
  }
  // Kept names beyond the eight listed, plus those only counted: 10 kept gives 2, and 64 kept with
  // 5 past the cap gives 64 - 8 + 5 = 61.
  const std::size_t more = m_absent.size() - std::min(m_absent.size(), kAbsentNamed) + m_absentPastCap;
  if (more > 0) names += " ほか " + std::to_string(more) + " 個";
  const std::string first = LogExcerpt(m_absent.front().name, kAbsentNameChars);
  const std::string place = m_absent.front().place.empty() ? first : LogExcerpt(m_absent.front().place);
  m_absent.clear();
  m_absentPastCap = 0;
  return "この作品に無い音は鳴らしません: " + names + "（足すなら、その名前の音のファイルを探した所に置くか（\"" + first +
         "\" は " + place + "）、Game2D.preloadSe(\"" + first +
         "\", ファイル) で名前にファイルを付けます。探す所は System.setFolder(\"se\", …) と "
         "System.setExtension(\"se\", …) で決まります）";
}

bool Game2DSeGate::Play(const std::string& name, double clock, std::int32_t priority, float volume, float pan) {
  // A clock that is not a number would lodge a voice that never ends.
  if (!std::isfinite(clock)) return false;
  // Creates the record at the first request, even if the sound is then refused.
  NameRecord& record = m_names[name];
  if (!HasSound(name, record)) return false;
  const Game2DSeGateRule& rule = record.hasRule ? record.rule : m_defaultRule;
  // A negative priority means the rule's own; either is then held to 0..255, so 300 counts as 255.
  const std::int32_t p = std::clamp(priority >= 0 ? priority : rule.priority, 0, 255);

  // Ended voices, and those of a clock that has since gone back, are gone.
  std::erase_if(m_voices, [clock](const Voice& v) { return clock >= v.end || clock < v.start; });
  // After the clock goes back, say from 12.0 to 0.5, the gap would be negative and the interval
  // test would refuse the name until the clock caught up, so its history is cleared.
  if (clock < record.lastPlay) {
    record.lastPlay = record.instantTime = -1e9;
    record.instantCount = 0;
  }

  const bool same_instant = clock == record.instantTime;
  // At least one play per instant is allowed, even with a limit of 0 or less.
  if (same_instant && record.instantCount >= std::max(1, rule.perInstantLimit)) return false;
  // With 50 ms and a last play at 1.00, a request at 1.03 is refused because only 30 ms have
  // passed. Plays at the same instant are left to the limit above.
  if (!same_instant && rule.intervalMs > 0 &&
      static_cast<double>(rule.intervalMs) > (clock - record.lastPlay) * 1000.0) {
    return false;
  }
  if (rule.sameNameLimit > 0 &&
      std::count_if(m_voices.begin(), m_voices.end(), [&name](const Voice& v) { return v.name == name; }) >=
          rule.sameNameLimit) {
    return false;
  }
  // When the voices are full, the one with the lowest priority gives way, the oldest among equals.
  // A newcomer of equal priority takes its place, a lower one is refused. Nothing is stopped until
  // the remaining tests have passed.
  auto victim = m_voices.end();
  if (m_voices.size() >= static_cast<std::size_t>(kMaxVoices)) {
    victim = m_voices.begin();
    for (auto it = m_voices.begin(); it != m_voices.end(); ++it) {
      if (it->priority < victim->priority || (it->priority == victim->priority && it->start < victim->start)) {
        victim = it;
      }
    }
    if (p < victim->priority) return false;
  }
  if (m_player == nullptr) return false;
  if (victim != m_voices.end()) {
    m_player->StopVoice(victim->handle);
    m_voices.erase(victim);
  }
  const std::int32_t handle = m_player->PlayVoice(name, volume, pan);
  // A failed start leaves the interval and instant counts unchanged, so the name may be tried
  // again at once.
  if (handle < 0) return false;

  // The length known from Define comes first, then the rule's duration, then this minimum. The
  // voice holds its place until that time has passed.
  double seconds = kSeGateLeastVoiceSeconds;
  if (record.length > 0) {
    seconds = record.length;
  } else if (rule.duration > 0) {
    seconds = rule.duration;
  }
  m_voices.push_back({name, clock, clock + seconds, p, handle});
  if (same_instant) {
    ++record.instantCount;
  } else {
    record.instantTime = clock;
    record.instantCount = 1;
  }
  record.lastPlay = clock;
  return true;
}

// Length and lookup result are forgotten before the player is asked, so after a failed definition
// the name is searched for anew instead of keeping old answers.
bool Game2DSeGate::Define(const std::string& name, const std::string& file) {
  NameRecord& record = m_names[name];
  record.length = -1;
  record.found = -1;
  if (m_player == nullptr || !m_player->Define(name, file)) return false;
  record.length = m_player->Length(name);
  return true;
}

void Game2DSeGate::SetNamed(const std::string& name, const Game2DSeGateRule& rule) {
  NameRecord& record = m_names[name];
  record.rule = rule;
  record.hasRule = true;
}

// Looks up without creating a record; a name that was only played or defined has no rule of its
// own and gets the default.
const Game2DSeGateRule& Game2DSeGate::RuleFor(const std::string& name) const {
  const auto found = m_names.find(name);
  return found != m_names.end() && found->second.hasRule ? found->second.rule : m_defaultRule;
}

// The rules set by name go with the records, while the default rule and the player stay.
void Game2DSeGate::Reset() {
  if (m_player != nullptr) m_player->UnloadAll();
  m_names.clear();
  m_voices.clear();
  m_absent.clear();
  m_absentPastCap = 0;
}

}  // namespace torvex
