// libFuzzer target: the Ogg Theora demuxer with the Theora decoder and the
// Vorbis track behind it. Any input must be refused cleanly or give headers
// with a usable picture size and packets that decode or fail cleanly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plugin/theora/audio/vorbis_audio_track.h"
#include "plugin/theora/ogg/ogg_theora_demuxer.h"
#include "plugin/theora/ogg/theora_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/veltheora_fuzz_" + std::to_string(getpid()) + ".ogv";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  veltheora::OggTheoraDemuxer demuxer;
  demuxer.set_stop_at_data_end(true);
  veltheora::TheoraDecoder decoder;
  veltheora::VorbisAudioTrack track;
  ogg_stream_state video{}, audio{};
  ogg_packet first{};
  if (!demuxer.Open(torvex::Utf8ToWide(path), 0, 0)) std::abort();
  if (demuxer.ReadHeaders(&video, &first, &decoder) && decoder.InitFromHeaders()) {
    const th_info& info = decoder.info();
    if (info.pic_width == 0 || info.pic_height == 0 || info.fps_denominator == 0) std::abort();
    if (demuxer.vorbisSerial() != 0 && demuxer.ReadVorbisHeaders(&audio, &first, &track) &&
        track.InitFromParsedHeaders()) {
      std::vector<float> pcm;
      ogg_packet packet;
      for (int i = 0; i < 64 && demuxer.ReadAudioPacket(&audio, &packet); ++i) {
        if (track.DecodePacket(packet, &pcm) && pcm.size() % static_cast<std::size_t>(track.channels()) != 0) {
          std::abort();
        }
      }
      demuxer.SeekAudioToOffset(0);
    }
    ogg_packet packet;
    for (int i = 0; i < 64 && demuxer.ReadVideoPacket(&video, &packet); ++i) {
      th_ycbcr_buffer frame;
      double pts = 0;
      if (decoder.DecodePacket(packet, &frame, &pts) && !(pts >= 0.0)) std::abort();
    }
    // After a seek back to the start, the keyframe gate holds.
    if (demuxer.SeekToOffset(0)) {
      ogg_stream_reset(&video);
      decoder.PrepareForSeek();
      for (int i = 0; i < 16 && demuxer.ReadVideoPacket(&video, &packet); ++i) {
        th_ycbcr_buffer frame;
        double pts = 0;
        decoder.DecodePacket(packet, &frame, &pts);
      }
    }
  }
  ogg_stream_clear(&video);
  ogg_stream_clear(&audio);
  demuxer.Close();
  std::remove(path.c_str());
  return 0;
}
