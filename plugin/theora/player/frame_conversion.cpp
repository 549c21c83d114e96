/*
 * Turns decoded Theora planes into 32-bit BGRA pixels and brings them to the target window. During
 * playback PublishFrame crops the planes, fills the pair of YUV frame and surface that is not in
 * front and then flips frontIndex_, after which PresentFrame draws the front surface. RenderFrame
 * serves single steps: it converts into the front surface in place and draws it in the same call.
 * Both drawing paths share frameMutex_, the two surfaces and the DX12 objects, and use a GDI
 * stretch when DX12 cannot begin a frame.
 */
#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "plugin/theora/core/library_log.h"
#include "plugin/theora/player/theora_player.h"

namespace veltheora {
namespace {

inline std::uint8_t Clamp255(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

/// Row start of a plane, falling back to row 0 beyond its end.
inline const std::uint8_t* RowAt(const PlaneView& p, std::int64_t offset) {
  // A chroma plane clamped by CropPicture can have fewer rows than the luma height asks for. Such
  // rows repeat row 0 of the plane instead of reading past its end.
  return offset < static_cast<std::int64_t>(p.stride) * p.height ? p.data + offset : p.data;
}

}  // namespace

PictureLayout PictureLayoutOf(const th_info& info) {
  PictureLayout layout;
  layout.x = static_cast<int>(info.pic_x);
  layout.y = static_cast<int>(info.pic_y);
  layout.width = static_cast<int>(info.pic_width);
  layout.height = static_cast<int>(info.pic_height);
  // Bit 0 of the pixel format clears horizontal, bit 1 vertical subsampling.
  layout.chromaShiftX = (info.pixel_fmt & 1) != 0 ? 0 : 1;
  // 4:2:0 is format 0 and gives shifts 1 and 1, 4:2:2 is format 2 and gives 1 and 0, 4:4:4 is
  // format 3 and gives 0 and 0.
  layout.chromaShiftY = (info.pixel_fmt & 2) != 0 ? 0 : 1;
  return layout;
}

void CropPicture(const th_ycbcr_buffer& planes, const PictureLayout& layout, PlaneView out[3]) {
  // The origin is clamped first, so the size can be limited to what is left of the plane: with a
  // plane 320 wide, x 16 and width 320, w becomes 304.
  const int x = std::clamp(layout.x, 0, std::max(planes[0].width, 0));
  const int y = std::clamp(layout.y, 0, std::max(planes[0].height, 0));
  const int w = std::clamp(layout.width, 0, std::max(planes[0].width - x, 0));
  const int h = std::clamp(layout.height, 0, std::max(planes[0].height - y, 0));
  // The results are views into the caller's planes, not copies, and are valid only as long as
  // those planes are.
  out[0] = {planes[0].data + static_cast<std::ptrdiff_t>(y) * planes[0].stride + x, planes[0].stride, w, h};
  const int cx = x >> layout.chromaShiftX;
  const int cy = y >> layout.chromaShiftY;
  PictureLayout cropped = layout;
  cropped.width = w;
  cropped.height = h;
  for (int i = 1; i < 3; ++i) {
    const th_img_plane& p = planes[i];
    const int ch = std::clamp(cropped.chromaHeight(), 0, std::max(p.height - cy, 0));
    out[i] = {p.data + static_cast<std::ptrdiff_t>(cy) * p.stride + cx, p.stride, cropped.chromaWidth(), ch};
  }
}

void ConvertYCbCrToBgra(const PlaneView& yp, const PlaneView& cbp, const PlaneView& crp, std::uint8_t* dst,
                        int dstStride, int width, int height, int matrix, int chromaShiftX, int chromaShiftY) {
  if (dst == nullptr || width <= 0 || height <= 0) return;
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* yRow = RowAt(yp, static_cast<std::int64_t>(i) * yp.stride);
    const std::uint8_t* uRow = RowAt(cbp, static_cast<std::int64_t>(i >> chromaShiftY) * cbp.stride);
    const std::uint8_t* vRow = RowAt(crp, static_cast<std::int64_t>(i >> chromaShiftY) * crp.stride);
    std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(i) * dstStride;
    for (int k = 0; k < width; ++k) {
      const int u = uRow[k >> chromaShiftX];
      const int v = vRow[k >> chromaShiftX];
      const int y = yRow[k];
      int b, g, r;
      // All three variants are integer fixed point with half a unit for rounding folded into the
      // constant. The first and last use 8 fraction bits and stretch luma 16..235 to 0..255;
      // matrix 2 uses 16 bits and takes luma as full range.
      if (matrix == 1) {
        b = (298 * y + 541 * u - 73888) >> 8;
        g = (298 * y - 55 * u - 136 * v + 19808) >> 8;
        r = (298 * y + 459 * v - 63392) >> 8;
      } else if (matrix == 2) {
        b = y + ((121507 * u - 15520128) >> 16);
        g = y - ((12247 * u + 30617 * v - 5453824) >> 16);
        r = y + ((103143 * v - 13169536) >> 16);
      } else {
        // With u = v = 128, y = 16 gives (4768 + 66048 - 70688) >> 8 = 0 and y = 235 gives 65390
        // >> 8 = 255. Strong colours leave 0..255, hence the clamp below.
        b = (298 * y + 516 * u - 70688) >> 8;
        g = (298 * y - 100 * u - 208 * v + 34784) >> 8;
        r = (298 * y + 409 * v - 56992) >> 8;
      }
      std::uint8_t* px = out + static_cast<std::ptrdiff_t>(k) * 4;
      px[0] = Clamp255(b);
      px[1] = Clamp255(g);
      px[2] = Clamp255(r);
      px[3] = 255;
    }
  }
}

void ConvertYuv420ToBgra(const PlaneView& yp, const PlaneView& cbp, const PlaneView& crp, std::uint8_t* dst,
                         int dstStride, int width, int height, int matrix) {
  ConvertYCbCrToBgra(yp, cbp, crp, dst, dstStride, width, height, matrix, 1, 1);
}

// Writes only the pair that is not in front. A result without `written` means the crop was empty
// or playback stopped, and frontIndex_ is then unchanged.
TheoraPlayer::PublishResult TheoraPlayer::PublishFrame(const th_ycbcr_buffer& p, const PictureLayout& layout) {
  PublishResult result;
  PlaneView pic[3];
  CropPicture(p, layout, pic);
  const int w = pic[0].width;
  const int h = pic[0].height;
  if (w <= 0 || h <= 0) return result;
  const int sx = layout.chromaShiftX;
  const int sy = layout.chromaShiftY;
  const int b = 1 - frontIndex_.load(std::memory_order_acquire);
  // A reader may still hold this pair from when it was in front. The check of playing_ lets Stop
  // get through even if that reader does not let go.
  while (readers_[b].load() > 0) {
    if (!playing_.load()) return result;
    std::this_thread::yield();
  }
  result.windowUnusable = IsTargetWindowUnusable();
  // Without a usable window the surface work is skipped, but the YUV frame is still filled and
  // published.
  if (!result.windowUnusable) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    surfaces_[b].Ensure(w, h, 32, 16);
  }
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    frames_[b].Resize(w, h, sx, sy);
  }
  YuvFrame& f = frames_[b];
  for (int r = 0; r < h; ++r) {
    std::copy_n(pic[0].data + static_cast<std::ptrdiff_t>(r) * pic[0].stride, w,
                f.planeY.data() + static_cast<std::size_t>(r) * f.strideY);
  }
  // The stride of the frame's U plane doubles as the number of bytes copied per chroma row, for U
  // and V alike.
  const int cw = f.strideU;
  for (int r = 0; r < pic[1].height; ++r) {
    std::copy_n(pic[1].data + static_cast<std::ptrdiff_t>(r) * pic[1].stride, cw,
                f.planeU.data() + static_cast<std::size_t>(r) * f.strideU);
    std::copy_n(pic[2].data + static_cast<std::ptrdiff_t>(r) * pic[2].stride, cw,
                f.planeV.data() + static_cast<std::size_t>(r) * f.strideV);
  }
  DibSurface& surface = surfaces_[b];
  // False marks a surface whose pixels do not belong to the YUV frame published with it.
  surfaceCurrent_[b] = !result.windowUnusable && surface.bits() != nullptr && surface.stride > 0;
  if (surfaceCurrent_[b]) {
    ConvertYCbCrToBgra(pic[0], pic[1], pic[2], surface.bits(), surface.stride, w, h, colorSpace(), sx, sy);
  }
  // This store comes last: its release pairs with the acquire loads, so whoever sees the new index
  // also sees the finished planes and pixels.
  frontIndex_.store(b, std::memory_order_release);
  result.written = true;
  return result;
}

