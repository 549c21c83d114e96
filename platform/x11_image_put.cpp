/*
 * Copies changed rectangles of a 32-bit picture into an X window, through a System V shared-memory
 * segment or inside PutImage requests. Create first checks that the window takes the pixel format.
 * Put copies the caller's pixels, while SharedPixels and PutShared let the caller draw straight
 * into the segment and skip that copy. Both routes share one segment and one pending reply, which
 * is awaited before the segment is written again. When a segment cannot be set up, shared memory
 * stays off for the rest of the object's life and Put goes on with requests.
 */
#include "platform/x11_image_put.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace torvex {
namespace {

// The window's depth when its pixels are 32-bit B, G, R, X in memory; 0 otherwise.
std::uint8_t BgrxDepth(xcb_connection_t* c, xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  // A reply is null when the window is gone or the connection broke. The depth then stays 0, and
  // freeing a null reply does nothing.
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  std::uint8_t depth = 0;
  if (geometry != nullptr && attributes != nullptr && (geometry->depth == 24 || geometry->depth == 32)) {
    bool four_bytes = false;
    // Depth counts the used bits only: a server may store depth 24 in 24 or 32 bits per pixel, and
    // the copies below need 4 bytes.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
      if (f.data->depth == geometry->depth) four_bytes = f.data->bits_per_pixel == 32;
    }
    bool bgr = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s)) {
      for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
          if (v.data->visual_id != attributes->visual) continue;
          // Masks apply to the pixel as a number. With the least significant byte first, 0xFF is
          // byte 0 (blue), 0xFF00 byte 1 (green) and 0xFF0000 byte 2 (red), which gives B, G, R,
          // X.
          bgr = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000u &&
                v.data->green_mask == 0xFF00u && v.data->blue_mask == 0xFFu;
        }
      }
    }
    if (four_bytes && bgr) depth = geometry->depth;
  }
  std::free(geometry);
  std::free(attributes);
  return depth;
}

