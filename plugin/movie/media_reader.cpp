/*
 * Turns a path or a byte range into decoded pictures and sound by pulling on FFmpeg. Each open
 * function closes the previous movie, makes a new Impl and ends in OpenWithIo; a byte range
 * reaches the demuxer through ReadPacket and SeekPacket, which call an IoSource. NextVideoFrame
 * then feeds packets until a picture comes out, and audio packets met on the way go to the sink at
 * once, so sound flows only while pictures are asked for. The picture stays in Impl::frame, where
 * LastFrameNv12 and LastFrameBgra convert it, until the next read.
 */
#include "plugin/movie/media_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdarg>
#include <cstring>
#include <mutex>

#include "plugin/movie/movie_log.h"
#include "plugin/movie/range_stream.h"

namespace txmovie {
namespace {

// FFmpeg asks the IoSource for up to this many bytes (65536) at a time through the custom context.
constexpr int kIoBufferSize = 64 * 1024;

// The decoders' own complaints about a damaged file ("[h264 @ ...] Invalid
// NAL unit size") go where the library's log lines go, so that they show
// only when diagnostics are asked for, never on a player's terminal.
void FfmpegLineToMovieLog(void* context, int level, const char* format, va_list args) {
  // FFmpeg hands a custom callback lines of every level, so the level filter has to be applied
  // here.
  if (level > av_log_get_level()) return;
  // FFmpeg keeps here whether the next piece of text begins a new line and needs its prefix. It is
  // per thread because decoder threads can log at the same time.
  thread_local int print_prefix = 1;
  char line[1024];
  if (av_log_format_line2(context, level, format, args, line, sizeof line, &print_prefix) <= 0) return;
  MovieLog(line);
}

// The callback is one setting for the whole process, so it is installed once, however many readers
// are opened.
void RouteFfmpegLogToMovieLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&FfmpegLineToMovieLog); });
}

// Byte source behind a custom AVIOContext.
class IoSource {
 public:
  virtual ~IoSource() = default;
  // Returns the number of bytes stored, AVERROR_EOF when nothing is left, or another negative
  // AVERROR. Zero is not returned, since FFmpeg expects the end to be told by AVERROR_EOF.
  virtual int Read(std::uint8_t* buffer, int size) = 0;
  // Returns the new absolute position, or the total length when `whence` is AVSEEK_SIZE, or a
  // negative AVERROR.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
};

// Keeps no position of its own: the stream's own cursor moves with Read and Seek.
class StreamSource final : public IoSource {
 public:
  explicit StreamSource(std::unique_ptr<RangeStream> stream) : m_stream(std::move(stream)) {}
  int Read(std::uint8_t* buffer, int size) override {
    std::uint64_t got = 0;
    const std::int32_t hr = m_stream->Read(buffer, static_cast<std::uint64_t>(size), &got);
    if (hr < 0) return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  std::int64_t Seek(std::int64_t offset, int whence) override {
    // AVSEEK_SIZE is a question about the length, not a move, so the cursor must stay where it is.
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(m_stream->Size());
    RangeStream::Origin origin = RangeStream::Origin::kSet;
    if (whence == SEEK_CUR) origin = RangeStream::Origin::kCur;
    if (whence == SEEK_END) origin = RangeStream::Origin::kEnd;
    std::uint64_t position = 0;
    if (m_stream->Seek(offset, origin, &position) != kOk) return AVERROR(EINVAL);
    return static_cast<std::int64_t>(position);
  }

 private:
  std::unique_ptr<RangeStream> m_stream;
};

// SyncRead takes an absolute offset, so the read position is kept here and moved by each read and
// seek.
class FilterSource final : public IoSource {
 public:
  explicit FilterSource(std::unique_ptr<CRangeFilter> filter) : m_filter(std::move(filter)) {}
  int Read(std::uint8_t* buffer, int size) override {
    std::int64_t got = 0;
    const std::int32_t hr = m_filter->SyncRead(m_position, size, buffer, &got);
    if (hr < 0) return AVERROR(EIO);
    // Moves by the bytes really delivered, not by those asked for: at 100, a request for 64 that
    // yields 40 leaves the position at 140.
    m_position += got;
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  std::int64_t Seek(std::int64_t offset, int whence) override {
    const auto length = static_cast<std::int64_t>(m_filter->Length());
    if (whence == AVSEEK_SIZE) return length;
    std::int64_t target = offset;
    if (whence == SEEK_CUR) target = m_position + offset;
    // With a length of 1000, an offset of -100 from the end gives 900. A result below zero is
    // refused and leaves the position unchanged.
    if (whence == SEEK_END) target = length + offset;
    if (target < 0) return AVERROR(EINVAL);
    m_position = target;
    return target;
  }

 private:
  std::unique_ptr<CRangeFilter> m_filter;
  std::int64_t m_position = 0;
};

// FFmpeg takes plain functions, so the IoSource travels as `opaque`, the pointer given to
// avio_alloc_context.
int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  return static_cast<IoSource*>(opaque)->Read(buffer, size);
}

std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
  // AVSEEK_FORCE is a flag that may be mixed into `whence`. It is masked off so that the sources
  // can compare `whence` with plain values.
  return static_cast<IoSource*>(opaque)->Seek(offset, whence & ~AVSEEK_FORCE);
}

}  // namespace

