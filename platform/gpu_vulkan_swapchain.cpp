// Vulkan swap chains: offscreen (ordinary images handed out in turn) and
// in a window (a surface over the window system's handles).
#include "platform/gpu_vulkan_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gpu.h"
#include "platform/x11_image_put.h"

namespace torvex {

// Hands out the images that frames are drawn into and passes finished frames on: offscreen by
// rotating plain images, in a window through a Vulkan swap chain or, for a software device on xcb,
// by copying pixels out and putting them through the X connection. The two creation functions at
// the end build a chain and give it to the caller. A window frame runs from acquire, through
// drawing, to present, and the next index request or present acquires again. Building replaces the
// buffers, so buffer pointers fetched before a resize or a vsync change that rebuilds must be
// fetched again.
GpuPresentMode ChoosePresentMode(bool vsync, bool mailbox_available, bool immediate_available,
                                 bool fifo_waits_for_frame_events) {
  // FIFO that waits for frame events is passed over even with vsync on: (true, true, true, true)
  // gives kMailbox, while (true, true, true, false) gives kFifo.
  if (vsync && !fifo_waits_for_frame_events) return GpuPresentMode::kFifo;
  if (mailbox_available) return GpuPresentMode::kMailbox;
  if (immediate_available) return GpuPresentMode::kImmediate;
  // FIFO is the one mode Vulkan requires of a surface, so it needs no availability flag and can
  // end the chain of choices.
  return GpuPresentMode::kFifo;
}

namespace vulkan_internal {

namespace {

// A frame buffer that is an ordinary image: drawn into, kept between frames
// and read by copies, starting zero-filled in GpuState::kPresent.
GpuResult CreateFrameBufferImage(VulkanDevice* dev, std::uint32_t width, std::uint32_t height, GpuFormat format,
                                 GpuTexturePtr* out) {
  GpuTextureDesc d;
  d.width = width;
  d.height = height;
  d.format = format;
  d.render_target = true;
  d.initial_state = GpuState::kPresent;
  return dev->CreateTexture(d, out);
}

// Keeps a raw device pointer and uses it in Present and ResizeBuffers, so the device must outlive
// the chain.
class OffscreenSwapChain final : public GpuSwapChain {
 public:
  OffscreenSwapChain(VulkanDevice* dev, GpuFormat format, std::uint32_t count) : m_dev(dev), m_format(format) {
    // A request for 0 buffers becomes 1 and one for 9 becomes 4; the lower bound also keeps the
    // modulo in Present from dividing by zero.
    m_count = std::clamp<std::uint32_t>(count, 1, 4);
  }
  GpuResult Build(std::uint32_t width, std::uint32_t height) {
    // The new images gather in a local vector, so a failure halfway returns with the old buffers,
    // size and index untouched.
    std::vector<GpuTexturePtr> buffers;
    for (std::uint32_t i = 0; i < m_count; ++i) {
      GpuTexturePtr t;
      const GpuResult r = CreateFrameBufferImage(m_dev, width, height, m_format, &t);
      if (GpuFailed(r)) return r;
      buffers.push_back(std::move(t));
    }
    m_buffers = std::move(buffers);
    // 0 stands for a buffer that no present has recorded a submission for yet.
    m_queued.assign(m_count, 0);
    m_width = width;
    m_height = height;
    m_index = 0;
    return kGpuOk;
  }
  bool IsOffscreen() const override { return true; }
  std::uint32_t BufferCount() const override { return m_count; }
  GpuFormat Format() const override { return m_format; }
  std::uint32_t Width() const override { return m_width; }
  std::uint32_t Height() const override { return m_height; }
  std::uint32_t GetCurrentBackBufferIndex() override { return m_index; }
  GpuTexture* GetBuffer(std::uint32_t index) override {
    return index < m_buffers.size() ? m_buffers[index].get() : nullptr;
  }
  // Like a window's chain, at most one frame per buffer is queued: the next
  // buffer is handed out once the frame last drawn into it has finished, so
  // the CPU cannot run ahead of a slow device without bound.
  GpuResult Present(std::uint32_t) override {
    if (GpuFailed(m_dev->removed.load())) return m_dev->removed.load();
    if (m_queued.size() != m_count) m_queued.assign(m_count, 0);
    {
      // submit_value is read under queue_mutex because other threads may be submitting; the value
      // covers whatever was submitted before this present.
      std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
      m_queued[m_index] = m_dev->submit_value;
    }
    m_index = (m_index + 1) % m_count;
    // With three buffers, presenting buffer 2 moves to buffer 0 and waits for the value stored
    // when 0 was last presented. With one buffer it waits for the frame just presented, so each
    // present is synchronous.
    m_dev->WaitTimeline(m_queued[m_index]);
    return kGpuOk;
  }
  GpuResult ResizeBuffers(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0) return kGpuInvalidArg;
    // Build drops the old textures once the new ones exist, so no submission may still be using
    // them.
    m_dev->WaitIdle();
    return Build(width, height);
  }
  GpuResult SetVsync(bool on) override {
    // Only what PresentMode reports changes here; Present paces itself by finished frames and does
    // not read the mode.
    m_mode = on ? GpuPresentMode::kFifo : GpuPresentMode::kImmediate;
    return kGpuOk;
  }
  GpuPresentMode PresentMode() const override { return m_mode; }
  bool TearingSupported() const override { return false; }

