// The TheoraEncoder_* exports through dlopen of the built library: headers,
// frame padding, packets that our decoder, ffmpeg and oggz-validate accept.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/include/veltheora.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

// Opens the built library for a test, binds its encoder exports to function pointers and drives
// them in the order a caller must keep: create, headers, frames, finish, destroy. Packets and
// headers come back as buffers that the tests copy into vectors or read in place and then give
// back through the library's own free call. The movie test and the padding test wrap the copies as
// an Ogg file and send it through the demuxer and decoder. What comes out is compared with what
// was drawn into the source planes.
class EncoderExports : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(VELTHEORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks lib_ for null.
    ASSERT_NE(lib_, nullptr) << dlerror();
    create = Sym<decltype(create)>("TheoraEncoder_Create");
    destroy = Sym<decltype(destroy)>("TheoraEncoder_Destroy");
    headers = Sym<decltype(headers)>("TheoraEncoder_GetHeaders");
    encode = Sym<decltype(encode)>("TheoraEncoder_EncodeFrame");
    flush = Sym<decltype(flush)>("TheoraEncoder_Flush");
    finish = Sym<decltype(finish)>("TheoraEncoder_Finish");
    freeBuffer = Sym<decltype(freeBuffer)>("TheoraEncoder_FreeBuffer");
    shift = Sym<decltype(shift)>("TheoraEncoder_GetGranuleShift");
    version = Sym<decltype(version)>("TheoraEncoder_GetVersion");
    // The poll export takes its name and its function type from the public header, not from
    // decltype of a declared function like the others.
    poll = Sym<TheoraEncoderPollPacketFn>(VELTHEORA_POLL_PACKET_SYMBOL);
  }
  void TearDown() override {
    if (lib_ != nullptr) dlclose(lib_);
  }
  template <typename T>
  T Sym(const char* name) {
    void* p = dlsym(lib_, name);
    // An ASSERT cannot be used in a function that returns a value, so a missing symbol is recorded
    // as a failure and the caller gets null.
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<T>(p);
  }

  /// The three header packets as copies; empty when they are refused.
  std::vector<std::vector<std::uint8_t>> TakeHeaders(void* enc) {
    std::uint8_t* h[3] = {};
    std::int32_t hl[3] = {};
    std::vector<std::vector<std::uint8_t>> out;
    // A refusal leaves the result empty, so callers check for a size of 3 before they use it.
    if (headers(enc, &h[0], &hl[0], &h[1], &hl[1], &h[2], &hl[2]) != 1) return out;
    for (int i = 0; i < 3; ++i) {
      // Copied before the buffer is freed, so the headers stay usable after the encoder is
      // destroyed and the library's memory is returned.
      out.emplace_back(h[i], h[i] + hl[i]);
      freeBuffer(h[i]);
    }
    return out;
  }

  void* lib_ = nullptr;
  // The pointer types follow the header's declarations, so a changed signature reaches the calls
  // below at compile time. decltype does not evaluate its operand, so no link against the library
  // is needed.
  decltype(&TheoraEncoder_Create) create = nullptr;
  decltype(&TheoraEncoder_Destroy) destroy = nullptr;
  decltype(&TheoraEncoder_GetHeaders) headers = nullptr;
  decltype(&TheoraEncoder_EncodeFrame) encode = nullptr;
  decltype(&TheoraEncoder_Flush) flush = nullptr;
  decltype(&TheoraEncoder_Finish) finish = nullptr;
  decltype(&TheoraEncoder_FreeBuffer) freeBuffer = nullptr;
  decltype(&TheoraEncoder_GetGranuleShift) shift = nullptr;
  decltype(&TheoraEncoder_GetVersion) version = nullptr;
  TheoraEncoderPollPacketFn poll = nullptr;
};

/// Parses the identification header.
th_info ParseIdent(const std::uint8_t* data, int length) {
  th_info info;
  th_info_init(&info);
  th_comment tc;
  th_comment_init(&tc);
  th_setup_info* setup = nullptr;
  ogg_packet op{};
  op.packet = const_cast<std::uint8_t*>(data);
  op.bytes = length;
  // libtheora accepts an identification header only from a packet marked as the beginning of the
  // stream.
  op.b_o_s = 1;
  // A positive result means a header was consumed. Only the setup header allocates the setup
  // record, so it is still null here and needs no release.
  EXPECT_GT(th_decode_headerin(&info, &tc, &setup, &op), 0);
  th_comment_clear(&tc);
  return info;
}

