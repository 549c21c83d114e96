/*
 * Plays the game's sounds through one AudioMixer: effects in fixed slots, effects with ids in a
 * pool of reusable voices, and a single voice channel that lowers the music while it speaks. The
 * play methods load a sound, hand the mixer a pointer into bytes the engine keeps, set volume and
 * pan, then start the voice. Update has to run each frame, as it moves the ducking and starts
 * queued BGM segments. Without a mixer the engine stays usable but silent.
 */
#include "runtime/media/quavena/engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"

namespace torvex::QuavenaAudio {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// NaN is caught first because std::clamp would return it unchanged, and it would end up in the
// output gains.
float ClampPan(float pan) { return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f); }

AudioBuffer WholeBuffer(const std::uint8_t* base, std::uint32_t offset, std::uint32_t bytes) {
  AudioBuffer buffer;
  buffer.data = base + offset;
  buffer.bytes = bytes;
  return buffer;
}

}  // namespace

// The matrix has one row per output and one column per source channel, and only the first two
// outputs get sound. Left and right gains squared add up to 1, keeping the power even: pan 0 gives
// about 0.707 on both sides, pan 0.5 gives 0.5 and 0.866. Needs dst of at least 2, src of 1 or 2
// and a pan already clamped to -1..1.
std::vector<float> PowerPanMatrix(int dst, int src, float pan) {
  std::vector<float> m(static_cast<std::size_t>(dst) * src, 0.0f);
  m[0] = std::sqrt((1.0f - pan) / 2.0f);
  // Second row: a mono source feeds it from column 0 (index 1), a stereo source from its right
  // channel in column 1 (index 3).
  m[static_cast<std::size_t>(src) + (src == 2 ? 1 : 0)] = std::sqrt((1.0f + pan) / 2.0f);
  return m;
}

Engine::Engine() = default;

Engine::~Engine() { Shutdown(); }

// A missing device still answers true, and m_mixer stays null, which the play methods test before
// they touch a voice. A later call tries the device again; once a mixer exists the call changes
// nothing.
bool Engine::Initialize() {
  if (m_mixer) return true;
  std::string error;
  m_mixer = AudioMixer::OpenDevice(&error);
  if (!m_mixer) {
    char line[256];
    std::snprintf(line, sizeof line, "[Quavena] audio device start-up failed: %s. Audio will be disabled.\n",
                  error.c_str());
    DiagLog::Write(line);
    return true;
  }
  char line[128];
  std::snprintf(line, sizeof line, "[Quavena] audio engine started: %d Hz, %d channels\n", m_mixer->OutputRate(),
                m_mixer->OutputChannels());
  DiagLog::Write(line);
  return true;
}

void Engine::InitializeWithMixer(std::unique_ptr<AudioMixer> mixer) {
  // The old voice ids mean nothing to the new mixer, so they are destroyed with the old one first.
  Shutdown();
  m_mixer = std::move(mixer);
}

// Ids are set to 0 so that no later call hands the mixer a destroyed voice. Each pool voice goes
// before its sound is let go, since it was given a pointer into those bytes.
void Engine::DestroyAll() {
  if (!m_mixer) return;
  auto destroy = [this](AudioVoiceId& voice) {
    if (voice != 0) m_mixer->DestroyVoice(voice);
    voice = 0;
  };
  destroy(m_bgm.voice);
  destroy(m_voice.voice);
  for (Slot& slot : m_slots) destroy(slot.voice);
  for (PoolEntry& entry : m_pool) {
    destroy(entry.voice);
    entry.sound.reset();
    entry.id = 0;
  }
}

void Engine::Shutdown() {
  m_playing_from_job = false;  // so that the stop below leaves the busy flag clear
  StopStreamJob();
  m_bgm.override_set = false;
  // Has to run while m_mixer still exists; DestroyAll returns at once without it.
  DestroyAll();
  m_played_job.reset();
  m_bgm.active = false;
  m_mixer.reset();
}

