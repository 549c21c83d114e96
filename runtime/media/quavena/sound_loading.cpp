/*
 * Turns a sound path into PCM held in a shared CachedAudioData. DecodeSoundFile picks the route by
 * extension: Ogg and Opus images are read whole and decoded to 16-bit samples, while other paths
 * go through SoundFileCache, which keeps the WAV image and notes where its samples lie. Both
 * routes get their bytes from ReadSoundFile. DecodedSoundCache is separate: nothing here fills it,
 * so its user calls Find, decodes on a miss and then calls Insert. SoundFileCache locks its own
 * mutex, whereas DecodedSoundCache has none and relies on its caller to keep threads apart.
 */
#include "runtime/media/quavena/sound_loading.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/module.h"
#include "platform/pcm_link_format.h"
#include "runtime/storage/pack_archive.h"

namespace torvex::QuavenaAudio {
namespace {

constexpr std::string_view kPackPrefix = "pack:///";

// Builds the value byte by byte, so the pointer needs no alignment and host byte order does not
// matter: 44 AC 00 00 gives 44100.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string LowerExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a folder, so "v1.2/theme" has no extension. "Theme.OGG"
  // gives ".ogg", dot included.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Parses the chunks; `lenient` is the file cache's form (short "fmt " skipped,
// pad byte counted only inside the file).
bool ParseWavImage(std::vector<std::uint8_t> bytes, WavData* out, bool lenient) {
  const std::size_t size = bytes.size();
  // 44 bytes is the smallest usual layout: 12 for the RIFF header, 24 for a 16-byte "fmt " chunk
  // and 8 for the "data" header.
  if (size < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  std::size_t at = 12;
  bool have_fmt = false;
  WavData result;
  // The subtraction cannot wrap, because at never passes size: the check at the loop's end breaks
  // out first.
  while (size - at >= 8) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::uint32_t chunk_size = Le32(chunk + 4);
    // Compares against the bytes left instead of adding to at, so a huge chunk size cannot
    // overflow the test.
    if (chunk_size > size - at - 8) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !(lenient && chunk_size < 16)) {
      // Format tag 1 is integer PCM; other tags, the extensible one included, are refused.
      if (chunk_size < 16 || Le16(chunk + 8) != 1) return false;
      result.format.channels = Le16(chunk + 10);
      result.format.rate = Le32(chunk + 12);
      result.format.avg_bytes_per_second = Le32(chunk + 16);
      result.format.block_align = Le16(chunk + 20);
      result.format.bits = Le16(chunk + 22);
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The samples mean nothing without a format, so "data" ahead of "fmt " fails the whole file.
      if (!have_fmt) return false;
      result.data_offset = static_cast<std::uint32_t>(at + 8);
      result.sample_bytes = chunk_size;
      // The samples stay inside the image and are found by offset, which remains valid when the
      // vector moves. Chunks after "data" are not read.
      result.bytes = std::move(bytes);
      *out = std::move(result);
      return true;
    }
    std::size_t next = at + 8 + chunk_size;
    // RIFF chunks start at even offsets: a 5-byte chunk at 12 ends at 25, and the next one starts
    // at 26.
    if ((chunk_size & 1U) != 0 && (!lenient || next < size)) ++next;
    if (next > size) break;
    at = next;
  }
  return false;
}

bool ReadPackEntry(std::string_view name, std::vector<std::uint8_t>* out) {
  out->clear();
  return PackArchive::Instance().GetFileData(name, out);
}

}  // namespace

bool ReadSoundFile(std::string_view path, std::vector<std::uint8_t>* out) {
  out->clear();
  // Needs at least one character after the prefix. An empty or missing entry is no success, and
  // the full path then goes on to the disk attempt.
  if (path.size() >= kPackPrefix.size() + 1 && path.substr(0, kPackPrefix.size()) == kPackPrefix &&
      ReadPackEntry(path.substr(kPackPrefix.size()), out) && !out->empty())
    return true;
  if (ReadWholeFile(MakeLongPath(path), out) && !out->empty()) return true;
  out->clear();
  if (PackArchive::Instance().IsActive()) {
    const std::string folder = GetExeDirectory();
    // The prefix must match the folder exactly, letter case included; what follows it becomes the
    // entry name.
    if (!folder.empty() && path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
        ReadPackEntry(path.substr(folder.size()), out) && !out->empty())
      return true;
  }
  out->clear();
  return false;
}

bool ParseWav(std::vector<std::uint8_t> bytes, WavData* out) { return ParseWavImage(std::move(bytes), out, false); }