TEST_F(EncoderExports, HeadersVersionFinishAndRejectedArguments) {
  EXPECT_STREQ(version(), "veltheora encoder 1.1.0.0");
  EXPECT_EQ(shift(nullptr), -1);
  // Neither side is a multiple of 16, so the coded frame is rounded up to whole macroblocks: 321
  // becomes 21 * 16 = 336 and 241 becomes 16 * 16 = 256. The picture size checked below stays 321
  // x 241.
  void* enc = create(321, 241, 30, 1, 40);
  ASSERT_NE(enc, nullptr);
  std::uint8_t *id = nullptr, *cm = nullptr, *st = nullptr;
  std::int32_t idLen = 0, cmLen = 0, stLen = 0;
  // The missing output pointer is refused without using up the single delivery of the headers: the
  // complete call that follows still succeeds.
  EXPECT_EQ(headers(enc, &id, &idLen, &cm, &cmLen, nullptr, &stLen), 0);
  ASSERT_EQ(headers(enc, &id, &idLen, &cm, &cmLen, &st, &stLen), 1);
  ASSERT_GE(idLen, 7);
  EXPECT_EQ(id[0], 0x80);
  EXPECT_EQ(std::memcmp(id + 1, "theora", 6), 0);
  EXPECT_EQ(cm[0], 0x81);
  EXPECT_EQ(st[0], 0x82);
  const th_info info = ParseIdent(id, idLen);
  EXPECT_EQ(info.frame_width, 336u);
  EXPECT_EQ(info.frame_height, 256u);
  EXPECT_EQ(info.pic_width, 321u);
  EXPECT_EQ(info.pic_height, 241u);
  EXPECT_EQ(info.pic_x, 0u);
  EXPECT_EQ(info.keyframe_granule_shift, 6);
  freeBuffer(id);
  freeBuffer(cm);
  freeBuffer(st);
  // Headers come only once.
  EXPECT_EQ(headers(enc, &id, &idLen, &cm, &cmLen, &st, &stLen), 0);
  // The variable still held the address of a freed buffer, so null here shows that the refused
  // call cleared it.
  EXPECT_EQ(id, nullptr);

  std::vector<std::uint8_t> y(321 * 241, 100), c(160 * 120, 128);
  std::uint8_t* packet = nullptr;
  std::int32_t length = 0;
  // A missing chroma plane and then a missing length pointer are refused. The granule pointer is
  // optional: the accepted call passes null for it too.
  EXPECT_EQ(encode(enc, y.data(), 321, c.data(), 160, nullptr, 160, &packet, &length, nullptr), 0);
  EXPECT_EQ(encode(enc, y.data(), 321, c.data(), 160, c.data(), 160, &packet, nullptr, nullptr), 0);
  ASSERT_EQ(encode(enc, y.data(), 321, c.data(), 160, c.data(), 160, &packet, &length, nullptr), 1);
  EXPECT_GT(length, 0);
  freeBuffer(packet);
  // Nothing waits after the frame's packet.
  packet = reinterpret_cast<std::uint8_t*>(0x1);
  // The marker address is never dereferenced. It shows that an empty poll leaves the output
  // pointer as it was, unlike the refused header call above.
  EXPECT_EQ(poll(enc, &packet, &length, nullptr), 0);
  EXPECT_EQ(packet, reinterpret_cast<std::uint8_t*>(0x1));

  ASSERT_EQ(finish(enc, &packet, &length), 1);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(packet[0], 0);
  freeBuffer(packet);
  // libtheora answers TH_EIMPL for the request code, so the shift is unknown.
  EXPECT_EQ(shift(enc), -1);
  destroy(enc);
  destroy(nullptr);
  EXPECT_EQ(create(1, 1, 30, 1, 40), nullptr);
  EXPECT_EQ(create(-320, 240, 30, 1, 40), nullptr);
}

