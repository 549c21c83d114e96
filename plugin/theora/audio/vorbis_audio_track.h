// Vorbis packets of a movie's audio stream into interleaved float PCM. Owns
// the libvorbis state of one stream; no lock, callers do not overlap.
#pragma once

#include <vorbis/codec.h>

#include <cstdint>
#include <vector>

namespace veltheora {

class VorbisAudioTrack final {
 public:
  VorbisAudioTrack();
  ~VorbisAudioTrack();
  VorbisAudioTrack(const VorbisAudioTrack&) = delete;
  VorbisAudioTrack& operator=(const VorbisAudioTrack&) = delete;

  /// Moves the parsed structures into the track; always true.
  bool TakeHeaders(const vorbis_info& info, const vorbis_comment& comment);
  bool InitFromParsedHeaders();
  /// Replaces pcm with the samples that became available.
  bool DecodePacket(const ogg_packet& packet, std::vector<float>* pcm);
  void Reset();
  std::int64_t GetPositionMs() const;
  void Release();

  bool ready() const { return ready_; }
  int sampleRate() const { return static_cast<int>(info_.rate); }
  int channels() const { return info_.channels; }

 private:
  void ClearSynthesis();

  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool ready_ = false;
};

}  // namespace veltheora
