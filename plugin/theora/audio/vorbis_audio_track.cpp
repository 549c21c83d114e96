/*
 * Decodes Vorbis packets into interleaved float samples with libvorbis. The parsed headers and the
 * synthesis state built from them have separate lifetimes, and ready_ tells whether the second
 * exists. TakeHeaders comes first, then InitFromParsedHeaders, then DecodePacket for each packet;
 * Reset rebuilds the synthesis state from the same headers.
 */
#include "plugin/theora/audio/vorbis_audio_track.h"

#include <cmath>
#include <cstring>

#include "plugin/theora/core/library_log.h"

namespace veltheora {

VorbisAudioTrack::VorbisAudioTrack() {
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
}

VorbisAudioTrack::~VorbisAudioTrack() {
  ClearSynthesis();
  vorbis_comment_clear(&comment_);
  vorbis_info_clear(&info_);
}

// The block goes before the dsp state it was set up on, and both before info_, which the dsp state
// points to.
void VorbisAudioTrack::ClearSynthesis() {
  if (!ready_) return;
  vorbis_block_clear(&block_);
  vorbis_dsp_clear(&dsp_);
  ready_ = false;
}

// Drops the headers too, so InitFromParsedHeaders fails on rate 0 until TakeHeaders supplies new
// ones.
void VorbisAudioTrack::Release() {
  ClearSynthesis();
  vorbis_comment_clear(&comment_);
  vorbis_info_clear(&info_);
  // Left initialised so that a second Release (the destructor) is harmless.
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
}

// The structs are copied shallowly, so the memory they point to belongs to this object afterwards
// and the caller must not clear its own copies.
bool VorbisAudioTrack::TakeHeaders(const vorbis_info& info, const vorbis_comment& comment) {
  ClearSynthesis();
  // Released, then replaced: initialising them again first would leak the
  // fresh codec setup that the copy overwrites.
  vorbis_comment_clear(&comment_);
  vorbis_info_clear(&info_);
  info_ = info;
  comment_ = comment;
  return true;
}

bool VorbisAudioTrack::InitFromParsedHeaders() {
  if (info_.rate < 1 || info_.channels < 1) {
    Log(kLogError, "Vorbis headers invalid (rate/channels)");
    return false;
  }
  ClearSynthesis();
  if (vorbis_synthesis_init(&dsp_, &info_) != 0) {
    Log(kLogError, "Vorbis dsp init failed");
    return false;
  }
  if (vorbis_block_init(&dsp_, &block_) != 0) {
    Log(kLogError, "Vorbis block init failed");
    // ready_ is still false, so ClearSynthesis would skip this state.
    vorbis_dsp_clear(&dsp_);
    return false;
  }
  ready_ = true;
  Log(kLogInfo, "Vorbis initialized from parsed headers: rate=", static_cast<long>(info_.rate), ", channels=",
      info_.channels);
  return true;
}

// The first packet after a start only primes the overlap, so true with empty pcm is normal. When
// the packet is rejected, pcm keeps its old contents.
bool VorbisAudioTrack::DecodePacket(const ogg_packet& packet, std::vector<float>* pcm) {
  if (!ready_) {
    Log(kLogWarn, "DecodePacket: decoder not ready");
    return false;
  }
  ogg_packet pkt = packet;
  int r = vorbis_synthesis(&block_, &pkt);
  if (r != 0) {
    Log(kLogWarn, "DecodePacket: vorbis_synthesis failed, r=", r, ", packet bytes=", static_cast<int>(packet.bytes),
        ", granule=", static_cast<std::int64_t>(packet.granulepos));
    return false;
  }
  r = vorbis_synthesis_blockin(&dsp_, &block_);
  if (r != 0) {
    Log(kLogWarn, "DecodePacket: blockin failed, r=", r, ", packet bytes=", static_cast<int>(packet.bytes),
        ", granule=", static_cast<std::int64_t>(packet.granulepos));
    return false;
  }
  pcm->clear();
  const int channels = info_.channels;
  for (;;) {
    float** arrays = nullptr;
    const int n = vorbis_synthesis_pcmout(&dsp_, &arrays);
    if (n <= 0) return true;
    if (arrays == nullptr) {
      Log(kLogWarn, "DecodePacket: pcm buffer is null (unexpected)");
      return true;
    }
    const std::size_t base = pcm->size();
    pcm->resize(base + static_cast<std::size_t>(n) * channels, 0.0f);
    float* out = pcm->data() + base;
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        const float v = arrays[c][i];
        // Channel arrays become interleaved: in stereo, frame 3 of channel 1 lands at index 7. NaN
        // and infinity become silence.
        out[static_cast<std::size_t>(i) * channels + c] = std::isfinite(v) ? v : 0.0f;
      }
    }
    // Marks the samples as consumed; without it pcmout would offer the same ones again and the
    // loop would not end.
    vorbis_synthesis_read(&dsp_, n);
  }
}

void VorbisAudioTrack::Reset() {
  if (!ready_) {
    Log(kLogInfo, "Vorbis reset requested but decoder not ready");
    return;
  }
  vorbis_block_clear(&block_);
  vorbis_dsp_clear(&dsp_);
  const int d = vorbis_synthesis_init(&dsp_, &info_);
  // The block is not set up on a dsp state that failed; -1 then marks it as not tried.
  const int b = d == 0 ? vorbis_block_init(&dsp_, &block_) : -1;
  ready_ = d == 0 && b == 0;
  if (d == 0 && b != 0) vorbis_dsp_clear(&dsp_);
  Log(kLogInfo, "Vorbis reset: dsp=", d, ", block=", b, ", ready=", ready_ ? 1 : 0);
}

// Converts the decoder's sample position: 96000 at 48000 Hz is 2000 ms. A negative, unknown
// position gives 0.
std::int64_t VorbisAudioTrack::GetPositionMs() const {
  const long rate = info_.rate;
  if (!ready_ || rate <= 0 || dsp_.granulepos < 0) return 0;
  return static_cast<std::int64_t>(dsp_.granulepos) * 1000 / rate;
}

}  // namespace veltheora