 private:
  VulkanDevice* m_dev;
  GpuFormat m_format;
  std::uint32_t m_count = 1, m_width = 0, m_height = 0, m_index = 0;
  GpuPresentMode m_mode = GpuPresentMode::kFifo;
  std::vector<GpuTexturePtr> m_buffers;
  std::vector<std::uint64_t> m_queued;  // last submission drawn into each buffer
};

// Works in one of two ways, fixed in Init: with m_put null, frames go through m_swapchain,
// m_buffers and m_done; with m_put set, through the single image in m_images and the readback
// buffer, and no VkSwapchainKHR is created.
class WindowSwapChain final : public GpuSwapChain {
 public:
  explicit WindowSwapChain(VulkanDevice* dev) : m_dev(dev) {}
  // The order matters: the GPU goes idle first, the readback buffer goes before m_put because it
  // may be bound to memory m_put provides, and the surface goes last because a swap chain must be
  // destroyed before its surface. It also cleans up after an Init that stopped partway.
  ~WindowSwapChain() override {
    m_dev->WaitIdle();
    DestroyChain(m_swapchain);
    DropHostImages();
    m_put.reset();
    for (auto& s : m_acquire) vkDestroySemaphore(m_dev->device, s.semaphore, nullptr);
    if (m_surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(m_dev->instance->instance, m_surface, nullptr);
  }

  GpuResult Init(const NativeWindowInfo& window, const GpuSwapChainDesc& desc) {
    VkInstance inst = m_dev->instance->instance;
    // This start value survives when no branch below matches the window type and an enabled
    // surface extension, and is then reported as kGpuInvalidArg.
    VkResult r = VK_ERROR_INITIALIZATION_FAILED;
    if (window.type == NativeWindowInfo::Type::kXcb && m_dev->instance->surface_xcb) {
      VkXcbSurfaceCreateInfoKHR ci{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
      ci.connection = static_cast<xcb_connection_t*>(window.display);
      ci.window = static_cast<xcb_window_t>(window.window);
      r = vkCreateXcbSurfaceKHR(inst, &ci, nullptr, &m_surface);
    } else if (window.type == NativeWindowInfo::Type::kXlib && m_dev->instance->surface_xlib) {
      VkXlibSurfaceCreateInfoKHR ci{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
      ci.dpy = static_cast<Display*>(window.display);
      ci.window = static_cast<Window>(window.window);
      r = vkCreateXlibSurfaceKHR(inst, &ci, nullptr, &m_surface);
    } else if (window.type == NativeWindowInfo::Type::kWayland && m_dev->instance->surface_wayland) {
      VkWaylandSurfaceCreateInfoKHR ci{VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR};
      ci.display = static_cast<wl_display*>(window.display);
      ci.surface = static_cast<wl_surface*>(window.surface);
      r = vkCreateWaylandSurfaceKHR(inst, &ci, nullptr, &m_surface);
    }
    if (r != VK_SUCCESS) return r == VK_ERROR_INITIALIZATION_FAILED ? kGpuInvalidArg : m_dev->Note(r);
    // A CPU device's presentation engine would send the whole picture to the
    // X server on every present; this chain sends only what changed.
    if (window.type == NativeWindowInfo::Type::kXcb && m_dev->adapter.software) {
      m_put = X11ImagePut::Create(window.display, static_cast<std::uint32_t>(window.window));
    }
    // A reallocation would leave the consumed_at addresses held in pending_waits dangling; growth
    // within the 16 reserved slots keeps them in place.
    m_acquire.reserve(16);  // pending waits point into it
    VkBool32 supported = VK_FALSE;
    // A queue family that can draw need not be able to present to this surface, so it has to be
    // asked.
    vkGetPhysicalDeviceSurfaceSupportKHR(m_dev->physical, m_dev->queue_family, m_surface, &supported);
    if (!supported) return kGpuFail;
    std::uint32_t n = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_dev->physical, m_surface, &n, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(n);
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_dev->physical, m_surface, &n, formats.data());
    m_vk_format = VK_FORMAT_UNDEFINED;
    // The textures' byte order first: a software rasteriser takes its fast
    // copy and blend paths only into such a target.
    for (VkFormat want : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
      for (const auto& f : formats) {
        // The check for VK_FORMAT_UNDEFINED keeps the first match, so BGRA wins even if the
        // surface lists RGBA before it, and m_color_space stays paired with the chosen format.
        if (f.format == want && m_vk_format == VK_FORMAT_UNDEFINED) {
          m_vk_format = f.format;
          m_color_space = f.colorSpace;
        }
      }
    }
    // This replaces whatever the search found, even nothing, so the check below cannot fail on
    // this path.
    if (m_put) m_vk_format = VK_FORMAT_B8G8R8A8_UNORM;  // the X server's byte order
    if (m_vk_format == VK_FORMAT_UNDEFINED) return kGpuFail;
    m_format = m_vk_format == VK_FORMAT_R8G8B8A8_UNORM ? GpuFormat::kR8G8B8A8Unorm : GpuFormat::kB8G8R8A8Unorm;
    n = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_dev->physical, m_surface, &n, nullptr);
    std::vector<VkPresentModeKHR> modes(n);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_dev->physical, m_surface, &n, modes.data());
    m_has_mailbox = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();
    m_has_immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    m_fifo_waits_for_frame_events = window.type == NativeWindowInfo::Type::kWayland;
    // Tearing needs the mode chosen without vsync to be immediate. A surface offering both mailbox
    // and immediate yields mailbox, so m_tearing is false there even if the caller allows tearing.
    m_tearing = desc.allow_tearing && ChoosePresentMode(false, m_has_mailbox, m_has_immediate, false) ==
                                          GpuPresentMode::kImmediate;
    m_mode = ChoosePresentMode(desc.vsync, m_has_mailbox, m_has_immediate, m_fifo_waits_for_frame_events);
    m_requested_count = std::max<std::uint32_t>(desc.buffer_count, 2);
    // Build reads the format, colour space, present mode and requested count, so it has to come
    // after they are set.
    return Build(desc.width, desc.height);
  }

