// VorbisEncoder_* (libvorbisenc, VBR by quality, planar float input) and
// OpusEncoder_* (libopus at 48 kHz, interleaved float input): PCM to packets
// and header packets in malloc'd buffers. Failures set the family's
// per-thread last-error text. One thread at a time per handle.
#include <opus/opus.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/exports.h"
#include "plugin/velaudio/family.h"

namespace velaudio {
namespace {

// The three libvorbis states build on each other: dsp keeps a pointer to info, and block one to
// dsp. They are therefore set up in this order, cleared in reverse, and the struct must stay at
// one address. finished is set by Finish; it closes EncodeFrame and opens Flush.
struct VorbisEncoder {
  vorbis_info info{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  float quality = 0.0f;
  bool finished = false;
};

// Declared in our namespace; the codec's state is ::OpusEncoder.
struct OpusEncoder {
  ::OpusEncoder* codec = nullptr;
  int channels = 0;
  // Only reported in the OpusHead packet and the state dump; the codec itself is created for 48
  // kHz whatever this says.
  int sample_rate = 0;
  int bitrate = 0;
  int application = 0;
  int frame_size_ms = 20;
  // Samples per channel in one frame, 48 for each millisecond. Flush uses it as the length of its
  // silent frames; EncodeFrame goes by the count its caller passes.
  int frame_samples = 960;
  std::uint16_t pre_skip = 312;
  // Running total of samples per channel given to the codec, including the silence from Flush.
  std::int64_t granule_pos = 0;
  int packet_no = 0;
  bool eos_signaled = false;
  // Samples of silence encoded by Flush after Finish to push the codec's
  // look-ahead out.
  int flushed_samples = 0;
};

// The public handles are the struct pointers under another type, so a handle must go back to the
// family that created it and must not be used after Destroy.
VorbisEncoder* V(VorbisEncoderHandle* h) { return reinterpret_cast<VorbisEncoder*>(h); }
OpusEncoder* O(OpusEncoderHandle* h) { return reinterpret_cast<OpusEncoder*>(h); }

// Asks for at least one byte, because malloc(0) may return null and callers read null as out of
// memory. The caller owns the result.
unsigned char* CopyBytes(const unsigned char* data, long size) {
  auto* out = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)));
  if (out != nullptr && size > 0) std::memcpy(out, data, static_cast<std::size_t>(size));
  return out;
}

std::string CodecError(int code) {
  const char* text = opus_strerror(code);
  return text ? text : "";
}

// Low byte first on any host: a pre-skip of 312 (0x0138) is stored as 38 01.
void PutLe16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Analyses at most one ready block and hands out one packet when there is one.
int TakeVorbisPacket(VorbisEncoder* e, unsigned char** packet, int* size, int64_t* granule) {
  // One write can make several blocks ready, but this takes just one, so callers have to poll
  // until they get 0. The null packet argument leaves the result with the bitrate layer, from
  // which vorbis_bitrate_flushpacket fetches it.
  if (vorbis_analysis_blockout(&e->dsp, &e->block) == 1) {
    vorbis_analysis(&e->block, nullptr);
    vorbis_bitrate_addblock(&e->block);
  }
  ogg_packet op{};
  if (vorbis_bitrate_flushpacket(&e->dsp, &op) != 1) return 0;
  // The packet bytes belong to libvorbis and may be reused by later encoder calls, so the caller
  // gets a copy.
  unsigned char* copy = CopyBytes(op.packet, op.bytes);
  if (copy == nullptr) return 0;
  *packet = copy;
  *size = static_cast<int>(op.bytes);
  if (granule) *granule = op.granulepos;
  return 1;
}

// They keep the DumpState text alive after the call returns. The pointer handed out holds until
// the next dump of the same family on the same thread, or until that thread ends.
thread_local std::string t_vorbis_dump, t_opus_dump;

}  // namespace
}  // namespace velaudio

using namespace velaudio;