bool LoadWavFile(std::string_view path, WavData* out) {
  std::vector<std::uint8_t> bytes;
  return ReadSoundFile(path, &bytes) && ParseWav(std::move(bytes), out);
}

namespace {
// A read cursor over memory it does not own. The callbacks keep position between 0 and size, which
// the subtraction in OggRead relies on.
struct OggSource {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t position;
};

std::size_t OggRead(void* buffer, std::size_t element, std::size_t count, void* user) {
  auto* src = static_cast<OggSource*>(user);
  if (buffer == nullptr || element == 0 || count == 0 || src == nullptr) return 0;
  // Copies whole elements: with 10 bytes left and 4-byte elements, at most 2 are read. Zero tells
  // vorbisfile that the data has ended.
  const std::size_t n = std::min(count, (src->size - src->position) / element);
  std::memcpy(buffer, src->bytes + src->position, n * element);
  src->position += n * element;
  return n;
}

int OggSeek(void* user, ogg_int64_t offset, int whence) {
  auto* src = static_cast<OggSource*>(user);
  if (src == nullptr) return -1;
  const auto size = static_cast<ogg_int64_t>(src->size);
  // Bounding the offset first keeps base + offset from overflowing. With size 100 and position 40,
  // a relative seek of -50 lands at -10 and is refused, leaving the position unchanged.
  if (offset > size || offset < -size) return -1;
  ogg_int64_t base = 0;
  if (whence == SEEK_SET) base = 0;
  else if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(src->position);
  else if (whence == SEEK_END) base = size;
  else return -1;
  const ogg_int64_t pos = base + offset;
  if (pos < 0 || pos > size) return -1;
  src->position = static_cast<std::size_t>(pos);
  return 0;
}

// The size limit in DecodeOggVorbis keeps the position within a 32-bit long.
long OggTell(void* user) {
  auto* src = static_cast<OggSource*>(user);
  return src == nullptr ? -1 : static_cast<long>(src->position);
}
}  // namespace