  bool IsOffscreen() const override { return false; }
  // This may exceed the count asked for, since the surface can demand more images and the driver
  // may create more than the minimum.
  std::uint32_t BufferCount() const override {
    return static_cast<std::uint32_t>(m_put ? m_images.size() : m_buffers.size());
  }
  GpuFormat Format() const override { return m_format; }
  std::uint32_t Width() const override { return m_width; }
  std::uint32_t Height() const override { return m_height; }

  // The image is acquired on the first call of a frame; further calls return the same index until
  // Present. If the acquire fails, m_index keeps its old value and Present tries again.
  std::uint32_t GetCurrentBackBufferIndex() override {
    if (!m_acquired) Acquire();
    return m_index;
  }
  GpuTexture* GetBuffer(std::uint32_t index) override {
    if (m_put) return index < m_images.size() ? m_images[index].get() : nullptr;
    if (index >= m_buffers.size()) return nullptr;
    return m_buffers[index].get();
  }

  void SetPresentRegions(const GpuRect* rects, std::uint32_t count) override {
    // A null pointer gives an empty range whatever the count, and an empty list counts as unnamed,
    // which makes the next put send the whole picture.
    m_regions.assign(rects, rects + (rects ? count : 0));
    m_regions_named = !m_regions.empty();
  }

