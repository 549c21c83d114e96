// Shared by the Vulkan backend's .cpp files only (gpu_vulkan_*.cpp): the
// conversions to Vulkan values, the instance, the device objects and the
// device. The backend needs Vulkan 1.3 (dynamic rendering, timeline
// semaphores) and VK_KHR_push_descriptor; root signatures become one
// push-descriptor set, root constants a uniform buffer slice per draw.
// Vulkan structures are set up as {sType} with the rest zeroed.
#pragma once
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define VK_USE_PLATFORM_XCB_KHR
#define VK_USE_PLATFORM_XLIB_KHR
#define VK_USE_PLATFORM_WAYLAND_KHR
#include <vulkan/vulkan.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/gpu.h"

namespace torvex::vulkan_internal {

constexpr std::uint32_t kTextureBindingBase = 16;
constexpr std::uint32_t kSamplerBindingBase = 32;
constexpr VkDeviceSize kUniformChunk = 256 * 1024;

GpuResult ToResult(VkResult r);
VkFormat ToVk(GpuFormat f);
VkFormat ToVk(GpuVertexFormat f);
VkCompareOp ToVk(GpuCompare c);
VkBlendFactor ToVk(GpuBlend b);
VkPresentModeKHR ToVk(GpuPresentMode mode);

// ---------------------------------------------------------------------------
// Instance

struct Instance final {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool debug = false;
  bool surface_xcb = false, surface_xlib = false, surface_wayland = false;
  std::atomic<std::uint32_t> validation_messages{0};
  std::vector<VkPhysicalDevice> physical;

  ~Instance() {
    if (messenger != VK_NULL_HANDLE) {
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
      if (destroy) destroy(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
  }
};

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* user);
bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name);
std::vector<VkExtensionProperties> DeviceExtensions(VkPhysicalDevice pd);
int GraphicsQueueFamily(VkPhysicalDevice pd);
GpuAdapterDesc DescribeAdapter(VkPhysicalDevice pd, std::uint32_t index);
// Whether the adapter has what the layer needs (the feature-level test).
bool AdapterQualifies(VkPhysicalDevice pd);

// ---------------------------------------------------------------------------
// Device objects

class VulkanDevice;

class VulkanTexture final : public GpuTexture {
 public:
  VulkanDevice* device = nullptr;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;  // null for swap-chain images
  VkImageView view = VK_NULL_HANDLE;
  std::uint32_t width = 0, height = 0;
  GpuFormat format = GpuFormat::kUnknown;
  std::uint32_t mip_levels = 1;
  std::uint32_t samples = 1;
  bool swapchain_image = false;
  VkImageAspectFlags Aspect() const {
    return format == GpuFormat::kD32Float ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  }
  // A window's buffer: drawn since it was acquired (its contents count).
  bool content_defined = false;
  // Swap-chain image: written once since the chain was made. The presentation
  // engine only reads a presented image, so its pixels are still there when
  // it is acquired again.
  bool holds_pixels = false;
  // Made in kCopyDest without GPU work: still VK_IMAGE_LAYOUT_UNDEFINED until
  // the first command that records it (single recording thread per texture).
  std::atomic<bool> undefined_layout{false};

  ~VulkanTexture() override;
  std::uint32_t Width() const override { return width; }
  std::uint32_t Height() const override { return height; }
  GpuFormat Format() const override { return format; }
  std::uint32_t MipLevels() const override { return mip_levels; }