bool DecodeOggVorbis(const std::uint8_t* bytes, std::size_t size, std::vector<std::int16_t>* pcm, int* channels,
                     int* rate) {
  pcm->clear();
  if (bytes == nullptr || size < 1 || size > 2147483647U) return false;
  OggSource src{bytes, size, 0};
  OggVorbis_File vf;
  // The close callback is null because the bytes belong to the caller; ov_clear frees the
  // decoder's state alone.
  ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
  if (ov_open_callbacks(&src, &vf, nullptr, 0, callbacks) != 0) return false;
  const vorbis_info* info = ov_info(&vf, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > 1000000) {
    // Once the open has succeeded, each way out has to pass through ov_clear.
    ov_clear(&vf);
    return false;
  }
  const int ch = info->channels;
  const long hz = info->rate;
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  // The total is an estimate used to save reallocations; it can be negative on error. Above 256
  // MiB nothing is reserved, and the vector grows as samples arrive.
  if (total > 0 && static_cast<std::uint64_t>(total) * ch * 2 <= 256ULL * 1024 * 1024)
    pcm->reserve(static_cast<std::size_t>(total) * ch);
  // vorbisfile hands out whole frames of the link it reads.
  const int read_size = 16384;
  std::vector<char> block(static_cast<std::size_t>(read_size));
  int last_link = -1;
  int link_ch = ch;
  long link_hz = hz;
  // A later link in another layout or at another rate is brought to the
  // first link's: channels mapped, rate converted.
  LinkRateConverter converter;
  std::vector<std::int16_t> mapped;
  std::vector<float> floats, converted;
  int holes = 0;
  bool failed = false;
  while (true) {
    int link = 0;
    // Asks for little-endian, 2-byte, signed samples. One call may return less than the block
    // holds, and link tells which chained stream they came from.
    const long n = ov_read(&vf, block.data(), read_size, 0, 2, 1, &link);
    if (n == 0) break;
    if (n == OV_HOLE) {
      // A hole is a gap in the data and decoding can go on after it. The count returns to 0 after
      // each good block, so the limit applies to holes in a row.
      if (++holes > 1024) break;
      continue;
    }
    // An error ends the loop but keeps what was decoded so far; the call fails if that is nothing.
    if (n < 0) break;
    if (link != last_link) {
      const vorbis_info* li = ov_info(&vf, link);
      if (li == nullptr || li->channels < 1 || li->channels > 255 || li->rate < 1 || li->rate > 1000000) break;
      link_ch = li->channels;
      link_hz = li->rate;
      // The converter's state belongs to the previous link and must not run into this one.
      // last_link starts at -1, so the first block comes through here too.
      converter.Reset();
      last_link = link;
    }
    holes = 0;
    // A stereo block of 4096 bytes holds 4096 / (2 * 2) = 1024 frames.
    const std::size_t frames = static_cast<std::size_t>(n) / (static_cast<std::size_t>(link_ch) * 2);
    const auto* samples = reinterpret_cast<const std::int16_t*>(block.data());
    const std::int16_t* append = samples;
    std::size_t count = frames * static_cast<std::size_t>(link_ch);
    // A block that already matches the first link is appended straight from the read buffer.
    if (link_ch != ch || link_hz != hz) {
      mapped.clear();
      AppendMappedFrames(samples, link_ch, frames, ch, &mapped);
      if (link_hz != hz) {
        floats.resize(mapped.size());
        for (std::size_t i = 0; i < mapped.size(); ++i) floats[i] = static_cast<float>(mapped[i]) / 32768.0f;
        converter.Convert(floats.data(), frames, ch, static_cast<int>(link_hz), static_cast<int>(hz), &converted);
        mapped.resize(converted.size());
        for (std::size_t i = 0; i < converted.size(); ++i) {
          const float v = std::round(converted[i] * 32768.0f);
          // Full scale 1.0 becomes 32768, one past the largest 16-bit value, so it is clamped to
          // 32767.
          mapped[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
      }
      // Taken after the resize above, which may have moved the storage.
      append = mapped.data();
      count = mapped.size();
    }
    // The cap is 512 MiB of samples. Passing it rejects the whole sound, unlike a read error,
    // which keeps the part before it.
    if ((pcm->size() + count) * 2 > 536870912U) {
      failed = true;
      break;
    }
    pcm->insert(pcm->end(), append, append + count);
  }
  ov_clear(&vf);
  if (failed || pcm->empty()) {
    pcm->clear();
    return false;
  }
  *channels = ch;
  *rate = static_cast<int>(hz);
  return true;
}

namespace {
using OpusDecodeFn = int (*)(const void*, std::uint64_t, std::int16_t**, int*, int*, int*);
using OpusFreeFn = void (*)(std::int16_t*);

bool DecodeOpus(const std::vector<std::uint8_t>& bytes, std::vector<std::int16_t>* pcm, int* channels, int* rate) {
  ModuleHandle module = GetLoadedModule("velaudio.dll");
  if (module == nullptr) module = GetLoadedModule("velopus.dll");
  auto decode = reinterpret_cast<OpusDecodeFn>(GetProcAddressSafe(module, "Opus_DecodeMemoryToPcm16"));
  auto release = reinterpret_cast<OpusFreeFn>(GetProcAddressSafe(module, "Opus_FreePcm16"));
  // Both functions are needed: without the release call the decoder's buffer could not be given
  // back.
  if (decode == nullptr || release == nullptr) return false;
  std::int16_t* out = nullptr;
  int frames = 0, ch = 0, hz = 0;
  const int ok = decode(bytes.data(), bytes.size(), &out, &frames, &ch, &hz);
  bool result = false;
  if (ok != 0 && out != nullptr && frames > 0 && ch > 0) {
    // Copied because the buffer belongs to the decoder module and is released below, also when the
    // result is refused.
    pcm->assign(out, out + static_cast<std::size_t>(frames) * ch);
    *channels = ch;
    *rate = hz;
    result = true;
  }
  if (out != nullptr) release(out);
  return result;
}

// Takes the image by value and moves it on, so the samples are not copied. data_offset then points
// past the header, 44 for the plainest file.
std::shared_ptr<const CachedAudioData> FromWav(WavData wav) {
  auto data = std::make_shared<CachedAudioData>();
  data->channels = wav.format.channels;
  data->rate = wav.format.rate;
  data->bits_per_sample = wav.format.bits;
  data->block_align = wav.format.block_align;
  data->avg_bytes_per_second = wav.format.avg_bytes_per_second;
  data->data_offset = wav.data_offset;
  data->sample_bytes = wav.sample_bytes;
  data->bytes = std::move(wav.bytes);
  return data;
}
}  // namespace

// "SE/Click.WAV" and "se\click.wav" share one key. Bytes outside A to Z stay as they are, which
// leaves UTF-8 names intact; "." and ".." are not resolved.
std::string SoundFileCache::Normalise(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The caller must hold m_mutex, which is not recursive, so calling Get or Preload from here would
// deadlock. The lock lasts through the file read, so two threads asking for one sound read it
// once.
std::shared_ptr<const CachedAudioData> SoundFileCache::LoadLocked(std::string_view path) {
  const std::string key = Normalise(path);
  if (auto it = m_entries.find(key); it != m_entries.end()) return it->second;
  std::vector<std::uint8_t> bytes;
  WavData wav;
  // Reads by the path as passed, not by the key. A failure is not remembered, so the next request
  // tries the file again.
  if (!ReadSoundFile(path, &bytes) || !ParseWavImage(std::move(bytes), &wav, true)) return nullptr;
  auto data = FromWav(std::move(wav));
  m_entries.emplace(key, data);
  return data;
}

std::shared_ptr<const CachedAudioData> SoundFileCache::Get(std::string_view path) {
  std::lock_guard lock(m_mutex);
  return LoadLocked(path);
}
bool SoundFileCache::Preload(std::string_view path) {
  std::lock_guard lock(m_mutex);
  return LoadLocked(path) != nullptr;
}
void SoundFileCache::Unload(std::string_view path) {
  std::lock_guard lock(m_mutex);
  // Drops the cache's reference; a voice still holding the shared pointer keeps the sound alive.
  m_entries.erase(Normalise(path));
}
void SoundFileCache::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}
std::size_t SoundFileCache::Size() {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

std::shared_ptr<const CachedAudioData> DecodedSoundCache::Find(const std::string& path) {
  auto it = m_entries.find(path);
  if (it == m_entries.end()) return nullptr;
  // The stamp grows with each use, so the smallest one marks the entry unused for longest. Keys
  // are compared exactly, without Normalise.
  it->second.stamp = ++m_clock;
  return it->second.data;
}

// data must not be null, since its size is read at once.
void DecodedSoundCache::Insert(const std::string& path, std::shared_ptr<const CachedAudioData> data) {
  Entry entry{data, static_cast<std::int64_t>(data->bytes.size()), ++m_clock};
  // Replacing a path takes the old size out first, or the total would count it twice.
  if (auto old = m_entries.find(path); old != m_entries.end()) m_total -= old->second.bytes;
  m_total += entry.bytes;
  m_entries[path] = std::move(entry);
  // With 40 and 20 MiB held, adding 30 makes 90; dropping the older 40 leaves 50, under the 64 MiB
  // limit. The new entry is passed over, so a sound larger than the limit stays as the sole one.
  while (m_total > kLimit && m_entries.size() > 1) {
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->first == path) continue;
      if (oldest == m_entries.end() || it->second.stamp < oldest->second.stamp) oldest = it;
    }
    if (oldest == m_entries.end()) break;
    m_total -= oldest->second.bytes;
    m_entries.erase(oldest);
  }
}

void DecodedSoundCache::Clear() {
  m_entries.clear();
  m_total = 0;
}

std::shared_ptr<const CachedAudioData> DecodeSoundFile(const std::string& path, SoundFileCache* files) {
  const std::string ext = LowerExtension(path);
  // files must be valid for this route, which also takes paths without an extension.
  if (ext != ".ogg" && ext != ".opus") return files->Get(path);
  std::vector<std::uint8_t> bytes;
  if (!ReadSoundFile(path, &bytes) || bytes.size() > 2147483646U) return nullptr;
  std::vector<std::int16_t> pcm;
  int channels = 0, rate = 0;
  const bool ok = ext == ".ogg" ? DecodeOggVorbis(bytes.data(), bytes.size(), &pcm, &channels, &rate)
                                : DecodeOpus(bytes, &pcm, &channels, &rate);
  // Stricter than the Ogg decoder, which lets up to 255 channels through.
  if (!ok || pcm.empty() || channels < 1 || channels > 8 || rate < 1) return nullptr;
  // sample_bytes has 32 bits, so a larger result is refused before the cast.
  if (pcm.size() * 2 > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  auto data = std::make_shared<CachedAudioData>();
  data->channels = static_cast<std::uint16_t>(channels);
  data->rate = static_cast<std::uint32_t>(rate);
  data->bits_per_sample = 16;
  // Stereo at 44100 gives a block of 4 bytes and 176400 bytes per second. data_offset stays 0
  // because bytes holds no header here.
  data->block_align = static_cast<std::uint16_t>(channels * 2);
  data->avg_bytes_per_second = static_cast<std::uint32_t>(channels * 2 * rate);
  data->sample_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  data->bytes.resize(pcm.size() * 2);
  std::memcpy(data->bytes.data(), pcm.data(), data->bytes.size());
  return data;
}

}  // namespace torvex::QuavenaAudio