  GpuResult Present(std::uint32_t sync_interval) override {
    (void)sync_interval;  // the present mode decides (SetVsync)
    if (GpuFailed(m_dev->removed.load())) return m_dev->removed.load();
    if (m_put) return PutIntoWindow();
    // The presentation engine takes the whole image, so the regions are dropped here rather than
    // carried over to a later frame.
    m_regions.clear();
    m_regions_named = false;
    if (!m_acquired && !Acquire()) return m_out_of_date ? kGpuOutOfDate : kGpuFail;
    if (m_index >= m_buffers.size()) return kGpuFail;
    if (!m_buffers[m_index]->content_defined) {
      const GpuResult cleared = ClearToBlack(m_buffers[m_index].get());
      if (GpuFailed(cleared)) return cleared;
    }
    // The semaphore belongs to the image, not to the frame: the present that waits on it is known
    // to be finished with it only once the same image has been acquired again.
    VkSemaphore done = m_done[m_index];
    // Vulkan wants use of a queue serialised by the caller, so the lock covers both the submission
    // and the present.
    std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
    // This submission carries no command buffers; it is there to signal done, which the present
    // waits on so that the image is not shown before the drawing is finished.
    VkResult r = m_dev->SubmitLocked(nullptr, 0, &done, nullptr, 1, nullptr);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &done;
    pi.swapchainCount = 1;
    pi.pSwapchains = &m_swapchain;
    pi.pImageIndices = &m_index;
    r = vkQueuePresentKHR(m_dev->queue, &pi);
    // Cleared whatever the present returned, so the next frame acquires a new image.
    m_acquired = false;
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      // A suboptimal present did show the frame and returns kGpuOk, but the flag stays set until
      // the next successful Build, so an acquire that fails in a later Present is reported as
      // kGpuOutOfDate.
      m_out_of_date = true;
      return r == VK_SUBOPTIMAL_KHR ? kGpuOk : kGpuOutOfDate;
    }
    return m_dev->Note(r);
  }

  GpuResult ResizeBuffers(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0) return kGpuInvalidArg;
    return Build(width, height);
  }
  GpuResult SetVsync(bool on) override {
    // On a Wayland surface with mailbox, on and off both choose kMailbox, so the call returns
    // without a rebuild.
    const GpuPresentMode mode = ChoosePresentMode(on, m_has_mailbox, m_has_immediate, m_fifo_waits_for_frame_events);
    if (mode == m_mode) return kGpuOk;
    m_mode = mode;
    return Build(m_width, m_height);
  }
  GpuPresentMode PresentMode() const override { return m_mode; }
  bool TearingSupported() const override { return m_tearing; }

 private:
  // A semaphore for one acquire, with the timeline value of the submission that waits on it. The
  // value is filled in through the pointer stored in PendingWait; Acquire waits for it before
  // using the semaphore again.
  struct AcquireSlot {
    VkSemaphore semaphore = VK_NULL_HANDLE;
    std::uint64_t consumed_at = 0;
  };