  VkImageLayout LayoutOf(GpuState s) const {
    switch (s) {
      case GpuState::kPresent:
        return swapchain_image ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      case GpuState::kRenderTarget: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
      case GpuState::kShaderResource: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
      case GpuState::kCopySource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      case GpuState::kCopyDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
      case GpuState::kDepthWrite: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
      case GpuState::kDepthRead: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
      case GpuState::kResolveSource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      case GpuState::kResolveDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    }
    return VK_IMAGE_LAYOUT_GENERAL;
  }
};

void Barrier(VkCommandBuffer cb, const VulkanTexture* t, VkImageLayout from, VkImageLayout to);
// Dynamic rendering into the whole texture (in the colour-attachment
// layout), keeping its contents or clearing it to opaque black.
void BeginRenderingInto(VkCommandBuffer cb, const VulkanTexture* t, bool clear_to_black);

// The device objects below hand what they own to their device when they go
// (VulkanDevice::Release), which destroys it once the work submitted before
// is done.
class VulkanBuffer final : public GpuBuffer {
 public:
  VulkanDevice* owner = nullptr;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint8_t* mapped = nullptr;
  std::uint64_t size = 0;
  ~VulkanBuffer() override;
  std::uint64_t Size() const override { return size; }
  std::uint8_t* Data() override { return mapped; }
};

class VulkanHeap final : public GpuDescriptorHeap {
 public:
  VulkanHeap(VulkanDevice* owner, GpuHeapKind kind, std::uint32_t size);
  ~VulkanHeap() override;
  GpuHeapKind Kind() const override { return m_kind; }
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(m_views.size()); }
  bool SetTextureView(std::uint32_t index, GpuTexture* texture, GpuFormat) override {
    if (m_kind != GpuHeapKind::kTextures || index >= m_views.size()) return false;
    m_views[index] = texture ? static_cast<VulkanTexture*>(texture)->view : VK_NULL_HANDLE;
    return true;
  }
  bool SetSampler(std::uint32_t index, const GpuSamplerDesc& desc) override;
  VkImageView View(std::uint32_t i) const { return i < m_views.size() ? m_views[i] : VK_NULL_HANDLE; }
  VkSampler Sampler(std::uint32_t i) const { return i < m_samplers.size() ? m_samplers[i] : VK_NULL_HANDLE; }
  bool m_anisotropy = false;

 private:
  VulkanDevice* m_owner;
  VkDevice m_device;
  GpuHeapKind m_kind;
  std::vector<VkImageView> m_views;
  std::vector<VkSampler> m_samplers;
};

class VulkanRootSignature final : public GpuRootSignature {
 public:
  VulkanDevice* owner = nullptr;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<GpuRootParam> params;
  ~VulkanRootSignature() override;
};

class VulkanPipeline final : public GpuPipelineState {
 public:
  VulkanDevice* owner = nullptr;
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~VulkanPipeline() override;
};

class VulkanFence final : public GpuFence {
 public:
  VulkanDevice* owner = nullptr;
  VkSemaphore semaphore = VK_NULL_HANDLE;
  ~VulkanFence() override;
  std::uint64_t GetCompletedValue() const override;
  GpuWaitResult WaitFor(std::uint64_t value, std::uint32_t timeout_ms) override;
};

struct PendingWait {
  VkSemaphore semaphore = VK_NULL_HANDLE;
  std::uint64_t* consumed_at = nullptr;  // written with the submit value that waited on it
};

class VulkanDevice final : public GpuDevice {
 public:
  std::shared_ptr<Instance> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  GpuAdapterDesc adapter;
  VkPhysicalDeviceMemoryProperties memory_props{};
  VkDeviceSize ubo_alignment = 256;
  bool has_swapchain_ext = false;
  bool anisotropy = false;
  bool depth_clamp = false;
  // Queries: pipeline statistics enabled, and the timestamps' tick in
  // nanoseconds with their valid bits (0: no timestamps).
  bool pipeline_statistics = false;
  bool occlusion_precise = false;
  float timestamp_period = 0.0f;
  std::uint32_t timestamp_bits = 0;
  VkSampleCountFlags color_samples = VK_SAMPLE_COUNT_1_BIT, depth_samples = VK_SAMPLE_COUNT_1_BIT;
  PFN_vkCmdPushDescriptorSetKHR push_descriptor = nullptr;
  // Host memory imported as device memory (a CPU device's frames copied
  // straight into memory the X server reads); null without the extension.
  PFN_vkGetMemoryHostPointerPropertiesEXT host_pointer_properties = nullptr;
  VkDeviceSize host_import_alignment = 0;
  std::uint32_t validation_base = 0;

  std::mutex queue_mutex;
  VkSemaphore timeline = VK_NULL_HANDLE;  // signalled by every submit
  std::atomic<std::uint64_t> submit_value{0};  // written under queue_mutex
  std::vector<PendingWait> pending_waits;
  std::atomic<GpuResult> removed{kGpuOk};
  std::atomic<std::uint64_t> submissions{0};

  std::mutex immediate_mutex;
  VkCommandPool immediate_pool = VK_NULL_HANDLE;

  // Pipelines are built on several threads at once (the cache is internally
  // synchronised); only replacing the cache takes the lock exclusively.
  mutable std::shared_mutex cache_mutex;
  VkPipelineCache pipeline_cache = VK_NULL_HANDLE;
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  std::uint8_t cache_uuid[VK_UUID_SIZE] = {};

  ~VulkanDevice() override;
  GpuResult Note(VkResult r);
  int MemoryType(std::uint32_t bits, VkMemoryPropertyFlags want) const;