// The value is kept even without a mixer, because sounds started later multiply it into their own
// volume.
bool Engine::SetMasterVolume(float volume) {
  m_master = Clamp01(volume);
  if (!m_mixer) return true;
  m_mixer->SetMasterVolume(m_master);
  if (m_bgm.voice != 0) m_mixer->SetVolume(m_bgm.voice, m_bgm_volume * m_master);
  for (const Slot& slot : m_slots)
    if (slot.voice != 0) m_mixer->SetVolume(slot.voice, m_se_volume * m_master);
  if (m_voice.voice != 0) m_mixer->SetVolume(m_voice.voice, m_voice_volume * m_master);
  return true;
}

bool Engine::SetSeVolume(float volume) {
  m_se_volume = Clamp01(volume);
  if (!m_mixer) return true;
  for (const Slot& slot : m_slots)
    if (slot.voice != 0) m_mixer->SetVolume(slot.voice, m_se_volume * m_master);
  return true;
}

bool Engine::SetVoiceVolume(float volume) {
  m_voice_volume = Clamp01(volume);
  if (m_mixer && m_voice.voice != 0) m_mixer->SetVolume(m_voice.voice, m_voice_volume * m_master);
  return true;
}

// ---- effect slots

void Engine::ApplySlotPan(const Slot& slot, float pan) {
  const int dst = m_mixer->OutputChannels();
  // A single output has no sides to pan between, and sources with more than two channels keep the
  // mixer's own matrix.
  if (dst <= 1 || (slot.channels != 1 && slot.channels != 2)) return;
  pan = ClampPan(pan);
  // A balance, unlike PowerPanMatrix: the near side stays at full level and only the far side
  // drops. Pan 0.5 gives left 0.5 and right 1.0; pan 0 leaves both at 1.0.
  const float left = pan > 0.0f ? 1.0f - pan : 1.0f;
  const float right = pan < 0.0f ? 1.0f + pan : 1.0f;
  std::vector<float> m(static_cast<std::size_t>(dst) * slot.channels, 0.0f);
  m[0] = left;
  m[static_cast<std::size_t>(slot.channels) + (slot.channels == 2 ? 1 : 0)] = right;
  m_mixer->SetOutputMatrix(slot.voice, m);
}

// The file is loaded before a slot is chosen, so a missing file does not cut off a sound that is
// playing.
bool Engine::PlaySlot(const std::string& path, float pan, bool loop) {
  if (!m_mixer) return false;
  WavData wav;
  if (!LoadWavFile(path, &wav)) return false;
  // A slot whose sound has ended is free again; slot 0 only when all sound.
  std::size_t index = 0;
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    const Slot& s = m_slots[i];
    // Looks at the queue and not at the voice id, as an ended sound keeps its voice until the slot
    // is used again. An endless loop keeps its buffer queued, so its slot becomes free only after
    // StopSeSlot flushes it.
    if (s.voice == 0 || m_mixer->GetState(s.voice).buffers_queued == 0) {
      index = i;
      break;
    }
  }
  Slot& slot = m_slots[index];
  // The old voice goes before slot.image is replaced below, because it was handed a pointer into
  // that image.
  if (slot.voice != 0) m_mixer->DestroyVoice(slot.voice);
  slot.voice = m_mixer->CreateVoice(wav.format);
  slot.image = std::move(wav.bytes);
  slot.loop = false;
  slot.channels = wav.format.channels;
  if (slot.voice == 0) return false;
  AudioBuffer buffer = WholeBuffer(slot.image.data(), wav.data_offset, wav.sample_bytes);
  if (loop) buffer.loop_count = kAudioLoopInfinite;
  if (!m_mixer->Submit(slot.voice, buffer)) return false;
  m_mixer->SetVolume(slot.voice, m_se_volume * m_master);
  slot.loop = loop;
  // The voice is new, so a centred sound can keep the matrix it was created with.
  if (pan != 0.0f) ApplySlotPan(slot, pan);
  m_mixer->Start(slot.voice);
  return true;
}

bool Engine::PlaySe(const std::string& path, float pan) { return PlaySlot(path, pan, false); }
bool Engine::PlaySeLoop(const std::string& path, float pan) { return PlaySlot(path, pan, true); }