  // A buffer acquired but never drawn holds undefined contents in an
  // undefined layout: it is cleared and made presentable first.
  GpuResult ClearToBlack(VulkanTexture* t) {
    const GpuResult r = m_dev->RunImmediate([t](VkCommandBuffer cb) {
      // Coming from the undefined layout lets the driver discard the old contents, which is fine
      // as the whole image is cleared next.
      Barrier(cb, t, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
      // Nothing is drawn between begin and end; starting the rendering does the clear.
      BeginRenderingInto(cb, t, true);
      vkCmdEndRendering(cb);
      Barrier(cb, t, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, t->LayoutOf(GpuState::kPresent));
    });
    // The flags change only on success, so after a failure the image still counts as undefined.
    if (!GpuFailed(r)) t->content_defined = t->holds_pixels = true;
    return r;
  }

  // The GPU must be idle. The textures hold views of the chain's images, so they go before the
  // chain. The acquire slots are left alone because pending waits may point at them, and
  // m_swapchain is left for the caller to overwrite.
  void DestroyChain(VkSwapchainKHR chain) {
    for (VkSemaphore s : m_done) vkDestroySemaphore(m_dev->device, s, nullptr);
    m_done.clear();
    m_buffers.clear();
    if (chain != VK_NULL_HANDLE) vkDestroySwapchainKHR(m_dev->device, chain, nullptr);
  }

  GpuResult Build(std::uint32_t width, std::uint32_t height) {
    m_dev->WaitIdle();
    VkSurfaceCapabilitiesKHR caps{};
    VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_dev->physical, m_surface, &caps);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    // One zero replaces both sides: 800 by 0 on a 1024 by 768 surface becomes 1024 by 768. An
    // extent of 0xFFFFFFFF means the surface takes its size from the swap chain, so 1280 by 720 is
    // used instead.
    if (width == 0 || height == 0) {
      width = caps.currentExtent.width != 0xFFFFFFFFu ? caps.currentExtent.width : 1280;
      height = caps.currentExtent.height != 0xFFFFFFFFu ? caps.currentExtent.height : 720;
    }
    // A surface can report extents of 0, for example while minimised; raising both bounds to at
    // least 1 keeps the size from becoming zero.
    width = std::clamp(width, std::max(1u, caps.minImageExtent.width), std::max(1u, caps.maxImageExtent.width));
    height = std::clamp(height, std::max(1u, caps.minImageExtent.height), std::max(1u, caps.maxImageExtent.height));
    if (m_put) return BuildHostImages(width, height);
    std::uint32_t count = std::max(m_requested_count, caps.minImageCount);
    // A maxImageCount of 0 means no limit. A request for 3 with a minimum of 4 gives 4, and with a
    // maximum of 2 gives 2.
    if (caps.maxImageCount > 0) count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = m_surface;
    ci.minImageCount = count;
    ci.imageFormat = m_vk_format;
    ci.imageColorSpace = m_color_space;
    ci.imageExtent = {width, height};
    ci.imageArrayLayers = 1;
    // Copies from and to the images are enabled only where the surface supports them; colour
    // attachment use is guaranteed by Vulkan.
    ci.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                                                                     VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
                          ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                          : caps.currentTransform;
    ci.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    ci.presentMode = ToVk(m_mode);
    ci.clipped = VK_TRUE;
    // Passing the old chain retires it even if creation fails, which is why it is destroyed below
    // before the result is checked. After a failure m_swapchain is null and Acquire returns false
    // until a Build succeeds.
    ci.oldSwapchain = m_swapchain;
    VkSwapchainKHR chain = VK_NULL_HANDLE;
    r = vkCreateSwapchainKHR(m_dev->device, &ci, nullptr, &chain);
    DestroyChain(m_swapchain);
    m_swapchain = chain;
    if (r != VK_SUCCESS) {
      m_swapchain = VK_NULL_HANDLE;
      return m_dev->Note(r);
    }
    std::uint32_t n = 0;
    // The driver may create more images than minImageCount, so the count is read back, and the
    // buffers and semaphores follow it.
    vkGetSwapchainImagesKHR(m_dev->device, m_swapchain, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(m_dev->device, m_swapchain, &n, images.data());
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (VkImage image : images) {
      auto t = std::make_unique<VulkanTexture>();
      t->device = m_dev;
      t->image = image;
      t->width = width;
      t->height = height;
      t->format = m_format;
      // The image belongs to the swap chain and is freed with it, unlike that of an ordinary
      // texture.
      t->swapchain_image = true;
      if (m_dev->CreateImageView(t.get()) != VK_SUCCESS) return kGpuFail;
      m_buffers.push_back(std::move(t));
      VkSemaphore done = VK_NULL_HANDLE;
      if (vkCreateSemaphore(m_dev->device, &si, nullptr, &done) != VK_SUCCESS) return kGpuFail;
      m_done.push_back(done);
    }
    // One slot more than there are images: 3 images need 4 slots. Slots are kept across rebuilds,
    // so going down to 2 images leaves 4.
    while (m_acquire.size() < n + 1) {
      AcquireSlot slot;
      if (vkCreateSemaphore(m_dev->device, &si, nullptr, &slot.semaphore) != VK_SUCCESS) return kGpuFail;
      m_acquire.push_back(slot);
    }
    m_width = width;
    m_height = height;
    m_acquired = false;
    m_out_of_date = false;
    return kGpuOk;
  }

  // The window's pixels through the X connection: one ordinary image, as
  // the present waits until the copy out of it is done (the presentation
  // engine of a CPU device waits for the frame as well), and the next frame
  // draws only what changed since into it.
  GpuResult BuildHostImages(std::uint32_t width, std::uint32_t height) {
    DropHostImages();
    GpuTexturePtr image;
    const GpuResult r = CreateFrameBufferImage(m_dev, width, height, m_format, &image);
    if (GpuFailed(r)) return r;
    m_images.push_back(std::move(image));
    // The copy out of the frame goes straight into the memory the X server
    // reads where the device can write there; otherwise into a buffer of its
    // own, from which the put copies.
    const VkDeviceSize bytes = static_cast<VkDeviceSize>(width) * height * 4;
    const VkDeviceSize align = std::max<VkDeviceSize>(m_dev->host_import_alignment, 1);
    // Imported host memory must have a size that is a multiple of the device's alignment. For 101
    // by 50 pixels and an alignment of 4096, 20200 bytes round up to 20480.
    const VkDeviceSize rounded = (bytes + align - 1) / align * align;
    void* mapped = nullptr;
    // No shared memory, or a refused import, is not an error: either one leads to the plain buffer
    // in the else branch.
    if (std::uint8_t* shared = m_dev->host_pointer_properties ? m_put->SharedPixels(rounded) : nullptr;
        shared != nullptr && m_dev->CreateHostBuffer(rounded, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &m_readback,
                                                     &m_readback_memory, &mapped, shared) == VK_SUCCESS) {
      m_readback_pixels = shared;
      m_readback_shared = true;
    } else {
      const VkResult vr =
          m_dev->CreateHostBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &m_readback, &m_readback_memory, &mapped);
      if (vr != VK_SUCCESS) {
        DropHostImages();
        return m_dev->Note(vr);
      }
      m_readback_pixels = static_cast<std::uint8_t*>(mapped);
    }
    m_width = width;
    m_height = height;
    m_index = 0;
    m_acquired = false;
    m_out_of_date = false;
    m_window_stale = true;  // new buffers: the window shows none of their pixels yet
    return kGpuOk;
  }