  // A host-visible buffer; `mapped` receives its pointer.
  // A host-visible, mapped buffer. With `import`, over that host memory
  // instead (aligned as the device asks; it stays the caller's and must
  // outlive the buffer), mapped where it lies.
  VkResult CreateHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer, VkDeviceMemory* memory,
                            void** mapped, void* import = nullptr);

  // Submits under the queue lock; every submit also signals the device's
  // own timeline, whose value is returned through `value`.
  VkResult SubmitLocked(const VkCommandBuffer* cbs, std::uint32_t count, const VkSemaphore* extra_signal,
                        const std::uint64_t* extra_value, std::uint32_t extra_count, std::uint64_t* value);
  // Waits until the timeline reaches the value, however long the device
  // takes; anything but VK_SUCCESS means the device failed first (noted).
  VkResult WaitTimeline(std::uint64_t value);
  std::uint64_t CompletedTimelineValue() const;

  // What a released object owned: destroyed at once when the device has run
  // everything submitted so far, else once the timeline passes the last
  // submission (CollectReleased, after each submission and wait; the rest
  // when the device goes, after it is idle). Any thread.
  void Release(std::function<void()> destroy);
  void CollectReleased();
  std::mutex release_mutex;
  std::deque<std::pair<std::uint64_t, std::function<void()>>> released;

  // Records with `fn` into a one-off command buffer, submits and waits.
  GpuResult RunImmediate(const std::function<void(VkCommandBuffer)>& fn);
  // Records with `fn` and submits without waiting: work submitted after it
  // runs after it. For what only the queue reads next (a new texture's first
  // contents), so the caller does not wait for the frames before it.
  GpuResult RunQueued(const std::function<void(VkCommandBuffer)>& fn);
  // Both: a new buffer of `pool`, recorded with `fn` and submitted; `*value`
  // is the timeline value at which the device has run it.
  VkResult RecordAndSubmit(VkCommandPool pool, const std::function<void(VkCommandBuffer)>& fn, VkCommandBuffer* cb,
                           std::uint64_t* value);
  VkResult CreateImageView(VulkanTexture* t);

  // GpuDevice
  const GpuAdapterDesc& Adapter() const override { return adapter; }
  GpuResult GetDeviceRemovedReason() const override { return removed.load(); }
  std::uint32_t CheckMultisampleQualityLevels(GpuFormat format, std::uint32_t sample_count) const override;
  GpuResult CreateTexture(const GpuTextureDesc& desc, GpuTexturePtr* out) override;
  GpuResult CreateBuffer(GpuBufferKind kind, std::uint64_t size, GpuBufferPtr* out) override;
  GpuResult UploadTexture(GpuTexture* texture, GpuState current_state, const void* pixels, std::uint32_t stride,
                          GpuState final_state) override;
  GpuResult ReadTexture(GpuTexture* texture, GpuState state, std::vector<std::uint8_t>* pixels) override;
  GpuResult CreateDescriptorHeap(GpuHeapKind kind, std::uint32_t size,
                                 std::unique_ptr<GpuDescriptorHeap>* out) override;
  GpuResult CreateRootSignature(const GpuRootSignatureDesc& desc, std::unique_ptr<GpuRootSignature>* out,
                                std::string* error) override;
  GpuResult CreatePipelineState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* out) override;
  GpuResult CreateCommandList(std::unique_ptr<GpuCommandList>* out) override;
  GpuResult CreateQueryHeap(GpuQueryKind kind, std::uint32_t count, std::unique_ptr<GpuQueryHeap>* out) override;
  GpuResult CreateFence(std::uint64_t initial, std::unique_ptr<GpuFence>* out) override;
  GpuResult ExecuteCommandLists(GpuCommandList* const* lists, std::uint32_t count) override;
  GpuResult Signal(GpuFence* fence, std::uint64_t value) override;
  void WaitIdle() override;
  GpuResult CreateSwapChain(const NativeWindowInfo& window, const GpuSwapChainDesc& desc,
                            std::unique_ptr<GpuSwapChain>* out) override;
  GpuResult CreateOffscreenSwapChain(const GpuSwapChainDesc& desc, GpuFormat format,
                                     std::unique_ptr<GpuSwapChain>* out) override;
  std::uint64_t SubmissionCount() const override { return submissions.load(); }
  std::uint32_t ValidationMessageCount() const override;
  VkPipelineCache MakePipelineCache(const std::vector<std::uint8_t>* initial) const;
  std::vector<std::uint8_t> PipelineCacheData() const override;
  bool LoadPipelineCache(const std::vector<std::uint8_t>& data) override;
};

}  // namespace torvex::vulkan_internal