void Engine::StopSeSlot(int slot) {
  if (!m_mixer || slot < 0 || slot >= kSlotCount) return;
  const AudioVoiceId voice = m_slots[static_cast<std::size_t>(slot)].voice;
  if (voice == 0) return;
  m_mixer->Stop(voice);
  // Stop alone would leave the buffer queued, and PlaySlot would go on taking the slot for busy.
  m_mixer->Flush(voice);
}

// Moves only looping sounds that are still queued; one-shot effects keep the pan they started
// with.
void Engine::SetSePan(float pan) {
  if (!m_mixer) return;
  for (const Slot& slot : m_slots)
    if (slot.voice != 0 && slot.loop && m_mixer->GetState(slot.voice).buffers_queued > 0) ApplySlotPan(slot, pan);
}

// ---- effect pool

std::int32_t Engine::PlaySeEx(const std::string& path, float volume, float pan) {
  if (!m_mixer) return -1;
  std::shared_ptr<const CachedAudioData> sound = LoadSound(path);
  // Added in 64 bits, so that a large offset plus size cannot wrap around and pass the test.
  if (!sound || sound->sample_bytes == 0 ||
      static_cast<std::uint64_t>(sound->data_offset) + sound->sample_bytes > sound->bytes.size())
    return -1;
  PcmFormat format{sound->channels, sound->rate, sound->bits_per_sample, sound->block_align,
                   sound->avg_bytes_per_second};
  int matching = -1, idle = -1;
  for (int i = 0; i < kPoolSize; ++i) {
    const PoolEntry& e = m_pool[static_cast<std::size_t>(i)];
    const bool busy = e.voice != 0 && m_mixer->GetState(e.voice).buffers_queued > 0;
    if (busy) continue;
    // A free voice of the same format wins even over an earlier empty entry. With entry 0 empty
    // and entry 3 idle in the right format, entry 3 is taken.
    if (matching < 0 && e.voice != 0 && e.format.channels == format.channels && e.format.rate == format.rate &&
        e.format.bits == format.bits)
      matching = i;
    if (idle < 0) idle = i;
  }
  int chosen = matching >= 0 ? matching : idle;
  // With the whole pool busy, the sound that started longest ago is cut off; on equal ticks the
  // lower index goes.
  if (chosen < 0) {
    chosen = 0;
    for (int i = 1; i < kPoolSize; ++i)
      if (m_pool[static_cast<std::size_t>(i)].start_tick < m_pool[static_cast<std::size_t>(chosen)].start_tick)
        chosen = i;
  }
  PoolEntry& entry = m_pool[static_cast<std::size_t>(chosen)];
  if (entry.voice != 0) {
    m_mixer->Stop(entry.voice);
    m_mixer->Flush(entry.voice);
  }
  const int dst = m_mixer->OutputChannels() > 0 ? m_mixer->OutputChannels() : 2;
  // Tested again because the entry taken from a busy pool may also have the right format.
  const bool reuse = entry.voice != 0 && entry.format.channels == format.channels &&
                     entry.format.rate == format.rate && entry.format.bits == format.bits;
  if (!reuse) {
    if (entry.voice != 0) m_mixer->DestroyVoice(entry.voice);
    entry.sound.reset();
    entry.voice = m_mixer->CreateVoice(format);
    if (entry.voice == 0) return -1;
    entry.format = format;
    // Read before a pan is applied, so it holds the mixer's own routing for this format.
    entry.default_matrix = m_mixer->GetOutputMatrix(entry.voice);
  } else if (entry.default_matrix.size() != static_cast<std::size_t>(dst) * format.channels) {
    entry.default_matrix = m_mixer->GetOutputMatrix(entry.voice);
  }
  // Shared ownership keeps the bytes alive while the entry refers to them, even if UnloadAllSe
  // empties the cache meanwhile.
  entry.sound = sound;
  if (!m_mixer->Submit(entry.voice, WholeBuffer(sound->bytes.data(), sound->data_offset, sound->sample_bytes)))
    return -1;
  entry.volume = Clamp01(volume);
  m_mixer->SetVolume(entry.voice, entry.volume * m_se_volume * m_master);
  pan = ClampPan(pan);
  if (pan == 0.0f) {
    // A reused voice still has the pan of its previous sound, so the centre must be written too.
    m_mixer->SetOutputMatrix(entry.voice, entry.default_matrix);
  } else if (dst != 1 && (format.channels == 1 || format.channels == 2)) {
    m_mixer->SetOutputMatrix(entry.voice, PowerPanMatrix(dst, format.channels, pan));
  }
  m_mixer->Start(entry.voice);
  entry.start_tick = NowMs();
  // Wraps from 0x7fffffff to 1, keeping ids positive: 0 marks an entry without a sound and -1 a
  // failed call.
  m_id_counter = m_id_counter >= 0x7fffffff || m_id_counter < 0 ? 1 : m_id_counter + 1;
  entry.id = m_id_counter;
  return entry.id;
}