// Owns every FFmpeg object of one open movie. Members may still be null after an open that failed
// half-way, and the destructor copes with that.
struct MediaReader::Impl {
  std::unique_ptr<IoSource> source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwrContext* swr = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* audio_frame = nullptr;
  AVPacket* packet = nullptr;
  // Ending takes two steps: demux_ended means no more packets will come, video_drained means the
  // decoder has been told so. SeekMs clears both.
  bool video_drained = false;
  bool demux_ended = false;
  std::vector<std::int16_t> audio_buffer;

  // The demuxer is closed before its I/O context, and `source` is destroyed after this body, so
  // callbacks have a live source throughout. The buffer is freed through `io` because FFmpeg may
  // have replaced the one first allocated, and avio_context_free does not free it.
  ~Impl() {
    sws_freeContext(sws);
    swr_free(&swr);
    av_frame_free(&frame);
    av_frame_free(&audio_frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

MediaReader::MediaReader() = default;
MediaReader::~MediaReader() = default;

// Puts every per-movie value back to its default, with the frame rate at 30/1. The audio sink is
// kept, so it also serves the next movie opened.
void MediaReader::Close() {
  m_impl.reset();
  m_width = m_height = m_matrix_tag = 0;
  m_rate_num = 30;
  m_rate_den = 1;
  m_duration_ms = 0;
  m_video_index = m_audio_index = -1;
  m_audio_rate = 0;
  m_last_seconds = 0;
}

// Leaves Impl::source empty, which makes OpenWithIo let FFmpeg open the path itself.
MediaReader::OpenResult MediaReader::OpenFile(const std::string& path, const char* format) {
  Close();
  m_impl = std::make_unique<Impl>();
  return OpenWithIo(path, format);
}

MediaReader::OpenResult MediaReader::OpenStream(std::unique_ptr<RangeStream> stream, const std::string& name_hint) {
  Close();
  // The old movie is already closed here, so a null stream leaves the reader empty.
  if (!stream) return OpenResult::kOpenFailed;
  m_impl = std::make_unique<Impl>();
  m_impl->source = std::make_unique<StreamSource>(std::move(stream));
  return OpenWithIo(name_hint, nullptr);
}

MediaReader::OpenResult MediaReader::OpenFilter(std::unique_ptr<CRangeFilter> filter, const char* format) {
  Close();
  if (!filter) return OpenResult::kOpenFailed;
  m_impl = std::make_unique<Impl>();
  m_impl->source = std::make_unique<FilterSource>(std::move(filter));
  return OpenWithIo("movie", format);
}

// Expects a fresh m_impl. A failure returns at once without undoing the earlier steps; what was
// built stays in m_impl until the next Close or the destructor.
MediaReader::OpenResult MediaReader::OpenWithIo(const std::string& url, const char* format_name) {
  RouteFfmpegLogToMovieLog();
  Impl& d = *m_impl;
  d.format = avformat_alloc_context();
  if (d.format == nullptr) return OpenResult::kOpenFailed;
  if (d.source) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    d.io = avio_alloc_context(buffer, kIoBufferSize, 0, d.source.get(), ReadPacket, nullptr, SeekPacket);
    if (d.io == nullptr) {
      // Without a context nothing owns the buffer yet, so it is freed by hand.
      av_free(buffer);
      return OpenResult::kOpenFailed;
    }
    d.format->pb = d.io;
    // Tells FFmpeg that `pb` belongs to the caller, so closing the demuxer leaves it for ~Impl.
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // An unknown demuxer name gives null here, and FFmpeg then probes the data as if no name had
  // been passed.
  const AVInputFormat* forced = format_name != nullptr ? av_find_input_format(format_name) : nullptr;
  if (avformat_open_input(&d.format, url.c_str(), forced, nullptr) < 0) {
    d.format = nullptr;  // freed by avformat_open_input
    return OpenResult::kOpenFailed;
  }
  if (avformat_find_stream_info(d.format, nullptr) < 0) return OpenResult::kOpenFailed;
  m_video_index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (m_video_index < 0) return OpenResult::kNoVideo;
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    // Unused streams are dropped in the demuxer. Audio is dropped too at this point and turned on
    // again below once its decoder works.
    if (static_cast<int>(i) != m_video_index) d.format->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* vs = d.format->streams[m_video_index];
  const AVCodec* vcodec = avcodec_find_decoder(vs->codecpar->codec_id);
  if (vcodec == nullptr) return OpenResult::kOpenFailed;
  d.video = avcodec_alloc_context3(vcodec);
  if (d.video == nullptr || avcodec_parameters_to_context(d.video, vs->codecpar) < 0) return OpenResult::kOpenFailed;
  d.video->thread_count = 2;
  if (avcodec_open2(d.video, vcodec, nullptr) < 0) return OpenResult::kOpenFailed;
  m_width = vs->codecpar->width;
  m_height = vs->codecpar->height;
  switch (vs->codecpar->color_space) {
    case AVCOL_SPC_BT709: m_matrix_tag = 1; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: m_matrix_tag = 2; break;
    default: m_matrix_tag = 0; break;
  }
  // The average rate is preferred and r_frame_rate is the second choice. If neither is positive,
  // the 30/1 set by Close stays.
  const AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate
                                                                                   : vs->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    m_rate_num = static_cast<std::uint32_t>(rate.num);
    m_rate_den = static_cast<std::uint32_t>(rate.den);
  }
  // Duration is in microseconds: 12,500,000 / 1000 gives 12,500 ms. An unknown duration is
  // negative and leaves 0.
  if (d.format->duration > 0) m_duration_ms = d.format->duration / (AV_TIME_BASE / 1000);

  const int audio_index = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, m_video_index, nullptr, 0);
  // Trouble with the audio does not fail the open: the half-built decoder and resampler are freed
  // and the movie plays without sound.
  if (audio_index >= 0) {
    AVStream* as = d.format->streams[audio_index];
    const AVCodec* acodec = avcodec_find_decoder(as->codecpar->codec_id);
    AVCodecContext* actx = acodec != nullptr ? avcodec_alloc_context3(acodec) : nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (actx != nullptr && avcodec_parameters_to_context(actx, as->codecpar) >= 0 &&
        avcodec_open2(actx, acodec, nullptr) >= 0 && actx->sample_rate > 0 &&
        swr_alloc_set_opts2(&d.swr, &stereo, AV_SAMPLE_FMT_S16, actx->sample_rate, &actx->ch_layout,
                            actx->sample_fmt, actx->sample_rate, 0, nullptr) >= 0 &&
        swr_init(d.swr) >= 0) {
      d.audio = actx;
      m_audio_index = audio_index;
      m_audio_rate = actx->sample_rate;
      as->discard = AVDISCARD_DEFAULT;
    } else {
      avcodec_free_context(&actx);
      swr_free(&d.swr);
    }
  }
  d.frame = av_frame_alloc();
  d.audio_frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  if (d.frame == nullptr || d.audio_frame == nullptr || d.packet == nullptr) return OpenResult::kOpenFailed;
  return OpenResult::kOk;
}

// Sends the packet held in Impl::packet and passes on every frame it yields. The caller ignores a
// false result, so a damaged audio packet does not stop the pictures.
bool MediaReader::DecodeAudioPacket() {
  Impl& d = *m_impl;
  if (avcodec_send_packet(d.audio, d.packet) < 0) return false;
  while (avcodec_receive_frame(d.audio, d.audio_frame) >= 0) {
    const int out_max = swr_get_out_samples(d.swr, d.audio_frame->nb_samples);
    if (out_max > 0) {
      // out_max is an upper bound in frames, and each frame has two samples: 1024 frames need 2048
      // values.
      d.audio_buffer.resize(static_cast<std::size_t>(out_max) * 2);
      auto* out = reinterpret_cast<std::uint8_t*>(d.audio_buffer.data());
      const int got = swr_convert(d.swr, &out, out_max, const_cast<const std::uint8_t**>(d.audio_frame->extended_data),
                                  d.audio_frame->nb_samples);
      // The samples lie in a buffer that the next frame overwrites, so a sink must copy what it
      // wants to keep.
      if (got > 0 && m_audio_sink) m_audio_sink(d.audio_buffer.data(), static_cast<std::size_t>(got));
    }
    av_frame_unref(d.audio_frame);
  }
  return true;
}

// Asks the decoder first and reads a packet only when it wants input, because one packet may yield
// no picture or several.
MediaReader::ReadResult MediaReader::NextVideoFrame() {
  if (!m_impl || m_impl->video == nullptr) return ReadResult::kError;
  Impl& d = *m_impl;
  for (;;) {
    // This call releases the previous picture first, so after kEnd or kError the LastFrame
    // functions have none to convert.
    const int got = avcodec_receive_frame(d.video, d.frame);
    if (got >= 0) {
      const AVStream* vs = d.format->streams[m_video_index];
      std::int64_t pts = d.frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = 0;
      const std::int64_t start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
      // With a time base of 1/90000, a start of 9000 and a pts of 189000, the result is 180000 /
      // 90000 = 2.0 seconds. Times before the start become 0.
      m_last_seconds = static_cast<double>(pts - start) * av_q2d(vs->time_base);
      if (m_last_seconds < 0) m_last_seconds = 0;
      return ReadResult::kFrame;
    }
    if (got == AVERROR_EOF) return ReadResult::kEnd;
    if (got != AVERROR(EAGAIN)) return ReadResult::kError;
    if (d.demux_ended) {
      if (d.video_drained) return ReadResult::kEnd;
      // A null packet makes the decoder give out the pictures it still holds back. The loop then
      // collects them until AVERROR_EOF.
      avcodec_send_packet(d.video, nullptr);
      d.video_drained = true;
      continue;
    }
    const int read = av_read_frame(d.format, d.packet);
    // A read error is handled like the end of the file, so pictures already inside the decoder are
    // still delivered.
    if (read < 0) {
      d.demux_ended = true;
      continue;
    }
    if (d.packet->stream_index == m_video_index) {
      const int sent = avcodec_send_packet(d.video, d.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        av_packet_unref(d.packet);
        return ReadResult::kError;
      }
    } else if (d.packet->stream_index == m_audio_index && d.audio != nullptr) {
      DecodeAudioPacket();
    }
    av_packet_unref(d.packet);
  }
}

// Only moves the demuxer and clears the decoders. The last picture and its time stay until
// NextVideoFrame is called, and that picture may lie before `ms`.
bool MediaReader::SeekMs(std::int64_t ms) {
  if (!m_impl || m_impl->format == nullptr) return false;
  Impl& d = *m_impl;
  const AVStream* vs = d.format->streams[m_video_index];
  const std::int64_t start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
  // For 2000 ms with a 1/90000 time base and a start of 9000, the target is 9000 + 180000 =
  // 189000. Negative times count as 0.
  const std::int64_t target = start + av_rescale_q(std::max<std::int64_t>(ms, 0), AVRational{1, 1000}, vs->time_base);
  if (av_seek_frame(d.format, m_video_index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(d.format, m_video_index, INT64_MIN, target, target, 0) < 0) {
    return false;
  }
  // Old reference pictures must not mix with the new position, and a drained decoder accepts no
  // packets until it is flushed.
  avcodec_flush_buffers(d.video);
  if (d.audio != nullptr) avcodec_flush_buffers(d.audio);
  d.demux_ended = false;
  d.video_drained = false;
  return true;
}

bool MediaReader::LastFrameNv12(int pitch, std::vector<std::uint8_t>* out) {
  if (!m_impl || m_impl->frame == nullptr || m_impl->frame->width <= 0) return false;
  Impl& d = *m_impl;
  AVFrame* f = d.frame;
  const int w = f->width;
  const int h = f->height;
  // The chroma row holds one byte pair for every two pixels, rounded up: a width of 641 needs 321
  // pairs, so the pitch must be at least 642.
  if (pitch < w + (w & 1)) return false;
  d.sws = sws_getCachedContext(d.sws, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_NV12,
                               SWS_POINT, nullptr, nullptr, nullptr);
  if (d.sws == nullptr) return false;
  // Chroma has half the rows, rounded up: a height of 5 gives 3, so the buffer holds 8 rows of
  // `pitch` bytes.
  const int c = (h + 1) / 2;
  out->assign(static_cast<std::size_t>(pitch) * (h + c), 0);
  std::uint8_t* planes[4] = {out->data(), out->data() + static_cast<std::size_t>(pitch) * h, nullptr, nullptr};
  int pitches[4] = {pitch, pitch, 0, 0};
  return sws_scale(d.sws, f->data, f->linesize, 0, h, planes, pitches) == h;
}

bool MediaReader::LastFrameBgra(bool bt709, bool bottom_up, std::vector<std::uint8_t>* out) {
  if (!m_impl || m_impl->frame == nullptr || m_impl->frame->width <= 0) return false;
  Impl& d = *m_impl;
  AVFrame* f = d.frame;
  const int w = f->width;
  const int h = f->height;
  // The scaler is shared with LastFrameNv12 and is rebuilt when size, formats or flags differ from
  // the last use.
  d.sws = sws_getCachedContext(d.sws, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_BGRA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (d.sws == nullptr) return false;
  const int* coefficients = sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
  // Set on every call, as a reused scaler may hold the other matrix. Input is taken as limited
  // range and output is full range; 1 << 16 is 1.0 for contrast and saturation.
  sws_setColorspaceDetails(d.sws, coefficients, 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  const int row = w * 4;
  out->assign(static_cast<std::size_t>(row) * h, 0);
  std::uint8_t* planes[4] = {out->data(), nullptr, nullptr, nullptr};
  int pitches[4] = {row, 0, 0, 0};
  if (sws_scale(d.sws, f->data, f->linesize, 0, h, planes, pitches) != h) return false;
  if (bottom_up) {
    std::vector<std::uint8_t> swap(static_cast<std::size_t>(row));
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::uint8_t* a = out->data() + static_cast<std::size_t>(top) * row;
      std::uint8_t* b = out->data() + static_cast<std::size_t>(bottom) * row;
      std::memcpy(swap.data(), a, swap.size());
      std::memcpy(a, b, swap.size());
      std::memcpy(b, swap.data(), swap.size());
    }
  }
  for (std::size_t i = 3; i < out->size(); i += 4) (*out)[i] = 255;
  return true;
}

}  // namespace txmovie