TEST_F(EncoderExports, EncodedMovieDecodesAndValidates) {
  constexpr int kFrames = 40;
  void* enc = create(320, 240, 30, 1, 40);
  ASSERT_NE(enc, nullptr);
  const std::vector<std::vector<std::uint8_t>> hdrs = TakeHeaders(enc);
  ASSERT_EQ(hdrs.size(), 3u);
  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<std::int64_t> granules;
  // Strided source planes: the encoder must honour the strides.
  const int yStride = 336, cStride = 170;
  std::vector<std::uint8_t> y(static_cast<std::size_t>(yStride) * 240, 90), c(static_cast<std::size_t>(cStride) * 120, 128);
  for (int n = 0; n < kFrames; ++n) {
    torvex::testing::DrawFrameNumber(n, y.data(), yStride);
    std::uint8_t* packet = nullptr;
    std::int32_t length = 0;
    std::int64_t granule = -1;
    // Every frame must yield its packet in the same call, which keeps packets and granules paired
    // by index.
    ASSERT_EQ(encode(enc, y.data(), yStride, c.data(), cStride, c.data(), cStride, &packet, &length, &granule), 1);
    packets.emplace_back(packet, packet + length);
    granules.push_back(granule);
    freeBuffer(packet);
  }
  destroy(enc);
  // Keyframe-and-offset granules with shift 6 (bitstream 3.2.1 counts from 1).
  EXPECT_EQ(granules[0], 1 << 6);
  EXPECT_EQ(granules[1], (1 << 6) | 1);

  TempDir dir;
  const std::string path = dir.File("encoded.ogv");
  WriteBytes(path, torvex::testing::WrapTheoraPackets(hdrs, packets, granules, 77));
  std::unique_ptr<OpenedMovie> opened;
  std::vector<DecodedFrame> frames;
  ASSERT_TRUE(DecodeAllFrames(path, 0, 0, &frames, &opened));
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
  for (int n = 0; n < kFrames; ++n) EXPECT_EQ(frames[n].number, n);

  // The outside tools are optional. Where one is not installed its check is left out, and the test
  // rests on the decode above.
  if (HaveTool("oggz-validate")) {
    EXPECT_EQ(RunTool({"oggz-validate", path}), 0);
  }
  if (HaveTool("ffmpeg")) {
    const std::string raw = dir.File("encoded.gray");
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", raw}), 0);
    const std::vector<std::uint8_t> gray = ReadBytes(raw);
    // Gray output has one byte per pixel, so 40 frames give 40 * 76800 = 3072000 bytes. A dropped
    // or doubled frame would change that size, and the last frame would not start at 39 * 76800.
    ASSERT_EQ(gray.size(), static_cast<std::size_t>(kFrames) * 320 * 240);
    EXPECT_EQ(torvex::testing::ReadFrameNumber(gray.data() + 39u * 320 * 240, 320), 39);
  }
}

TEST_F(EncoderExports, PaddingRepeatsTheLastRowAndColumn) {
  // A 18 x 18 picture in a 32 x 32 frame: the last column holds 200, the
  // last row 30; the decoded frame carries them into the padding.
  void* enc = create(18, 18, 30, 1, 63);
  ASSERT_NE(enc, nullptr);
  const std::vector<std::vector<std::uint8_t>> hdrs = TakeHeaders(enc);
  ASSERT_EQ(hdrs.size(), 3u);
  std::vector<std::uint8_t> y(18 * 18, 100), c(9 * 9, 128);
  for (int r = 0; r < 18; ++r) y[r * 18 + 17] = 200;
  // This loop must run second: the shared corner pixel ends as 30, so the padding below the
  // picture has one value all along the last row. Row 5, which is checked for 200, is not touched
  // by it.
  for (int col = 0; col < 18; ++col) y[17 * 18 + col] = 30;
  std::uint8_t* packet = nullptr;
  std::int32_t length = 0;
  std::int64_t granule = 0;
  ASSERT_EQ(encode(enc, y.data(), 18, c.data(), 9, c.data(), 9, &packet, &length, &granule), 1);
  std::vector<std::vector<std::uint8_t>> packets{{packet, packet + length}};
  freeBuffer(packet);
  destroy(enc);
  TempDir dir;
  const std::string path = dir.File("pad.ogv");
  WriteBytes(path, torvex::testing::WrapTheoraPackets(hdrs, packets, {granule}, 5));
  OpenedMovie opened;
  ASSERT_TRUE(opened.Open(path));
  ogg_packet op{};
  ASSERT_TRUE(opened.demuxer.ReadVideoPacket(&opened.stream, &op));
  th_ycbcr_buffer buffer;
  double pts = 0;
  ASSERT_TRUE(opened.decoder.DecodePacket(op, &buffer, &pts));
  // The decoder hands out the whole coded frame and not the cropped picture; otherwise the padding
  // samples below would lie outside the plane.
  ASSERT_EQ(buffer[0].width, 32);
  // Row 5: the padding after column 17 is close to 200 (lossy coding).
  EXPECT_NEAR(buffer[0].data[5 * buffer[0].stride + 28], 200, 12);
  // Row 28 (padding below the picture) repeats the last row.
  EXPECT_NEAR(buffer[0].data[28 * buffer[0].stride + 5], 30, 12);
}

}  // namespace
}  // namespace veltheora::test