extern "C" {

// Each failing step clears just what the earlier steps have set up, newest first, before deleting
// the struct. The catch-all is there because no C++ exception may cross the C interface.
VELAUDIO_EXPORT VorbisEncoderHandle* VorbisEncoder_Create(int channels, int sample_rate, float quality) {
  try {
    if (channels < 1 || sample_rate < 1) {
      SetVorbisLastError("Invalid parameter");
      return nullptr;
    }
    auto* e = new (std::nothrow) VorbisEncoder();
    if (e == nullptr) return nullptr;
    e->quality = quality;
    vorbis_info_init(&e->info);
    if (vorbis_encode_init_vbr(&e->info, channels, sample_rate, quality) != 0) {
      vorbis_info_clear(&e->info);
      delete e;
      SetVorbisLastError("vorbis_encode_init_vbr failed");
      return nullptr;
    }
    if (vorbis_analysis_init(&e->dsp, &e->info) != 0) {
      vorbis_info_clear(&e->info);
      delete e;
      SetVorbisLastError("vorbis_analysis_init failed");
      return nullptr;
    }
    if (vorbis_block_init(&e->dsp, &e->block) != 0) {
      vorbis_dsp_clear(&e->dsp);
      vorbis_info_clear(&e->info);
      delete e;
      SetVorbisLastError("vorbis_block_init failed");
      return nullptr;
    }
    SetVorbisLastError("");
    return reinterpret_cast<VorbisEncoderHandle*>(e);
  } catch (...) {
    return nullptr;
  }
}

// Clears in the reverse order of Create, since block refers to dsp and dsp to info. A null handle
// is ignored.
VELAUDIO_EXPORT void VorbisEncoder_Destroy(VorbisEncoderHandle* h) {
  if (!h) return;
  VorbisEncoder* e = V(h);
  vorbis_block_clear(&e->block);
  vorbis_dsp_clear(&e->dsp);
  vorbis_info_clear(&e->info);
  delete e;
  try {
    SetVorbisLastError("");
  } catch (...) {
  }
}

// All or nothing for the buffers: on success the caller owns three of them, to be released with
// VorbisEncoder_FreeBuffer. A decoder needs them in the order id, comment, setup, ahead of any
// audio packet.
VELAUDIO_EXPORT int VorbisEncoder_GetHeaders(VorbisEncoderHandle* h, unsigned char** id_buf, int* id_size,
                                             unsigned char** comment_buf, int* comment_size,
                                             unsigned char** setup_buf, int* setup_size) {
  try {
    if (!h || !id_buf || !id_size || !comment_buf || !comment_size || !setup_buf || !setup_size) {
      SetVorbisLastError("Invalid parameter");
      return 0;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "velvorbis");
    ogg_packet id{}, comment{}, setup{};
    if (vorbis_analysis_headerout(&V(h)->dsp, &vc, &id, &comment, &setup) != 0) {
      vorbis_comment_clear(&vc);
      SetVorbisLastError("vorbis_analysis_headerout failed");
      return 0;
    }
    unsigned char** bufs[3] = {id_buf, comment_buf, setup_buf};
    int* sizes[3] = {id_size, comment_size, setup_size};
    const ogg_packet* packets[3] = {&id, &comment, &setup};
    bool failed = false;
    // Runs through all three entries even after a failed copy, so that every output pointer is
    // either null or a buffer made here. If the second copy fails, the third stays null and the
    // cleanup loop frees the first; freeing null does nothing.
    for (int i = 0; i < 3; ++i) {
      *bufs[i] = nullptr;
      *sizes[i] = static_cast<int>(packets[i]->bytes);
      if (packets[i]->bytes > 0 && !failed) {
        *bufs[i] = CopyBytes(packets[i]->packet, packets[i]->bytes);
        failed = *bufs[i] == nullptr;
      }
    }
    vorbis_comment_clear(&vc);
    if (failed) {
      for (int i = 0; i < 3; ++i) {
        std::free(*bufs[i]);
        *bufs[i] = nullptr;
        *sizes[i] = 0;
      }
      SetVorbisLastError("malloc failed");
      return 0;
    }
    SetVorbisLastError("");
    return 1;
  } catch (...) {
    return 0;
  }
}

// Takes one pointer per channel, each to at least frames floats. A result of 0 can simply mean
// that libvorbis needs more input before a block is full. After a 1, call PollPacket until it
// returns 0 to collect further packets.
VELAUDIO_EXPORT int VorbisEncoder_EncodeFrame(VorbisEncoderHandle* h, const float* const* channel_data, int frames,
                                              unsigned char** packet, int* packet_size, int64_t* granule_pos) {
  // frames below 1 must not get through: a write of 0 samples tells libvorbis that the stream has
  // ended, which is what Finish does on purpose.
  if (!h || !channel_data || !packet || !packet_size || frames < 1) return 0;
  VorbisEncoder* e = V(h);
  if (e->finished) return 0;
  // libvorbis lends a write area with room for frames samples per channel; vorbis_analysis_wrote
  // then tells it how many were filled in.
  float** buffer = vorbis_analysis_buffer(&e->dsp, frames);
  for (int c = 0; c < e->info.channels; ++c)
    std::memcpy(buffer[c], channel_data[c], static_cast<std::size_t>(frames) * sizeof(float));
  vorbis_analysis_wrote(&e->dsp, frames);
  return TakeVorbisPacket(e, packet, packet_size, granule_pos);
}

// Feeds no samples, so it only hands out what earlier writes have made ready. granule_pos may be
// null.
VELAUDIO_EXPORT int VorbisEncoder_PollPacket(VorbisEncoderHandle* h, unsigned char** packet, int* packet_size,
                                             int64_t* granule_pos) {
  if (!h || !packet || !packet_size) return 0;
  return TakeVorbisPacket(V(h), packet, packet_size, granule_pos);
}

// Does the same work as PollPacket but answers 0 until Finish has been called. Repeat it until it
// returns 0 to get the tail of the stream.
VELAUDIO_EXPORT int VorbisEncoder_Flush(VorbisEncoderHandle* h, unsigned char** packet, int* packet_size,
                                        int64_t* granule_pos) {
  if (!h || !packet || !packet_size || !V(h)->finished) return 0;
  return TakeVorbisPacket(V(h), packet, packet_size, granule_pos);
}

VELAUDIO_EXPORT int VorbisEncoder_Finish(VorbisEncoderHandle* h) {
  if (!h) return 0;
  torvex::DebugOutA("[velvorbis] VorbisEncoder_Finish called\n");
  VorbisEncoder* e = V(h);
  if (!e->finished) {
    // Zero samples mark the end of the stream, letting libvorbis encode what it still buffers. The
    // finished flag makes a second Finish do nothing and still return 1.
    vorbis_analysis_wrote(&e->dsp, 0);
    e->finished = true;
    try {
      SetVorbisLastError("");
    } catch (...) {
    }
  }
  return 1;
}

// Buffers from this family must come back here, because the caller's C runtime may use another
// heap than the malloc of this module. Null is allowed.
VELAUDIO_EXPORT void VorbisEncoder_FreeBuffer(void* buffer) { std::free(buffer); }

VELAUDIO_EXPORT const char* VorbisEncoder_GetLastError(void) { return VorbisLastError(); }

VELAUDIO_EXPORT const char* VorbisEncoder_DumpState(VorbisEncoderHandle* h) {
  if (!h) return "VorbisEncoder { null }";
  try {
    VorbisEncoder* e = V(h);
    char buf[256];
    // snprintf cuts the text at the buffer size, so a long last error shortens the dump instead of
    // overrunning it.
    std::snprintf(buf, sizeof buf,
                  "VorbisEncoder {\n  channels=%d,\n  rate=%ld,\n  quality=%.2f,\n  nominal_bitrate=%ld,\n  "
                  "upper_bitrate=%ld,\n  lower_bitrate=%ld,\n  blocksize={%d,%d},\n  lastError=\"%s\"\n}",
                  e->info.channels, e->info.rate, static_cast<double>(e->quality), e->info.bitrate_nominal,
                  e->info.bitrate_upper, e->info.bitrate_lower, vorbis_info_blocksize(&e->info, 0),
                  vorbis_info_blocksize(&e->info, 1), VorbisLastError());
    t_vorbis_dump = buf;
  } catch (...) {
    t_vorbis_dump.clear();
  }
  return t_vorbis_dump.c_str();
}

// sample_rate does not cause any resampling: the caller has to deliver 48 kHz samples. libopus
// takes one or two channels here, so a larger count fails in opus_encoder_create and its message
// becomes the last error.
VELAUDIO_EXPORT OpusEncoderHandle* OpusEncoder_Create(int channels, int sample_rate, int bitrate, int application,
                                                     int frame_size_ms) {
  try {
    if (channels < 1 || sample_rate < 1) {
      SetOpusLastError("Invalid parameter");
      return nullptr;
    }
    int size_ms = 20, samples = 960;
    // Turns milliseconds into samples at 48 per millisecond and accepts only listed sizes. 40
    // gives 1920 and is taken; 30 gives 1440, which is not listed, so the default of 20 ms and 960
    // samples stays.
    for (int allowed : {120, 240, 480, 960, 1920, 2880}) {
      if (frame_size_ms * 48 == allowed) {
        size_ms = frame_size_ms;
        samples = allowed;
        break;
      }
    }
    int error = OPUS_OK;
    ::OpusEncoder* codec = opus_encoder_create(48000, channels, application, &error);
    if (codec == nullptr || error != OPUS_OK) {
      if (codec) opus_encoder_destroy(codec);
      SetOpusLastError(CodecError(error));
      return nullptr;
    }
    // A bitrate below 1 leaves the choice to libopus. The struct keeps the number as requested,
    // and DumpState shows it next to the one in use.
    opus_encoder_ctl(codec, OPUS_SET_BITRATE(bitrate >= 1 ? bitrate : OPUS_AUTO));
    auto* e = new (std::nothrow) velaudio::OpusEncoder();
    if (e == nullptr) {
      // Nothing owns the codec until the struct holds it, so it has to be destroyed by hand here.
      opus_encoder_destroy(codec);
      return nullptr;
    }
    e->codec = codec;
    e->channels = channels;
    e->sample_rate = sample_rate;
    e->bitrate = bitrate;
    e->application = application;
    e->frame_size_ms = size_ms;
    e->frame_samples = samples;
    opus_int32 lookahead = 0;
    // The look-ahead is the delay the codec adds at the start. It goes into OpusHead so that a
    // decoder drops that many samples, and it tells Flush how much silence to feed. 312 stands in
    // if the query fails.
    e->pre_skip = opus_encoder_ctl(codec, OPUS_GET_LOOKAHEAD(&lookahead)) == OPUS_OK
                      ? static_cast<std::uint16_t>(lookahead)
                      : 312;
    SetOpusLastError("");
    return reinterpret_cast<OpusEncoderHandle*>(e);
  } catch (...) {
    return nullptr;
  }
}

VELAUDIO_EXPORT void OpusEncoder_Destroy(OpusEncoderHandle* h) {
  if (!h) return;
  // The codec goes first, as its pointer is stored in the struct deleted next.
  opus_encoder_destroy(O(h)->codec);
  delete O(h);
  try {
    SetOpusLastError("");
  } catch (...) {
  }
}

// Builds both packets by hand, since libopus itself writes no Ogg headers. On success the caller
// owns two buffers and releases them with OpusEncoder_FreeBuffer.
VELAUDIO_EXPORT int OpusEncoder_GetHeaders(OpusEncoderHandle* h, unsigned char** head_buf, int* head_size,
                                           unsigned char** tags_buf, int* tags_size) {
  try {
    if (!h || !head_buf || !head_size || !tags_buf || !tags_size) {
      SetOpusLastError("Invalid parameter");
      return 0;
    }
    const velaudio::OpusEncoder* e = O(h);
    *head_size = 19;
    // 19 bytes: 8 of magic, version, channel count, 2 of pre-skip, 4 of sample rate, 2 of output
    // gain and the mapping family.
    auto* head = static_cast<unsigned char*>(std::malloc(19));
    if (head == nullptr) {
      SetOpusLastError("malloc failed");
      return 0;
    }
    std::memcpy(head, "OpusHead", 8);
    head[8] = 1;
    head[9] = static_cast<unsigned char>(e->channels);
    PutLe16(head + 10, e->pre_skip);
    // The rate of the original input, for information only; Opus granule positions count at 48 kHz
    // regardless.
    PutLe32(head + 12, static_cast<std::uint32_t>(e->sample_rate));
    PutLe16(head + 16, 0);
    // Mapping family 0 covers mono and stereo and needs no channel table after it, which keeps the
    // packet at 19 bytes.
    head[18] = 0;
    *head_buf = head;
    *tags_size = 23;
    // 23 bytes: 8 of magic, 4 of vendor length, 7 of vendor text and 4 of comment count. A longer
    // vendor text means changing this size, the length field and the offset of the count together.
    auto* tags = static_cast<unsigned char*>(std::malloc(23));
    if (tags == nullptr) {
      // The first packet is given back too, so a failed call leaves no buffer for the caller to
      // free.
      std::free(head);
      *head_buf = nullptr;
      SetOpusLastError("malloc failed");
      return 0;
    }
    std::memcpy(tags, "OpusTags", 8);
    PutLe32(tags + 8, 7);
    std::memcpy(tags + 12, "velopus", 7);
    PutLe32(tags + 19, 0);
    *tags_buf = tags;
    SetOpusLastError("");
    return 1;
  } catch (...) {
    return 0;
  }
}

// frames counts samples per channel, so interleaved holds frames times channels floats. It must be
// a frame length Opus knows, such as 960; for others libopus returns a negative code, which
// becomes the last error. Each successful call yields one packet.
VELAUDIO_EXPORT int OpusEncoder_EncodeFrame(OpusEncoderHandle* h, const float* interleaved, int frames,
                                            unsigned char** packet, int* packet_size, int64_t* granule_pos) {
  if (!h || !interleaved || !packet || !packet_size || frames < 1) return 0;
  try {
    velaudio::OpusEncoder* e = O(h);
    unsigned char out[4000];
    const opus_int32 n = opus_encode_float(e->codec, interleaved, frames, out, sizeof out);
    if (n < 0) {
      SetOpusLastError(CodecError(n));
      return 0;
    }
    // Counted as soon as the codec has taken the samples, so positions stay right even if the copy
    // below fails. Two frames of 960 report 960 and then 1920.
    e->granule_pos += frames;
    unsigned char* copy = CopyBytes(out, n);
    if (copy == nullptr) {
      SetOpusLastError("malloc failed");
      return 0;
    }
    *packet = copy;
    *packet_size = n;
    if (granule_pos) *granule_pos = e->granule_pos;
    ++e->packet_no;
    SetOpusLastError("");
    return 1;
  } catch (...) {
    return 0;
  }
}

// Nothing ever queues up here, because EncodeFrame hands out its packet in the same call.
VELAUDIO_EXPORT int OpusEncoder_PollPacket(OpusEncoderHandle*, unsigned char**, int*, int64_t*) { return 0; }
// After Finish: the codec still holds its look-ahead (the pre-skip) of the
// last samples given; silent frames push them out, one packet a call, until
// the whole look-ahead has left. 0 before Finish and once nothing is left.
VELAUDIO_EXPORT int OpusEncoder_Flush(OpusEncoderHandle* h, unsigned char** packet, int* packet_size,
                                      int64_t* granule_pos) {
  if (!h || !packet || !packet_size) return 0;
  velaudio::OpusEncoder* e = O(h);
  // With a pre-skip of 312 and frames of 960, one silent packet is enough; with 5 ms frames of 240
  // it takes two, since 240 is still below 312 and 480 is not.
  if (!e->eos_signaled || e->flushed_samples >= e->pre_skip) return 0;
  try {
    // One frame for all channels together: 960 samples in stereo make 1920 floats.
    const std::vector<float> silence(static_cast<std::size_t>(e->frame_samples) * e->channels, 0.0f);
    // Going through EncodeFrame moves the granule position and packet number on as for real audio.
    // flushed_samples grows only on success, so a failed call leaves the remaining amount
    // unchanged.
    if (OpusEncoder_EncodeFrame(h, silence.data(), e->frame_samples, packet, packet_size, granule_pos) != 1) return 0;
    e->flushed_samples += e->frame_samples;
    return 1;
  } catch (...) {
    return 0;
  }
}

// Only sets the flag that opens Flush; nothing reaches the codec here. EncodeFrame does not test
// that flag, because Flush encodes through it afterwards. Repeated calls return 1 as well.
VELAUDIO_EXPORT int OpusEncoder_Finish(OpusEncoderHandle* h) {
  if (!h) return 0;
  if (!O(h)->eos_signaled) {
    O(h)->eos_signaled = true;
    try {
      SetOpusLastError("");
    } catch (...) {
    }
  }
  return 1;
}

VELAUDIO_EXPORT void OpusEncoder_FreeBuffer(void* buffer) { std::free(buffer); }

VELAUDIO_EXPORT const char* OpusEncoder_GetLastError(void) { return OpusLastError(); }

VELAUDIO_EXPORT const char* OpusEncoder_DumpState(OpusEncoderHandle* h) {
  if (!h) return "OpusEncoder { null }";
  try {
    const velaudio::OpusEncoder* e = O(h);
    opus_int32 actual = 0, complexity = 0;
    // Asks the codec for the values in use, which can differ from the request, for example when
    // the bitrate was left to libopus.
    opus_encoder_ctl(e->codec, OPUS_GET_BITRATE(&actual));
    opus_encoder_ctl(e->codec, OPUS_GET_COMPLEXITY(&complexity));
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "OpusEncoder {\n  channels=%d,\n  sampleRate=%d,\n  bitrate=%d (actual=%d),\n  application=%d,\n  "
                  "frameSizeMs=%d (%d samples),\n  complexity=%d,\n  granulePos=%lld,\n  packetNo=%d,\n  "
                  "eosSignaled=%s,\n  lastError=\"%s\"\n}",
                  e->channels, e->sample_rate, e->bitrate, static_cast<int>(actual), e->application,
                  e->frame_size_ms, e->frame_samples, static_cast<int>(complexity),
                  static_cast<long long>(e->granule_pos), e->packet_no, e->eos_signaled ? "true" : "false",
                  OpusLastError());
    t_opus_dump = buf;
  } catch (...) {
    t_opus_dump.clear();
  }
  return t_opus_dump.c_str();
}

}  // extern "C"
