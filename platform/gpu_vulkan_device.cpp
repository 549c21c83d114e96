// The Vulkan device: conversions to Vulkan values, the instance helpers,
// the device objects and the device's own calls (textures, buffers,
// uploads, root signatures, pipelines, fences, the pipeline cache).
#include "platform/gpu_vulkan_internal.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu.h"

namespace torvex {

// Converts the layer's formats and states to Vulkan values, tests adapters, and makes the device's
// textures, buffers, samplers, root signatures, pipelines and fences. Work reaches the queue
// through SubmitLocked, which gives successive submissions rising values on one timeline
// semaphore. Objects the device may still use hand their destruction to Release as a callback,
// which waits until the timeline reaches the last submitted value; CollectReleased runs those that
// are due. queue_mutex guards submission, release_mutex the waiting callbacks, and cache_mutex the
// pipeline cache handle. Note turns Vulkan results into the layer's own and remembers a lost
// device.
std::uint32_t GpuFormatBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::kR8G8B8A8Unorm:
    case GpuFormat::kB8G8R8A8Unorm: return 4;
    case GpuFormat::kR8Unorm: return 1;
    case GpuFormat::kR32G32B32A32Float: return 16;
    case GpuFormat::kD32Float: return 4;
    case GpuFormat::kR16G16B16A16Float: return 8;
    // Zero marks a format without a known size; the footprint below and the command list's buffer
    // copies test for it and give up.
    default: return 0;
  }
}

// Sizes a linear copy of an image. The pitch is rounded up to 256 bytes, but the last row is not
// padded: 100x3 at 4 bytes per pixel has rows of 400, a pitch of 512 and a total of 2 * 512 + 400
// = 1424. An empty image or an unsupported format gives the default footprint.
GpuFootprint GetCopyableFootprint(std::uint32_t width, std::uint32_t height, GpuFormat format) {
  GpuFootprint f;
  const std::uint32_t bpp = GpuFormatBytesPerPixel(format);
  if (width == 0 || height == 0 || bpp == 0) return f;
  f.row_size = width * bpp;
  f.row_pitch = (f.row_size + 255u) / 256u * 256u;
  f.rows = height;
  f.total = static_cast<std::uint64_t>(f.row_pitch) * (height - 1) + f.row_size;
  return f;
}