  // The handles are reset, so a second call, such as the destructor's after a failed build, does
  // nothing. The GPU must be finished with the buffer. The shared pixels belong to m_put, so only
  // the pointer to them is dropped.
  void DropHostImages() {
    m_images.clear();
    if (m_readback != VK_NULL_HANDLE) vkDestroyBuffer(m_dev->device, m_readback, nullptr);
    if (m_readback_memory != VK_NULL_HANDLE) vkFreeMemory(m_dev->device, m_readback_memory, nullptr);
    m_readback = VK_NULL_HANDLE;
    m_readback_memory = VK_NULL_HANDLE;
    m_readback_pixels = nullptr;
    m_readback_shared = false;
  }

  // Copies the changed rectangles (all of the buffer when none were named,
  // or the window may show other pixels) out of the buffer and puts them
  // into the window.
  GpuResult PutIntoWindow() {
    std::vector<GpuRect> rects;
    // The regions are taken before any return, so they apply to this present alone.
    rects.swap(m_regions);
    const bool named = std::exchange(m_regions_named, false);
    if (m_images.empty()) return kGpuFail;
    // If nobody asked for the index this frame, Acquire marks the contents undefined, and the
    // frame is cleared to black below.
    if (!m_acquired) Acquire();
    m_acquired = false;
    auto* t = static_cast<VulkanTexture*>(m_images[0].get());
    if (!t->content_defined) {
      const GpuResult cleared = ClearToBlack(t);
      if (GpuFailed(cleared)) return cleared;
      // The clear changed the whole image, so the named rectangles no longer cover all the
      // differences.
      m_window_stale = true;
    }
    const std::int32_t w = static_cast<std::int32_t>(m_width), h = static_cast<std::int32_t>(m_height);
    for (GpuRect& r : rects) {
      // In a 640 by 480 window, left -10, top 20, right 50, bottom 700 becomes 0, 20, 50, 480. A
      // rectangle wholly outside collapses to zero width or height and is erased next, as Vulkan
      // does not accept empty copies.
      r = GpuRect{std::clamp(r.left, 0, w), std::clamp(r.top, 0, h), std::clamp(r.right, 0, w),
                  std::clamp(r.bottom, 0, h)};
    }
    std::erase_if(rects, [](const GpuRect& r) { return r.right <= r.left || r.bottom <= r.top; });
    if (m_window_stale || !named) rects.assign(1, GpuRect{0, 0, w, h});
    if (rects.empty()) return kGpuOk;  // nothing differs from what the window shows
    // The server must be done with the last frame's pixels before this
    // copy overwrites them.
    if (m_readback_shared && m_put->SharedPixels(0) != m_readback_pixels) return kGpuFail;
    const GpuResult copied = m_dev->RunImmediate([&](VkCommandBuffer cb) {
      std::vector<VkBufferImageCopy> copies;
      for (const GpuRect& r : rects) {
        VkBufferImageCopy copy{};
        // Each rectangle keeps its place in a full-size picture, so the put can use the same
        // rectangles. At width 640, left 10 and top 2 give (2 * 640 + 10) * 4 = 5160.
        copy.bufferOffset = (static_cast<VkDeviceSize>(r.top) * m_width + static_cast<VkDeviceSize>(r.left)) * 4;
        copy.bufferRowLength = m_width;
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageOffset = {r.left, r.top, 0};
        copy.imageExtent = {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top),
                            1};
        copies.push_back(copy);
      }
      vkCmdCopyImageToBuffer(cb, t->image, t->LayoutOf(GpuState::kPresent), m_readback,
                             static_cast<std::uint32_t>(copies.size()), copies.data());
      // Waiting for the commands to finish does not by itself make their writes visible to the
      // CPU; this barrier does.
      VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
      to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
      vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host, 0, nullptr,
                           0, nullptr);
    });
    if (GpuFailed(copied)) return copied;
    const bool put = m_readback_shared ? m_put->PutShared(m_width, m_height, rects)
                                       : m_put->Put(m_readback_pixels, m_width, m_height, m_width * 4, rects);
    if (!put) {
      // Part of the picture may not have arrived, so the next present sends all of it.
      m_window_stale = true;
      return kGpuFail;
    }
    m_window_stale = false;
    return kGpuOk;
  }

  // Makes an image current and marks its contents undefined, so that Present clears it unless
  // something is drawn. It returns false when there is no image to use.
  bool Acquire() {
    if (m_put) {
      m_index = 0;
      m_acquired = true;
      // Only content_defined is reset; holds_pixels stays, as the single image still has the last
      // frame's pixels.
      if (!m_images.empty()) static_cast<VulkanTexture*>(m_images[0].get())->content_defined = false;
      return !m_images.empty();
    }
    if (m_swapchain == VK_NULL_HANDLE) return false;
    AcquireSlot& slot = m_acquire[m_next_acquire];
    m_next_acquire = (m_next_acquire + 1) % m_acquire.size();
    // The semaphore may be reused once the submit that waited on it is done.
    m_dev->WaitTimeline(slot.consumed_at);
    std::uint32_t index = 0;
    // The wait is limited to 2 seconds, and a timeout counts as failure. A suboptimal result still
    // delivers an image and signals the semaphore, so it goes on as a success.
    const VkResult r = vkAcquireNextImageKHR(m_dev->device, m_swapchain, 2000000000ull, slot.semaphore, VK_NULL_HANDLE,
                                             &index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) m_out_of_date = true;
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      m_dev->Note(r);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
      // The wait is queued for a later submission, which must not touch the image before the
      // semaphore signals.
      m_dev->pending_waits.push_back(PendingWait{slot.semaphore, &slot.consumed_at});
    }
    m_index = index;
    m_acquired = true;
    if (index < m_buffers.size()) m_buffers[index]->content_defined = false;
    return true;
  }

  VulkanDevice* m_dev;
  VkSurfaceKHR m_surface = VK_NULL_HANDLE;
  VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
  VkFormat m_vk_format = VK_FORMAT_UNDEFINED;
  VkColorSpaceKHR m_color_space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  GpuFormat m_format = GpuFormat::kUnknown;
  bool m_tearing = false;
  bool m_has_mailbox = false, m_has_immediate = false;
  // A Wayland surface: its FIFO present waits for the compositor's frame
  // event (ChoosePresentMode).
  bool m_fifo_waits_for_frame_events = false;
  GpuPresentMode m_mode = GpuPresentMode::kFifo;
  std::uint32_t m_requested_count = 3;
  std::uint32_t m_width = 0, m_height = 0, m_index = 0;
  bool m_acquired = false;
  bool m_out_of_date = false;
  std::vector<std::unique_ptr<VulkanTexture>> m_buffers;
  // One per image, at the same index as m_buffers; m_acquire is cycled on its own, because the
  // image index is not known until the acquire returns.
  std::vector<VkSemaphore> m_done;
  std::vector<AcquireSlot> m_acquire;
  std::size_t m_next_acquire = 0;
  // Puts the pixels into an X window itself (a CPU device on xcb); null for
  // a presentation engine's swap chain.
  std::unique_ptr<X11ImagePut> m_put;
  // Holds at most one image, and stays empty when a presentation engine is used.
  std::vector<GpuTexturePtr> m_images;
  VkBuffer m_readback = VK_NULL_HANDLE;
  VkDeviceMemory m_readback_memory = VK_NULL_HANDLE;
  // Points into the mapped readback memory or into m_put's shared memory, and is not freed through
  // this pointer.
  std::uint8_t* m_readback_pixels = nullptr;
  bool m_readback_shared = false;  // the readback memory is the X server's shared segment
  std::vector<GpuRect> m_regions;  // named for the next present
  bool m_regions_named = false;
  bool m_window_stale = true;      // the window may show other pixels than the buffer's
};

}  // namespace

GpuResult VulkanDevice::CreateSwapChain(const NativeWindowInfo& window, const GpuSwapChainDesc& desc,
                                        std::unique_ptr<GpuSwapChain>* out) {
  if (!out) return kGpuInvalidArg;
  if (!has_swapchain_ext) return kGpuFail;
  auto chain = std::make_unique<WindowSwapChain>(this);
  const GpuResult r = chain->Init(window, desc);
  // Destroying the local chain releases whatever Init had created, and *out is left untouched.
  if (GpuFailed(r)) return r;
  *out = std::move(chain);
  return kGpuOk;
}

GpuResult VulkanDevice::CreateOffscreenSwapChain(const GpuSwapChainDesc& desc, GpuFormat format,
                                                 std::unique_ptr<GpuSwapChain>* out) {
  // A zero size is refused here, as there is no surface to take a size from.
  if (!out || desc.width == 0 || desc.height == 0) return kGpuInvalidArg;
  auto chain = std::make_unique<OffscreenSwapChain>(this, format, desc.buffer_count);
  const GpuResult r = chain->Build(desc.width, desc.height);
  if (GpuFailed(r)) return r;
  *out = std::move(chain);
  return kGpuOk;
}

}  // namespace vulkan_internal
}  // namespace torvex