void TheoraPlayer::PresentFrame(int w, int h) {
  std::lock_guard<std::mutex> lock(frameMutex_);
  const DibSurface& surface = surfaces_[frontIndex_.load(std::memory_order_acquire)];
  // The frame is opened before the texture copy is recorded into it.
  if (useDx12_ && dx12Ctx_ && dx12Pres_ && dx12Ctx_->BeginFrame()) {
    if (!dx12Pres_->EnsureTextureFrom(dx12Ctx_->device(), dx12Ctx_->commandList(), &surface)) {
      dx12Pres_->TryEnsureTextureWithRecovery(&surface);
    }
    dx12Pres_->Draw(dx12Ctx_->commandList(), dx12Ctx_->GetCurrentRtv(), targetWidth_.load(), targetHeight_.load());
    dx12Ctx_->EndFrame();
    dx12Ctx_->Present();
    return;
  }
  TargetWindow* window = hwnd_.load();
  if (window == nullptr || !surface.HasBitmap()) return;
  window->StretchBlit(surface.bits(), surface.stride, w, h, targetX_.load(), targetY_.load(), targetWidth_.load(),
                      targetHeight_.load(), false);
}

// Needs an existing front surface and does not create one; StepFrame prepares it. It takes
// frameMutex_ itself, so the caller must not hold it.
bool TheoraPlayer::RenderFrame(const th_ycbcr_buffer& p) {
  const int f = frontIndex_.load(std::memory_order_acquire);
  const th_info& info = decoder_.info();
  const int pw = static_cast<int>(info.pic_width);
  const int ph = static_cast<int>(info.pic_height);
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!surfaces_[f].HasBitmap()) {
      Log(kLogError, "RenderFrame: surface not ready");
      return false;
    }
  }
  if (p[0].data == nullptr || p[1].data == nullptr || p[2].data == nullptr) {
    Log(kLogWarn, "RenderFrame: invalid YCbCr pointers");
    return false;
  }
  // A mismatch is only logged. Theora codes frames in multiples of 16, so a 1920x1080 picture
  // arrives in 1920x1088 planes, and CropPicture cuts it out.
  if (p[0].width != pw || p[0].height != ph) {
    Log(kLogWarn, "RenderFrame: Y plane size mismatch (Y:", p[0].width, "x", p[0].height, ", expected:", pw, "x", ph,
        ")");
  }
  const PictureLayout layout = PictureLayoutOf(info);
  // Rounds up: 5 luma columns with shift 1 need (5 + 1) >> 1 = 3 chroma columns, with shift 0 they
  // need 5.
  const int expectCw = (p[0].width + (1 << layout.chromaShiftX) - 1) >> layout.chromaShiftX;
  const int expectCh = (p[0].height + (1 << layout.chromaShiftY) - 1) >> layout.chromaShiftY;
  if (p[1].width != expectCw || p[1].height != expectCh || p[2].width != expectCw || p[2].height != expectCh) {
    Log(kLogWarn, "RenderFrame: Cb/Cr size not 4:2:0 - attempting robust conversion");
  }
  {
    std::lock_guard<std::mutex> lock(frameMutex_);
    DibSurface& s = surfaces_[f];
    // The cropped picture is at most pw x ph, so this check keeps the conversion inside the
    // bitmap.
    if (s.stride <= 0 || s.bitsPerPixel != 32 || s.width < pw || s.height < ph) {
      Log(kLogError, "RenderFrame: surface format/size mismatch");
      return false;
    }
    PlaneView pic[3];
    CropPicture(p, layout, pic);
    ConvertYCbCrToBgra(pic[0], pic[1], pic[2], s.bits(), s.stride, pic[0].width, pic[0].height, colorSpace(),
                       layout.chromaShiftX, layout.chromaShiftY);
    surfaceCurrent_[f] = true;
  }
  if (useDx12_ && !dx12Disabled_ && dx12Ctx_ && dx12Pres_) {
    bool failed = false;
    if (!dx12Ctx_->BeginFrame()) {
      Log(kLogWarn, "BeginFrame failed; disabling DX12 permanently");
    } else if (!dx12Pres_->TryEnsureTextureWithRecovery(&surfaces_[f])) {
      const torvex::GpuDevice* device = dx12Ctx_->device();
      Log(kLogError, "EnsureTextureFrom failed after recovery attempts, reason=0x",
          Hex8(static_cast<std::uint32_t>(device != nullptr ? device->GetDeviceRemovedReason() : torvex::kGpuFail)));
      // BeginFrame has succeeded here, so the frame is closed and presented before the objects are
      // released.
      dx12Ctx_->EndFrame();
      dx12Ctx_->Present();
      failed = true;
    } else {
      dx12Pres_->SetScaleMode(scaleMode_.load());
      dx12Pres_->Draw(dx12Ctx_->commandList(), dx12Ctx_->GetCurrentRtv(), targetWidth_.load(),
                      targetHeight_.load());
      dx12Ctx_->EndFrame();
      dx12Ctx_->Present();
      return true;
    }
    // Start may set useDx12_ again, but it leaves dx12Disabled_ alone, which keeps this method on
    // GDI. The current frame goes on to the GDI code below.
    useDx12_ = false;
    dx12Disabled_ = true;
    if (failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      std::lock_guard<std::mutex> lock(frameMutex_);
      ReleaseDx12();
    }
    if (failed) {
      scheduler_.externalMs.store(-1);
      scheduler_.externalUpdateMs.store(0);
      scheduler_.rebaseBudget.store(0);
    }
  }
  TargetWindow* window = hwnd_.load();
  std::lock_guard<std::mutex> lock(frameMutex_);
  const DibSurface& s = surfaces_[f];
  // A hidden or tiny target is not an error: the converted picture in the surface counts as
  // success.
  if (window == nullptr || targetWidth_.load() <= 1 || targetHeight_.load() <= 1 || !window->IsVisible()) {
    return s.HasBitmap();
  }
  if (!window->IsWindow() || !s.HasBitmap()) {
    Log(kLogWarn, "GDI rendering failed or surface invalid");
    return false;
  }
  if (!window->StretchBlit(s.bits(), s.stride, pw, ph, std::max(targetX_.load(), 0), std::max(targetY_.load(), 0),
                           targetWidth_.load(), targetHeight_.load(), true)) {
    Log(kLogError, "RenderFrame: StretchBlit failed");
    return false;
  }
  Log(kLogInfo, "GDI frame rendered (scaled)");
  return true;
}

}  // namespace veltheora