// Once an entry has started another sound it carries a new id, so an old id does not stop the
// newcomer.
void Engine::StopSe(std::int32_t id) {
  if (!m_mixer || id < 1) return;
  for (const PoolEntry& e : m_pool) {
    if (e.id != id || e.voice == 0) continue;
    m_mixer->Stop(e.voice);
    m_mixer->Flush(e.voice);
  }
}

void Engine::StopAllSe() {
  for (int i = 0; i < kSlotCount; ++i) StopSeSlot(i);
  if (!m_mixer) return;
  for (const PoolEntry& e : m_pool) {
    if (e.voice == 0) continue;
    m_mixer->Stop(e.voice);
    m_mixer->Flush(e.voice);
  }
}

// ---- voice channel

bool Engine::PlayVoice(const std::string& path) {
  if (!m_mixer) return false;
  WavData wav;
  if (!LoadWavFile(path, &wav)) return false;
  // Destroyed before m_voice.sound is replaced, since the old voice was given a pointer into those
  // bytes.
  if (m_voice.voice != 0) m_mixer->DestroyVoice(m_voice.voice);
  m_voice.sound = std::move(wav);
  m_voice.voice = m_mixer->CreateVoice(m_voice.sound.format);
  if (m_voice.voice == 0) return false;
  if (!m_mixer->Submit(m_voice.voice, WholeBuffer(m_voice.sound.bytes.data(), m_voice.sound.data_offset,
                                                  m_voice.sound.sample_bytes)))
    return false;
  m_mixer->SetVolume(m_voice.voice, m_voice_volume * m_master);
  m_mixer->Start(m_voice.voice);
  // State 0 is idle, 1 lowers the music, 2 holds it down and 3 brings it back. A voice arriving
  // during 1 or 2 leaves the fade alone; during 3 the music turns down again from its current
  // factor, so the level does not jump.
  if (m_duck.state == 0 || m_duck.state == 3) {
    m_duck.start = m_duck.factor;
    m_duck.state = 1;
    m_duck.timer = 0.0f;
  }
  // One voice channel: a voice that replaces an earlier one is not a second
  // voice, so one stop lets the music back up.
  if (m_duck.voice_count == 0) m_duck.voice_count = 1;
  return true;
}

void Engine::PauseVoice() {
  if (m_mixer && m_voice.voice != 0) m_mixer->Stop(m_voice.voice);
}

void Engine::ResumeVoice() {
  if (m_mixer && m_voice.voice != 0) m_mixer->Start(m_voice.voice);
}

bool Engine::IsVoicePlaying() const {
  if (!m_mixer || m_voice.voice == 0) return false;
  const AudioVoiceState state = m_mixer->GetState(m_voice.voice);
  // Both tests are needed: a paused voice still has its buffer queued, and a voice that played to
  // its end may still count as running.
  return state.running && state.buffers_queued > 0;
}

void Engine::StopVoice() {
  if (m_mixer && m_voice.voice != 0) {
    m_mixer->Stop(m_voice.voice);
    m_mixer->Flush(m_voice.voice);
  }
  if (m_duck.voice_count > 0) --m_duck.voice_count;
  if (m_duck.voice_count == 0 && m_duck.state != 0) {
    // The release starts from the factor reached so far, which matters when the voice stops before
    // the music was fully lowered.
    m_duck.start = m_duck.factor;
    m_duck.state = 3;
    m_duck.timer = 0.0f;
  }
}