// Tells whether saved cache data fits this adapter and its cache identity, so that data from
// another one is not handed to the driver. The length is checked before any field is read.
bool PipelineCacheHeaderMatches(const std::vector<std::uint8_t>& data, std::uint32_t vendor_id,
                                std::uint32_t device_id, const std::uint8_t (&cache_uuid)[16]) {
  // Header version one: header size, header version, vendor, device (four
  // little-endian words), then the 16-byte cache identity.
  constexpr std::size_t kHeaderOne = 16 + VK_UUID_SIZE;
  if (data.size() < kHeaderOne) return false;
  // Builds the word from single bytes, so neither the alignment of the data nor the byte order of
  // the host matters.
  auto word = [&data](std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
  };
  const std::uint32_t header_size = word(0);
  // The header states its own size, which may exceed the 32 bytes known here but has to fit in the
  // data.
  if (header_size < kHeaderOne || header_size > data.size()) return false;
  if (word(4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) return false;
  if (word(8) != vendor_id || word(12) != device_id) return false;
  return std::memcmp(data.data() + 16, cache_uuid, VK_UUID_SIZE) == 0;
}

// Waits without an overall limit, but calls on_slow once if the fence is not reached within
// patience_ms. True means the value was reached; false means a null fence or a failed wait.
bool WaitForFenceUntilReached(GpuFence* fence, std::uint64_t value, std::uint32_t patience_ms,
                              const std::function<void()>& on_slow) {
  if (fence == nullptr) return false;
  GpuWaitResult r = fence->WaitFor(value, patience_ms);
  // Reached or failed within the first wait, so on_slow is not called.
  if (r != GpuWaitResult::kTimedOut) return r == GpuWaitResult::kReached;
  if (on_slow) on_slow();
  // Slices of a second: a device that fails ends the wait at the next one.
  while ((r = fence->WaitFor(value, 1000)) == GpuWaitResult::kTimedOut) {
  }
  return r == GpuWaitResult::kReached;
}

namespace vulkan_internal {

// Zero and positive codes count as success. VK_TIMEOUT, VK_NOT_READY and VK_SUBOPTIMAL_KHR
// therefore become kGpuOk, and a caller that needs to tell them apart has to look at the VkResult
// itself.
GpuResult ToResult(VkResult r) {
  if (r >= 0) return kGpuOk;
  if (r == VK_ERROR_DEVICE_LOST) return kGpuDeviceRemoved;
  if (r == VK_ERROR_OUT_OF_DATE_KHR) return kGpuOutOfDate;
  // Other errors keep the low 16 bits of their negated code under a fixed failure prefix:
  // VK_ERROR_OUT_OF_DEVICE_MEMORY (-2) becomes 0x80990002.
  return static_cast<GpuResult>(0x80000000u | (static_cast<std::uint32_t>(-r) & 0xFFFFu) | 0x00990000u);
}

// VK_FORMAT_UNDEFINED has two uses: CreateTexture rejects it as unsupported, while a pipeline
// passes it for an attachment it does not have.
VkFormat ToVk(GpuFormat f) {
  switch (f) {
    case GpuFormat::kR8G8B8A8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case GpuFormat::kB8G8R8A8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case GpuFormat::kR8Unorm: return VK_FORMAT_R8_UNORM;
    case GpuFormat::kR32G32B32A32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case GpuFormat::kD32Float: return VK_FORMAT_D32_SFLOAT;
    case GpuFormat::kR16G16B16A16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    default: return VK_FORMAT_UNDEFINED;
  }
}

// The switch has no default, so a compiler can warn about an enumerator left out; a value outside
// the enum reaches the return at the end.
VkFormat ToVk(GpuVertexFormat f) {
  switch (f) {
    case GpuVertexFormat::kFloat2: return VK_FORMAT_R32G32_SFLOAT;
    case GpuVertexFormat::kFloat3: return VK_FORMAT_R32G32B32_SFLOAT;
    case GpuVertexFormat::kFloat4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case GpuVertexFormat::kUnorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case GpuVertexFormat::kUint16x4: return VK_FORMAT_R16G16B16A16_UINT;
  }
  return VK_FORMAT_UNDEFINED;
}

VkCompareOp ToVk(GpuCompare c) {
  switch (c) {
    case GpuCompare::kLess: return VK_COMPARE_OP_LESS;
    case GpuCompare::kLessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case GpuCompare::kAlways: return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

// Gives the factors for the colour side. For alpha, CreatePipelineState replaces the four that
// name a colour or the constant colour.
VkBlendFactor ToVk(GpuBlend b) {
  switch (b) {
    case GpuBlend::kZero: return VK_BLEND_FACTOR_ZERO;
    case GpuBlend::kOne: return VK_BLEND_FACTOR_ONE;
    case GpuBlend::kSrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case GpuBlend::kInvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case GpuBlend::kDestColor: return VK_BLEND_FACTOR_DST_COLOR;
    case GpuBlend::kInvDestColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case GpuBlend::kBlendFactor: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case GpuBlend::kInvBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case GpuBlend::kDestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

// FIFO is the fallback because it is the mode Vulkan requires a surface to support.
VkPresentModeKHR ToVk(GpuPresentMode mode) {
  switch (mode) {
    case GpuPresentMode::kMailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    case GpuPresentMode::kImmediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    default: return VK_PRESENT_MODE_FIFO_KHR;
  }
}

// ---------------------------------------------------------------------------
// Instance

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // The messenger has to be registered with the Instance as its user pointer, since it is cast
  // back here.
  auto* inst = static_cast<Instance*>(user);
  // Validation messages pass at whatever severity they arrive; messages of other types pass only
  // from error upwards.
  if ((types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0 &&
      severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    return VK_FALSE;
  }
  // Atomic, because Vulkan calls this on whichever thread made the call being reported.
  inst->validation_messages.fetch_add(1);
  std::string line = "[Vulkan] ";
  line += data && data->pMessage ? data->pMessage : "(no text)";
  line += "\n";
  DebugOut(line);
  // VK_FALSE lets the Vulkan call that caused the message go on instead of being aborted.
  return VK_FALSE;
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
  for (const auto& e : list) {
    if (std::strcmp(e.extensionName, name) == 0) return true;
  }
  return false;
}

// Asks for the count, then for the entries. The last resize drops unused entries if the second
// call returned fewer.
std::vector<VkExtensionProperties> DeviceExtensions(VkPhysicalDevice pd) {
  std::uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> list(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, list.data());
  list.resize(n);
  return list;
}

// Returns the first family that can draw, or -1, which AdapterQualifies rejects. Vulkan lets
// graphics queues copy as well, so uploads need no queue of their own.
int GraphicsQueueFamily(VkPhysicalDevice pd) {
  std::uint32_t n = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, nullptr);
  std::vector<VkQueueFamilyProperties> fams(n);
  vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, fams.data());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (fams[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) return static_cast<int>(i);
  }
  return -1;
}

GpuAdapterDesc DescribeAdapter(VkPhysicalDevice pd, std::uint32_t index) {
  VkPhysicalDeviceIDProperties id{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  // The UUID comes back through the pNext chain, in the same call as the general properties.
  props.pNext = &id;
  vkGetPhysicalDeviceProperties2(pd, &props);
  VkPhysicalDeviceMemoryProperties mem{};
  vkGetPhysicalDeviceMemoryProperties(pd, &mem);
  GpuAdapterDesc desc;
  desc.description = props.properties.deviceName;
  desc.vendor_id = props.properties.vendorID;
  for (std::uint32_t i = 0; i < mem.memoryHeapCount; ++i) {
    // Adds up the device-local heaps. On an integrated adapter these can lie in ordinary system
    // memory.
    if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) desc.dedicated_video_memory += mem.memoryHeaps[i].size;
  }
  std::uint64_t a = 0, b = 0;
  // Folds the 16-byte device UUID into one 64-bit number. Multiplying the second half before the
  // XOR makes the order of the halves matter and stops equal halves from simply cancelling out.
  std::memcpy(&a, id.deviceUUID, 8);
  std::memcpy(&b, id.deviceUUID + 8, 8);
  desc.luid = a ^ (b * 0x9E3779B97F4A7C15ull);
  desc.software = props.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  desc.index = index;
  return desc;
}

// Whether the adapter has what the layer needs (the feature-level test).
bool AdapterQualifies(VkPhysicalDevice pd) {
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(pd, &props);
  // Stands before the feature query below, because the 1.2 and 1.3 feature structures are meant
  // for devices of at least those versions.
  if (props.apiVersion < VK_API_VERSION_1_3) return false;
  if (GraphicsQueueFamily(pd) < 0) return false;
  // FlushBindings pushes descriptors straight into the command buffer and has no other way to bind
  // them.
  if (!HasExtension(DeviceExtensions(pd), VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) return false;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  f.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(pd, &f);
  // Dynamic rendering takes the place of render pass objects, and a timeline semaphore carries the
  // device's submission count, so neither can be missing.
  return f13.dynamicRendering && f12.timelineSemaphore;
}

// ---------------------------------------------------------------------------
// Device objects

void Barrier(VkCommandBuffer cb, const VulkanTexture* t, VkImageLayout from, VkImageLayout to) {
  // Moves the texture from one layout to another. It waits with the widest stages and accesses on
  // both sides, which costs some parallel work but fits any pair of layouts. With `from` UNDEFINED
  // the old contents may be dropped.
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  // No ownership transfer takes place between queue families.
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = t->image;
  // All levels move together, so they must share the layout `from` at this point.
  b.subresourceRange = {t->Aspect(), 0, t->mip_levels, 0, 1};
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
}

// Dynamic rendering into the whole texture (in the colour-attachment
// layout), keeping its contents or clearing it to opaque black.
void BeginRenderingInto(VkCommandBuffer cb, const VulkanTexture* t, bool clear_to_black) {
  VkRenderingAttachmentInfo att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  att.imageView = t->view;
  att.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  att.loadOp = clear_to_black ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  // Read by Vulkan only when the load operation is a clear.
  att.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea.extent = {t->width, t->height};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &att;
  vkCmdBeginRendering(cb, &ri);
}

// The slots start empty and their number stays fixed. A texture heap gets no sampler slots at all.
VulkanHeap::VulkanHeap(VulkanDevice* owner, GpuHeapKind kind, std::uint32_t size)
    : m_owner(owner), m_device(owner->device), m_kind(kind) {
  m_views.assign(size, VK_NULL_HANDLE);
  m_samplers.assign(kind == GpuHeapKind::kSamplers ? size : 0, VK_NULL_HANDLE);
}

// The heap owns its samplers but not the views, which are left alone here.
VulkanHeap::~VulkanHeap() {
  std::vector<VkSampler> samplers;
  for (VkSampler s : m_samplers) {
    if (s != VK_NULL_HANDLE) samplers.push_back(s);
  }
  if (samplers.empty()) return;
  // The handles are copied into the callback because the heap itself is gone when it runs.
  m_owner->Release([d = m_device, samplers] {
    for (VkSampler s : samplers) vkDestroySampler(d, s, nullptr);
  });
}

// Builds a sampler and puts it into a slot, replacing what was there. It returns false for a
// texture heap, an index out of range or a failed creation; the slot then keeps its old sampler,
// because the new one is made first.
bool VulkanHeap::SetSampler(std::uint32_t index, const GpuSamplerDesc& desc) {
  if (m_kind != GpuHeapKind::kSamplers || index >= m_samplers.size()) return false;
  VkSamplerCreateInfo ci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  const bool point = desc.filter == GpuFilter::kPoint;
  ci.magFilter = ci.minFilter = point ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  ci.mipmapMode = point ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  const VkSamplerAddressMode mode = desc.address == GpuAddress::kBorder ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER
                                    : desc.address == GpuAddress::kWrap ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                                                        : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  ci.addressModeU = ci.addressModeV = ci.addressModeW = mode;
  ci.anisotropyEnable = VK_FALSE;  // enabled only when the device feature is on
  // Vulkan does not allow anisotropy without the device feature, so the request falls back to
  // linear filtering.
  if (desc.filter == GpuFilter::kAnisotropic && m_anisotropy) {
    ci.anisotropyEnable = VK_TRUE;
    ci.maxAnisotropy = static_cast<float>(std::max<std::uint32_t>(1, desc.max_anisotropy));
  }
  // Textures carry one level. Without anisotropy a fixed level lets the
  // software rasteriser skip the level-of-detail work per pixel (same result).
  ci.minLod = 0;
  ci.maxLod = ci.anisotropyEnable || desc.mipmaps ? VK_LOD_CLAMP_NONE : 0.0f;
  if (!ci.anisotropyEnable && !desc.mipmaps) ci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  ci.borderColor =
      desc.border_transparent_black ? VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  // A comparison sampler returns the outcome of a test instead of the texel: it passes where the
  // reference is less than or equal to the stored depth.
  if (desc.comparison) {
    ci.compareEnable = VK_TRUE;
    ci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    ci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  }
  VkSampler sampler = VK_NULL_HANDLE;
  if (vkCreateSampler(m_device, &ci, nullptr, &sampler) != VK_SUCCESS) return false;
  if (m_samplers[index] != VK_NULL_HANDLE) {
    // Lists recorded before may still sample through the old one.
    m_owner->Release([d = m_device, old = m_samplers[index]] { vkDestroySampler(d, old, nullptr); });
  }
  m_samplers[index] = sampler;
  return true;
}

// A buffer whose creation failed has null handles and nothing to release. The handles are copied
// into the callback, since this object is gone when it runs; freeing the memory also unmaps it.
VulkanBuffer::~VulkanBuffer() {
  if (owner == nullptr || (buffer == VK_NULL_HANDLE && memory == VK_NULL_HANDLE)) return;
  owner->Release([d = owner->device, b = buffer, m = memory] {
    if (b != VK_NULL_HANDLE) vkDestroyBuffer(d, b, nullptr);
    if (m != VK_NULL_HANDLE) vkFreeMemory(d, m, nullptr);
  });
}

// Submitted lists may still refer to the layouts, hence Release. Either handle can be null if
// CreateRootSignature stopped halfway.
VulkanRootSignature::~VulkanRootSignature() {
  if (owner == nullptr) return;
  owner->Release([d = owner->device, l = layout, s = set_layout] {
    if (l != VK_NULL_HANDLE) vkDestroyPipelineLayout(d, l, nullptr);
    if (s != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(d, s, nullptr);
  });
}

// The handle outlives this object until the submitted work is done, so a pipeline can be replaced
// while frames are still being drawn.
VulkanPipeline::~VulkanPipeline() {
  if (owner == nullptr || pipeline == VK_NULL_HANDLE) return;
  owner->Release([d = owner->device, p = pipeline] { vkDestroyPipeline(d, p, nullptr); });
}

// A submission may still have to signal the semaphore, and Vulkan forbids destroying it before
// that.
VulkanFence::~VulkanFence() {
  if (owner == nullptr || semaphore == VK_NULL_HANDLE) return;
  owner->Release([d = owner->device, s = semaphore] { vkDestroySemaphore(d, s, nullptr); });
}

// A failed query answers 0, the same as a fence with no progress; WaitFor is the call that tells a
// failure apart.
std::uint64_t VulkanFence::GetCompletedValue() const {
  std::uint64_t v = 0;
  if (vkGetSemaphoreCounterValue(owner->device, semaphore, &v) != VK_SUCCESS) return 0;
  return v;
}

// Blocks until the fence reaches `value` or the time is up; a timeout of 0 makes it a poll. A
// failure goes through Note, so a lost device is remembered for later calls.
GpuWaitResult VulkanFence::WaitFor(std::uint64_t value, std::uint32_t timeout_ms) {
  VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wi.semaphoreCount = 1;
  wi.pSemaphores = &semaphore;
  wi.pValues = &value;
  // Milliseconds become nanoseconds in 64 bits: 5000 ms is 5,000,000,000 ns, too much for 32.
  const VkResult r = vkWaitSemaphores(owner->device, &wi, static_cast<std::uint64_t>(timeout_ms) * 1000000ull);
  if (r == VK_SUCCESS) return GpuWaitResult::kReached;
  if (r == VK_TIMEOUT) return GpuWaitResult::kTimedOut;
  owner->Note(r);
  return GpuWaitResult::kFailed;
}

// The callbacks and the device's own objects need a live VkDevice, so vkDestroyDevice comes last.
VulkanDevice::~VulkanDevice() {
  if (device != VK_NULL_HANDLE) {
    vkDeviceWaitIdle(device);
    // The device is idle (or lost): what waited for its work goes now.
    std::deque<std::pair<std::uint64_t, std::function<void()>>> rest;
    {
      std::lock_guard<std::mutex> lock(release_mutex);
      // Swapped out under the lock and run after it, so the callbacks do not run while
      // release_mutex is held.
      rest.swap(released);
    }
    for (auto& entry : rest) entry.second();
    if (pipeline_cache != VK_NULL_HANDLE) vkDestroyPipelineCache(device, pipeline_cache, nullptr);
    if (immediate_pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, immediate_pool, nullptr);
    if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
    vkDestroyDevice(device, nullptr);
  }
}

// Converts a result and records device loss on the way. Once `removed` is set, ExecuteCommandLists
// and Signal return it instead of submitting.
GpuResult VulkanDevice::Note(VkResult r) {
  if (r == VK_ERROR_DEVICE_LOST) removed.store(kGpuDeviceRemoved);
  return ToResult(r);
}

// Finds the first memory type that is allowed by `bits` and has all the wanted properties, or -1.
// With bits 0b0110, types 0 and 3 are passed over even if their properties fit. A `want` of 0
// accepts any allowed type.
int VulkanDevice::MemoryType(std::uint32_t bits, VkMemoryPropertyFlags want) const {
  for (std::uint32_t i = 0; i < memory_props.memoryTypeCount; ++i) {
    if ((bits & (1u << i)) && (memory_props.memoryTypes[i].propertyFlags & want) == want) return static_cast<int>(i);
  }
  return -1;
}

// Makes a buffer whose memory the CPU reaches through `*mapped`. With `import`, the caller's own
// memory backs the buffer instead of a new allocation, so it has to stay alive as long as the
// buffer does. If a step fails after the buffer exists, buffer and memory are destroyed and both
// handles set to null.
VkResult VulkanDevice::CreateHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer,
                                        VkDeviceMemory* memory, void** mapped, void* import) {
  *buffer = VK_NULL_HANDLE;
  *memory = VK_NULL_HANDLE;
  // All bits set puts no limit on the memory type when nothing is imported.
  std::uint32_t import_types = ~0u;
  if (import != nullptr) {
    const VkDeviceSize align = host_import_alignment;
    // Both the address and the size of imported memory must be multiples of the device's
    // alignment: with 4096, a size of 6000 is refused. The code returned is the same as when the
    // device cannot import at all.
    if (host_pointer_properties == nullptr || align == 0 || size == 0 || size % align != 0 ||
        reinterpret_cast<std::uintptr_t>(import) % align != 0) {
      return VK_ERROR_FEATURE_NOT_PRESENT;
    }
    VkMemoryHostPointerPropertiesEXT host{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
    const VkResult r =
        host_pointer_properties(device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, import, &host);
    if (r != VK_SUCCESS) return r;
    // The memory types that can take this pointer; below they are combined with those the buffer
    // accepts.
    import_types = host.memoryTypeBits;
  }
  VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bi.pNext = import != nullptr ? &external : nullptr;
  bi.size = size;
  bi.usage = usage;
  bi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkResult r = vkCreateBuffer(device, &bi, nullptr, buffer);
  if (r != VK_SUCCESS) return r;
  VkMemoryRequirements req{};
  vkGetBufferMemoryRequirements(device, *buffer, &req);
  // Coherent memory lets the CPU and the device see each other's writes without flush or
  // invalidate calls, and none are made here.
  const int type = MemoryType(req.memoryTypeBits & import_types,
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkImportMemoryHostPointerInfoEXT imported{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
  imported.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  imported.pHostPointer = import;
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.pNext = import != nullptr ? &imported : nullptr;
  // An import covers exactly the caller's memory, while a new allocation takes the size the driver
  // asks for.
  ai.allocationSize = import != nullptr ? size : req.size;
  ai.memoryTypeIndex = static_cast<std::uint32_t>(type);
  // The -1 for no type has already been cast to unsigned above, so this test must come before the
  // allocation.
  if (type < 0) {
    r = VK_ERROR_OUT_OF_DEVICE_MEMORY;
  } else if (import != nullptr && req.size > size) {
    r = VK_ERROR_FEATURE_NOT_PRESENT;
  } else {
    r = vkAllocateMemory(device, &ai, nullptr, memory);
  }
  if (r == VK_SUCCESS) r = vkBindBufferMemory(device, *buffer, *memory, 0);
  if (r == VK_SUCCESS) {
    if (import != nullptr) {
      *mapped = import;
    } else {
      // The mapping stays in place until the memory is freed.
      r = vkMapMemory(device, *memory, 0, VK_WHOLE_SIZE, 0, mapped);
    }
  }
  if (r != VK_SUCCESS) {
    vkDestroyBuffer(device, *buffer, nullptr);
    if (*memory != VK_NULL_HANDLE) vkFreeMemory(device, *memory, nullptr);
    *buffer = VK_NULL_HANDLE;
    *memory = VK_NULL_HANDLE;
  }
  return r;
}

// Submits command buffers and signals the device timeline with the next value. The caller must
// hold queue_mutex, since the queue takes one thread at a time and the values have to rise in
// submission order. Semaphores collected in pending_waits are attached to this submission. With
// count 0 it carries signals and waits but no commands.
VkResult VulkanDevice::SubmitLocked(const VkCommandBuffer* cbs, std::uint32_t count, const VkSemaphore* extra_signal,
                                    const std::uint64_t* extra_value, std::uint32_t extra_count, std::uint64_t* value) {
  std::vector<VkSemaphore> waits;
  std::vector<VkPipelineStageFlags> stages;
  std::vector<std::uint64_t> wait_values;
  const std::uint64_t next = submit_value + 1;
  for (PendingWait& w : pending_waits) {
    waits.push_back(w.semaphore);
    stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    // A binary semaphore ignores its value, yet the array of values has to be as long as the array
    // of semaphores.
    wait_values.push_back(0);
    // Tells the semaphore's user which submission waits on it.
    if (w.consumed_at) *w.consumed_at = next;
  }
  pending_waits.clear();
  std::vector<VkSemaphore> signals{timeline};
  std::vector<std::uint64_t> signal_values{next};
  for (std::uint32_t i = 0; i < extra_count; ++i) {
    signals.push_back(extra_signal[i]);
    // Without values the extra signals are taken as binary semaphores, and 0 is a filler.
    signal_values.push_back(extra_value ? extra_value[i] : 0);
  }
  VkTimelineSemaphoreSubmitInfo ti{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
  ti.waitSemaphoreValueCount = static_cast<std::uint32_t>(wait_values.size());
  ti.pWaitSemaphoreValues = wait_values.data();
  ti.signalSemaphoreValueCount = static_cast<std::uint32_t>(signal_values.size());
  ti.pSignalSemaphoreValues = signal_values.data();
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.pNext = &ti;
  si.waitSemaphoreCount = static_cast<std::uint32_t>(waits.size());
  si.pWaitSemaphores = waits.data();
  si.pWaitDstStageMask = stages.data();
  si.commandBufferCount = count;
  si.pCommandBuffers = cbs;
  si.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
  si.pSignalSemaphores = signals.data();
  const VkResult r = vkQueueSubmit(queue, 1, &si, VK_NULL_HANDLE);
  // Counts submissions with command buffers; a bare fence signal stays out.
  if (count > 0) submissions.fetch_add(1);
  if (r == VK_SUCCESS) {
    // Moves on only after success. If submission 8 fails, the next one uses 8 again, so the count
    // does not run ahead of what the queue will signal.
    submit_value = next;
    if (value) *value = next;
  }
  return r;
}

// Blocks until the submission with this value has run. 0 stands for no submission and returns at
// once.
VkResult VulkanDevice::WaitTimeline(std::uint64_t value) {
  if (value == 0) return VK_SUCCESS;
  VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wi.semaphoreCount = 1;
  wi.pSemaphores = &timeline;
  wi.pValues = &value;
  // Slices of a second: a device that fails ends the wait at the next one.
  VkResult r = VK_TIMEOUT;
  while ((r = vkWaitSemaphores(device, &wi, 1000000000ull)) == VK_TIMEOUT) {
  }
  if (r != VK_SUCCESS) Note(r);
  return r;
}

// The value of the latest submission that has finished. A failed query gives 0, so callers treat
// the work as still running and keep its objects.
std::uint64_t VulkanDevice::CompletedTimelineValue() const {
  std::uint64_t v = 0;
  if (vkGetSemaphoreCounterValue(device, timeline, &v) != VK_SUCCESS) return 0;
  return v;
}

// Runs `destroy` now if the device has finished all submitted work, or files it under the last
// submitted value: with 7 submitted and 5 completed it is filed under 7 and left to
// CollectReleased. Only submitted work counts, so an object used by a recorded list has to live
// until that list is submitted.
void VulkanDevice::Release(std::function<void()> destroy) {
  {
    std::lock_guard<std::mutex> lock(release_mutex);
    // Read under the lock, so the list stays in submission order.
    const std::uint64_t after = submit_value.load();
    if (after > 0 && after > CompletedTimelineValue()) {
      released.emplace_back(after, std::move(destroy));
      return;
    }
  }
  // Called outside the lock, so `destroy` may itself lead to Release without a deadlock.
  destroy();
}

// Destroys what the device has finished with. It does not wait, so submissions and waits can call
// it at the end each time.
void VulkanDevice::CollectReleased() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(release_mutex);
    if (released.empty()) return;
    // A lost device answers nothing: what it held waits for the device to go.
    const std::uint64_t done = CompletedTimelineValue();
    // The values do not fall from front to back, so the first entry not yet due ends the search:
    // with 5, 7 and 9 filed and 7 completed, two are taken.
    while (!released.empty() && released.front().first <= done) {
      due.push_back(std::move(released.front().second));
      released.pop_front();
    }
  }
  // Run after the lock is dropped, for the same reason as in Release.
  for (auto& destroy : due) destroy();
}

// Allocates a command buffer from `pool`, lets `fn` fill it and submits it. The caller owns the
// pool and has to keep it until the timeline reaches `*value`. `*cb` can be set even when the call
// fails.
VkResult VulkanDevice::RecordAndSubmit(VkCommandPool pool, const std::function<void(VkCommandBuffer)>& fn,
                                       VkCommandBuffer* cb, std::uint64_t* value) {
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkResult r = vkAllocateCommandBuffers(device, &ai, cb);
  if (r != VK_SUCCESS) return r;
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(*cb, &bi);
  fn(*cb);
  r = vkEndCommandBuffer(*cb);
  if (r != VK_SUCCESS) return r;
  // Taken only now, so recording does not hold up other threads that submit.
  std::lock_guard<std::mutex> qlock(queue_mutex);
  return SubmitLocked(cb, 1, nullptr, nullptr, 0, value);
}

// Runs the commands from `fn` and waits for them, for work whose result is read right after, as in
// ReadTexture. The mutex covers the whole run because the pool is shared and Vulkan allows one
// thread at a time to use it.
GpuResult VulkanDevice::RunImmediate(const std::function<void(VkCommandBuffer)>& fn) {
  std::lock_guard<std::mutex> lock(immediate_mutex);
  // The run before waited for its commands while holding the mutex, so none of them is pending
  // here.
  VkResult r = vkResetCommandPool(device, immediate_pool, 0);
  VkCommandBuffer cb = VK_NULL_HANDLE;
  std::uint64_t value = 0;
  if (r == VK_SUCCESS) r = RecordAndSubmit(immediate_pool, fn, &cb, &value);
  // However long the copy takes: the callers free its buffers next.
  if (r == VK_SUCCESS) r = WaitTimeline(value);
  if (cb != VK_NULL_HANDLE) vkFreeCommandBuffers(device, immediate_pool, 1, &cb);
  CollectReleased();
  return Note(r);
}

// Submits the commands from `fn` without waiting for them. What they use must stay alive until
// they have run; UploadTexture sees to that by passing its buffer to Release after this returns.
GpuResult VulkanDevice::RunQueued(const std::function<void(VkCommandBuffer)>& fn) {
  // A pool of its own: the shared one is reset by the next immediate run,
  // and this buffer may still be waiting on the queue then.
  VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pi.queueFamilyIndex = queue_family;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkResult r = vkCreateCommandPool(device, &pi, nullptr, &pool);
  if (r != VK_SUCCESS) return Note(r);
  VkCommandBuffer cb = VK_NULL_HANDLE;
  std::uint64_t value = 0;
  r = RecordAndSubmit(pool, fn, &cb, &value);
  if (r != VK_SUCCESS) {
    // The submission did not go through, so the pool can go at once, together with the buffer in
    // it.
    vkDestroyCommandPool(device, pool, nullptr);
    return Note(r);
  }
  // Read after the submit: the pool goes once the device has run it.
  Release([dev = device, pool] { vkDestroyCommandPool(dev, pool, nullptr); });
  CollectReleased();
  return kGpuOk;
}

// The view covers all mip levels, so shaders can sample any of them through it.
VkResult VulkanDevice::CreateImageView(VulkanTexture* t) {
  VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vi.image = t->image;
  vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vi.format = ToVk(t->format);
  vi.subresourceRange = {t->Aspect(), 0, t->mip_levels, 0, 1};
  return vkCreateImageView(device, &vi, nullptr, &t->view);
}

// Answers 1 if the device can use this many samples for the format and 0 if not, since the layer
// has no finer quality steps.
std::uint32_t VulkanDevice::CheckMultisampleQualityLevels(GpuFormat format, std::uint32_t sample_count) const {
  // The last test passes powers of two: 4 & 3 is 0, while 6 & 5 is 4 and is refused.
  if (ToVk(format) == VK_FORMAT_UNDEFINED || sample_count == 0 || sample_count > 64 ||
      (sample_count & (sample_count - 1)) != 0) {
    return 0;
  }
  const VkSampleCountFlags counts = format == GpuFormat::kD32Float ? depth_samples : color_samples;
  // Vulkan's sample flags have the value of the count they stand for, so the count 8 can be tested
  // directly against the mask.
  return (counts & sample_count) != 0 ? 1 : 0;
}

// Creates the image with its memory and view and brings it into the initial state. Except for copy
// destinations, a clear is queued as well, so the first reader finds defined contents. `out` is
// written only on success.
GpuResult VulkanDevice::CreateTexture(const GpuTextureDesc& desc, GpuTexturePtr* out) {
  if (!out || desc.width == 0 || desc.height == 0 || ToVk(desc.format) == VK_FORMAT_UNDEFINED) return kGpuInvalidArg;
  const bool depth = desc.format == GpuFormat::kD32Float;
  const std::uint32_t samples = std::max<std::uint32_t>(1, desc.sample_count);
  std::uint32_t most_levels = 1;
  // Halves the longer side down to 1 to find the longest chain: 300x200 allows 9 levels (300, 150,
  // 75, 37, 18, 9, 4, 2, 1). A request for 0 levels becomes 1, and one for 20 becomes 9.
  for (std::uint32_t side = std::max(desc.width, desc.height); side > 1; side /= 2) ++most_levels;
  const std::uint32_t levels = std::clamp<std::uint32_t>(desc.mip_levels, 1, most_levels);
  // Multisampled and depth textures are limited to a single level, and the sample count has to be
  // one the device supports for the format.
  if ((samples > 1 && (levels > 1 || CheckMultisampleQualityLevels(desc.format, samples) == 0)) ||
      (depth && levels > 1)) {
    return kGpuInvalidArg;
  }
  auto tex = std::make_shared<VulkanTexture>();
  tex->device = this;
  tex->width = desc.width;
  tex->height = desc.height;
  tex->format = desc.format;
  tex->mip_levels = levels;
  tex->samples = samples;
  VkImageCreateInfo ci{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ci.imageType = VK_IMAGE_TYPE_2D;
  ci.format = ToVk(desc.format);
  ci.extent = {desc.width, desc.height, 1};
  ci.mipLevels = levels;
  ci.arrayLayers = 1;
  ci.samples = static_cast<VkSampleCountFlagBits>(samples);
  ci.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Both copy usages are set for all textures because clears, uploads and read-backs need them. A
  // multisampled texture can be drawn into and resolved but not sampled.
  ci.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
             (samples == 1 ? VK_IMAGE_USAGE_SAMPLED_BIT : 0) |
             (depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                    : (desc.render_target || samples > 1 ? VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT : 0));
  ci.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkResult r = vkCreateImage(device, &ci, nullptr, &tex->image);
  if (r != VK_SUCCESS) return Note(r);
  VkMemoryRequirements req{};
  vkGetImageMemoryRequirements(device, tex->image, &req);
  int type = MemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  // With no device-local type on offer, any type the image accepts will do.
  if (type < 0) type = MemoryType(req.memoryTypeBits, 0);
  if (type < 0) return kGpuFail;
  VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  ai.allocationSize = req.size;
  ai.memoryTypeIndex = static_cast<std::uint32_t>(type);
  r = vkAllocateMemory(device, &ai, nullptr, &tex->memory);
  if (r == VK_SUCCESS) r = vkBindImageMemory(device, tex->image, tex->memory, 0);
  if (r == VK_SUCCESS) r = CreateImageView(tex.get());
  if (r != VK_SUCCESS) return Note(r);
  // A copy destination is about to be filled, so no clear is queued. The flag makes the first
  // layout change start from UNDEFINED, the layout the image really has.
  if (desc.initial_state == GpuState::kCopyDest) {
    tex->undefined_layout.store(true);
    *out = std::move(tex);
    return kGpuOk;
  }
  // Start in the requested state with defined (zero) contents. Only the
  // queue uses the texture next, after this: nothing waits for the clear.
  const VkImageLayout target = tex->LayoutOf(desc.initial_state);
  // The lambda captures locals by reference, which works because RunQueued calls it before it
  // returns.
  const GpuResult gr = RunQueued([&](VkCommandBuffer cb) {
    // Clear commands work in the transfer layout, so the image passes through it on the way to the
    // requested one.
    Barrier(cb, tex.get(), VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkImageSubresourceRange range{tex->Aspect(), 0, levels, 0, 1};
    if (depth) {
      // 1.0 is the far end of the depth range, so a less-than test lets the first nearer surface
      // through.
      const VkClearDepthStencilValue far_plane{1.0f, 0};
      vkCmdClearDepthStencilImage(cb, tex->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &far_plane, 1, &range);
    } else {
      VkClearColorValue zero{};
      vkCmdClearColorImage(cb, tex->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    }
    Barrier(cb, tex.get(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, target);
  });
  if (GpuFailed(gr)) return gr;
  *out = std::move(tex);
  return kGpuOk;
}

// The buffers made here are host-visible and stay mapped. An upload buffer can feed copies,
// constants, structured data, vertices and indices; any other kind can only receive copies.
GpuResult VulkanDevice::CreateBuffer(GpuBufferKind kind, std::uint64_t size, GpuBufferPtr* out) {
  if (!out || size == 0) return kGpuInvalidArg;
  auto b = std::make_shared<VulkanBuffer>();
  b->owner = this;
  b->size = size;
  void* mapped = nullptr;
  constexpr VkBufferUsageFlags kUploadUsage =
      VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
      VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  const VkResult r = CreateHostBuffer(size,
                                      kind == GpuBufferKind::kUpload ? kUploadUsage
                                                                     : VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      &b->buffer, &b->memory, &mapped);
  if (r != VK_SUCCESS) return Note(r);
  b->mapped = static_cast<std::uint8_t*>(mapped);
  *out = std::move(b);
  return kGpuOk;
}

// Fills level 0 through a staging buffer and builds the further levels from it. The pixels are
// copied before the call returns, so the caller may free them at once. `stride` is the source's
// row length in bytes and may include padding.
GpuResult VulkanDevice::UploadTexture(GpuTexture* texture, GpuState current_state, const void* pixels,
                                      std::uint32_t stride, GpuState final_state) {
  auto* t = static_cast<VulkanTexture*>(texture);
  if (!t || !pixels) return kGpuInvalidArg;
  const std::uint32_t row = t->width * GpuFormatBytesPerPixel(t->format);
  if (stride < row) return kGpuInvalidArg;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  VkResult r = CreateHostBuffer(static_cast<VkDeviceSize>(row) * t->height, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &buffer,
                                &memory, &mapped);
  if (r != VK_SUCCESS) return Note(r);
  // Drops the padding: the staging rows lie tightly packed, which is what the copy below assumes
  // with its bufferRowLength left at 0.
  for (std::uint32_t y = 0; y < t->height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(mapped) + static_cast<std::size_t>(y) * row,
                static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * stride, row);
  }
  // Reading the flag also clears it, so later calls start from the layout of the state they are
  // given.
  const VkImageLayout from = t->undefined_layout.exchange(false) ? VK_IMAGE_LAYOUT_UNDEFINED : t->LayoutOf(current_state);
  // Queued, not waited for: the queue runs the copy before any later work
  // that draws with the texture, and the caller does not wait for the
  // frames the device is still drawing (on a software device, tens of ms).
  const GpuResult gr = RunQueued([&](VkCommandBuffer cb) {
    Barrier(cb, t, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {t->width, t->height, 1};
    vkCmdCopyBufferToImage(cb, buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    // Each further level is the one above filtered to half its size.
    std::int32_t w = static_cast<std::int32_t>(t->width), h = static_cast<std::int32_t>(t->height);
    for (std::uint32_t level = 1; level < t->mip_levels; ++level) {
      // The level above was just written by the copy or the previous blit. It must be visible and
      // in the source layout before the next blit reads it.
      VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
      b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
      b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
      b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      b.image = t->image;
      b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 1, 0, 1};
      vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                           nullptr, 1, &b);
      // The shorter side stops at 1 while the longer one goes on: 8x2 is followed by 4x1, 2x1 and
      // 1x1.
      const std::int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2);
      VkImageBlit blit{};
      blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, 1};
      blit.srcOffsets[1] = {w, h, 1};
      blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
      blit.dstOffsets[1] = {nw, nh, 1};
      vkCmdBlitImage(cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t->image,
                     VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
      // Returns the level to the destination layout, because the final barrier moves all levels at
      // once from a single layout.
      b.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
      b.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      b.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
      b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
      vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                           nullptr, 1, &b);
      w = nw;
      h = nh;
    }
    Barrier(cb, t, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, t->LayoutOf(final_state));
  });
  // The staging buffer goes once the device has run the copy.
  Release([dev = device, buffer, memory] {
    vkDestroyBuffer(dev, buffer, nullptr);
    vkFreeMemory(dev, memory, nullptr);
  });
  return gr;
}

// Copies level 0 back to the CPU as tightly packed rows. It waits for the copy, which runs behind
// the work already queued, so it can stall for as long as that takes. Multisampled textures are
// refused because Vulkan cannot copy them to a buffer.
GpuResult VulkanDevice::ReadTexture(GpuTexture* texture, GpuState state, std::vector<std::uint8_t>* pixels) {
  auto* t = static_cast<VulkanTexture*>(texture);
  if (!t || !pixels || t->samples > 1) return kGpuInvalidArg;
  const std::size_t size = static_cast<std::size_t>(t->width) * t->height * GpuFormatBytesPerPixel(t->format);
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  VkResult r = CreateHostBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, &buffer, &memory, &mapped);
  if (r != VK_SUCCESS) return Note(r);
  const VkImageLayout layout = t->LayoutOf(state);
  const GpuResult gr = RunImmediate([&](VkCommandBuffer cb) {
    Barrier(cb, t, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {t->Aspect(), 0, 0, 1};
    copy.imageExtent = {t->width, t->height, 1};
    vkCmdCopyImageToBuffer(cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &copy);
    // Puts the layout back, so the state the caller holds for the texture stays right.
    Barrier(cb, t, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout);
  });
  // Copied out before the buffer goes. On failure `pixels` keeps its old contents.
  if (!GpuFailed(gr)) pixels->assign(static_cast<std::uint8_t*>(mapped), static_cast<std::uint8_t*>(mapped) + size);
  // Destroyed directly and not through Release, since RunImmediate has already waited for the
  // copy.
  vkDestroyBuffer(device, buffer, nullptr);
  vkFreeMemory(device, memory, nullptr);
  return gr;
}

GpuResult VulkanDevice::CreateDescriptorHeap(GpuHeapKind kind, std::uint32_t size,
                                             std::unique_ptr<GpuDescriptorHeap>* out) {
  if (!out || size == 0) return kGpuInvalidArg;
  auto heap = std::make_unique<VulkanHeap>(this, kind, size);
  // SetSampler reads this to decide whether anisotropic filtering may be switched on.
  heap->m_anisotropy = anisotropy;
  *out = std::move(heap);
  return kGpuOk;
}

// Turns the root parameters into one push-descriptor set layout and a pipeline layout around it.
// Constants, textures and samplers may use the same register numbers, while Vulkan numbers all
// bindings in one row, so the two base offsets keep them apart. Structured buffers share the
// texture range. `error` may be null.
GpuResult VulkanDevice::CreateRootSignature(const GpuRootSignatureDesc& desc, std::unique_ptr<GpuRootSignature>* out,
                                            std::string* error) {
  if (!out) return kGpuInvalidArg;
  auto sig = std::make_unique<VulkanRootSignature>();
  sig->owner = this;
  // Kept because the command list reads kinds, registers and sizes from it when it binds.
  sig->params = desc.params;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const GpuRootParam& p : desc.params) {
    VkDescriptorSetLayoutBinding b{};
    std::uint32_t registers = 1;
    switch (p.kind) {
      case GpuRootParamKind::kConstants:
        b.binding = p.shader_register;
        b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        // An empty block would lead to a uniform buffer range of zero bytes, which Vulkan does not
        // accept.
        if (p.num_values == 0) {
          if (error) *error = "constants parameter without values";
          return kGpuInvalidArg;
        }
        break;
      case GpuRootParamKind::kConstantBuffer:
        b.binding = p.shader_register;
        b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        break;
      case GpuRootParamKind::kStructuredBuffer:
        b.binding = kTextureBindingBase + p.shader_register;
        b.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        break;
      case GpuRootParamKind::kTextureTable:
        b.binding = kTextureBindingBase + p.shader_register;
        b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        registers = p.num_descriptors;
        break;
      case GpuRootParamKind::kSamplerTable:
        b.binding = kSamplerBindingBase + p.shader_register;
        b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        registers = p.num_descriptors;
        break;
    }
    // Parameters other than tables have 1 here and pass.
    if (registers == 0 || registers > 8) {
      if (error) *error = "a table holds 1 to 8 registers";
      return kGpuInvalidArg;
    }
    // A register is a binding of its own with one descriptor, not part of an array: a table of 3
    // at register 2 takes base + 2, base + 3 and base + 4. FlushBindings writes them in the same
    // way.
    b.descriptorCount = 1;
    b.stageFlags = p.visibility == GpuVisibility::kVertex  ? VK_SHADER_STAGE_VERTEX_BIT
                   : p.visibility == GpuVisibility::kPixel ? VK_SHADER_STAGE_FRAGMENT_BIT
                                                           : (VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    for (std::uint32_t k = 0; k < registers; ++k, ++b.binding) {
      for (const auto& other : bindings) {
        // Also catches a partial overlap, such as a texture table over registers 0 to 3 and a
        // structured buffer at 2.
        if (other.binding == b.binding) {
          if (error) *error = "two parameters use one register";
          return kGpuInvalidArg;
        }
      }
      bindings.push_back(b);
    }
  }
  VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // Allows descriptors to be pushed into the command buffer, so no descriptor pool or sets are
  // needed.
  li.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
  li.bindingCount = static_cast<std::uint32_t>(bindings.size());
  li.pBindings = bindings.data();
  VkResult r = vkCreateDescriptorSetLayout(device, &li, nullptr, &sig->set_layout);
  if (r == VK_SUCCESS) {
    VkPipelineLayoutCreateInfo pi{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pi.setLayoutCount = 1;
    pi.pSetLayouts = &sig->set_layout;
    r = vkCreatePipelineLayout(device, &pi, nullptr, &sig->layout);
  }
  if (r != VK_SUCCESS) {
    if (error) *error = "vkCreatePipelineLayout failed";
    return Note(r);
  }
  *out = std::move(sig);
  return kGpuOk;
}

// Builds a graphics pipeline for dynamic rendering, so the attachment formats are fixed here and
// must match the targets it draws into. Without a pixel shader it writes depth alone, which
// requires a depth format and rules out a colour format.
GpuResult VulkanDevice::CreatePipelineState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* out) {
  if (!out || !desc.root_signature || !desc.vertex_spirv || desc.vertex_spirv->empty() ||
      (desc.pixel_spirv != nullptr && desc.pixel_spirv->empty()) ||
      (desc.pixel_spirv == nullptr && desc.target_format != GpuFormat::kUnknown) ||
      (desc.target_format == GpuFormat::kUnknown && desc.depth_format == GpuFormat::kUnknown)) {
    return kGpuInvalidArg;
  }
  VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
  const std::vector<std::uint32_t>* code[2] = {desc.vertex_spirv, desc.pixel_spirv};
  const int stage_count = desc.pixel_spirv != nullptr ? 2 : 1;
  VkResult r = VK_SUCCESS;
  for (int i = 0; i < stage_count && r == VK_SUCCESS; ++i) {
    VkShaderModuleCreateInfo mi{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // In bytes, four for each SPIR-V word.
    mi.codeSize = code[i]->size() * 4;
    mi.pCode = code[i]->data();
    r = vkCreateShaderModule(device, &mi, nullptr, &modules[i]);
  }
  auto pso = std::make_unique<VulkanPipeline>();
  pso->owner = this;
  if (r == VK_SUCCESS) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = modules[0];
    stages[0].pName = desc.vertex_entry.c_str();
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = modules[1];
    stages[1].pName = desc.pixel_entry.c_str();
    VkPipelineVertexInputStateCreateInfo vin{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkVertexInputBindingDescription vbinding{0, desc.input_stride, VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (std::size_t i = 0; i < desc.input_layout.size(); ++i) {
      // The position in input_layout becomes the shader location, so its order has to follow the
      // locations of the vertex shader's inputs. All attributes come from the one buffer at
      // binding 0.
      attributes.push_back({static_cast<std::uint32_t>(i), 0, ToVk(desc.input_layout[i].format),
                            desc.input_layout[i].offset});
    }
    // With no attributes the vertex shader works from the vertex index, and no vertex buffer has
    // to be bound.
    if (!attributes.empty()) {
      vin.vertexBindingDescriptionCount = 1;
      vin.pVertexBindingDescriptions = &vbinding;
      vin.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
      vin.pVertexAttributeDescriptions = attributes.data();
    }
    VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here; the rectangles come from SetViewport and SetScissor.
    vp.viewportCount = 1;
    vp.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rs{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rs.polygonMode = VK_POLYGON_MODE_FILL;
    rs.cullMode = desc.cull == GpuCull::kBack    ? VK_CULL_MODE_BACK_BIT
                  : desc.cull == GpuCull::kFront ? VK_CULL_MODE_FRONT_BIT
                                                 : VK_CULL_MODE_NONE;
    // The shaders flip Y, so the picture on the target keeps the
    // turning sense of the clip-space triangle.
    rs.frontFace = desc.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    rs.lineWidth = 1.0f;
    // Leaving out depth clipping means clamping in Vulkan, which needs a device feature; without
    // it clipping stays on.
    rs.depthClampEnable = !desc.depth_clip && depth_clamp ? VK_TRUE : VK_FALSE;
    if (desc.depth_bias != 0 || desc.slope_scaled_depth_bias != 0) {
      rs.depthBiasEnable = VK_TRUE;
      rs.depthBiasConstantFactor = static_cast<float>(desc.depth_bias);
      rs.depthBiasClamp = desc.depth_bias_clamp;
      rs.depthBiasSlopeFactor = desc.slope_scaled_depth_bias;
    }
    VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // 0 counts as 1, as in CreateTexture. The number has to match the sample count of the targets.
    ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(std::max<std::uint32_t>(1, desc.sample_count));
    VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Without a depth format the structure stays zeroed, which leaves depth test and depth write
    // off.
    if (desc.depth_format != GpuFormat::kUnknown) {
      ds.depthTestEnable = desc.depth_test ? VK_TRUE : VK_FALSE;
      ds.depthWriteEnable = desc.depth_write ? VK_TRUE : VK_FALSE;
      ds.depthCompareOp = ToVk(desc.depth_func);
    }
    VkPipelineColorBlendAttachmentState att{};
    att.blendEnable = desc.blend.enable ? VK_TRUE : VK_FALSE;
    att.srcColorBlendFactor = ToVk(desc.blend.src);
    att.dstColorBlendFactor = ToVk(desc.blend.dst);
    const auto blend_op = [](GpuBlendOp op) {
      return op == GpuBlendOp::kRevSubtract ? VK_BLEND_OP_REVERSE_SUBTRACT
             : op == GpuBlendOp::kMax       ? VK_BLEND_OP_MAX
                                            : VK_BLEND_OP_ADD;
    };
    att.colorBlendOp = blend_op(desc.blend.op);
    // Alpha factors that name a colour use the matching alpha factor.
    auto alpha_factor = [](GpuBlend b) {
      if (b == GpuBlend::kBlendFactor) return VK_BLEND_FACTOR_CONSTANT_ALPHA;
      if (b == GpuBlend::kInvBlendFactor) return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA;
      if (b == GpuBlend::kDestColor) return VK_BLEND_FACTOR_DST_ALPHA;
      if (b == GpuBlend::kInvDestColor) return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
      return ToVk(b);
    };
    att.srcAlphaBlendFactor = alpha_factor(desc.blend.src_alpha);
    att.dstAlphaBlendFactor = alpha_factor(desc.blend.dst_alpha);
    att.alphaBlendOp = blend_op(desc.blend.op_alpha);
    att.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo cb{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // Has to agree with colorAttachmentCount in the rendering structure below: 0 for a depth-only
    // pipeline, 1 otherwise.
    cb.attachmentCount = desc.target_format != GpuFormat::kUnknown ? 1 : 0;
    cb.pAttachments = &att;
    // These values are taken from the command list, so one pipeline serves any target size and
    // blend factor.
    const VkDynamicState dyn_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                         VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dyn.dynamicStateCount = 3;
    dyn.pDynamicStates = dyn_states;
    const VkFormat color_format = ToVk(desc.target_format);
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = desc.target_format != GpuFormat::kUnknown ? 1 : 0;
    rendering.pColorAttachmentFormats = &color_format;
    rendering.depthAttachmentFormat = ToVk(desc.depth_format);
    VkGraphicsPipelineCreateInfo gi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    gi.pNext = &rendering;
    gi.stageCount = static_cast<std::uint32_t>(stage_count);
    gi.pStages = stages;
    gi.pVertexInputState = &vin;
    gi.pInputAssemblyState = &ia;
    gi.pViewportState = &vp;
    gi.pRasterizationState = &rs;
    gi.pMultisampleState = &ms;
    gi.pDepthStencilState = &ds;
    gi.pColorBlendState = &cb;
    gi.pDynamicState = &dyn;
    gi.layout = static_cast<const VulkanRootSignature*>(desc.root_signature)->layout;
    // Shared, so several threads can build pipelines at once. It holds off LoadPipelineCache,
    // which would destroy the handle in use here; the driver guards the cache's contents itself.
    std::shared_lock<std::shared_mutex> cache_lock(cache_mutex);
    r = vkCreateGraphicsPipelines(device, pipeline_cache, 1, &gi, nullptr, &pso->pipeline);
  }
  // A finished pipeline no longer needs its modules, and they go after a failure too. Slots that
  // were not filled are null.
  for (VkShaderModule m : modules) {
    if (m != VK_NULL_HANDLE) vkDestroyShaderModule(device, m, nullptr);
  }
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(pso);
  return kGpuOk;
}

// A fence is a timeline semaphore that starts at `initial`: the queue raises its counter and the
// CPU reads it or waits on it.
GpuResult VulkanDevice::CreateFence(std::uint64_t initial, std::unique_ptr<GpuFence>* out) {
  if (!out) return kGpuInvalidArg;
  VkSemaphoreTypeCreateInfo ti{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  ti.initialValue = initial;
  VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  si.pNext = &ti;
  auto fence = std::make_unique<VulkanFence>();
  fence->owner = this;
  const VkResult r = vkCreateSemaphore(device, &si, nullptr, &fence->semaphore);
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(fence);
  return kGpuOk;
}

// Queues a signal without commands, so the fence reaches `value` once the work submitted before it
// has finished. A timeline semaphore only goes up, so `value` must be greater than the one
// signalled before.
GpuResult VulkanDevice::Signal(GpuFence* fence, std::uint64_t value) {
  if (!fence) return kGpuInvalidArg;
  if (GpuFailed(removed.load())) return removed.load();
  VkSemaphore s = static_cast<VulkanFence*>(fence)->semaphore;
  GpuResult r = kGpuOk;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    r = Note(SubmitLocked(nullptr, 0, &s, &value, 1, nullptr));
  }
  CollectReleased();
  return r;
}

void VulkanDevice::WaitIdle() {
  {
    // Held for the whole wait, because Vulkan allows one thread at a time to use the queue. Other
    // threads that want to submit wait as well.
    std::lock_guard<std::mutex> lock(queue_mutex);
    Note(vkQueueWaitIdle(queue));
  }
  CollectReleased();
}

// The counter belongs to the instance; subtracting the base leaves the messages that came after it
// was taken.
std::uint32_t VulkanDevice::ValidationMessageCount() const {
  return instance->validation_messages.load() - validation_base;
}

// Without initial data the cache starts empty. A null handle reports failure, and Vulkan can still
// build pipelines without a cache.
VkPipelineCache VulkanDevice::MakePipelineCache(const std::vector<std::uint8_t>* initial) const {
  VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  if (initial) {
    ci.initialDataSize = initial->size();
    ci.pInitialData = initial->data();
  }
  VkPipelineCache cache = VK_NULL_HANDLE;
  if (vkCreatePipelineCache(device, &ci, nullptr, &cache) != VK_SUCCESS) return VK_NULL_HANDLE;
  return cache;
}

// Copies the cache out, for instance to save it. The shared lock keeps the handle from being
// replaced but lets other threads go on adding pipelines. No cache or a failed call gives an empty
// vector.
std::vector<std::uint8_t> VulkanDevice::PipelineCacheData() const {
  std::shared_lock<std::shared_mutex> lock(cache_mutex);
  std::vector<std::uint8_t> data;
  if (pipeline_cache == VK_NULL_HANDLE) return data;
  std::size_t size = 0;
  if (vkGetPipelineCacheData(device, pipeline_cache, &size, nullptr) != VK_SUCCESS || size == 0) return data;
  data.resize(size);
  // VK_INCOMPLETE: the cache grew between the two calls (another thread built a
  // pipeline); what was written is still a whole, valid cache.
  const VkResult r = vkGetPipelineCacheData(device, pipeline_cache, &size, data.data());
  if (r != VK_SUCCESS && r != VK_INCOMPLETE) return {};
  // The second call reports how many bytes it wrote, which can be fewer than the first announced.
  data.resize(size);
  return data;
}

// Replaces the current cache instead of merging into it. The header is checked and the new cache
// built before the lock is taken, so a refusal leaves the old one in use.
bool VulkanDevice::LoadPipelineCache(const std::vector<std::uint8_t>& data) {
  if (!PipelineCacheHeaderMatches(data, vendor_id, device_id, cache_uuid)) return false;
  const VkPipelineCache loaded = MakePipelineCache(&data);
  if (loaded == VK_NULL_HANDLE) return false;
  // Exclusive: waits until no thread is building a pipeline with the old handle or reading its
  // data.
  std::unique_lock<std::shared_mutex> lock(cache_mutex);
  if (pipeline_cache != VK_NULL_HANDLE) vkDestroyPipelineCache(device, pipeline_cache, nullptr);
  pipeline_cache = loaded;
  return true;
}

// The image of a swap-chain texture belongs to the chain, so only its view is destroyed, and at
// once. Other textures go through Release, with the view before the image it refers to.
VulkanTexture::~VulkanTexture() {
  if (!device) return;
  VkDevice d = device->device;
  if (swapchain_image) {
    // Its chain waited for the device and goes right after its views.
    if (view != VK_NULL_HANDLE) vkDestroyImageView(d, view, nullptr);
    return;
  }
  device->Release([d, v = view, i = image, m = memory] {
    if (v != VK_NULL_HANDLE) vkDestroyImageView(d, v, nullptr);
    if (m != VK_NULL_HANDLE) {
      vkDestroyImage(d, i, nullptr);
      vkFreeMemory(d, m, nullptr);
    }
  });
}

}  // namespace vulkan_internal
}  // namespace torvex
