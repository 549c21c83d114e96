// The TheoraEncoder_* exports: a libtheora encoder behind an opaque handle.
// Nothing is logged; failures are results. One handle per thread at a time.
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "plugin/include/veltheora.h"

#define VELTHEORA_EXPORT __attribute__((visibility("default")))

namespace {

// Allocated with calloc and released with free, so it must stay a plain C structure without
// constructors. The context is built from info, and info also supplies the plane sizes for every
// frame.
struct TheoraEncoder {
  th_info info;
  th_comment comment;
  th_enc_ctx* context;
};

// Asks for at least one byte, so that null means a failed allocation and not an empty input. The
// copy comes from malloc and is the caller's to release through TheoraEncoder_FreeBuffer.
std::uint8_t* CopyBuffer(const unsigned char* data, long length) {
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(length > 0 ? static_cast<std::size_t>(length) : 1));
  if (buffer != nullptr && length > 0) std::memcpy(buffer, data, static_cast<std::size_t>(length));
  return buffer;
}

/// Hands out one packet; 0 when allocating the copy fails.
int32_t ReturnPacket(const ogg_packet& op, uint8_t** packet, int32_t* packetLen, int64_t* granule) {
  // An empty packet is still a success: the caller gets a null pointer, length 0 and the result 1.
  std::uint8_t* copy = nullptr;
  if (op.bytes > 0) {
    copy = CopyBuffer(op.packet, op.bytes);
    if (copy == nullptr) return 0;
  }
  *packetLen = static_cast<int32_t>(op.bytes);
  *packet = copy;
  // The granule position is optional; packet and length are not.
  if (granule != nullptr) *granule = op.granulepos;
  return 1;
}

int32_t PacketOut(void* handle, int last, uint8_t** packet, int32_t* packetLen, int64_t* granule) {
  if (handle == nullptr || packet == nullptr || packetLen == nullptr) return 0;
  auto* enc = static_cast<TheoraEncoder*>(handle);
  ogg_packet op;
  // Zero (nothing ready) and negative (error) results both become 0, and the output arguments are
  // then left untouched. The packet's bytes belong to the encoder, which is why ReturnPacket
  // copies them.
  if (th_encode_packetout(enc->context, last, &op) <= 0) return 0;
  return ReturnPacket(op, packet, packetLen, granule);
}

/// Copies the picture into a frame-sized plane, repeating the last row and
/// column into the padding.
void PadPlane(const uint8_t* src, int32_t srcStride, int pw, int ph, int fw, int fh, std::vector<uint8_t>* dst) {
  // Needs pw and ph of at least 1 and a frame no smaller than the picture; otherwise the last
  // sample does not exist or the padding length goes negative.
  dst->assign(static_cast<std::size_t>(fw) * fh, 0);
  for (int r = 0; r < fh; ++r) {
    // Rows past the picture reuse its last one: with ph = 10 and fh = 16, rows 10 to 15 read row
    // 9. The offset is signed, so a negative stride walks upwards in memory.
    const uint8_t* row = src + static_cast<std::ptrdiff_t>(std::min(r, ph - 1)) * srcStride;
    uint8_t* out = dst->data() + static_cast<std::size_t>(r) * fw;
    std::memcpy(out, row, static_cast<std::size_t>(pw));
    std::memset(out + pw, row[pw - 1], static_cast<std::size_t>(fw - pw));
  }
}

}  // namespace

