/*
 * Makes Ogg streams in memory. One writer encodes generated Theora frames, with a Vorbis tone when
 * an audio rate is given; the other only wraps ready packets. In both, packets enter an
 * ogg_stream_state and leave as pages, with a flush wherever a page has to end early. Each
 * generated frame carries its number in its luma, so a test can tell from decoded output which
 * frame it got.
 */
#include "tools/ogg_theora_writer.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

namespace torvex::testing {
namespace {

// The page points into the stream's own storage, which later calls may overwrite, so header and
// body are copied at once.
void Append(std::vector<std::uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// Forces out partly filled pages too, which ends the current page at this point.
void FlushAll(ogg_stream_state* os, std::vector<std::uint8_t>* out) {
  ogg_page page;
  while (ogg_stream_flush(os, &page) != 0) Append(out, page);
}

// Takes only the pages libogg considers ready; the rest stays buffered until a later call or
// flush.
void PageOutAll(ogg_stream_state* os, std::vector<std::uint8_t>* out) {
  ogg_page page;
  while (ogg_stream_pageout(os, &page) != 0) Append(out, page);
}

}  // namespace

// Draws sixteen 16 x 16 blocks side by side, bit 0 leftmost, so the plane needs at least 256
// columns and 16 rows. Number 5 makes blocks 0 and 2 bright. Bits above 15 are lost.
void DrawFrameNumber(int number, std::uint8_t* luma, int stride) {
  for (int bit = 0; bit < 16; ++bit) {
    const std::uint8_t value = ((number >> bit) & 1) ? 235 : 16;
    for (int r = 0; r < 16; ++r) std::memset(luma + r * stride + bit * 16, value, 16);
  }
}

// Averages the inner 8 x 8 samples (64) of each block, keeping clear of edges that lossy coding
// smears. The threshold 125 lies about midway between the drawn values 16 and 235.
int ReadFrameNumber(const std::uint8_t* luma, int stride) {
  int number = 0;
  for (int bit = 0; bit < 16; ++bit) {
    int sum = 0;
    for (int r = 4; r < 12; ++r) {
      for (int c = 4; c < 12; ++c) sum += luma[r * stride + bit * 16 + c];
    }
    if (sum / 64 > 125) number |= 1 << bit;
  }
  return number;
}

std::vector<std::uint8_t> WriteOggTheoraMovie(const OggTheoraMovie& m) {
  std::vector<std::uint8_t> out;
  th_info info;
  th_info_init(&info);
  // Theora codes whole 16 x 16 macroblocks, so the frame is rounded up, 250 to 256, while the
  // picture size keeps the real dimensions.
  info.frame_width = static_cast<ogg_uint32_t>((m.width + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((m.height + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(m.width);
  info.pic_height = static_cast<ogg_uint32_t>(m.height);
  info.fps_numerator = static_cast<ogg_uint32_t>(m.fpsNum);
  info.fps_denominator = static_cast<ogg_uint32_t>(m.fpsDen);
  info.aspect_numerator = info.aspect_denominator = 1;
  info.pixel_fmt = TH_PF_420;
  info.quality = 48;
  info.keyframe_granule_shift = m.granuleShift;
  th_enc_ctx* enc = th_encode_alloc(&info);
  if (enc == nullptr) return out;
  // Keyframes every 16 frames, so a movie of a few seconds has several.
  ogg_uint32_t keyInterval = 16;
  th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyInterval, sizeof keyInterval);
  th_comment tc;
  th_comment_init(&tc);
  ogg_stream_state vos;
  ogg_stream_init(&vos, 0x1234);
  ogg_packet op;
  std::vector<ogg_packet> theoraHeaders;
  std::vector<std::vector<std::uint8_t>> headerBytes;
  // The encoder owns the packet memory and may reuse it on the next call, so the bytes are copied
  // here and the saved packets are pointed at the copies below.
  while (th_encode_flushheader(enc, &tc, &op) > 0) {
    headerBytes.emplace_back(op.packet, op.packet + op.bytes);
    theoraHeaders.push_back(op);
  }
  for (std::size_t i = 0; i < theoraHeaders.size(); ++i) {
    theoraHeaders[i].packet = headerBytes[i].data();
  }

  const bool audio = m.audioRate > 0;
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state aos;
  if (audio) {
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, m.audioChannels, m.audioRate, 0.3f);
    vorbis_comment_init(&vc);
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    // The serial number must differ from the video stream's, as it is what separates the
    // interleaved pages.
    ogg_stream_init(&aos, 0x5678);
  }
  // Beginning-of-stream pages first: the Theora one, then the Vorbis one.
  ogg_stream_packetin(&vos, &theoraHeaders[0]);
  FlushAll(&vos, &out);
  if (audio) {
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    // The identification header has to sit alone on its page; the comment and setup headers may
    // share pages.
    ogg_stream_packetin(&aos, &h0);
    FlushAll(&aos, &out);
    ogg_stream_packetin(&aos, &h1);
    ogg_stream_packetin(&aos, &h2);
  }
  for (std::size_t i = 1; i < theoraHeaders.size(); ++i) ogg_stream_packetin(&vos, &theoraHeaders[i]);
  // Ends the header pages, so that the first data packet of each stream begins on a fresh page.
  FlushAll(&vos, &out);
  if (audio) FlushAll(&aos, &out);

  const int fw = static_cast<int>(info.frame_width);
  const int fh = static_cast<int>(info.frame_height);
  std::vector<std::uint8_t> y(static_cast<std::size_t>(fw) * fh), cb(static_cast<std::size_t>(fw / 2) * (fh / 2)),
      cr(cb.size());
  // The division truncates: 44100 Hz at 30000/1001 fps gives 1471 samples instead of 1471.47, so
  // the sound ends slightly before the picture.
  const long samplesPerFrame = audio ? static_cast<long>(static_cast<long long>(m.audioRate) * m.fpsDen / m.fpsNum) : 0;
  long sampleIndex = 0;
  for (int n = 0; n < m.frames; ++n) {
    // A texture moving by two samples a frame below the number, so every
    // frame has data and most are delta frames.
    for (int r = 16; r < fh; ++r) {
      for (int c = 0; c < fw; ++c) {
        // Column c of frame n hashes like column c + 2 of the frame before, which moves the
        // texture left. The resulting luma stays within 60 to 187.
        std::uint32_t h = static_cast<std::uint32_t>(r * 7919 + (c + 2 * n) * 104729);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        y[static_cast<std::size_t>(r) * fw + c] = static_cast<std::uint8_t>(60 + ((h >> 15) & 0x7F));
      }
    }
    // Resets the top band to flat grey before the number is drawn over its first 256 columns.
    for (int r = 0; r < 16; ++r) std::memset(y.data() + static_cast<std::size_t>(r) * fw, 90, static_cast<std::size_t>(fw));
    std::memset(cb.data(), 128, cb.size());
    std::memset(cr.data(), 128, cr.size());
    DrawFrameNumber(n, y.data(), fw);
    th_ycbcr_buffer buf;
    buf[0] = {fw, fh, fw, y.data()};
    buf[1] = {fw / 2, fh / 2, fw / 2, cb.data()};
    buf[2] = {fw / 2, fh / 2, fw / 2, cr.data()};
    // The packets of each frame are drained before the next one is submitted; the last-frame flag
    // puts the end-of-stream mark on the final packet.
    th_encode_ycbcr_in(enc, buf);
    while (th_encode_packetout(enc, n == m.frames - 1, &op) > 0) ogg_stream_packetin(&vos, &op);
    PageOutAll(&vos, &out);
    if (audio) {
      float** pcm = vorbis_analysis_buffer(&vd, static_cast<int>(samplesPerFrame));
      for (long i = 0; i < samplesPerFrame; ++i, ++sampleIndex) {
        // The sample index runs on across frames, so the tone has no phase jump at frame borders.
        // Channels after the first get half the amplitude.
        const float s = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * sampleIndex / m.audioRate));
        for (int c = 0; c < m.audioChannels; ++c) pcm[c][i] = s * (c == 0 ? 1.0f : 0.5f);
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(samplesPerFrame));
      // A write of zero samples tells Vorbis the input has ended, so it releases the remaining
      // blocks and marks the last packet. It has to follow the final real samples.
      if (n == m.frames - 1) vorbis_analysis_wrote(&vd, 0);
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet ap;
        while (vorbis_bitrate_flushpacket(&vd, &ap) == 1) ogg_stream_packetin(&aos, &ap);
      }
      PageOutAll(&aos, &out);
    }
  }
  FlushAll(&vos, &out);
  if (audio) {
    FlushAll(&aos, &out);
    ogg_stream_clear(&aos);
    // The block and the analysis state are cleared before the vorbis_info they were set up from.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
  ogg_stream_clear(&vos);
  th_comment_clear(&tc);
  th_encode_free(enc);
  th_info_clear(&info);
  return out;
}

// Needs a granule position for each data packet, as granules is indexed alongside packets. Without
// data packets the stream has no end mark.
std::vector<std::uint8_t> WrapTheoraPackets(const std::vector<std::vector<std::uint8_t>>& headers,
                                            const std::vector<std::vector<std::uint8_t>>& packets,
                                            const std::vector<std::int64_t>& granules, int serial) {
  std::vector<std::uint8_t> out;
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::int64_t packetno = 0;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    ogg_packet op{};
    // The cast only satisfies the C interface: libogg copies the bytes and does not write to them.
    op.packet = const_cast<unsigned char*>(headers[i].data());
    op.bytes = static_cast<long>(headers[i].size());
    op.b_o_s = i == 0;
    op.granulepos = 0;
    op.packetno = packetno++;
    ogg_stream_packetin(&os, &op);
    // The first header carries the beginning-of-stream mark and must have a page to itself.
    if (i == 0) FlushAll(&os, &out);
  }
  FlushAll(&os, &out);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(packets[i].data());
    op.bytes = static_cast<long>(packets[i].size());
    op.e_o_s = i + 1 == packets.size();
    op.granulepos = granules[i];
    // Numbering continues from the headers: after three of them the first data packet is number 3.
    op.packetno = packetno++;
    ogg_stream_packetin(&os, &op);
    PageOutAll(&os, &out);
  }
  FlushAll(&os, &out);
  ogg_stream_clear(&os);
  return out;
}

}  // namespace torvex::testing