void Engine::SetVoicePan(float pan) {
  m_voice.pan = ClampPan(pan);
  if (!m_mixer || m_voice.voice == 0) return;
  const int dst = m_mixer->OutputChannels() > 0 ? m_mixer->OutputChannels() : 2;
  const int src = m_mixer->VoiceChannels(m_voice.voice);
  if (dst <= 1 || (src != 1 && src != 2)) return;
  m_mixer->SetOutputMatrix(m_voice.voice, PowerPanMatrix(dst, src, m_voice.pan));
}

// ---- frame step

void Engine::Update(float seconds) {
  Ducking& d = m_duck;
  // Read before the switch, so the step that ends the release still writes the full volume to the
  // BGM. With m_duck_step off the factor is 1 and the BGM volume is not touched here.
  const bool was_active = m_duck_step && d.state != 0;
  switch (m_duck_step ? d.state : 0) {
    case 0: d.factor = 1.0f; break;
    case 1: {
      d.timer += seconds;
      float fraction = d.timer / Ducking::kAttackSeconds;
      if (fraction >= 1.0f) {
        d.state = 2;
        fraction = 1.0f;
      }
      d.factor = d.start + (Ducking::kLevel - d.start) * fraction;
      break;
    }
    case 2: d.factor = Ducking::kLevel; break;
    default: {
      d.timer += seconds;
      if (d.timer / Ducking::kReleaseSeconds >= 1.0f) {
        d.state = 0;
        d.factor = 1.0f;
      } else {
        // Moves in a straight line from the start value to 1: from 0.4, half the release time
        // gives 0.4 + 0.6 * 0.5 = 0.7.
        d.factor = d.start + (1.0f - d.start) * (d.timer / Ducking::kReleaseSeconds);
      }
      break;
    }
  }
  if (was_active && m_mixer && m_bgm.voice != 0) m_mixer->SetVolume(m_bgm.voice, m_bgm_volume * m_master * d.factor);
  // At most one segment starts per step, and only while no BGM voice exists. It is copied and
  // removed before PlayBgm runs, because pop_front destroys the front element.
  if (m_bgm.voice == 0 && !m_segments.empty()) {
    const Segment next = m_segments.front();
    m_segments.pop_front();
    PlayBgm(next.path, false);
  }
}

// ---- caches

std::shared_ptr<const CachedAudioData> Engine::LoadSound(const std::string& path) {
  if (auto hit = m_decoded.Find(path)) return hit;
  auto data = DecodeSoundFile(path, &m_files);
  if (data) m_decoded.Insert(path, data);
  return data;
}

// Loads and decodes the sound if needed, leaving it cached for a later PlaySeEx. 176400 bytes at
// 88200 bytes per second give 2.0; a sound that cannot be loaded or has no byte rate gives -1.
float Engine::GetSoundLength(const std::string& path) {
  auto data = LoadSound(path);
  if (!data || data->avg_bytes_per_second == 0) return -1.0f;
  return static_cast<float>(data->sample_bytes) / static_cast<float>(data->avg_bytes_per_second);
}

bool Engine::PreloadSe(const std::string& path) {
  std::string lower = path;
  // The cast to unsigned char is required, as tolower is undefined for negative values such as the
  // bytes of UTF-8 text. The lowered copy serves only the extension test; Preload gets the path as
  // given.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".ogg") || lower.ends_with(".opus")) return false;
  return m_files.Preload(path);
}

// UnloadSe and ClearSeCache act on the file cache only, UnloadAllSe on the decoded sounds only. A
// sound already decoded is therefore still found by LoadSound after UnloadSe.
void Engine::UnloadSe(const std::string& path) { m_files.Unload(path); }
void Engine::ClearSeCache() { m_files.Clear(); }
void Engine::UnloadAllSe() { m_decoded.Clear(); }

}  // namespace torvex::QuavenaAudio