extern "C" {

VELTHEORA_EXPORT void* TheoraEncoder_Create(int32_t width, int32_t height, int32_t fpsNum, int32_t fpsDen,
                                            int32_t quality) {
  // Pictures below 2 x 2 have no last chroma sample to repeat; negative
  // sizes would wrap in libtheora's unsigned fields.
  if (width < 2 || height < 2 || width > 1048560 || height > 1048560) return nullptr;
  // Zeroed memory, so the fields hold defined values before the init calls.
  auto* enc = static_cast<TheoraEncoder*>(std::calloc(1, sizeof(TheoraEncoder)));
  if (enc == nullptr) return nullptr;
  th_info_init(&enc->info);
  // The coded frame must be a multiple of 16 in both directions, the picture need not be: 1920 x
  // 1080 is coded as 1920 x 1088. The upper limit above is itself a multiple of 16, so rounding
  // does not pass it.
  enc->info.frame_width = (static_cast<uint32_t>(width) + 15u) & ~15u;
  enc->info.frame_height = (static_cast<uint32_t>(height) + 15u) & ~15u;
  enc->info.pic_width = static_cast<uint32_t>(width);
  enc->info.pic_height = static_cast<uint32_t>(height);
  enc->info.pic_x = 0;
  enc->info.pic_y = 0;
  enc->info.fps_numerator = static_cast<uint32_t>(fpsNum);
  enc->info.fps_denominator = static_cast<uint32_t>(fpsDen);
  enc->info.aspect_numerator = 1;
  enc->info.aspect_denominator = 1;
  enc->info.colorspace = TH_CS_UNSPECIFIED;
  enc->info.pixel_fmt = TH_PF_420;
  // A bitrate of 0 selects constant quality; the real value is set through the control call once
  // the context exists.
  enc->info.target_bitrate = 0;
  enc->info.quality = 0;
  th_comment_init(&enc->comment);
  enc->context = th_encode_alloc(&enc->info);
  // Undoes the steps so far by hand, since Destroy expects a handle with a live context.
  if (enc->context == nullptr) {
    th_comment_clear(&enc->comment);
    th_info_clear(&enc->info);
    std::free(enc);
    return nullptr;
  }
  int q = quality;
  th_encode_ctl(enc->context, TH_ENCCTL_SET_QUALITY, &q, sizeof q);
  // No rate flags: libtheora's default would allow it to drop frames, and the caller expects its
  // frames to be coded.
  int flags = 0;
  th_encode_ctl(enc->context, TH_ENCCTL_SET_RATE_FLAGS, &flags, sizeof flags);
  return enc;
}

VELTHEORA_EXPORT void TheoraEncoder_Destroy(void* handle) {
  if (handle == nullptr) return;
  auto* enc = static_cast<TheoraEncoder*>(handle);
  // The context goes first, then the records it was built from, and the block that holds them
  // last.
  th_encode_free(enc->context);
  th_comment_clear(&enc->comment);
  th_info_clear(&enc->info);
  std::free(enc);
}

VELTHEORA_EXPORT int32_t TheoraEncoder_GetHeaders(void* handle, uint8_t** ident, int32_t* identLen,
                                                  uint8_t** comment, int32_t* commentLen, uint8_t** setup,
                                                  int32_t* setupLen) {
  if (handle == nullptr || ident == nullptr || identLen == nullptr || comment == nullptr || commentLen == nullptr ||
      setup == nullptr || setupLen == nullptr) {
    return 0;
  }
  auto* enc = static_cast<TheoraEncoder*>(handle);
  uint8_t** buffers[3] = {ident, comment, setup};
  int32_t* lengths[3] = {identLen, commentLen, setupLen};
  // Cleared before anything can fail, so the cleanup at the end may free all three slots, filled
  // or not.
  for (int i = 0; i < 3; ++i) {
    *buffers[i] = nullptr;
    *lengths[i] = 0;
  }
  int copied = 0;
  bool ok = true;
  ogg_packet op;
  // The library returns one header per call, in the order identification, comment, setup, which is
  // the order of the buffers array. Its packet memory is reused by later calls, so the bytes are
  // copied at once. Headers are to be taken before the first frame is encoded.
  while (th_encode_flushheader(enc->context, &enc->comment, &op) > 0) {
    if (copied == 3) break;
    std::uint8_t* copy = CopyBuffer(op.packet, op.bytes);
    if (copy == nullptr) {
      ok = false;
      break;
    }
    *buffers[copied] = copy;
    *lengths[copied] = static_cast<int32_t>(op.bytes);
    ++copied;
  }
  // All three or none: a partial set is freed and the outputs are reset, so after a 0 the caller
  // has nothing to release.
  if (copied == 3 && ok) return 1;
  for (int i = 0; i < 3; ++i) {
    std::free(*buffers[i]);
    *buffers[i] = nullptr;
    *lengths[i] = 0;
  }
  return 0;
}

VELTHEORA_EXPORT int32_t TheoraEncoder_EncodeFrame(void* handle, const uint8_t* y, int32_t yStride,
                                                   const uint8_t* cb, int32_t cbStride, const uint8_t* cr,
                                                   int32_t crStride, uint8_t** packet, int32_t* packetLen,
                                                   int64_t* granule) {
  if (handle == nullptr || y == nullptr || cb == nullptr || cr == nullptr || packet == nullptr ||
      packetLen == nullptr) {
    return 0;
  }
  auto* enc = static_cast<TheoraEncoder*>(handle);
  const int pw = static_cast<int>(enc->info.pic_width);
  const int ph = static_cast<int>(enc->info.pic_height);
  const int fw = static_cast<int>(enc->info.frame_width);
  const int fh = static_cast<int>(enc->info.frame_height);
  std::vector<uint8_t> planes[3];
  // An allocation failure must not leave a C function as an exception, so it turns into the result
  // 0.
  try {
    PadPlane(y, yStride, pw, ph, fw, fh, &planes[0]);
    // 4:2:0 chroma has half the size in both directions, rounded down for odd pictures: a width of
    // 5 gives 2 chroma columns, and the second is repeated up to the 8 of a 16-wide frame.
    PadPlane(cb, cbStride, pw / 2, ph / 2, fw / 2, fh / 2, &planes[1]);
    PadPlane(cr, crStride, pw / 2, ph / 2, fw / 2, fh / 2, &planes[2]);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // The descriptors point into planes, which has to outlive the encode call.
  th_ycbcr_buffer buffer;
  buffer[0] = {fw, fh, fw, planes[0].data()};
  buffer[1] = {fw / 2, fh / 2, fw / 2, planes[1].data()};
  buffer[2] = {fw / 2, fh / 2, fw / 2, planes[2].data()};
  if (th_encode_ycbcr_in(enc->context, buffer) < 0) return 0;
  // Takes at most one packet. The result is also 0 when the frame was accepted but no packet is
  // ready; PollPacket fetches further ones.
  return PacketOut(handle, 0, packet, packetLen, granule);
}

VELTHEORA_EXPORT int32_t TheoraEncoder_Flush(void* handle, uint8_t** packet, int32_t* packetLen, int64_t* granule) {
  // The last flag tells the encoder that no more frames follow, so that it can mark the end of the
  // stream. Returns 0 when no packet is pending.
  return PacketOut(handle, 1, packet, packetLen, granule);
}

VELTHEORA_EXPORT int32_t TheoraEncoder_Finish(void* handle, uint8_t** buffer, int32_t* length) {
  if (handle == nullptr || buffer == nullptr || length == nullptr) return 0;
  // Produces a single zero byte and does not touch the encoder. The byte is allocated, so the
  // caller has to free it like a packet.
  auto* marker = static_cast<std::uint8_t*>(std::malloc(1));
  if (marker == nullptr) return 0;
  marker[0] = 0;
  *buffer = marker;
  *length = 1;
  return 1;
}

// Buffers from this library must come back here, so that the same C runtime allocates and frees
// them; null is accepted.
VELTHEORA_EXPORT void TheoraEncoder_FreeBuffer(uint8_t* buffer) { std::free(buffer); }

VELTHEORA_EXPORT int32_t TheoraEncoder_GetGranuleShift(void* handle) {
  if (handle == nullptr) return -1;
  int value = 0;
  // A result other than 0 from the control call reads as -1, the same as a null handle.
  if (th_encode_ctl(static_cast<TheoraEncoder*>(handle)->context, 0x40002, &value, sizeof value) == 0) return value;
  return -1;
}

VELTHEORA_EXPORT const char* TheoraEncoder_GetVersion(void) { return "veltheora encoder 1.1.0.0"; }

}  // extern "C"

// Exported only under its C++ (decorated) name, which encodes the signature:
// int (void*, unsigned char**, int*, long long*).
VELTHEORA_EXPORT int TheoraEncoder_PollPacket(void* handle, unsigned char** packet, int* packetLen,
                                              long long* granule) {
  // The cast below needs equal sizes, since int64_t may be long, a distinct type from long long.
  static_assert(sizeof(long long) == sizeof(int64_t));
  return PacketOut(handle, 0, packet, packetLen, reinterpret_cast<int64_t*>(granule));
}
