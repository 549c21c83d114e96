// C interface of the Theora video library veltheora (libveltheora.so): the
// encoder. Buffers it hands out are freed only with TheoraEncoder_FreeBuffer.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Null when libtheora rejects the parameters.
void* TheoraEncoder_Create(int32_t width, int32_t height, int32_t fpsNum, int32_t fpsDen, int32_t quality);
void TheoraEncoder_Destroy(void* handle);
/// 1 with the identification, comment and setup headers; only before the first frame.
int32_t TheoraEncoder_GetHeaders(void* handle, uint8_t** ident, int32_t* identLen, uint8_t** comment,
                                 int32_t* commentLen, uint8_t** setup, int32_t* setupLen);
/// Encodes one 4:2:0 frame of the picture size; 1 with its packet.
int32_t TheoraEncoder_EncodeFrame(void* handle, const uint8_t* y, int32_t yStride, const uint8_t* cb,
                                  int32_t cbStride, const uint8_t* cr, int32_t crStride, uint8_t** packet,
                                  int32_t* packetLen, int64_t* granule);
int32_t TheoraEncoder_Flush(void* handle, uint8_t** packet, int32_t* packetLen, int64_t* granule);
int32_t TheoraEncoder_Finish(void* handle, uint8_t** buffer, int32_t* length);
void TheoraEncoder_FreeBuffer(uint8_t* buffer);
int32_t TheoraEncoder_GetGranuleShift(void* handle);
const char* TheoraEncoder_GetVersion(void);

#ifdef __cplusplus
}
#endif

/// TheoraEncoder_PollPacket is exported only under its C++ (decorated) name:
/// int (void* handle, unsigned char** packet, int* packetLen, long long* granule).
#define VELTHEORA_POLL_PACKET_SYMBOL "_Z24TheoraEncoder_PollPacketPvPPhPiPx"
typedef int (*TheoraEncoderPollPacketFn)(void* handle, unsigned char** packet, int* packetLen, long long* granule);