class XcbImagePut final : public X11ImagePut {
 public:
  XcbImagePut(xcb_connection_t* c, xcb_window_t window, std::uint8_t depth, bool shared_memory)
      : m_c(c), m_window(window), m_depth(depth) {
    m_gc = xcb_generate_id(c);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(c, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    // xcb owns this reply, so it is not freed. An extension that is present may still refuse a
    // segment; AttachSegment finds that out.
    m_shm_offered = shared_memory && shm != nullptr && shm->present;
  }

  // The connection must outlive this object, since letting go of the segment waits for a server
  // reply.
  ~XcbImagePut() override {
    DropSegment();
    xcb_free_gc(m_c, m_gc);
    xcb_flush(m_c);
  }

  bool SharedMemory() const override { return m_segment != nullptr; }

  bool Put(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
           const std::vector<GpuRect>& rects) override {
    if (xcb_connection_has_error(m_c) != 0) return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    // The segment only grows; a smaller picture reuses it. If attaching fails, m_segment is null
    // and the request branch below takes this same frame.
    if (m_shm_offered && bytes > m_segment_bytes) AttachSegment(bytes);
    if (m_segment != nullptr) {
      WaitForLastPut();
      for (const GpuRect& r : rects) {
        const std::size_t row = static_cast<std::size_t>(r.right - r.left) * 4;
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
          // Segment rows are width * 4 bytes apart whatever the source stride. For width 100, left
          // 10 and y 2 this is (200 + 10) * 4 = 840.
          const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(r.left)) * 4;
          std::memcpy(m_segment + at, pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(r.left) * 4,
                      row);
        }
      }
      SendSharedPuts(width, height, rects);
    } else {
      // Requests have a size limit: a rectangle goes in bands of rows.
      const std::size_t max_bytes = static_cast<std::size_t>(xcb_get_maximum_request_length(m_c)) * 4 - 64;
      for (const GpuRect& r : rects) {
        const std::uint32_t w = static_cast<std::uint32_t>(r.right - r.left);
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        const std::int32_t band = static_cast<std::int32_t>(std::max<std::size_t>(1, max_bytes / row));
        for (std::int32_t y = r.top; y < r.bottom; y += band) {
          const std::int32_t rows = std::min(band, r.bottom - y);
          const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(r.left) * 4;
          // The request's rows lie edge to edge: a part of a wider picture
          // goes row by row.
          const bool packed = stride == row;
          for (std::int32_t k = 0; k < (packed ? 1 : rows); ++k) {
            const std::int32_t n = packed ? rows : 1;
            const xcb_void_cookie_t put = xcb_put_image_checked(
                m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, static_cast<std::uint16_t>(w),
                static_cast<std::uint16_t>(n), static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(y + k), 0,
                m_depth, static_cast<std::uint32_t>(row * static_cast<std::size_t>(n)), from + static_cast<std::size_t>(k) * stride);
            // Checked and then discarded: an error is dropped inside xcb and does not turn up in
            // the event queue that the window's owner reads.
            xcb_discard_reply(m_c, put.sequence);
          }
        }
      }
    }
    return xcb_flush(m_c) > 0;
  }

  std::uint8_t* SharedPixels(std::size_t bytes) override {
    if (xcb_connection_has_error(m_c) != 0) return nullptr;
    // Growing the segment unmaps the old one: earlier pointers become invalid and the old picture
    // is lost, so the caller must draw it whole again.
    if (m_shm_offered && bytes > m_segment_bytes) AttachSegment(bytes);
    if (m_segment == nullptr) return nullptr;
    WaitForLastPut();
    return m_segment;
  }

  bool PutShared(std::uint32_t width, std::uint32_t height, const std::vector<GpuRect>& rects) override {
    if (xcb_connection_has_error(m_c) != 0 || m_segment == nullptr ||
        static_cast<std::size_t>(width) * height * 4 > m_segment_bytes) {
      return false;
    }
    // Costs nothing after SharedPixels, which has already waited. It matters when two PutShared
    // calls follow each other, as SendSharedPuts overwrites m_pending.
    WaitForLastPut();
    SendSharedPuts(width, height, rects);
    return xcb_flush(m_c) > 0;
  }

 private:
  // The server reads the segment when it carries out the request: the last
  // frame's puts must be done before their pixels are overwritten.
  void WaitForLastPut() {
    if (m_pending.sequence != 0) std::free(xcb_get_input_focus_reply(m_c, m_pending, nullptr));
    m_pending = {};
  }

  void SendSharedPuts(std::uint32_t width, std::uint32_t height, const std::vector<GpuRect>& rects) {
    for (const GpuRect& r : rects) {
      // The server works out the row distance from the total width, so it must be the width the
      // rows were written with.
      const xcb_void_cookie_t put = xcb_shm_put_image_checked(
          m_c, m_window, m_gc, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
          static_cast<std::uint16_t>(r.left), static_cast<std::uint16_t>(r.top),
          static_cast<std::uint16_t>(r.right - r.left), static_cast<std::uint16_t>(r.bottom - r.top),
          static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
          m_seg, 0);
      xcb_discard_reply(m_c, put.sequence);
    }
    // The server handles a connection's requests in order, so the reply to this harmless query
    // proves that the puts before it are done.
    m_pending = xcb_get_input_focus(m_c);
  }

  void AttachSegment(std::size_t bytes) {
    DropSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
      m_shm_offered = false;
      return;
    }
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      m_shm_offered = false;
      return;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(m_c);
    // Waits for the server's answer, so the removal mark below comes after the server has attached
    // or refused. The last argument makes its mapping read-only.
    xcb_generic_error_t* error = xcb_request_check(m_c, xcb_shm_attach_checked(m_c, seg, static_cast<std::uint32_t>(id), 1));
    // Marked for removal now: it goes once both sides have let go of it,
    // also when the program ends without detaching.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
      // A server on another machine (or in another namespace) cannot reach it.
      std::free(error);
      shmdt(at);
      m_shm_offered = false;
      return;
    }
    m_segment = static_cast<std::uint8_t*>(at);
    m_segment_bytes = bytes;
    m_seg = seg;
  }

  void DropSegment() {
    if (m_segment == nullptr) return;
    if (m_pending.sequence != 0) std::free(xcb_get_input_focus_reply(m_c, m_pending, nullptr));
    m_pending = {};
    xcb_shm_detach(m_c, m_seg);
    // The server must have detached before the memory goes.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    shmdt(m_segment);
    m_segment = nullptr;
    m_segment_bytes = 0;
  }

  xcb_connection_t* m_c;
  xcb_window_t m_window;
  std::uint8_t m_depth;
  xcb_gcontext_t m_gc = 0;
  bool m_shm_offered = false;
  std::uint8_t* m_segment = nullptr;
  // Zero without a segment, so the first request for a real size attaches one.
  std::size_t m_segment_bytes = 0;
  xcb_shm_seg_t m_seg = 0;
  xcb_get_input_focus_cookie_t m_pending{};
};

}  // namespace

std::unique_ptr<X11ImagePut> X11ImagePut::Create(void* connection, std::uint32_t window, bool shared_memory) {
  auto* c = static_cast<xcb_connection_t*>(connection);
  if (c == nullptr || window == 0 || xcb_connection_has_error(c) != 0) return nullptr;
  const std::uint8_t depth = BgrxDepth(c, window);
  if (depth == 0) return nullptr;
  return std::make_unique<XcbImagePut>(c, window, depth, shared_memory);
}

}  // namespace torvex
