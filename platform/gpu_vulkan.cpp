// Vulkan backend of the GPU layer (gpu.h). Needs Vulkan 1.3 (dynamic
// rendering, timeline semaphores) and VK_KHR_push_descriptor; root
// signatures become one push-descriptor set, root constants a uniform
// buffer slice per draw.
// Vulkan structures are set up as {sType} with the rest zeroed.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define VK_USE_PLATFORM_XCB_KHR
#define VK_USE_PLATFORM_XLIB_KHR
#define VK_USE_PLATFORM_WAYLAND_KHR
#include <vulkan/vulkan.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/debug_output.h"
#include "platform/gpu.h"
#include "platform/x11_image_put.h"

namespace torvex {

// Size of one texel in bytes. The 0 for unknown formats doubles as a support test:
// GetCopyableFootprint hands back its default result on it, and the buffer and texture copies of
// the command list return without recording. A new format needs an entry here and in
// ToVk(GpuFormat).
std::uint32_t GpuFormatBytesPerPixel(GpuFormat format) {
  switch (format) {
    case GpuFormat::kR8G8B8A8Unorm:
    case GpuFormat::kB8G8R8A8Unorm: return 4;
    case GpuFormat::kR8Unorm: return 1;
    case GpuFormat::kR32G32B32A32Float: return 16;
    case GpuFormat::kD32Float: return 4;
    case GpuFormat::kR16G16B16A16Float: return 8;
    default: return 0;
  }
}

// Layout of a picture in a linear buffer. The last row counts only its own bytes, not the padding
// after it. For 100 x 10 texels of kR8G8B8A8Unorm: row_size 400, row_pitch 512, total 512 * 9 +
// 400 = 5008. A zero side or unknown format leaves the default-constructed footprint.
GpuFootprint GetCopyableFootprint(std::uint32_t width, std::uint32_t height, GpuFormat format) {
  GpuFootprint f;
  const std::uint32_t bpp = GpuFormatBytesPerPixel(format);
  if (width == 0 || height == 0 || bpp == 0) return f;
  f.row_size = width * bpp;
  // Rounds up to a multiple of 256 in integer arithmetic: 400 gives (400 + 255) / 256 = 2, so 512,
  // while 512 itself stays 512.
  f.row_pitch = (f.row_size + 255u) / 256u * 256u;
  f.rows = height;
  f.total = static_cast<std::uint64_t>(f.row_pitch) * (height - 1) + f.row_size;
  return f;
}

// Decides the present mode for a window's chain. FIFO is the one mode a Vulkan surface has to
// support, so it serves both as the vsync mode and as the last resort. Without vsync mailbox wins
// over immediate, because it replaces the waiting frame without tearing.
GpuPresentMode ChoosePresentMode(bool vsync, bool mailbox_available, bool immediate_available) {
  if (vsync) return GpuPresentMode::kFifo;
  if (mailbox_available) return GpuPresentMode::kMailbox;
  if (immediate_available) return GpuPresentMode::kImmediate;
  return GpuPresentMode::kFifo;
}

// Only an upper limit: a count of 0 passes through unchanged, which LimitSoftwareRasterThreads
// needs to recognise an unknown core count.
std::uint32_t SoftwareRasterThreadCount(std::uint32_t cores) { return std::min(cores, kSoftwareRasterThreadsMost); }

// Works through the process environment, which Mesa's llvmpipe reads when it starts up, so the
// call has to come before the Vulkan driver is loaded. Changing the environment is not
// synchronised with other threads reading it either, another reason to call it early. A value the
// user has set wins.
void LimitSoftwareRasterThreads() {
  if (std::getenv("LP_NUM_THREADS") != nullptr) return;
  const std::uint32_t count = SoftwareRasterThreadCount(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the number of cores is unknown; the variable then stays
  // unset and the driver picks its own count. The final 0 tells setenv not to overwrite an
  // existing value.
  if (count > 0) ::setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0);
}

// Decides whether a stored cache blob was made by this very device and driver, so that
// LoadPipelineCache drops a blob from another one before the driver sees it. Only the header is
// looked at, not the data behind it.
bool PipelineCacheHeaderMatches(const std::vector<std::uint8_t>& data, std::uint32_t vendor_id,
                                std::uint32_t device_id, const std::uint8_t (&cache_uuid)[16]) {
  // Header version one: header size, header version, vendor, device (four
  // little-endian words), then the 16-byte cache identity.
  constexpr std::size_t kHeaderOne = 16 + VK_UUID_SIZE;
  // The fixed part is 16 + 16 = 32 bytes. The check comes before the first word is read, since the
  // lambda below indexes without a bounds check.
  if (data.size() < kHeaderOne) return false;
  // Builds the word byte by byte, so neither the alignment of the data nor the byte order of the
  // host matters. The bytes 20 00 00 00 (hex) give 32.
  auto word = [&data](std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
  };
  const std::uint32_t header_size = word(0);
  // The header may say it is longer than the known fields, but it must cover them and must fit
  // into the data.
  if (header_size < kHeaderOne || header_size > data.size()) return false;
  if (word(4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) return false;
  if (word(8) != vendor_id || word(12) != device_id) return false;
  // The cache identity changes with the driver build, so a blob from before a driver update fails
  // here even though vendor and device still match.
  return std::memcmp(data.data() + 16, cache_uuid, VK_UUID_SIZE) == 0;
}

namespace {

// All registers of a root signature share one descriptor set, so each register class gets its own
// range: constant buffers from 0, textures and structured buffers from 16, samplers from 32.
// Register 1 of each class becomes binding 1, 17 and 33. The SPIR-V must be built with the same
// offsets, and CreateRootSignature and FlushBindings must agree on them.
constexpr std::uint32_t kTextureBindingBase = 16;
constexpr std::uint32_t kSamplerBindingBase = 32;
// Size of each buffer from which a command list cuts its constants. With an alignment of 256
// bytes, one chunk holds 1024 slices of up to 256 bytes.
constexpr VkDeviceSize kUniformChunk = 256 * 1024;

// Folds a VkResult into the layer's result codes. Zero and positive codes all count as success,
// among them VK_TIMEOUT, VK_INCOMPLETE and VK_SUBOPTIMAL_KHR, so a caller that cares about one of
// these must test for it before converting.
GpuResult ToResult(VkResult r) {
  if (r >= 0) return kGpuOk;
  if (r == VK_ERROR_DEVICE_LOST) return kGpuDeviceRemoved;
  if (r == VK_ERROR_OUT_OF_DATE_KHR) return kGpuOutOfDate;
  // Other errors keep the low 16 bits of their positive number under a set top bit:
  // VK_ERROR_OUT_OF_HOST_MEMORY, which is -1, becomes 0x80990001.
  return static_cast<GpuResult>(0x80000000u | (static_cast<std::uint32_t>(-r) & 0xFFFFu) | 0x00990000u);
}

// VK_FORMAT_UNDEFINED marks a format the layer cannot create: CreateTexture and
// CheckMultisampleQualityLevels refuse it. CreatePipelineState also relies on it, as an undefined
// depth format tells Vulkan that there is no depth attachment.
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

// The return after the switch catches a value outside the enumeration, which C++ allows an enum
// variable to hold.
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

// Factors for the colour equation. The alpha equation goes through alpha_factor in
// CreatePipelineState first, which swaps the colour-based factors for their alpha counterparts.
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

// ---------------------------------------------------------------------------
// Instance

struct Instance final {
  // The factory and the devices it makes share this object through a shared_ptr, so the VkInstance
  // goes away only after the last of them, whatever order the caller releases them in.
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool debug = false;
  bool surface_xcb = false, surface_xlib = false, surface_wayland = false;
  // Atomic because the validation callback runs on whichever thread made the offending Vulkan
  // call. It counts for the whole instance; a device subtracts the count it found at its creation.
  std::atomic<std::uint32_t> validation_messages{0};
  // Filled once by CreateGpuFactory and not reordered afterwards: GpuAdapterDesc::index is a
  // position in this list, and CreateDevice finds the adapter by it.
  std::vector<VkPhysicalDevice> physical;

  // The messenger is a child of the instance and has to be destroyed first. Its destroy function
  // belongs to an extension, so it is looked up at run time rather than linked.
  ~Instance() {
    if (messenger != VK_NULL_HANDLE) {
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
      if (destroy) destroy(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
  }
};

// Receives the messages of the validation layer; `user` is the Instance given at creation.
// Returning VK_FALSE lets the Vulkan call that caused the message go on as usual.
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* inst = static_cast<Instance*>(user);
  // Non-validation messages pass only from error severity up. A performance warning is neither
  // counted nor printed, while a validation warning and a general error are both.
  if ((types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0 &&
      severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    return VK_FALSE;
  }
  inst->validation_messages.fetch_add(1);
  std::string line = "[Vulkan] ";
  line += data && data->pMessage ? data->pMessage : "(no text)";
  line += "\n";
  DebugOut(line);
  return VK_FALSE;
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
  for (const auto& e : list) {
    if (std::strcmp(e.extensionName, name) == 0) return true;
  }
  return false;
}

// Asks for the number, then for the entries. The second call writes back how many it delivered,
// and the list is cut to that, so no blank entries stay at its end.
std::vector<VkExtensionProperties> DeviceExtensions(VkPhysicalDevice pd) {
  std::uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> list(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, list.data());
  list.resize(n);
  return list;
}

// Index of the first queue family that can draw, or -1. Vulkan lets every graphics family copy as
// well, so one queue is enough for drawing, uploads and readbacks. AdapterQualifies and
// CreateDevice both call this and so settle on the same family.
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

// Gathers what a caller needs to choose an adapter. `index` must be the position in
// Instance::physical, since CreateDevice uses it to find the adapter again.
GpuAdapterDesc DescribeAdapter(VkPhysicalDevice pd, std::uint32_t index) {
  VkPhysicalDeviceIDProperties id{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES};
  VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  props.pNext = &id;
  vkGetPhysicalDeviceProperties2(pd, &props);
  VkPhysicalDeviceMemoryProperties mem{};
  vkGetPhysicalDeviceMemoryProperties(pd, &mem);
  GpuAdapterDesc desc;
  desc.description = props.properties.deviceName;
  desc.vendor_id = props.properties.vendorID;
  for (std::uint32_t i = 0; i < mem.memoryHeapCount; ++i) {
    // Adds up all device-local heaps: one of 8 GiB and one of 256 MiB report 8.25 GiB. On a device
    // that shares the system's memory such a heap can be ordinary RAM.
    if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) desc.dedicated_video_memory += mem.memoryHeaps[i].size;
  }
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, id.deviceUUID, 8);
  std::memcpy(&b, id.deviceUUID + 8, 8);
  // Folds the 16-byte device UUID into 64 bits. A plain XOR of the halves would give 0 whenever
  // they are equal; multiplying one of them first prevents that, and as the factor is odd the
  // multiplication loses no bits of that half.
  desc.luid = a ^ (b * 0x9E3779B97F4A7C15ull);
  desc.software = props.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  desc.index = index;
  return desc;
}

// Whether the adapter has what the layer needs (the feature-level test).
bool AdapterQualifies(VkPhysicalDevice pd) {
  // The tests are ordered so that each one may rely on those before it, and the same function
  // guards CreateDevice, which therefore enables the features and the push-descriptor extension
  // without asking again.
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(pd, &props);
  // Must come first: a device below 1.3 need not know the 1.3 feature structure that is chained
  // into the query further down.
  if (props.apiVersion < VK_API_VERSION_1_3) return false;
  if (GraphicsQueueFamily(pd) < 0) return false;
  if (!HasExtension(DeviceExtensions(pd), VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) return false;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  // The driver fills each structure it finds along the pNext chain, so one query answers for both
  // versions.
  f12.pNext = &f13;
  VkPhysicalDeviceFeatures2 f{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  f.pNext = &f12;
  vkGetPhysicalDeviceFeatures2(pd, &f);
  return f13.dynamicRendering && f12.timelineSemaphore;
}

// ---------------------------------------------------------------------------
// Device objects

class VulkanDevice;

// An image with its one view, either made by CreateTexture with memory of its own or wrapped
// around an image of a swap chain. It does not track its current layout: callers name the state
// before and after, and the flags below cover the cases where that state is not the true layout
// yet.
class VulkanTexture final : public GpuTexture {
 public:
  // Not owned. The device must outlive the texture, because the destructor takes the VkDevice from
  // it.
  VulkanDevice* device = nullptr;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;  // null for swap-chain images
  VkImageView view = VK_NULL_HANDLE;
  std::uint32_t width = 0, height = 0;
  GpuFormat format = GpuFormat::kUnknown;
  std::uint32_t mip_levels = 1;
  std::uint32_t samples = 1;
  // Changes what kPresent means in LayoutOf and lets Transition throw away contents that were
  // never written.
  bool swapchain_image = false;
  // Views, barriers and readbacks must name the aspect the image really has; a depth image has no
  // colour aspect.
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

  // Maps the layer's states to image layouts. Several states share a layout: kCopySource and
  // kResolveSource are both transfer source, kCopyDest and kResolveDest both transfer destination.
  VkImageLayout LayoutOf(GpuState s) const {
    switch (s) {
      case GpuState::kPresent:
        // The present layout exists for the images of a presentation engine. An ordinary image
        // used as a frame buffer rests in the transfer-source layout instead, so a finished frame
        // can be copied out without a transition.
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
    // Reached only by a value outside the enumeration; the general layout is allowed for every
    // kind of access.
    return VK_IMAGE_LAYOUT_GENERAL;
  }
};

// Moves a whole texture between layouts with the widest possible barrier: all earlier commands
// finish and their writes become visible before any later command starts. Callers thus need not
// say which stages touched the image. `from` must be the true current layout, or
// VK_IMAGE_LAYOUT_UNDEFINED, which lets the driver discard the contents.
void Barrier(VkCommandBuffer cb, const VulkanTexture* t, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = t->image;
  // Covers all mip levels at once, so every level has to be in the `from` layout. UploadTexture
  // brings its levels back to a common layout for this reason.
  b.subresourceRange = {t->Aspect(), 0, t->mip_levels, 0, 1};
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &b);
}

// Dynamic rendering into the whole texture (in the colour-attachment
// layout), keeping its contents or clearing it to opaque black.
void BeginRenderingInto(VkCommandBuffer cb, const VulkanTexture* t, bool clear_to_black) {
  // The caller ends the rendering itself with vkCmdEndRendering. The attachment structure lives on
  // this stack frame, which suffices because Vulkan reads it during the begin call.
  VkRenderingAttachmentInfo att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  att.imageView = t->view;
  att.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // The clear happens as part of beginning the rendering, so the old contents are not read.
  // Keeping them requires that they were defined before.
  att.loadOp = clear_to_black ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  att.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea.extent = {t->width, t->height};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &att;
  vkCmdBeginRendering(cb, &ri);
}

// Memory the CPU and the GPU both see, mapped for as long as the buffer exists. It keeps only the
// VkDevice, so it has to be released before the device is. Freeing the memory also ends the
// mapping, hence no unmap call.
class VulkanBuffer final : public GpuBuffer {
 public:
  VkDevice device = VK_NULL_HANDLE;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  std::uint8_t* mapped = nullptr;
  std::uint64_t size = 0;
  ~VulkanBuffer() override {
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, buffer, nullptr);
    if (memory != VK_NULL_HANDLE) vkFreeMemory(device, memory, nullptr);
  }
  std::uint64_t Size() const override { return size; }
  std::uint8_t* Data() override { return mapped; }
};

// A table on the CPU side, not a Vulkan descriptor pool: FlushBindings reads the slots at draw
// time and pushes their handles into the command buffer. Texture views are borrowed from their
// textures, whereas samplers belong to the heap and die with it.
class VulkanHeap final : public GpuDescriptorHeap {
 public:
  VulkanHeap(VkDevice device, GpuHeapKind kind, std::uint32_t size) : m_device(device), m_kind(kind) {
    // The view array gets its full size for a sampler heap too, because Size() is taken from it
    // for both kinds.
    m_views.assign(size, VK_NULL_HANDLE);
    m_samplers.assign(kind == GpuHeapKind::kSamplers ? size : 0, VK_NULL_HANDLE);
  }
  ~VulkanHeap() override {
    for (VkSampler s : m_samplers) {
      if (s != VK_NULL_HANDLE) vkDestroySampler(m_device, s, nullptr);
    }
  }
  GpuHeapKind Kind() const override { return m_kind; }
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(m_views.size()); }
  // Stores the texture's view handle, so the texture must live as long as the slot is used; null
  // empties the slot. A command list sees the change only when it next flushes the table parameter
  // that covers the slot.
  bool SetTextureView(std::uint32_t index, GpuTexture* texture, GpuFormat) override {
    if (m_kind != GpuHeapKind::kTextures || index >= m_views.size()) return false;
    m_views[index] = texture ? static_cast<VulkanTexture*>(texture)->view : VK_NULL_HANDLE;
    return true;
  }
  // Creates the sampler right away and puts it into the slot. The sampler that was there before is
  // destroyed at once, so a slot may be refilled only after the GPU has finished the work that
  // used it.
  bool SetSampler(std::uint32_t index, const GpuSamplerDesc& desc) override {
    if (m_kind != GpuHeapKind::kSamplers || index >= m_samplers.size()) return false;
    VkSamplerCreateInfo ci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    const bool point = desc.filter == GpuFilter::kPoint;
    // Anisotropic filtering also takes the linear branch, so it falls back to plain linear
    // filtering on a device without the feature.
    ci.magFilter = ci.minFilter = point ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    ci.mipmapMode = point ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    const VkSamplerAddressMode mode = desc.address == GpuAddress::kBorder ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER
                                      : desc.address == GpuAddress::kWrap ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                                                          : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    ci.addressModeU = ci.addressModeV = ci.addressModeW = mode;
    ci.anisotropyEnable = VK_FALSE;  // enabled only when the device feature is on
    if (desc.filter == GpuFilter::kAnisotropic && m_anisotropy) {
      ci.anisotropyEnable = VK_TRUE;
      // Vulkan wants at least 1 here, so a description that leaves the value at 0 still gives a
      // valid sampler.
      ci.maxAnisotropy = static_cast<float>(std::max<std::uint32_t>(1, desc.max_anisotropy));
    }
    // Textures carry one level. Without anisotropy a fixed level lets the
    // software rasteriser skip the level-of-detail work per pixel (same result).
    ci.minLod = 0;
    // A linear sampler without mipmaps gets the level range 0 to 0 and reads only the top level.
    // With mipmaps or anisotropy the range is open and the view's own level count is the limit.
    ci.maxLod = ci.anisotropyEnable || desc.mipmaps ? VK_LOD_CLAMP_NONE : 0.0f;
    if (!ci.anisotropyEnable && !desc.mipmaps) ci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    ci.borderColor =
        desc.border_transparent_black ? VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    // For shadow lookups: the shader receives the result of comparing its reference value with the
    // stored depth, passing when the reference is less or equal. The nearest mip mode overrides
    // the choice made above.
    if (desc.comparison) {
      ci.compareEnable = VK_TRUE;
      ci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
      ci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    }
    VkSampler sampler = VK_NULL_HANDLE;
    // The new sampler is made before the old one goes, so a failure leaves the slot as it was.
    if (vkCreateSampler(m_device, &ci, nullptr, &sampler) != VK_SUCCESS) return false;
    if (m_samplers[index] != VK_NULL_HANDLE) vkDestroySampler(m_device, m_samplers[index], nullptr);
    m_samplers[index] = sampler;
    return true;
  }
  // Null for an empty slot as well as for one out of range. FlushBindings skips null handles, so a
  // table reaching past the end of the heap pushes only the slots that exist.
  VkImageView View(std::uint32_t i) const { return i < m_views.size() ? m_views[i] : VK_NULL_HANDLE; }
  VkSampler Sampler(std::uint32_t i) const { return i < m_samplers.size() ? m_samplers[i] : VK_NULL_HANDLE; }
  // Set by CreateDescriptorHeap from the device's feature; it has to be in place before the first
  // SetSampler.
  bool m_anisotropy = false;

 private:
  VkDevice m_device;
  GpuHeapKind m_kind;
  std::vector<VkImageView> m_views;
  std::vector<VkSampler> m_samplers;
};

// The parameter list is kept along with the layout because FlushBindings walks it in the same
// order to turn a parameter index into bindings. The caller must keep the object alive while a
// command list has it set, since the list holds only a pointer.
class VulkanRootSignature final : public GpuRootSignature {
 public:
  VkDevice device = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  std::vector<GpuRootParam> params;
  ~VulkanRootSignature() override {
    if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, layout, nullptr);
    if (set_layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
  }
};

class VulkanPipeline final : public GpuPipelineState {
 public:
  VkDevice device = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~VulkanPipeline() override {
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, pipeline, nullptr);
  }
};

// A timeline semaphore of the caller's own, separate from the device's internal one.
// VulkanDevice::Signal raises it from the queue; the CPU polls or waits here.
class VulkanFence final : public GpuFence {
 public:
  VkDevice device = VK_NULL_HANDLE;
  VkSemaphore semaphore = VK_NULL_HANDLE;
  ~VulkanFence() override {
    if (semaphore != VK_NULL_HANDLE) vkDestroySemaphore(device, semaphore, nullptr);
  }
  std::uint64_t GetCompletedValue() const override {
    std::uint64_t v = 0;
    // A failed query reads as 0. As counter values only grow, a caller comparing with >= then sees
    // the work as not finished.
    if (vkGetSemaphoreCounterValue(device, semaphore, &v) != VK_SUCCESS) return 0;
    return v;
  }
  // True once the counter has reached `value`, false on a timeout and on an error alike.
  bool Wait(std::uint64_t value, std::uint32_t timeout_ms) override {
    VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wi.semaphoreCount = 1;
    wi.pSemaphores = &semaphore;
    wi.pValues = &value;
    // Milliseconds to nanoseconds, widened first: 5000 ms are 5000000000 ns, more than 32 bits
    // hold.
    return vkWaitSemaphores(device, &wi, static_cast<std::uint64_t>(timeout_ms) * 1000000ull) == VK_SUCCESS;
  }
};

// A swap-chain acquire whose semaphore no submit has waited on yet. Acquire queues it, and the
// next submit of any kind takes it over.
struct PendingWait {
  VkSemaphore semaphore = VK_NULL_HANDLE;
  // Points into the swap chain's acquire slot, so that slot must not move in memory while the
  // entry is pending.
  std::uint64_t* consumed_at = nullptr;  // written with the submit value that waited on it
};

// Owns the VkDevice, its single queue and everything shared between threads. Submits go through
// SubmitLocked under queue_mutex and move one internal timeline forward, which other parts wait
// on. Where two locks are needed, immediate_mutex is taken before queue_mutex; the other order
// could deadlock.
class VulkanDevice final : public GpuDevice {
 public:
  // Keeps the instance alive until after the destructor's body has destroyed the device.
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
  // An extension function, so it must be looked up on the device. CreateDevice fails without it,
  // and FlushBindings calls it unchecked.
  PFN_vkCmdPushDescriptorSetKHR push_descriptor = nullptr;
  // Host memory imported as device memory (a CPU device's frames copied
  // straight into memory the X server reads); null without the extension.
  PFN_vkGetMemoryHostPointerPropertiesEXT host_pointer_properties = nullptr;
  VkDeviceSize host_import_alignment = 0;
  // The instance's message count when this device was made, so that messages from earlier devices
  // are not charged to it.
  std::uint32_t validation_base = 0;

  // Guards the queue, which Vulkan forbids two threads to use at once, together with submit_value
  // and pending_waits. Presenting takes it as well.
  std::mutex queue_mutex;
  VkSemaphore timeline = VK_NULL_HANDLE;  // signalled by every submit
  // Timeline value of the last submit that succeeded; 0 before the first one. Reading it under the
  // lock and waiting for it means waiting for everything submitted so far.
  std::uint64_t submit_value = 0;
  std::vector<PendingWait> pending_waits;
  // Once set to the device-removed code it stays set; submits, signals and presents then return it
  // at once instead of calling into a lost device.
  std::atomic<GpuResult> removed{kGpuOk};
  std::atomic<std::uint64_t> submissions{0};

  // Serialises RunImmediate, whose callers share one command pool.
  std::mutex immediate_mutex;
  VkCommandPool immediate_pool = VK_NULL_HANDLE;

  // Pipelines are built on several threads at once (the cache is internally
  // synchronised); only replacing the cache takes the lock exclusively.
  mutable std::shared_mutex cache_mutex;
  VkPipelineCache pipeline_cache = VK_NULL_HANDLE;
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  std::uint8_t cache_uuid[VK_UUID_SIZE] = {};

  // Waits for the GPU first, since none of these objects may be destroyed while in use. Textures,
  // buffers, lists and chains made from the device have to be gone already, as their destructors
  // still call into it.
  ~VulkanDevice() override {
    if (device != VK_NULL_HANDLE) {
      vkDeviceWaitIdle(device);
      if (pipeline_cache != VK_NULL_HANDLE) vkDestroyPipelineCache(device, pipeline_cache, nullptr);
      if (immediate_pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, immediate_pool, nullptr);
      if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
      vkDestroyDevice(device, nullptr);
    }
  }

  // Converts a result and remembers a lost device on the way. Results of device calls should pass
  // through here rather than straight through ToResult, or the loss goes unnoticed by later calls.
  GpuResult Note(VkResult r) {
    if (r == VK_ERROR_DEVICE_LOST) removed.store(kGpuDeviceRemoved);
    return ToResult(r);
  }

  // Lowest memory type that is both allowed by the mask and has all wanted properties, or -1. With
  // bits 0b0110 only types 1 and 2 are considered. Asking for no properties accepts the first
  // allowed type, which CreateTexture uses as its second try.
  int MemoryType(std::uint32_t bits, VkMemoryPropertyFlags want) const {
    for (std::uint32_t i = 0; i < memory_props.memoryTypeCount; ++i) {
      if ((bits & (1u << i)) && (memory_props.memoryTypes[i].propertyFlags & want) == want) return static_cast<int>(i);
    }
    return -1;
  }

  // A host-visible buffer; `mapped` receives its pointer.
  // A host-visible, mapped buffer. With `import`, over that host memory
  // instead (aligned as the device asks; it stays the caller's and must
  // outlive the buffer), mapped where it lies.
  VkResult CreateHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buffer, VkDeviceMemory* memory,
                            void** mapped, void* import = nullptr) {
    *buffer = VK_NULL_HANDLE;
    *memory = VK_NULL_HANDLE;
    // All ones means no restriction, so the same mask expression further down serves imported and
    // ordinary memory.
    std::uint32_t import_types = ~0u;
    if (import != nullptr) {
      const VkDeviceSize align = host_import_alignment;
      // Vulkan demands that an imported pointer and its size are both multiples of the device's
      // alignment. The refusal happens before anything is created, and BuildHostImages answers it
      // by falling back to an ordinary buffer.
      if (host_pointer_properties == nullptr || align == 0 || size == 0 || size % align != 0 ||
          reinterpret_cast<std::uintptr_t>(import) % align != 0) {
        return VK_ERROR_FEATURE_NOT_PRESENT;
      }
      VkMemoryHostPointerPropertiesEXT host{VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
      const VkResult r =
          host_pointer_properties(device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, import, &host);
      if (r != VK_SUCCESS) return r;
      // The driver may accept this host memory only for certain memory types; they are combined
      // with what the buffer itself allows.
      import_types = host.memoryTypeBits;
    }
    VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
    external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // A buffer that will be bound to imported memory has to announce the handle type when it is
    // created.
    bi.pNext = import != nullptr ? &external : nullptr;
    bi.size = size;
    bi.usage = usage;
    bi.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult r = vkCreateBuffer(device, &bi, nullptr, buffer);
    if (r != VK_SUCCESS) return r;
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(device, *buffer, &req);
    // Coherent memory lets the CPU write and read through the pointer without flush or invalidate
    // calls, and no user of these buffers makes any.
    const int type = MemoryType(req.memoryTypeBits & import_types,
                                VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkImportMemoryHostPointerInfoEXT imported{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
    imported.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
    imported.pHostPointer = import;
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.pNext = import != nullptr ? &imported : nullptr;
    // An import covers exactly the caller's region, while an ordinary allocation follows the size
    // the driver asks for, which can be larger than the buffer.
    ai.allocationSize = import != nullptr ? size : req.size;
    ai.memoryTypeIndex = static_cast<std::uint32_t>(type);
    if (type < 0) {
      r = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    } else if (import != nullptr && req.size > size) {
      // The driver wants more room than the caller's memory has. Binding would reach past it, so
      // the import is given up.
      r = VK_ERROR_FEATURE_NOT_PRESENT;
    } else {
      r = vkAllocateMemory(device, &ai, nullptr, memory);
    }
    if (r == VK_SUCCESS) r = vkBindBufferMemory(device, *buffer, *memory, 0);
    if (r == VK_SUCCESS) {
      if (import != nullptr) {
        *mapped = import;
      } else {
        // Stays mapped until the memory is freed; the pointer is handed out for that whole time.
        r = vkMapMemory(device, *memory, 0, VK_WHOLE_SIZE, 0, mapped);
      }
    }
    // On failure both handles end up null again, so the caller has nothing to release and may call
    // once more with the same variables.
    if (r != VK_SUCCESS) {
      vkDestroyBuffer(device, *buffer, nullptr);
      if (*memory != VK_NULL_HANDLE) vkFreeMemory(device, *memory, nullptr);
      *buffer = VK_NULL_HANDLE;
      *memory = VK_NULL_HANDLE;
    }
    return r;
  }

  // Submits under the queue lock; every submit also signals the device's
  // own timeline, whose value is returned through `value`.
  VkResult SubmitLocked(const VkCommandBuffer* cbs, std::uint32_t count, const VkSemaphore* extra_signal,
                        const std::uint64_t* extra_value, std::uint32_t extra_count, std::uint64_t* value) {
    // The caller must hold queue_mutex. The semaphores of acquired swap-chain images come first:
    // whatever is submitted next waits for them, so drawing into an image cannot start before the
    // presentation engine has let go of it.
    std::vector<VkSemaphore> waits;
    std::vector<VkPipelineStageFlags> stages;
    std::vector<std::uint64_t> wait_values;
    // Stored in submit_value only when the submit succeeds, so after a failure the next attempt
    // uses the same number again.
    const std::uint64_t next = submit_value + 1;
    for (PendingWait& w : pending_waits) {
      waits.push_back(w.semaphore);
      stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
      // Acquire semaphores are binary and ignore the value, but Vulkan wants the value array to be
      // as long as the semaphore array.
      wait_values.push_back(0);
      // Tells the acquire slot which submit waits on its semaphore, so that Acquire knows what to
      // wait for before using the semaphore again.
      if (w.consumed_at) *w.consumed_at = next;
    }
    pending_waits.clear();
    // The device's timeline is signalled in every submit, before any semaphores the caller adds.
    // It makes the value of a submit usable as proof that the work is done.
    std::vector<VkSemaphore> signals{timeline};
    std::vector<std::uint64_t> signal_values{next};
    for (std::uint32_t i = 0; i < extra_count; ++i) {
      signals.push_back(extra_signal[i]);
      // A fence passes its target value here; a binary semaphore, such as the one a present waits
      // on, passes none and gets an ignored 0.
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
    // Counts only submits that carry command buffers; pure signals for fences and presents stay
    // out of SubmissionCount.
    if (count > 0) submissions.fetch_add(1);
    if (r == VK_SUCCESS) {
      submit_value = next;
      if (value) *value = next;
    }
    return r;
  }

  // Blocks until the submit with this value has finished. 0 stands for no submit at all and
  // returns at once, which lets fresh acquire slots and unused buffers pass without a special
  // case. False means a timeout or an error.
  bool WaitTimeline(std::uint64_t value, std::uint64_t timeout_ns = 5000000000ull) {
    if (value == 0) return true;
    VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    wi.semaphoreCount = 1;
    wi.pSemaphores = &timeline;
    wi.pValues = &value;
    return vkWaitSemaphores(device, &wi, timeout_ns) == VK_SUCCESS;
  }

  // Records with `fn` into a one-off command buffer, submits and waits.
  GpuResult RunImmediate(const std::function<void(VkCommandBuffer)>& fn) {
    // Held until the wait is over, because the pool belongs to one caller at a time.
    std::lock_guard<std::mutex> lock(immediate_mutex);
    VkResult r = vkResetCommandPool(device, immediate_pool, 0);
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = immediate_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    VkCommandBuffer cb = VK_NULL_HANDLE;
    if (r == VK_SUCCESS) r = vkAllocateCommandBuffers(device, &ai, &cb);
    if (r != VK_SUCCESS) return Note(r);
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cb, &bi);
    // `fn` may only record. Calling RunImmediate from inside it, directly or through CreateTexture
    // or an upload, would lock the same mutex twice and hang.
    fn(cb);
    r = vkEndCommandBuffer(cb);
    std::uint64_t value = 0;
    if (r == VK_SUCCESS) {
      // The queue lock covers just the submit, so other threads can go on submitting while this
      // one waits.
      std::lock_guard<std::mutex> qlock(queue_mutex);
      r = SubmitLocked(&cb, 1, nullptr, nullptr, 0, &value);
    }
    if (r == VK_SUCCESS && !WaitTimeline(value)) r = VK_TIMEOUT;
    vkFreeCommandBuffers(device, immediate_pool, 1, &cb);
    // VK_TIMEOUT is a positive code that ToResult would turn into success, so it is reported as a
    // failure here.
    if (r == VK_TIMEOUT) return kGpuFail;
    return Note(r);
  }

  // One 2D view over all levels serves both for sampling and as an attachment. Expects image,
  // format and level count to be filled in.
  VkResult CreateImageView(VulkanTexture* t) {
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = t->image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = ToVk(t->format);
    vi.subresourceRange = {t->Aspect(), 0, t->mip_levels, 0, 1};
    return vkCreateImageView(device, &vi, nullptr, &t->view);
  }

  // GpuDevice
  const GpuAdapterDesc& Adapter() const override { return adapter; }
  GpuResult GetDeviceRemovedReason() const override { return removed.load(); }

  std::uint32_t CheckMultisampleQualityLevels(GpuFormat format, std::uint32_t sample_count) const override {
    // The last test accepts powers of two only: 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused.
    if (ToVk(format) == VK_FORMAT_UNDEFINED || sample_count == 0 || sample_count > 64 ||
        (sample_count & (sample_count - 1)) != 0) {
      return 0;
    }
    const VkSampleCountFlags counts = format == GpuFormat::kD32Float ? depth_samples : color_samples;
    // Vulkan's sample-count flag bits have the same value as the count they stand for, so 4
    // samples can be tested against the mask directly. There is at most one quality level.
    return (counts & sample_count) != 0 ? 1 : 0;
  }

  // Creates image, memory and view, then brings the image into the requested state. For any state
  // but kCopyDest this submits work and blocks until it is done, so creating many textures is
  // cheaper in kCopyDest.
  GpuResult CreateTexture(const GpuTextureDesc& desc, GpuTexturePtr* out) override {
    if (!out || desc.width == 0 || desc.height == 0 || ToVk(desc.format) == VK_FORMAT_UNDEFINED) return kGpuInvalidArg;
    const bool depth = desc.format == GpuFormat::kD32Float;
    const std::uint32_t samples = std::max<std::uint32_t>(1, desc.sample_count);
    std::uint32_t most_levels = 1;
    // Length of a full mip chain: halve the longer side until it is 1. A 256 x 64 texture halves
    // eight times and gets 9 levels. The requested count is clamped between 1 and this.
    for (std::uint32_t side = std::max(desc.width, desc.height); side > 1; side /= 2) ++most_levels;
    const std::uint32_t levels = std::clamp<std::uint32_t>(desc.mip_levels, 1, most_levels);
    // Vulkan allows multisampled images one level only; a depth texture is held to one level as
    // well.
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
    // A multisampled image is not sampled by shaders but resolved into a plain one, so it loses
    // the sampled usage and gains the attachment usage even when render_target is not set. The
    // transfer bits are always there, since clears, uploads and readbacks are copies.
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
    // A device whose local memory cannot hold this image still gets it into some memory the image
    // allows.
    if (type < 0) type = MemoryType(req.memoryTypeBits, 0);
    if (type < 0) return kGpuFail;
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = static_cast<std::uint32_t>(type);
    r = vkAllocateMemory(device, &ai, nullptr, &tex->memory);
    if (r == VK_SUCCESS) r = vkBindImageMemory(device, tex->image, tex->memory, 0);
    if (r == VK_SUCCESS) r = CreateImageView(tex.get());
    if (r != VK_SUCCESS) return Note(r);
    // The caller is about to overwrite the texture, so the clear is skipped. The flag makes the
    // first transition, copy or upload start from the undefined layout, as the image is not in the
    // transfer layout yet.
    if (desc.initial_state == GpuState::kCopyDest) {
      tex->undefined_layout.store(true);
      *out = std::move(tex);
      return kGpuOk;
    }
    // Start in the requested state with defined (zero) contents.
    const VkImageLayout target = tex->LayoutOf(desc.initial_state);
    // Capturing by reference is fine because RunImmediate calls the function before it returns.
    const GpuResult gr = RunImmediate([&](VkCommandBuffer cb) {
      Barrier(cb, tex.get(), VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkImageSubresourceRange range{tex->Aspect(), 0, levels, 0, 1};
      if (depth) {
        // Depth starts at 1.0, the farthest value, so that the first less-than test passes; an
        // all-zero depth buffer would reject everything drawn.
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

  // Both kinds are host-visible and stay mapped; they differ in what the GPU may do with them. An
  // upload buffer can feed copies, shaders, vertices and indices, any other kind can only be
  // written by copies.
  GpuResult CreateBuffer(GpuBufferKind kind, std::uint64_t size, GpuBufferPtr* out) override {
    if (!out || size == 0) return kGpuInvalidArg;
    auto b = std::make_shared<VulkanBuffer>();
    b->device = device;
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

  // Fills the top level from tightly or loosely packed rows and derives the other levels on the
  // GPU. Blocks until the copy has finished, which is why the staging buffer can be freed right
  // after.
  GpuResult UploadTexture(GpuTexture* texture, GpuState current_state, const void* pixels, std::uint32_t stride,
                          GpuState final_state) override {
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
    for (std::uint32_t y = 0; y < t->height; ++y) {
      // Drops the padding between the source rows. At 3 texels of 4 bytes with a stride of 16, row
      // 2 is read at byte 32 and written at byte 24; the copy command then needs no row length.
      std::memcpy(static_cast<std::uint8_t*>(mapped) + static_cast<std::size_t>(y) * row,
                  static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * stride, row);
    }
    // exchange reads and clears the flag in one step. A texture made in kCopyDest and not touched
    // since is still in the undefined layout, whatever state the caller names.
    const VkImageLayout from = t->undefined_layout.exchange(false) ? VK_IMAGE_LAYOUT_UNDEFINED : t->LayoutOf(current_state);
    const GpuResult gr = RunImmediate([&](VkCommandBuffer cb) {
      Barrier(cb, t, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkBufferImageCopy copy{};
      copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      copy.imageExtent = {t->width, t->height, 1};
      vkCmdCopyBufferToImage(cb, buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
      // Each further level is the one above filtered to half its size.
      std::int32_t w = static_cast<std::int32_t>(t->width), h = static_cast<std::int32_t>(t->height);
      for (std::uint32_t level = 1; level < t->mip_levels; ++level) {
        // Level by level: the level above, just written, turns into a blit source, while the level
        // being filled is still in the destination layout from the first barrier.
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
        // Halves with rounding down but not below 1: 5 x 3 becomes 2 x 1 and then 1 x 1, matching
        // the sizes Vulkan gives the levels.
        const std::int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, 1};
        blit.srcOffsets[1] = {w, h, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        blit.dstOffsets[1] = {nw, nh, 1};
        vkCmdBlitImage(cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, t->image,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        // Returns the source level to the destination layout. After the loop all levels are then
        // in one layout, as the closing Barrier over the whole image requires.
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
    vkDestroyBuffer(device, buffer, nullptr);
    vkFreeMemory(device, memory, nullptr);
    return gr;
  }

  // Uploads levels the caller has prepared instead of filtering them. Levels beyond the texture's
  // own are ignored. All input is checked before anything is allocated, and the call blocks until
  // the copy is done.
  GpuResult UploadTextureLevels(GpuTexture* texture, GpuState current_state, const GpuTextureLevel* levels,
                                std::uint32_t count, GpuState final_state) override {
    auto* t = static_cast<VulkanTexture*>(texture);
    const std::uint32_t bpp = t ? GpuFormatBytesPerPixel(t->format) : 0;
    if (!t || !levels || count == 0 || bpp == 0 || t->samples > 1) return kGpuInvalidArg;
    count = std::min(count, t->mip_levels);
    struct Placed {
      VkDeviceSize offset;
      std::uint32_t width, height;
    };
    std::vector<Placed> placed;
    VkDeviceSize total = 0;
    for (std::uint32_t level = 0; level < count; ++level) {
      const GpuTextureLevel& l = levels[level];
      if (!l.pixels || l.width == 0 || l.height == 0 || l.stride < l.width * bpp) return kGpuInvalidArg;
      // Cuts the given size to that of the level: level 2 of a 256-wide texture is 64 wide, so a
      // wider source loses its right part. The source stride is still the caller's.
      const std::uint32_t w = std::min(l.width, std::max(1u, t->width >> level));
      const std::uint32_t h = std::min(l.height, std::max(1u, t->height >> level));
      placed.push_back({total, w, h});
      // Copy offsets must be multiples of the texel size and of 4. Rounding to 16 meets this for
      // all formats here, the largest texel being 16 bytes. A 3 x 3 kR8Unorm level takes 9 bytes
      // and the next one starts 16 further on.
      total += (static_cast<VkDeviceSize>(w) * h * bpp + 15) / 16 * 16;
    }
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    VkResult r = CreateHostBuffer(total, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, &buffer, &memory, &mapped);
    if (r != VK_SUCCESS) return Note(r);
    for (std::uint32_t level = 0; level < count; ++level) {
      const Placed& p = placed[level];
      for (std::uint32_t y = 0; y < p.height; ++y) {
        // Rows are packed by the cut width, the source is stepped by its own stride.
        std::memcpy(static_cast<std::uint8_t*>(mapped) + p.offset + static_cast<std::size_t>(y) * p.width * bpp,
                    static_cast<const std::uint8_t*>(levels[level].pixels) +
                        static_cast<std::size_t>(y) * levels[level].stride,
                    static_cast<std::size_t>(p.width) * bpp);
      }
    }
    const VkImageLayout from = t->undefined_layout.exchange(false) ? VK_IMAGE_LAYOUT_UNDEFINED : t->LayoutOf(current_state);
    const GpuResult gr = RunImmediate([&](VkCommandBuffer cb) {
      Barrier(cb, t, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      std::vector<VkBufferImageCopy> copies;
      for (std::uint32_t level = 0; level < count; ++level) {
        VkBufferImageCopy copy{};
        copy.bufferOffset = placed[level].offset;
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        copy.imageExtent = {placed[level].width, placed[level].height, 1};
        copies.push_back(copy);
      }
      // All levels go in one command; each region carries its own offset and level, so a single
      // pair of barriers is enough.
      vkCmdCopyBufferToImage(cb, buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             static_cast<std::uint32_t>(copies.size()), copies.data());
      Barrier(cb, t, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, t->LayoutOf(final_state));
    });
    vkDestroyBuffer(device, buffer, nullptr);
    vkFreeMemory(device, memory, nullptr);
    return gr;
  }

  // Reads the top level back as rows without padding and blocks until the data is there. `state`
  // must be the state the texture is in; it is in that state again afterwards. Multisampled
  // textures have to be resolved first.
  GpuResult ReadTexture(GpuTexture* texture, GpuState state, std::vector<std::uint8_t>* pixels) override {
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
      Barrier(cb, t, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout);
    });
    // The vector is touched only on success, so a failed read leaves the caller's old pixels.
    if (!GpuFailed(gr)) pixels->assign(static_cast<std::uint8_t*>(mapped), static_cast<std::uint8_t*>(mapped) + size);
    vkDestroyBuffer(device, buffer, nullptr);
    vkFreeMemory(device, memory, nullptr);
    return gr;
  }

  GpuResult CreateDescriptorHeap(GpuHeapKind kind, std::uint32_t size,
                                 std::unique_ptr<GpuDescriptorHeap>* out) override {
    if (!out || size == 0) return kGpuInvalidArg;
    auto heap = std::make_unique<VulkanHeap>(device, kind, size);
    // The heap creates samplers on its own, so it has to know whether the device was opened with
    // anisotropic filtering.
    heap->m_anisotropy = anisotropy;
    *out = std::move(heap);
    return kGpuOk;
  }

  // Turns the parameters into one set layout in which every register is a binding of its own with
  // a single descriptor. A texture table at register 2 with 3 descriptors takes bindings 18, 19
  // and 20. FlushBindings repeats this arithmetic at draw time and must be changed together with
  // it.
  GpuResult CreateRootSignature(const GpuRootSignatureDesc& desc, std::unique_ptr<GpuRootSignature>* out,
                                std::string* error) override {
    if (!out) return kGpuInvalidArg;
    auto sig = std::make_unique<VulkanRootSignature>();
    sig->device = device;
    sig->params = desc.params;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const GpuRootParam& p : desc.params) {
      VkDescriptorSetLayoutBinding b{};
      std::uint32_t registers = 1;
      switch (p.kind) {
        case GpuRootParamKind::kConstants:
          b.binding = p.shader_register;
          b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
          // Constants live in a uniform buffer slice of their own; without values the slice would
          // be empty, which Vulkan does not accept as a range.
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
          // Structured buffers share the number range of the textures, so a structured buffer and
          // a texture table at the same register collide and are refused below.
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
      // Parameters other than tables keep the 1 set above, so this can only refuse a table.
      if (registers == 0 || registers > 8) {
        if (error) *error = "a table holds 1 to 8 registers";
        return kGpuInvalidArg;
      }
      b.descriptorCount = 1;
      b.stageFlags = p.visibility == GpuVisibility::kVertex  ? VK_SHADER_STAGE_VERTEX_BIT
                     : p.visibility == GpuVisibility::kPixel ? VK_SHADER_STAGE_FRAGMENT_BIT
                                                             : (VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
      // The binding number moves on together with the loop. Visibility plays no part in the
      // comparison: the same register used once for the vertex and once for the pixel stage is
      // refused, because both would be the same binding of the one set.
      for (std::uint32_t k = 0; k < registers; ++k, ++b.binding) {
        for (const auto& other : bindings) {
          if (other.binding == b.binding) {
            if (error) *error = "two parameters use one register";
            return kGpuInvalidArg;
          }
        }
        bindings.push_back(b);
      }
    }
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // Such a layout needs no descriptor pool and no allocated sets; vkCmdPushDescriptorSetKHR
    // writes the descriptors straight into the command buffer.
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

  // Translates the description into one Vulkan pipeline. Allowed are a pixel shader with a colour
  // target, with or without depth, and drawing to depth alone, where the pixel shader may be
  // missing. A colour target without a pixel shader is refused.
  GpuResult CreatePipelineState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* out) override {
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
    // Stops at the first failure. Modules not created remain null, so the loop at the end can
    // destroy whichever exist.
    for (int i = 0; i < stage_count && r == VK_SUCCESS; ++i) {
      VkShaderModuleCreateInfo mi{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
      // Vulkan wants the size in bytes, while the vector holds 32-bit words.
      mi.codeSize = code[i]->size() * 4;
      mi.pCode = code[i]->data();
      r = vkCreateShaderModule(device, &mi, nullptr, &modules[i]);
    }
    auto pso = std::make_unique<VulkanPipeline>();
    pso->device = device;
    if (r == VK_SUCCESS) {
      VkPipelineShaderStageCreateInfo stages[2]{};
      // Both stages are filled in even when there is no pixel shader; stageCount then keeps Vulkan
      // from looking at the second.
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
        // The shader input location is the position in input_layout, so the order of the elements
        // must match the vertex shader's locations. All of them read from vertex buffer 0.
        attributes.push_back({static_cast<std::uint32_t>(i), 0, ToVk(desc.input_layout[i].format),
                              desc.input_layout[i].offset});
      }
      // Without attributes no vertex buffer is declared either; the shader then has to produce its
      // vertices from the vertex index.
      if (!attributes.empty()) {
        vin.vertexBindingDescriptionCount = 1;
        vin.pVertexBindingDescriptions = &vbinding;
        vin.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
        vin.pVertexAttributeDescriptions = attributes.data();
      }
      VkPipelineInputAssemblyStateCreateInfo ia{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
      ia.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
      VkPipelineViewportStateCreateInfo vp{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
      // Only the number is fixed here; the rectangles themselves are dynamic.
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
      // Turning depth clipping off needs the clamp feature. A device without it keeps clipping, as
      // asking for a feature that was not enabled is invalid.
      rs.depthClampEnable = !desc.depth_clip && depth_clamp ? VK_TRUE : VK_FALSE;
      if (desc.depth_bias != 0 || desc.slope_scaled_depth_bias != 0) {
        rs.depthBiasEnable = VK_TRUE;
        rs.depthBiasConstantFactor = static_cast<float>(desc.depth_bias);
        rs.depthBiasClamp = desc.depth_bias_clamp;
        rs.depthBiasSlopeFactor = desc.slope_scaled_depth_bias;
      }
      VkPipelineMultisampleStateCreateInfo ms{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
      ms.rasterizationSamples = static_cast<VkSampleCountFlagBits>(std::max<std::uint32_t>(1, desc.sample_count));
      VkPipelineDepthStencilStateCreateInfo ds{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
      // Without a depth attachment the zeroed structure stays, which leaves test and write
      // switched off.
      if (desc.depth_format != GpuFormat::kUnknown) {
        ds.depthTestEnable = desc.depth_test ? VK_TRUE : VK_FALSE;
        ds.depthWriteEnable = desc.depth_write ? VK_TRUE : VK_FALSE;
        ds.depthCompareOp = ToVk(desc.depth_func);
      }
      VkPipelineColorBlendAttachmentState att{};
      att.blendEnable = desc.blend.enable ? VK_TRUE : VK_FALSE;
      att.srcColorBlendFactor = ToVk(desc.blend.src);
      att.dstColorBlendFactor = ToVk(desc.blend.dst);
      // Whatever is neither reverse subtract nor maximum becomes addition.
      const auto blend_op = [](GpuBlendOp op) {
        return op == GpuBlendOp::kRevSubtract ? VK_BLEND_OP_REVERSE_SUBTRACT
               : op == GpuBlendOp::kMax       ? VK_BLEND_OP_MAX
                                              : VK_BLEND_OP_ADD;
      };
      att.colorBlendOp = blend_op(desc.blend.op);
      // Alpha factors that name a colour use the matching alpha factor.
      auto alpha_factor = [](GpuBlend b) {
        // In the alpha equation a colour factor means its alpha component, and naming the alpha
        // variant says so outright. Factors already based on alpha, zero and one go through ToVk
        // unchanged.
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
      // Must equal the colour count in the rendering structure below, so both are derived from the
      // same test.
      cb.attachmentCount = desc.target_format != GpuFormat::kUnknown ? 1 : 0;
      cb.pAttachments = &att;
      // These three are not part of the pipeline, so every command list has to set viewport and
      // scissor before it draws, and the blend constants if a factor uses them. Resetting the list
      // forgets them.
      const VkDynamicState dyn_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                           VK_DYNAMIC_STATE_BLEND_CONSTANTS};
      VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
      dyn.dynamicStateCount = 3;
      dyn.pDynamicStates = dyn_states;
      const VkFormat color_format = ToVk(desc.target_format);
      // Dynamic rendering has no render-pass object, so the formats are given here. They must
      // match the textures that are set as targets when the pipeline is used.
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
      // The pipeline's layout has to be compatible with the signature set on the command list,
      // since FlushBindings pushes descriptors with the list's signature.
      gi.layout = static_cast<const VulkanRootSignature*>(desc.root_signature)->layout;
      // Shared, so several threads can build at once; it only keeps LoadPipelineCache from
      // destroying the cache while it is in use here. A null cache is valid and just means
      // building without one.
      std::shared_lock<std::shared_mutex> cache_lock(cache_mutex);
      r = vkCreateGraphicsPipelines(device, pipeline_cache, 1, &gi, nullptr, &pso->pipeline);
    }
    // Runs on success too: a finished pipeline no longer needs its modules.
    for (VkShaderModule m : modules) {
      if (m != VK_NULL_HANDLE) vkDestroyShaderModule(device, m, nullptr);
    }
    if (r != VK_SUCCESS) return Note(r);
    *out = std::move(pso);
    return kGpuOk;
  }

  GpuResult CreateCommandList(std::unique_ptr<GpuCommandList>* out) override;
  GpuResult CreateQueryHeap(GpuQueryKind kind, std::uint32_t count, std::unique_ptr<GpuQueryHeap>* out) override;

  GpuResult CreateFence(std::uint64_t initial, std::unique_ptr<GpuFence>* out) override {
    if (!out) return kGpuInvalidArg;
    VkSemaphoreTypeCreateInfo ti{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    ti.initialValue = initial;
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    si.pNext = &ti;
    auto fence = std::make_unique<VulkanFence>();
    fence->device = device;
    const VkResult r = vkCreateSemaphore(device, &si, nullptr, &fence->semaphore);
    if (r != VK_SUCCESS) return Note(r);
    *out = std::move(fence);
    return kGpuOk;
  }

  GpuResult ExecuteCommandLists(GpuCommandList* const* lists, std::uint32_t count) override;

  // Raises the fence from the queue through a submit without command buffers. Queue order makes
  // the signal wait for all work submitted before it. The value must be greater than the fence's
  // current one, as timeline semaphores only count up.
  GpuResult Signal(GpuFence* fence, std::uint64_t value) override {
    if (!fence) return kGpuInvalidArg;
    if (GpuFailed(removed.load())) return removed.load();
    VkSemaphore s = static_cast<VulkanFence*>(fence)->semaphore;
    std::lock_guard<std::mutex> lock(queue_mutex);
    return Note(SubmitLocked(nullptr, 0, &s, &value, 1, nullptr));
  }

  // Takes the queue lock itself, so a caller already holding it would hang. Other threads cannot
  // submit until the queue has drained.
  void WaitIdle() override {
    std::lock_guard<std::mutex> lock(queue_mutex);
    Note(vkQueueWaitIdle(queue));
  }

  GpuResult CreateSwapChain(const NativeWindowInfo& window, const GpuSwapChainDesc& desc,
                            std::unique_ptr<GpuSwapChain>* out) override;
  GpuResult CreateOffscreenSwapChain(const GpuSwapChainDesc& desc, GpuFormat format,
                                     std::unique_ptr<GpuSwapChain>* out) override;

  std::uint64_t SubmissionCount() const override { return submissions.load(); }

  std::uint32_t ValidationMessageCount() const override {
    return instance->validation_messages.load() - validation_base;
  }

  // Null on failure, which the pipeline code takes as working without a cache. With null as
  // `initial` the cache starts out empty.
  VkPipelineCache MakePipelineCache(const std::vector<std::uint8_t>* initial) const {
    VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    if (initial) {
      ci.initialDataSize = initial->size();
      ci.pInitialData = initial->data();
    }
    VkPipelineCache cache = VK_NULL_HANDLE;
    if (vkCreatePipelineCache(device, &ci, nullptr, &cache) != VK_SUCCESS) return VK_NULL_HANDLE;
    return cache;
  }

  // Returns the blob a later run can give to LoadPipelineCache, or nothing when there is no cache
  // or it cannot be read. The shared lock keeps the cache from being replaced between the two
  // calls.
  std::vector<std::uint8_t> PipelineCacheData() const override {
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
    // The second call writes back the number of bytes it really stored, which can be less than was
    // asked for.
    data.resize(size);
    return data;
  }

  // Replaces the current cache, it does not merge: what the old one had collected is gone. False
  // leaves the old cache in place.
  bool LoadPipelineCache(const std::vector<std::uint8_t>& data) override {
    if (!PipelineCacheHeaderMatches(data, vendor_id, device_id, cache_uuid)) return false;
    const VkPipelineCache loaded = MakePipelineCache(&data);
    if (loaded == VK_NULL_HANDLE) return false;
    // Taken only after the new cache exists, so its construction holds nobody up. The exclusive
    // lock waits until running pipeline builds have let go of the old cache.
    std::unique_lock<std::shared_mutex> lock(cache_mutex);
    if (pipeline_cache != VK_NULL_HANDLE) vkDestroyPipelineCache(device, pipeline_cache, nullptr);
    pipeline_cache = loaded;
    return true;
  }
};

// Defined down here because it needs the complete VulkanDevice.
VulkanTexture::~VulkanTexture() {
  if (!device) return;
  VkDevice d = device->device;
  if (view != VK_NULL_HANDLE) vkDestroyImageView(d, view, nullptr);
  // The images of a swap chain come without memory and belong to the chain, so only the view is
  // destroyed for them.
  if (memory != VK_NULL_HANDLE) {
    vkDestroyImage(d, image, nullptr);
    vkFreeMemory(d, memory, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Command lists

class VulkanCommandList final : public GpuCommandList {
 public:
  // Only stores the device. Init has to succeed before anything else is called, and Reset has to
  // open the list before commands are recorded.
  explicit VulkanCommandList(VulkanDevice* device) : m_dev(device) {}
  // Chunks and pool may still be in use by the GPU after a submit, so the owner must wait for that
  // work before letting the list go. Destroying the pool frees the command buffer.
  ~VulkanCommandList() override {
    VkDevice d = m_dev->device;
    for (auto& chunk : m_chunks) {
      vkDestroyBuffer(d, chunk.buffer, nullptr);
      vkFreeMemory(d, chunk.memory, nullptr);
    }
    if (m_pool != VK_NULL_HANDLE) vkDestroyCommandPool(d, m_pool, nullptr);
  }

  // Each list has a pool of its own. Vulkan forbids two threads to record from one pool at once,
  // so this is what lets lists be recorded in parallel.
  VkResult Init() {
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pi.queueFamilyIndex = m_dev->queue_family;
    VkResult r = vkCreateCommandPool(m_dev->device, &pi, nullptr, &m_pool);
    if (r != VK_SUCCESS) return r;
    VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    ai.commandPool = m_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    ai.commandBufferCount = 1;
    return vkAllocateCommandBuffers(m_dev->device, &ai, &m_cb);
  }

  VkCommandBuffer Buffer() const { return m_cb; }

  // Starts recording anew. The GPU must have finished the list's last submission, since both the
  // command memory and the constants of that submission are overwritten.
  GpuResult Reset() override {
    VkResult r = vkResetCommandPool(m_dev->device, m_pool, 0);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    r = vkBeginCommandBuffer(m_cb, &bi);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    // The chunks themselves are kept and filled again from the first, so a list stops allocating
    // once it has seen its largest frame.
    m_chunk = 0;
    m_chunk_used = 0;
    m_target = nullptr;
    m_depth = nullptr;
    m_rendering = nullptr;
    m_rendering_depth = nullptr;
    // A fresh command buffer has no state. The signature, heaps, targets and pipeline of the last
    // recording have to be set again.
    m_signature = nullptr;
    m_textures = nullptr;
    m_samplers = nullptr;
    m_params.clear();
    m_open = true;
    return kGpuOk;
  }

  GpuResult Close() override {
    if (!m_open) return kGpuFail;
    // A command buffer cannot be ended with a rendering open, and drawing methods leave theirs
    // open in case more draws follow.
    EndRendering();
    m_open = false;
    return m_dev->Note(vkEndCommandBuffer(m_cb));
  }

  // Changes a texture's state between uses. `before` must be the state the texture was left in,
  // apart from the cases below that replace it with the undefined layout.
  void Transition(GpuTexture* texture, GpuState before, GpuState after) override {
    auto* t = static_cast<VulkanTexture*>(texture);
    if (!t) return;
    // Layout changes are not allowed inside a rendering. The next draw opens it again.
    EndRendering();
    VkImageLayout from = t->LayoutOf(before);
    // A swap-chain buffer never written holds nothing worth keeping; one
    // written before keeps its pixels through presents and acquires.
    if (t->swapchain_image && before == GpuState::kPresent && !t->holds_pixels) from = VK_IMAGE_LAYOUT_UNDEFINED;
    // Moving to kPresent is taken as the sign that the frame was drawn. Without it Present finds
    // content_defined false and clears the buffer to black first.
    if (after == GpuState::kPresent) {
      t->content_defined = true;
      if (t->swapchain_image) t->holds_pixels = true;
    }
    if (t->undefined_layout.exchange(false)) from = VK_IMAGE_LAYOUT_UNDEFINED;
    Barrier(m_cb, t, from, t->LayoutOf(after));
  }

  void SetRenderTarget(GpuTexture* target) override { SetRenderTargets(target, nullptr); }

  // Only remembers the targets; the rendering starts with the next draw. Setting the same pair
  // again therefore costs nothing, and a pair that is never drawn to or cleared records no
  // commands.
  void SetRenderTargets(GpuTexture* color, GpuTexture* depth) override {
    auto* t = static_cast<VulkanTexture*>(color);
    auto* d = static_cast<VulkanTexture*>(depth);
    // Both sides are compared, as a rendering cannot change just one of its attachments.
    if ((m_rendering || m_rendering_depth) && (m_rendering != t || m_rendering_depth != d)) EndRendering();
    m_target = t;
    m_depth = d;
  }

  // Clears the whole depth texture from inside a rendering, opening one if necessary. It must be
  // in the kDepthWrite state.
  void ClearDepthStencilView(GpuTexture* depth, float value) override {
    auto* d = static_cast<VulkanTexture*>(depth);
    if (!d) return;
    if (m_rendering_depth != d) {
      EndRendering();
      // If this depth texture is the one set as target, the colour target is opened along with it,
      // so the next draw can carry on in the same rendering. Otherwise the depth texture is opened
      // alone.
      BeginRendering(m_depth == d ? m_target : nullptr, d);
    }
    VkClearAttachment ca{};
    ca.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    ca.clearValue.depthStencil = {value, 0};
    VkClearRect rect{};
    rect.rect.extent = {d->width, d->height};
    rect.layerCount = 1;
    vkCmdClearAttachments(m_cb, 1, &ca, 1, &rect);
  }

  // Averages a multisampled texture into a plain one. Nothing is recorded unless the source has
  // several samples, the destination one, and the formats agree. The textures have to be in
  // kResolveSource and kResolveDest.
  void ResolveSubresource(GpuTexture* dst, GpuTexture* src) override {
    auto* d = static_cast<VulkanTexture*>(dst);
    auto* s = static_cast<VulkanTexture*>(src);
    if (!d || !s || s->samples < 2 || d->samples != 1 || d->format != s->format) return;
    EndRendering();
    VkImageResolve region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // Only the part both textures have is resolved, starting at the top left, since the region
    // must lie inside both.
    region.extent = {std::min(d->width, s->width), std::min(d->height, s->height), 1};
    vkCmdResolveImage(m_cb, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  }

  // Colour counterpart of ClearDepthStencilView: the clear is a command inside a rendering, so it
  // takes its place in order among the draws. The texture must be in kRenderTarget.
  void ClearRenderTarget(GpuTexture* target, const float rgba[4]) override {
    auto* t = static_cast<VulkanTexture*>(target);
    if (!t) return;
    if (m_rendering != t) {
      EndRendering();
      // Opens the rendering with the depth target only when this texture is the current target, so
      // that the draw after it finds the pair it needs already open.
      BeginRendering(t, m_target == t ? m_depth : nullptr);
    }
    VkClearAttachment ca{};
    ca.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    ca.colorAttachment = 0;
    std::memcpy(ca.clearValue.color.float32, rgba, sizeof(float) * 4);
    VkClearRect rect{};
    rect.rect.extent = {t->width, t->height};
    rect.layerCount = 1;
    vkCmdClearAttachments(m_cb, 1, &ca, 1, &rect);
  }

  // Starts all parameters over, even if the same signature is set again: tables and views are
  // unset, constants are zero, and all are dirty. Values must therefore be given after this call.
  // Null leaves no parameters, and draws are skipped.
  void SetGraphicsRootSignature(const GpuRootSignature* signature) override {
    m_signature = static_cast<const VulkanRootSignature*>(signature);
    m_params.assign(m_signature ? m_signature->params.size() : 0, ParamState{});
    for (std::size_t i = 0; i < m_params.size(); ++i) {
      if (m_signature->params[i].kind == GpuRootParamKind::kConstants) {
        m_params[i].values.assign(m_signature->params[i].num_values, 0u);
      }
    }
  }

  // Only remembers the heaps. Table parameters are not marked dirty, so a table already pushed
  // keeps its old descriptors until it is set again.
  void SetDescriptorHeaps(GpuDescriptorHeap* textures, GpuDescriptorHeap* samplers) override {
    m_textures = static_cast<VulkanHeap*>(textures);
    m_samplers = static_cast<VulkanHeap*>(samplers);
  }

  void SetPipelineState(const GpuPipelineState* pipeline) override {
    if (!pipeline) return;
    vkCmdBindPipeline(m_cb, VK_PIPELINE_BIND_POINT_GRAPHICS, static_cast<const VulkanPipeline*>(pipeline)->pipeline);
  }

  // Changes part of a parameter's constants and keeps the rest. The whole block is written to a
  // new slice at the next draw, so draws recorded earlier still see their old values.
  void SetGraphicsRoot32BitConstants(std::uint32_t param, std::uint32_t count, const void* values,
                                     std::uint32_t first_value) override {
    if (param >= m_params.size()) return;
    auto& v = m_params[param].values;
    // Also returns for a parameter that holds no constants, because its `values` is empty.
    if (first_value >= v.size()) return;
    // Cuts the count at the end of the block: with 8 values, first_value 6 and count 4, only two
    // are copied.
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(v.size()) - first_value);
    std::memcpy(v.data() + first_value, values, count * 4u);
    m_params[param].dirty = true;
  }

  // `index` is the first heap slot of the table; its descriptors come from the slots that follow
  // one another from there. The slots are read at the next draw, not now.
  void SetGraphicsRootDescriptorTable(std::uint32_t param, std::uint32_t index) override {
    if (param >= m_params.size()) return;
    m_params[param].index = index;
    m_params[param].set = true;
    m_params[param].dirty = true;
  }

  void SetGraphicsRootConstantBufferView(std::uint32_t param, GpuBuffer* buffer, std::uint64_t offset,
                                         std::uint64_t size) override {
    SetRootView(param, GpuRootParamKind::kConstantBuffer, buffer, offset, size);
  }

  void SetGraphicsRootShaderResourceView(std::uint32_t param, GpuBuffer* buffer, std::uint64_t offset,
                                         std::uint64_t size) override {
    SetRootView(param, GpuRootParamKind::kStructuredBuffer, buffer, offset, size);
  }

  // The stride is ignored here because it is fixed in the pipeline through input_stride.
  void SetVertexBuffer(GpuBuffer* buffer, std::uint64_t offset, std::uint32_t) override {
    auto* b = static_cast<VulkanBuffer*>(buffer);
    if (!b || offset >= b->size) return;
    const VkDeviceSize at = offset;
    vkCmdBindVertexBuffers(m_cb, 0, 1, &b->buffer, &at);
  }

  void SetIndexBuffer(GpuBuffer* buffer, std::uint64_t offset, bool wide) override {
    auto* b = static_cast<VulkanBuffer*>(buffer);
    if (!b || offset >= b->size) return;
    vkCmdBindIndexBuffer(m_cb, b->buffer, offset, wide ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
  }

  // Depth and direction are passed on as they are; the shaders do the flip in Y, so no negative
  // height is used.
  void SetViewport(const GpuViewport& v) override {
    VkViewport vp{v.x, v.y, v.width, v.height, v.min_depth, v.max_depth};
    vkCmdSetViewport(m_cb, 0, 1, &vp);
  }

  // Vulkan rejects negative scissor offsets. A rectangle from -10 to 50 becomes offset 0 with
  // width 50, as the width is taken from the corrected offset. A rectangle turned inside out gets
  // size 0 and nothing is drawn.
  void SetScissor(const GpuRect& r) override {
    VkRect2D rect{};
    rect.offset = {std::max(0, r.left), std::max(0, r.top)};
    rect.extent = {static_cast<std::uint32_t>(std::max(0, r.right - rect.offset.x)),
                   static_cast<std::uint32_t>(std::max(0, r.bottom - rect.offset.y))};
    vkCmdSetScissor(m_cb, 0, 1, &rect);
  }

  void SetBlendFactor(const float rgba[4]) override { vkCmdSetBlendConstants(m_cb, rgba); }

  // Silently records nothing when StartDraw finds no target or signature, or cannot store the
  // constants.
  void Draw(std::uint32_t vertex_count, std::uint32_t instance_count) override {
    if (!StartDraw()) return;
    vkCmdDraw(m_cb, vertex_count, instance_count, 0, 0);
  }

  void DrawIndexedInstanced(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                            std::int32_t base_vertex, std::uint32_t first_instance) override {
    if (!StartDraw()) return;
    vkCmdDrawIndexed(m_cb, index_count, instance_count, first_index, base_vertex, first_instance);
  }

  // Copies the whole top level, or just `region` of it, from a buffer laid out as the whole
  // picture. The texture must be in kCopyDest.
  void CopyBufferToTexture(GpuTexture* dst, GpuBuffer* src, std::uint64_t offset, std::uint32_t row_pitch,
                           const GpuRect* region) override {
    auto* t = static_cast<VulkanTexture*>(dst);
    auto* b = static_cast<VulkanBuffer*>(src);
    const std::uint32_t bpp = t ? GpuFormatBytesPerPixel(t->format) : 0;
    // Vulkan gives the row length in texels, so the pitch must be a whole number of them: 512
    // bytes at 4 per texel are 128.
    if (!t || !b || bpp == 0 || row_pitch % bpp != 0) return;
    EndRendering();
    // The texture was made in kCopyDest without GPU work, so the layout change its state promises
    // is made up for here, once.
    if (t->undefined_layout.exchange(false)) {
      Barrier(m_cb, t, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    }
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.bufferRowLength = row_pitch / bpp;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {t->width, t->height, 1};
    if (region) {
      const std::int32_t w = static_cast<std::int32_t>(t->width), h = static_cast<std::int32_t>(t->height);
      // A region that is empty or sticks out of the texture drops the copy altogether; it is not
      // cut to fit.
      if (region->left < 0 || region->top < 0 || region->right > w || region->bottom > h ||
          region->right <= region->left || region->bottom <= region->top) {
        return;
      }
      // `offset` points at the picture's first texel, not the region's. With a pitch of 512, 4
      // bytes per texel and the region at left 10, top 2, the copy starts 2 * 512 + 10 * 4 = 1064
      // bytes further on.
      copy.bufferOffset = offset + static_cast<std::uint64_t>(region->top) * row_pitch +
                          static_cast<std::uint64_t>(region->left) * bpp;
      copy.imageOffset = {region->left, region->top, 0};
      copy.imageExtent = {static_cast<std::uint32_t>(region->right - region->left),
                          static_cast<std::uint32_t>(region->bottom - region->top), 1};
    }
    vkCmdCopyBufferToImage(m_cb, b->buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  }

  // The texture must be in a state whose layout is transfer source: kCopySource, or kPresent for a
  // frame buffer that is an ordinary image. The data can be read once the submit has finished.
  void CopyTextureToBuffer(GpuBuffer* dst, std::uint64_t offset, std::uint32_t row_pitch, GpuTexture* src) override {
    auto* t = static_cast<VulkanTexture*>(src);
    auto* b = static_cast<VulkanBuffer*>(dst);
    const std::uint32_t bpp = t ? GpuFormatBytesPerPixel(t->format) : 0;
    if (!t || !b || bpp == 0 || row_pitch % bpp != 0) return;
    EndRendering();
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.bufferRowLength = row_pitch / bpp;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {t->width, t->height, 1};
    vkCmdCopyImageToBuffer(m_cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b->buffer, 1, &copy);
  }

  // Copies the common top-left part without scaling or converting. The source must be in
  // kCopySource and the destination in kCopyDest.
  void CopyTexture(GpuTexture* dst, GpuTexture* src) override {
    auto* d = static_cast<VulkanTexture*>(dst);
    auto* s = static_cast<VulkanTexture*>(src);
    if (!d || !s) return;
    EndRendering();
    if (d->undefined_layout.exchange(false)) {
      Barrier(m_cb, d, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    }
    VkImageCopy copy{};
    copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.extent = {std::min(d->width, s->width), std::min(d->height, s->height), 1};
    vkCmdCopyImage(m_cb, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   1, &copy);
  }

  // Queries stand outside drawing: an open rendering ends first (the next
  // draw opens it again, keeping what was drawn), so a statistics query
  // may span several targets.
  void ResetQueries(GpuQueryHeap* heap, std::uint32_t first, std::uint32_t count) override;
  // The query methods are defined further down, after VulkanQueryHeap, whose members they use.
  void WriteTimestamp(GpuQueryHeap* heap, std::uint32_t index) override;
  void BeginQuery(GpuQueryHeap* heap, std::uint32_t index) override;
  void EndQuery(GpuQueryHeap* heap, std::uint32_t index) override;

 private:
  // What the list knows about one root parameter. One structure serves all kinds: constants use
  // `values`, tables `index`, and buffer views the range at the end.
  struct ParamState {
    std::vector<std::uint32_t> values;
    std::uint32_t index = 0;
    // A table that was never set pushes nothing, as slot 0 would otherwise be taken by mistake.
    bool set = false;
    // Starts true so that constants which are never set still reach the shader, as zeros.
    bool dirty = true;
    VkBuffer buffer = VK_NULL_HANDLE;  ///< a root view's buffer range
    VkDeviceSize offset = 0, size = 0;
  };

  void SetRootView(std::uint32_t param, GpuRootParamKind kind, GpuBuffer* buffer, std::uint64_t offset,
                   std::uint64_t size) {
    auto* b = static_cast<VulkanBuffer*>(buffer);
    // The order matters: without a signature m_params is empty, so the first test returns before
    // m_signature is used. A view of the wrong kind or one reaching past the buffer's end is
    // ignored and the earlier one stays.
    if (param >= m_params.size() || m_signature->params[param].kind != kind || !b || size == 0 ||
        offset + size > b->size) {
      return;
    }
    ParamState& ps = m_params[param];
    ps.buffer = b->buffer;
    ps.offset = offset;
    ps.size = size;
    ps.set = true;
    ps.dirty = true;
  }

  // Comes before each draw: makes the open rendering match the chosen targets and pushes changed
  // parameters. False means that the draw must not be recorded.
  bool StartDraw() {
    if ((!m_target && !m_depth) || !m_signature) return false;
    // m_target and m_depth say what is wanted, m_rendering and m_rendering_depth what is open.
    // Only a difference costs a new rendering.
    if (m_rendering != m_target || m_rendering_depth != m_depth) {
      EndRendering();
      BeginRendering(m_target, m_depth);
    }
    return FlushBindings();
  }
  // One mapped uniform buffer of kUniformChunk bytes. Plain handles without a destructor, so the
  // list frees them itself.
  struct Chunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
  };

  // Opens a rendering that keeps the existing contents. At least one of the two textures must be
  // given, and no rendering may be open.
  void BeginRendering(VulkanTexture* t, VulkanTexture* depth = nullptr) {
    // Earlier lists of the same submission may have drawn into the target.
    VkMemoryBarrier mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    mb.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    mb.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                       VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    constexpr VkPipelineStageFlags kStages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                             VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                             VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    // The targets do not change layout between two lists, so no transition orders their writes.
    // This barrier does: earlier attachment writes finish before the load and the depth tests that
    // follow. It must stand before the rendering begins.
    vkCmdPipelineBarrier(m_cb, kStages, kStages, 0, 1, &mb, 0, nullptr, 0, nullptr);
    if (depth == nullptr) {
      BeginRenderingInto(m_cb, t, false);
    } else {
      VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      VkRenderingAttachmentInfo att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      att.imageView = depth->view;
      att.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
      // Loading and storing on every opening is what allows a rendering to be broken off for a
      // copy or query and taken up again without losing anything.
      att.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
      // The depth texture sets the area, so a colour target used with it must be at least as
      // large.
      ri.renderArea.extent = {depth->width, depth->height};
      ri.layerCount = 1;
      if (t != nullptr) {
        color.imageView = t->view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        ri.colorAttachmentCount = 1;
        ri.pColorAttachments = &color;
      }
      ri.pDepthAttachment = &att;
      vkCmdBeginRendering(m_cb, &ri);
    }
    m_rendering = t;
    m_rendering_depth = depth;
  }

  // May be called at any time, open or not. Methods that record something forbidden inside a
  // rendering call it first.
  void EndRendering() {
    if (m_rendering || m_rendering_depth) vkCmdEndRendering(m_cb);
    m_rendering = nullptr;
    m_rendering_depth = nullptr;
  }

  // Room for `size` bytes of constants; false when no memory is left.
  bool AllocateConstants(std::uint32_t size, VkBuffer* buffer, VkDeviceSize* offset, std::uint8_t** ptr) {
    // Cuts the next slice from the current chunk. Slices are not reused before Reset, because
    // draws recorded earlier still point at them.
    const VkDeviceSize align = std::max<VkDeviceSize>(m_dev->ubo_alignment, 16);
    // Dynamic offsets aside, each range must start on the device's alignment: after 80 used bytes
    // at an alignment of 256, the next slice starts at 256.
    VkDeviceSize at = (m_chunk_used + align - 1) / align * align;
    // The slice would cross the chunk's end, so the rest is left unused. The next chunk may
    // already exist from an earlier recording; if not, the block below adds it.
    if (m_chunk < m_chunks.size() && at + size > kUniformChunk) {
      ++m_chunk;
      at = 0;
    }
    if (m_chunk >= m_chunks.size()) {
      Chunk c;
      void* mapped = nullptr;
      if (m_dev->CreateHostBuffer(kUniformChunk, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, &c.buffer, &c.memory, &mapped) !=
          VK_SUCCESS) {
        return false;
      }
      c.mapped = static_cast<std::uint8_t*>(mapped);
      m_chunks.push_back(c);
      at = 0;
    }
    *buffer = m_chunks[m_chunk].buffer;
    *offset = at;
    *ptr = m_chunks[m_chunk].mapped + at;
    m_chunk_used = at + size;
    return true;
  }

  // Pushes the parameters changed since the last draw. Pushed descriptors stay in force in the
  // command buffer, so unchanged ones need no second push. False only when no memory for constants
  // is left.
  bool FlushBindings() {
    // The writes hold pointers into the two arrays beneath, so these have a fixed size and must
    // live until the push at the end; a growing vector could move them.
    std::array<VkWriteDescriptorSet, 32> writes{};
    std::array<VkDescriptorBufferInfo, 32> buffers{};
    std::array<VkDescriptorImageInfo, 32> images{};
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < m_params.size() && n < writes.size(); ++i) {
      ParamState& ps = m_params[i];
      if (!ps.dirty) continue;
      const GpuRootParam& p = m_signature->params[i];
      VkWriteDescriptorSet& w = writes[n];
      w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
      w.descriptorCount = 1;
      if (p.kind == GpuRootParamKind::kConstants) {
        // Uniform blocks come in units of 16 bytes. Five values are 20 bytes and get a slice of
        // 32, zeroed first so the padding does not show what an earlier frame left there.
        const std::uint32_t bytes = (p.num_values * 4u + 15u) / 16u * 16u;
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        std::uint8_t* ptr = nullptr;
        if (!AllocateConstants(bytes, &buffer, &offset, &ptr)) return false;
        std::memset(ptr, 0, bytes);
        std::memcpy(ptr, ps.values.data(), ps.values.size() * 4u);
        buffers[n] = {buffer, offset, bytes};
        w.dstBinding = p.shader_register;
        w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w.pBufferInfo = &buffers[n];
      } else if (p.kind == GpuRootParamKind::kConstantBuffer || p.kind == GpuRootParamKind::kStructuredBuffer) {
        // Not set yet: the parameter stays dirty and nothing is pushed, and the entry in `writes`
        // is filled again by the next parameter.
        if (ps.buffer == VK_NULL_HANDLE) continue;
        const bool uniform = p.kind == GpuRootParamKind::kConstantBuffer;
        buffers[n] = {ps.buffer, ps.offset, ps.size};
        w.dstBinding = uniform ? p.shader_register : kTextureBindingBase + p.shader_register;
        w.descriptorType = uniform ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        w.pBufferInfo = &buffers[n];
      } else {
        // A table: one write per register, from consecutive heap slots.
        const bool textures = p.kind == GpuRootParamKind::kTextureTable;
        bool any = false;
        for (std::uint32_t k = 0; k < p.num_descriptors && n < writes.size(); ++k) {
          VkWriteDescriptorSet& wk = writes[n];
          wk.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
          wk.descriptorCount = 1;
          if (textures) {
            const VkImageView view = (ps.set && m_textures) ? m_textures->View(ps.index + k) : VK_NULL_HANDLE;
            // Empty slots are left out and do not use up a write. The shader must not read such a
            // register.
            if (view == VK_NULL_HANDLE) continue;
            // The layout is fixed, so textures in a table must be in kShaderResource when the draw
            // runs.
            images[n] = {VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
            wk.dstBinding = kTextureBindingBase + p.shader_register + k;
            wk.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
          } else {
            const VkSampler sampler = (ps.set && m_samplers) ? m_samplers->Sampler(ps.index + k) : VK_NULL_HANDLE;
            if (sampler == VK_NULL_HANDLE) continue;
            images[n] = {sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
            wk.dstBinding = kSamplerBindingBase + p.shader_register + k;
            wk.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
          }
          wk.pImageInfo = &images[n];
          ++n;
          any = true;
        }
        // One filled slot is enough to call the table done. If there was none, it stays dirty and
        // the next draw tries again, which picks up slots filled in the meantime.
        if (any) ps.dirty = false;
        continue;
      }
      ps.dirty = false;
      ++n;
    }
    // All writes go to set 0, the only one the layout has. With nothing changed the call is
    // skipped.
    if (n > 0) m_dev->push_descriptor(m_cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_signature->layout, 0, n, writes.data());
    return true;
  }

  VulkanDevice* m_dev;
  VkCommandPool m_pool = VK_NULL_HANDLE;
  VkCommandBuffer m_cb = VK_NULL_HANDLE;
  bool m_open = false;
  // The targets last set, which need not be open yet; the m_rendering pair is what
  // vkCmdBeginRendering was last called with. Like the other pointers of the list they are
  // borrowed, so the objects must live until recording is over.
  VulkanTexture* m_target = nullptr;
  VulkanTexture* m_depth = nullptr;
  VulkanTexture* m_rendering = nullptr;
  VulkanTexture* m_rendering_depth = nullptr;
  const VulkanRootSignature* m_signature = nullptr;
  VulkanHeap* m_textures = nullptr;
  VulkanHeap* m_samplers = nullptr;
  std::vector<ParamState> m_params;
  std::vector<Chunk> m_chunks;
  // The chunk being filled and the bytes used in it, alignment gaps included.
  std::size_t m_chunk = 0;
  VkDeviceSize m_chunk_used = 0;
};

// A pool of queries of a single kind. The command list records into it by index, and the Read
// methods fetch finished results on the CPU without waiting.
class VulkanQueryHeap final : public GpuQueryHeap {
 public:
  VulkanQueryHeap(VulkanDevice* device, GpuQueryKind kind, std::uint32_t count)
      : m_dev(device), m_kind(kind), m_count(count) {}
  ~VulkanQueryHeap() override {
    if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(m_dev->device, pool, nullptr);
  }
  GpuQueryKind Kind() const override { return m_kind; }
  std::uint32_t Count() const override { return m_count; }
  // Compares with what is left after `first` instead of adding, so large arguments cannot wrap
  // around. With 8 queries, first 6 and count 3 fails, since only 2 are left. A pool that was not
  // created covers nothing.
  bool Covers(std::uint32_t first, std::uint32_t count) const {
    return pool != VK_NULL_HANDLE && count > 0 && first < m_count && count <= m_count - first;
  }

  // Times in nanoseconds, of use only as differences between one another. Returns false, with the
  // output untouched, if any query in the range has no result yet.
  bool ReadTimestamps(std::uint32_t first, std::uint32_t count, std::vector<double>* ns) override {
    std::vector<std::uint64_t> ticks;
    if (m_kind != GpuQueryKind::kTimestamp || !Read(first, count, 1, &ticks)) return false;
    // Bits above the valid ones are undefined and are masked off; with 36 valid bits the mask is
    // 2^36 - 1. All 64 are a case of their own, because shifting a 64-bit value by 64 is undefined
    // in C++.
    const std::uint64_t mask =
        m_dev->timestamp_bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m_dev->timestamp_bits) - 1;
    ns->resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      (*ns)[i] = static_cast<double>(ticks[i] & mask) * static_cast<double>(m_dev->timestamp_period);
    }
    return true;
  }

  // Each query yields two numbers next to each other: query 3 counted from `first` has its values
  // at 6 and 7.
  bool ReadStatistics(std::uint32_t first, std::uint32_t count, std::vector<GpuPipelineStatistics>* out) override {
    std::vector<std::uint64_t> values;
    if (m_kind != GpuQueryKind::kPipelineStatistics || !Read(first, count, 2, &values)) return false;
    out->resize(count);
    // The values stand in the order of the flag bits: clipping primitives
    // before fragment-shader invocations.
    for (std::uint32_t i = 0; i < count; ++i) {
      (*out)[i].clipping_primitives = values[i * 2];
      (*out)[i].fragment_invocations = values[i * 2 + 1];
    }
    return true;
  }

  // Samples that passed the depth test, one number per query. Unlike the two above, it reads
  // straight into the caller's vector.
  bool ReadCounts(std::uint32_t first, std::uint32_t count, std::vector<std::uint64_t>* out) override {
    return m_kind == GpuQueryKind::kOcclusion && Read(first, count, 1, out);
  }

  VkQueryPool pool = VK_NULL_HANDLE;

 private:
  // Fetches `per_query` 64-bit numbers per query, closely packed. No wait flag is given, so the
  // call returns at once, and false covers results that are not ready as well as errors; the
  // caller simply tries again later.
  bool Read(std::uint32_t first, std::uint32_t count, std::uint32_t per_query, std::vector<std::uint64_t>* values) {
    if (!Covers(first, count)) return false;
    values->assign(static_cast<std::size_t>(count) * per_query, 0);
    const VkResult r = vkGetQueryPoolResults(m_dev->device, pool, first, count, values->size() * sizeof(std::uint64_t),
                                             values->data(), per_query * sizeof(std::uint64_t),
                                             VK_QUERY_RESULT_64_BIT);
    return r == VK_SUCCESS;
  }

  VulkanDevice* m_dev;
  GpuQueryKind m_kind;
  std::uint32_t m_count;
};

// Vulkan requires a reset before a query is used for the first time and before each further use,
// and does not allow it inside a rendering.
void VulkanCommandList::ResetQueries(GpuQueryHeap* heap, std::uint32_t first, std::uint32_t count) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || !h->Covers(first, count)) return;
  EndRendering();
  vkCmdResetQueryPool(m_cb, h->pool, first, count);
}

void VulkanCommandList::WriteTimestamp(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() != GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  EndRendering();
  // The last pipeline stage: the time is taken once all commands before it have finished, so two
  // such stamps enclose the work between them.
  vkCmdWriteTimestamp(m_cb, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, h->pool, index);
}

void VulkanCommandList::BeginQuery(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() == GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  // A query begun outside a rendering must also end outside. As both calls end the rendering
  // first, the pair fits together whatever is drawn in between.
  EndRendering();
  // Exact sample counts need a device feature. CreateQueryHeap makes occlusion heaps only when it
  // is on, so the flag can be used without asking again.
  vkCmdBeginQuery(m_cb, h->pool, index, h->Kind() == GpuQueryKind::kOcclusion ? VK_QUERY_CONTROL_PRECISE_BIT : 0);
}

void VulkanCommandList::EndQuery(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() == GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  EndRendering();
  vkCmdEndQuery(m_cb, h->pool, index);
}

// kGpuNotFound tells the caller that the device lacks this kind of query, as opposed to
// kGpuInvalidArg for a wrong count. `out` is emptied first, so no old heap remains after a
// failure.
GpuResult VulkanDevice::CreateQueryHeap(GpuQueryKind kind, std::uint32_t count, std::unique_ptr<GpuQueryHeap>* out) {
  if (!out) return kGpuInvalidArg;
  out->reset();
  if (count == 0 || count > kGpuMaxQueries) return kGpuInvalidArg;
  const bool timestamps = kind == GpuQueryKind::kTimestamp;
  const bool available = timestamps                                    ? timestamp_bits > 0 && timestamp_period > 0.0f
                         : kind == GpuQueryKind::kPipelineStatistics ? pipeline_statistics
                                                                       : occlusion_precise;
  if (!available) return kGpuNotFound;
  auto heap = std::make_unique<VulkanQueryHeap>(this, kind, count);
  VkQueryPoolCreateInfo qi{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  qi.queryType = timestamps                                    ? VK_QUERY_TYPE_TIMESTAMP
                 : kind == GpuQueryKind::kPipelineStatistics ? VK_QUERY_TYPE_PIPELINE_STATISTICS
                                                               : VK_QUERY_TYPE_OCCLUSION;
  qi.queryCount = count;
  if (kind == GpuQueryKind::kPipelineStatistics) {
    // Exactly these two, as ReadStatistics counts on two values per query. Adding a statistic
    // changes that number and, by the order of the bits, perhaps the positions.
    qi.pipelineStatistics = VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT |
                            VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT;
  }
  const VkResult r = vkCreateQueryPool(device, &qi, nullptr, &heap->pool);
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(heap);
  return kGpuOk;
}

GpuResult VulkanDevice::CreateCommandList(std::unique_ptr<GpuCommandList>* out) {
  if (!out) return kGpuInvalidArg;
  auto list = std::make_unique<VulkanCommandList>(this);
  const VkResult r = list->Init();
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(list);
  return kGpuOk;
}

// Sends all lists in one submit, to run in the given order; null entries are left out. The lists
// must be closed. Does not wait: the caller finds out through a fence it signals afterwards.
GpuResult VulkanDevice::ExecuteCommandLists(GpuCommandList* const* lists, std::uint32_t count) {
  if (GpuFailed(removed.load())) return removed.load();
  std::vector<VkCommandBuffer> cbs;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (lists[i]) cbs.push_back(static_cast<VulkanCommandList*>(lists[i])->Buffer());
  }
  std::lock_guard<std::mutex> lock(queue_mutex);
  // Even without any command buffer the submit takes place, and it takes over pending acquire
  // waits.
  return Note(SubmitLocked(cbs.data(), static_cast<std::uint32_t>(cbs.size()), nullptr, nullptr, 0, nullptr));
}

// ---------------------------------------------------------------------------
// Swap chains

// A frame buffer that is an ordinary image: drawn into, kept between frames
// and read by copies, starting zero-filled in GpuState::kPresent.
GpuResult CreateFrameBufferImage(VulkanDevice* dev, std::uint32_t width, std::uint32_t height, GpuFormat format,
                                 GpuTexturePtr* out) {
  GpuTextureDesc d;
  d.width = width;
  d.height = height;
  d.format = format;
  d.render_target = true;
  // For an ordinary image this state is the transfer-source layout, from which a finished frame is
  // copied out. CreateTexture clears it and waits.
  d.initial_state = GpuState::kPresent;
  return dev->CreateTexture(d, out);
}

// A swap chain without a window: ordinary textures handed out in turn, with Present doing nothing
// but pacing the CPU. It keeps a plain pointer to the device, which must outlive it.
class OffscreenSwapChain final : public GpuSwapChain {
 public:
  OffscreenSwapChain(VulkanDevice* dev, GpuFormat format, std::uint32_t count) : m_dev(dev), m_format(format) {
    m_count = std::clamp<std::uint32_t>(count, 1, 4);
  }
  // The new buffers are collected in a local list and swapped in only when all exist, so a failure
  // leaves the chain as it was. The caller must see to it that the GPU no longer uses the old
  // ones.
  GpuResult Build(std::uint32_t width, std::uint32_t height) {
    std::vector<GpuTexturePtr> buffers;
    for (std::uint32_t i = 0; i < m_count; ++i) {
      GpuTexturePtr t;
      const GpuResult r = CreateFrameBufferImage(m_dev, width, height, m_format, &t);
      if (GpuFailed(r)) return r;
      buffers.push_back(std::move(t));
    }
    m_buffers = std::move(buffers);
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
      std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
      // Taken as the value of the frame: everything submitted up to now, including whatever drew
      // into this buffer, is done once the timeline reaches it. Lists must therefore be submitted
      // before Present.
      m_queued[m_index] = m_dev->submit_value;
    }
    m_index = (m_index + 1) % m_count;
    // With three buffers, the present of frame 3 waits for frame 1 to finish, as the first buffer
    // is next in turn. A buffer not used so far has 0 and causes no wait.
    m_dev->WaitTimeline(m_queued[m_index]);
    return kGpuOk;
  }
  // The wait lets the old textures be destroyed. Pointers obtained from GetBuffer before are
  // invalid afterwards.
  GpuResult ResizeBuffers(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0) return kGpuInvalidArg;
    m_dev->WaitIdle();
    return Build(width, height);
  }
  GpuResult SetVsync(bool on) override {
    // There is no display to synchronise with, so the mode is only kept for PresentMode to report.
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

VkPresentModeKHR ToVk(GpuPresentMode mode) {
  switch (mode) {
    case GpuPresentMode::kMailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    case GpuPresentMode::kImmediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    default: return VK_PRESENT_MODE_FIFO_KHR;
  }
}

// Shows frames in a window in one of two ways. Normally it drives a Vulkan swap chain with acquire
// and present semaphores. If m_put is set, it draws into a single ordinary image, copies the
// changed parts into host memory and hands them to the X server; most methods branch on m_put for
// this.
class WindowSwapChain final : public GpuSwapChain {
 public:
  explicit WindowSwapChain(VulkanDevice* dev) : m_dev(dev) {}
  // The order is fixed: the GPU goes idle, then the chain and its views, then the readback buffer,
  // which can lie over memory of m_put, then m_put itself. The surface comes last, as a chain must
  // not outlive it.
  ~WindowSwapChain() override {
    m_dev->WaitIdle();
    DestroyChain(m_swapchain);
    DropHostImages();
    m_put.reset();
    for (auto& s : m_acquire) vkDestroySemaphore(m_dev->device, s.semaphore, nullptr);
    if (m_surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(m_dev->instance->instance, m_surface, nullptr);
  }

  // Creates the surface, chooses format and present mode, and builds the first set of buffers.
  // After a failure the object is only fit for destruction, which copes with whatever parts exist.
  GpuResult Init(const NativeWindowInfo& window, const GpuSwapChainDesc& desc) {
    VkInstance inst = m_dev->instance->instance;
    // Stays like this if no branch below fits, either because the window type is unknown or
    // because the instance lacks its extension. That is then reported as an invalid argument
    // rather than as a Vulkan error.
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
      // If no object comes back, m_put stays null and the window gets an ordinary swap chain.
      m_put = X11ImagePut::Create(window.display, static_cast<std::uint32_t>(window.window));
    }
    m_acquire.reserve(16);  // pending waits point into it
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(m_dev->physical, m_dev->queue_family, m_surface, &supported);
    // A queue family that can draw need not be able to present to this surface.
    if (!supported) return kGpuFail;
    std::uint32_t n = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_dev->physical, m_surface, &n, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(n);
    vkGetPhysicalDeviceSurfaceFormatsKHR(m_dev->physical, m_surface, &n, formats.data());
    m_vk_format = VK_FORMAT_UNDEFINED;
    // The textures' byte order first: a software rasteriser takes its fast
    // copy and blend paths only into such a target.
    for (VkFormat want : {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}) {
      // The wanted formats form the outer loop, so their order decides and not the order in which
      // the surface lists them. The colour space is taken from the same entry, since only listed
      // pairs are valid.
      for (const auto& f : formats) {
        if (f.format == want && m_vk_format == VK_FORMAT_UNDEFINED) {
          m_vk_format = f.format;
          m_color_space = f.colorSpace;
        }
      }
    }
    if (m_put) m_vk_format = VK_FORMAT_B8G8R8A8_UNORM;  // the X server's byte order
    if (m_vk_format == VK_FORMAT_UNDEFINED) return kGpuFail;
    m_format = m_vk_format == VK_FORMAT_R8G8B8A8_UNORM ? GpuFormat::kR8G8B8A8Unorm : GpuFormat::kB8G8R8A8Unorm;
    n = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_dev->physical, m_surface, &n, nullptr);
    std::vector<VkPresentModeKHR> modes(n);
    vkGetPhysicalDeviceSurfacePresentModesKHR(m_dev->physical, m_surface, &n, modes.data());
    m_has_mailbox = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();
    m_has_immediate = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    // Tearing can occur only in immediate mode. If mailbox is available, it would be chosen with
    // vsync off, and the answer is no.
    m_tearing = desc.allow_tearing && ChoosePresentMode(false, m_has_mailbox, m_has_immediate) ==
                                          GpuPresentMode::kImmediate;
    m_mode = ChoosePresentMode(desc.vsync, m_has_mailbox, m_has_immediate);
    // At least two, so that one buffer can be drawn while another is on the screen.
    m_requested_count = std::max<std::uint32_t>(desc.buffer_count, 2);
    return Build(desc.width, desc.height);
  }

  bool IsOffscreen() const override { return false; }
  std::uint32_t BufferCount() const override {
    return static_cast<std::uint32_t>(m_put ? m_images.size() : m_buffers.size());
  }
  GpuFormat Format() const override { return m_format; }
  std::uint32_t Width() const override { return m_width; }
  std::uint32_t Height() const override { return m_height; }

  // The image is acquired on the first question after a present, not in Present itself, so this
  // call can block. The index stays the same until the next present. If acquiring fails, the old
  // index is returned and Present reports the failure.
  std::uint32_t GetCurrentBackBufferIndex() override {
    if (!m_acquired) Acquire();
    return m_index;
  }
  GpuTexture* GetBuffer(std::uint32_t index) override {
    if (m_put) return index < m_images.size() ? m_images[index].get() : nullptr;
    if (index >= m_buffers.size()) return nullptr;
    return m_buffers[index].get();
  }

  // Names what has changed in the frame about to be presented; it applies to that one present. An
  // empty list counts as not naming anything, so the whole picture is put.
  void SetPresentRegions(const GpuRect* rects, std::uint32_t count) override {
    m_regions.assign(rects, rects + (rects ? count : 0));
    m_regions_named = !m_regions.empty();
  }

  // Shows the current buffer. Its lists must have been submitted and must have moved it to
  // kPresent.
  GpuResult Present(std::uint32_t sync_interval) override {
    (void)sync_interval;  // the present mode decides (SetVsync)
    if (GpuFailed(m_dev->removed.load())) return m_dev->removed.load();
    if (m_put) return PutIntoWindow();
    // A presentation engine takes the picture as a whole, so the named regions are dropped here
    // and cannot leak into a later present.
    m_regions.clear();
    m_regions_named = false;
    // Presenting without having asked for the index is allowed; the image is then acquired now
    // and, not having been drawn, comes out black.
    if (!m_acquired && !Acquire()) return m_out_of_date ? kGpuOutOfDate : kGpuFail;
    if (m_index >= m_buffers.size()) return kGpuFail;
    if (!m_buffers[m_index]->content_defined) {
      const GpuResult cleared = ClearToBlack(m_buffers[m_index].get());
      if (GpuFailed(cleared)) return cleared;
    }
    VkSemaphore done = m_done[m_index];
    std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
    // An empty submit whose signal comes after all work on the queue so far. The present waits on
    // it, because vkQueuePresentKHR can wait only on binary semaphores, not on the device's
    // timeline. Any pending acquire wait is consumed here too.
    VkResult r = m_dev->SubmitLocked(nullptr, 0, &done, nullptr, 1, nullptr);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &done;
    pi.swapchainCount = 1;
    pi.pSwapchains = &m_swapchain;
    pi.pImageIndices = &m_index;
    // Still under the queue lock: presenting uses the queue like a submit does.
    r = vkQueuePresentKHR(m_dev->queue, &pi);
    m_acquired = false;
    // Suboptimal means that the picture was shown but the chain no longer fits the window well,
    // hence success. Out of date means it was not shown and the chain has to be rebuilt through
    // ResizeBuffers.
    if (r == VK_ERROR_OUT_OF_DATE_KHR || r == VK_SUBOPTIMAL_KHR) {
      m_out_of_date = true;
      return r == VK_SUBOPTIMAL_KHR ? kGpuOk : kGpuOutOfDate;
    }
    return m_dev->Note(r);
  }

  GpuResult ResizeBuffers(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0) return kGpuInvalidArg;
    return Build(width, height);
  }
  // The mode is fixed when a chain is created, so a change rebuilds it and buffers obtained before
  // become invalid. If the choice comes out the same, for instance because only FIFO is available,
  // nothing happens.
  GpuResult SetVsync(bool on) override {
    const GpuPresentMode mode = ChoosePresentMode(on, m_has_mailbox, m_has_immediate);
    if (mode == m_mode) return kGpuOk;
    m_mode = mode;
    return Build(m_width, m_height);
  }
  GpuPresentMode PresentMode() const override { return m_mode; }
  bool TearingSupported() const override { return m_tearing; }

 private:
  // A semaphore for one acquire and the timeline value of the submit that waited on it. 0 means
  // that no submit has done so yet.
  struct AcquireSlot {
    VkSemaphore semaphore = VK_NULL_HANDLE;
    std::uint64_t consumed_at = 0;
  };

  // A buffer acquired but never drawn holds undefined contents in an
  // undefined layout: it is cleared and made presentable first.
  GpuResult ClearToBlack(VulkanTexture* t) {
    // RunImmediate's submit also takes over the pending acquire wait, so the clear does not start
    // before the image is free. It locks the queue itself and so must be called without the lock.
    const GpuResult r = m_dev->RunImmediate([t](VkCommandBuffer cb) {
      Barrier(cb, t, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
      BeginRenderingInto(cb, t, true);
      vkCmdEndRendering(cb);
      Barrier(cb, t, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, t->LayoutOf(GpuState::kPresent));
    });
    if (!GpuFailed(r)) t->content_defined = t->holds_pixels = true;
    return r;
  }

  // Also releases the semaphores and views made for the chain's images, the views before the
  // images go. The queue must be idle.
  void DestroyChain(VkSwapchainKHR chain) {
    for (VkSemaphore s : m_done) vkDestroySemaphore(m_dev->device, s, nullptr);
    m_done.clear();
    m_buffers.clear();
    if (chain != VK_NULL_HANDLE) vkDestroySwapchainKHR(m_dev->device, chain, nullptr);
  }

  // Builds the chain anew for a size, the present mode and the format in the members; used by
  // Init, ResizeBuffers and SetVsync.
  GpuResult Build(std::uint32_t width, std::uint32_t height) {
    // The old images, their views and semaphores are destroyed below, so nothing on the queue may
    // use them any more.
    m_dev->WaitIdle();
    VkSurfaceCapabilitiesKHR caps{};
    VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(m_dev->physical, m_surface, &caps);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    if (width == 0 || height == 0) {
      // An extent of 0xFFFFFFFF means that the surface has no size of its own and takes it from
      // the chain, as on Wayland. There is then nothing to follow, and 1280 x 720 is used.
      width = caps.currentExtent.width != 0xFFFFFFFFu ? caps.currentExtent.width : 1280;
      height = caps.currentExtent.height != 0xFFFFFFFFu ? caps.currentExtent.height : 720;
    }
    // The surface's limits can be 0, for instance for a minimised window, but an image needs at
    // least one pixel. Raising both limits also keeps the lower one from exceeding the upper,
    // which std::clamp requires.
    width = std::clamp(width, std::max(1u, caps.minImageExtent.width), std::max(1u, caps.maxImageExtent.width));
    height = std::clamp(height, std::max(1u, caps.minImageExtent.height), std::max(1u, caps.maxImageExtent.height));
    if (m_put) return BuildHostImages(width, height);
    // A maximum of 0 means no upper limit. Three wanted buffers with limits of 2 and 8 stay three;
    // the driver may still create more.
    std::uint32_t count = std::max(m_requested_count, caps.minImageCount);
    if (caps.maxImageCount > 0) count = std::min(count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = m_surface;
    ci.minImageCount = count;
    ci.imageFormat = m_vk_format;
    ci.imageColorSpace = m_color_space;
    ci.imageExtent = {width, height};
    ci.imageArrayLayers = 1;
    // The transfer usages are optional for a surface and are asked for only where supported.
    // Copies out of or into a window's buffer depend on them.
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
    // Handing over the old chain lets the driver reuse its resources. The old chain is retired by
    // this even if the creation fails, so it is destroyed in either case.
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
    vkGetSwapchainImagesKHR(m_dev->device, m_swapchain, &n, nullptr);
    std::vector<VkImage> images(n);
    vkGetSwapchainImagesKHR(m_dev->device, m_swapchain, &n, images.data());
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (VkImage image : images) {
      // Wraps each image in a texture without memory, which tells the destructor that the image is
      // not its own. A fresh texture also has holds_pixels false, so the first transition starts
      // from the undefined layout.
      auto t = std::make_unique<VulkanTexture>();
      t->device = m_dev;
      t->image = image;
      t->width = width;
      t->height = height;
      t->format = m_format;
      t->swapchain_image = true;
      if (m_dev->CreateImageView(t.get()) != VK_SUCCESS) return kGpuFail;
      m_buffers.push_back(std::move(t));
      VkSemaphore done = VK_NULL_HANDLE;
      if (vkCreateSemaphore(m_dev->device, &si, nullptr, &done) != VK_SUCCESS) return kGpuFail;
      // One per image, not per frame: the semaphore is used again only after the same image was
      // acquired anew.
      m_done.push_back(done);
    }
    // One slot more than there are images, as the acquire comes before it is known which image it
    // will deliver. Slots survive a rebuild and are only added to, and the space reserved in Init
    // keeps them from moving.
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
    // The import needs a multiple of the alignment: 100 x 50 pixels are 20000 bytes, and with an
    // alignment of 4096 this becomes 20480. The shared memory is asked for at the rounded size.
    const VkDeviceSize rounded = (bytes + align - 1) / align * align;
    void* mapped = nullptr;
    // Tries to lay the buffer over the shared memory. Both a missing segment and a refused import
    // lead to the other branch; CreateHostBuffer has then reset the handles, so they can be filled
    // again.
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

  // Frees the Vulkan side only; shared pixels stay with m_put. As the memory is no longer written,
  // the GPU must be done with it, which Build and the destructor make sure of by waiting. Calling
  // it twice does no harm.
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
    // Takes the regions out of the member, so that they apply to this present alone even if it
    // fails further on.
    rects.swap(m_regions);
    const bool named = std::exchange(m_regions_named, false);
    if (m_images.empty()) return kGpuFail;
    if (!m_acquired) Acquire();
    m_acquired = false;
    auto* t = static_cast<VulkanTexture*>(m_images[0].get());
    if (!t->content_defined) {
      const GpuResult cleared = ClearToBlack(t);
      if (GpuFailed(cleared)) return cleared;
      // The clear changed the whole picture, so the named rectangles no longer tell all that is
      // different.
      m_window_stale = true;
    }
    const std::int32_t w = static_cast<std::int32_t>(m_width), h = static_cast<std::int32_t>(m_height);
    for (GpuRect& r : rects) {
      // Limits the rectangles to the picture, since both the copy and the put work with them
      // directly. One lying wholly outside collapses to zero width or height and is removed next.
      r = GpuRect{std::clamp(r.left, 0, w), std::clamp(r.top, 0, h), std::clamp(r.right, 0, w),
                  std::clamp(r.bottom, 0, h)};
    }
    std::erase_if(rects, [](const GpuRect& r) { return r.right <= r.left || r.bottom <= r.top; });
    // Without names, or with unknown contents in the window, one rectangle covering everything
    // replaces the list.
    if (m_window_stale || !named) rects.assign(1, GpuRect{0, 0, w, h});
    if (rects.empty()) return kGpuOk;  // nothing differs from what the window shows
    // The server must be done with the last frame's pixels before this
    // copy overwrites them.
    if (m_readback_shared && m_put->SharedPixels(0) != m_readback_pixels) return kGpuFail;
    // Returns only when the copy is finished, so the pixels can be handed on right after it.
    const GpuResult copied = m_dev->RunImmediate([&](VkCommandBuffer cb) {
      std::vector<VkBufferImageCopy> copies;
      for (const GpuRect& r : rects) {
        VkBufferImageCopy copy{};
        // Each rectangle goes to the place it has in the full picture, and the rest of the buffer
        // stays as it was. In a 640-wide picture the rectangle at left 10, top 2 starts at (2 *
        // 640 + 10) * 4 = 5160.
        copy.bufferOffset = (static_cast<VkDeviceSize>(r.top) * m_width + static_cast<VkDeviceSize>(r.left)) * 4;
        copy.bufferRowLength = m_width;
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageOffset = {r.left, r.top, 0};
        copy.imageExtent = {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top),
                            1};
        copies.push_back(copy);
      }
      // The image is ordinary, so its kPresent state is the transfer-source layout and it can be
      // copied without a transition. The frame's list must have left it in that state.
      vkCmdCopyImageToBuffer(cb, t->image, t->LayoutOf(GpuState::kPresent), m_readback,
                             static_cast<std::uint32_t>(copies.size()), copies.data());
      // Waiting for the submit alone does not make the copied bytes visible to the CPU; a barrier
      // to the host stage does.
      VkMemoryBarrier to_host{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
      to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
      vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host, 0, nullptr,
                           0, nullptr);
    });
    if (GpuFailed(copied)) return copied;
    const bool put = m_readback_shared ? m_put->PutShared(m_width, m_height, rects)
                                       : m_put->Put(m_readback_pixels, m_width, m_height, m_width * 4, rects);
    // It is unknown how much arrived, so the next present sends the whole picture.
    if (!put) {
      m_window_stale = true;
      return kGpuFail;
    }
    m_window_stale = false;
    return kGpuOk;
  }

  // Gets the next image to draw into and marks its contents as not drawn yet. False leaves
  // m_acquired false, so the next call tries again.
  bool Acquire() {
    if (m_put) {
      m_index = 0;
      m_acquired = true;
      // Only the flag is reset, the pixels stay. A frame that does not move the image to kPresent
      // is therefore shown black, as with a window's chain.
      if (!m_images.empty()) static_cast<VulkanTexture*>(m_images[0].get())->content_defined = false;
      return !m_images.empty();
    }
    if (m_swapchain == VK_NULL_HANDLE) return false;
    // The slots take turns. With more slots than images, the wait for the slot's last use usually
    // returns at once.
    AcquireSlot& slot = m_acquire[m_next_acquire];
    m_next_acquire = (m_next_acquire + 1) % m_acquire.size();
    // The semaphore may be reused once the submit that waited on it is done.
    m_dev->WaitTimeline(slot.consumed_at);
    std::uint32_t index = 0;
    // Waits up to two seconds. Running out of time is a positive code, so Note makes no error of
    // it, but it is neither of the two accepted results and ends in false.
    const VkResult r = vkAcquireNextImageKHR(m_dev->device, m_swapchain, 2000000000ull, slot.semaphore, VK_NULL_HANDLE,
                                             &index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) m_out_of_date = true;
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
      m_dev->Note(r);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(m_dev->queue_mutex);
      // Nothing waits here; the next submit on the device does, whoever makes it. The pointer lets
      // that submit write its value into the slot.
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
  GpuPresentMode m_mode = GpuPresentMode::kFifo;
  std::uint32_t m_requested_count = 3;
  std::uint32_t m_width = 0, m_height = 0, m_index = 0;
  bool m_acquired = false;
  bool m_out_of_date = false;
  std::vector<std::unique_ptr<VulkanTexture>> m_buffers;
  // Signalled by the last submit before a present and waited on by it; same order as m_buffers.
  std::vector<VkSemaphore> m_done;
  std::vector<AcquireSlot> m_acquire;
  std::size_t m_next_acquire = 0;
  // Puts the pixels into an X window itself (a CPU device on xcb); null for
  // a presentation engine's swap chain.
  std::unique_ptr<X11ImagePut> m_put;
  // Used instead of m_buffers when m_put is set, and then holds a single image.
  std::vector<GpuTexturePtr> m_images;
  VkBuffer m_readback = VK_NULL_HANDLE;
  VkDeviceMemory m_readback_memory = VK_NULL_HANDLE;
  std::uint8_t* m_readback_pixels = nullptr;
  bool m_readback_shared = false;  // the readback memory is the X server's shared segment
  std::vector<GpuRect> m_regions;  // named for the next present
  bool m_regions_named = false;
  bool m_window_stale = true;      // the window may show other pixels than the buffer's
};

GpuResult VulkanDevice::CreateSwapChain(const NativeWindowInfo& window, const GpuSwapChainDesc& desc,
                                        std::unique_ptr<GpuSwapChain>* out) {
  if (!out) return kGpuInvalidArg;
  // The window system can be known to the instance while the device itself cannot present.
  if (!has_swapchain_ext) return kGpuFail;
  auto chain = std::make_unique<WindowSwapChain>(this);
  const GpuResult r = chain->Init(window, desc);
  if (GpuFailed(r)) return r;
  *out = std::move(chain);
  return kGpuOk;
}

GpuResult VulkanDevice::CreateOffscreenSwapChain(const GpuSwapChainDesc& desc, GpuFormat format,
                                                 std::unique_ptr<GpuSwapChain>* out) {
  if (!out || desc.width == 0 || desc.height == 0) return kGpuInvalidArg;
  auto chain = std::make_unique<OffscreenSwapChain>(this, format, desc.buffer_count);
  const GpuResult r = chain->Build(desc.width, desc.height);
  if (GpuFailed(r)) return r;
  *out = std::move(chain);
  return kGpuOk;
}

// ---------------------------------------------------------------------------
// Factory

class VulkanFactory final : public GpuFactory {
 public:
  explicit VulkanFactory(std::shared_ptr<Instance> inst) : m_inst(std::move(inst)) {}

  // Returns the adapter at a position in the order of preference. Counting up until kGpuNotFound
  // visits each adapter once.
  GpuResult EnumAdapterByGpuPreference(std::uint32_t index, GpuPreference preference, GpuAdapterDesc* out) override {
    std::vector<std::uint32_t> order(m_inst->physical.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (preference != GpuPreference::kUnspecified) {
      auto rank = [&](std::uint32_t i) {
        VkPhysicalDeviceProperties p{};
        vkGetPhysicalDeviceProperties(m_inst->physical[i], &p);
        const bool perf = preference == GpuPreference::kHighPerformance;
        // Lower ranks come first. With an integrated, a discrete and a CPU device in this order,
        // high performance gives 1, 0, 2 and the other preference 0, 1, 2. A CPU device is last in
        // both.
        switch (p.deviceType) {
          case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return perf ? 0 : 1;
          case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return perf ? 1 : 0;
          case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
          case VK_PHYSICAL_DEVICE_TYPE_CPU: return 4;
          default: return 3;
        }
      };
      // Stable, so adapters of equal rank keep the driver's order and repeated calls agree with
      // one another, as the enumeration by index needs.
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
    }
    if (index >= order.size()) return kGpuNotFound;
    // The description carries the position in the instance's list, not the one in the sorted
    // order, because CreateDevice looks the adapter up there.
    if (out) *out = DescribeAdapter(m_inst->physical[order[index]], order[index]);
    return kGpuOk;
  }

  // Finds the first adapter that renders on the CPU, whatever its place in the order of
  // preference.
  GpuResult EnumWarpAdapter(GpuAdapterDesc* out) override {
    for (std::uint32_t i = 0; i < m_inst->physical.size(); ++i) {
      GpuAdapterDesc d = DescribeAdapter(m_inst->physical[i], i);
      if (d.software) {
        if (out) *out = d;
        return kGpuOk;
      }
    }
    return kGpuNotFound;
  }

  // Opens the adapter with one queue, the needed features and whatever optional ones it offers. If
  // a later step fails, the unfinished device is released by its own destructor, which skips the
  // parts that are still null.
  GpuResult CreateDevice(const GpuAdapterDesc& adapter, std::unique_ptr<GpuDevice>* out) override {
    if (adapter.index >= m_inst->physical.size()) return kGpuInvalidArg;
    VkPhysicalDevice pd = m_inst->physical[adapter.index];
    if (!AdapterQualifies(pd)) return kGpuFail;
    // A call without `out` only asks whether the adapter would do.
    if (!out) return kGpuOk;
    auto dev = std::make_unique<VulkanDevice>();
    dev->instance = m_inst;
    dev->physical = pd;
    dev->adapter = DescribeAdapter(pd, adapter.index);
    dev->queue_family = static_cast<std::uint32_t>(GraphicsQueueFamily(pd));
    // Read before the device is created, so messages from its creation count as its own.
    dev->validation_base = m_inst->validation_messages.load();
    vkGetPhysicalDeviceMemoryProperties(pd, &dev->memory_props);
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(pd, &props);
    dev->ubo_alignment = std::max<VkDeviceSize>(props.limits.minUniformBufferOffsetAlignment, 16);
    dev->color_samples = props.limits.framebufferColorSampleCounts;
    dev->depth_samples = props.limits.framebufferDepthSampleCounts;
    VkPhysicalDeviceFeatures base{};
    vkGetPhysicalDeviceFeatures(pd, &base);
    dev->anisotropy = base.samplerAnisotropy == VK_TRUE;
    dev->depth_clamp = base.depthClamp == VK_TRUE;
    dev->pipeline_statistics = base.pipelineStatisticsQuery == VK_TRUE;
    dev->occlusion_precise = base.occlusionQueryPrecise == VK_TRUE;
    {
      std::uint32_t n = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, nullptr);
      std::vector<VkQueueFamilyProperties> families(n);
      vkGetPhysicalDeviceQueueFamilyProperties(pd, &n, families.data());
      // 0 valid bits mean that this queue family has no timestamps, and CreateQueryHeap then
      // refuses the kind.
      if (dev->queue_family < n) dev->timestamp_bits = families[dev->queue_family].timestampValidBits;
      dev->timestamp_period = props.limits.timestampPeriod;
    }

    const auto exts = DeviceExtensions(pd);
    std::vector<const char*> enabled{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    dev->has_swapchain_ext = HasExtension(exts, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (dev->has_swapchain_ext) enabled.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Only a CPU device uses the import, for copying frames into the X server's memory; other
    // devices leave the extension off.
    const bool host_import = dev->adapter.software && HasExtension(exts, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
    if (host_import) {
      enabled.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
      VkPhysicalDeviceExternalMemoryHostPropertiesEXT host{
          VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
      VkPhysicalDeviceProperties2 props2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
      props2.pNext = &host;
      vkGetPhysicalDeviceProperties2(pd, &props2);
      dev->host_import_alignment = host.minImportedHostPointerAlignment;
    }

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo qi{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    qi.queueFamilyIndex = dev->queue_family;
    qi.queueCount = 1;
    qi.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f12.timelineSemaphore = VK_TRUE;
    f12.pNext = &f13;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // Asking for a feature the device lacks would make vkCreateDevice fail, so its own answers are
    // passed on. They are the same values as the flags stored above, which the other methods
    // consult.
    features.features.samplerAnisotropy = base.samplerAnisotropy;
    features.features.depthClamp = base.depthClamp;
    features.features.pipelineStatisticsQuery = base.pipelineStatisticsQuery;
    features.features.occlusionQueryPrecise = base.occlusionQueryPrecise;
    // The features travel in the pNext chain, so the older pEnabledFeatures field has to stay
    // null.
    features.pNext = &f12;
    VkDeviceCreateInfo di{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    di.pNext = &features;
    di.queueCreateInfoCount = 1;
    di.pQueueCreateInfos = &qi;
    di.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    di.ppEnabledExtensionNames = enabled.data();
    VkResult r = vkCreateDevice(pd, &di, nullptr, &dev->device);
    if (r != VK_SUCCESS) {
      // Makes the destructor leave the device alone, as there is none.
      dev->device = VK_NULL_HANDLE;
      return ToResult(r);
    }
    vkGetDeviceQueue(dev->device, dev->queue_family, 0, &dev->queue);
    dev->push_descriptor = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(dev->device, "vkCmdPushDescriptorSetKHR"));
    // The extension was enabled, but without the function no draw could bind anything.
    if (!dev->push_descriptor) return kGpuFail;
    if (host_import) {
      dev->host_pointer_properties = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
          vkGetDeviceProcAddr(dev->device, "vkGetMemoryHostPointerPropertiesEXT"));
    }
    // Starts at 0, in step with submit_value, so the first submit signals 1.
    VkSemaphoreTypeCreateInfo ti{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    si.pNext = &ti;
    r = vkCreateSemaphore(dev->device, &si, nullptr, &dev->timeline);
    if (r != VK_SUCCESS) return ToResult(r);
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // A hint to the driver that command buffers from this pool live only briefly. RunImmediate
    // resets the whole pool each time.
    pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pi.queueFamilyIndex = dev->queue_family;
    r = vkCreateCommandPool(dev->device, &pi, nullptr, &dev->immediate_pool);
    if (r != VK_SUCCESS) return ToResult(r);
    dev->vendor_id = props.vendorID;
    dev->device_id = props.deviceID;
    // The three values a stored cache is compared with in LoadPipelineCache.
    std::memcpy(dev->cache_uuid, props.pipelineCacheUUID, VK_UUID_SIZE);
    dev->pipeline_cache = dev->MakePipelineCache(nullptr);  // none: pipelines are built without one
    *out = std::move(dev);
    return kGpuOk;
  }

  bool DebugLayerEnabled() const override { return m_inst->debug; }

 private:
  std::shared_ptr<Instance> m_inst;
};

}  // namespace

// Creates the instance and lists its adapters. A machine without any adapter still gets a factory,
// whose enumeration then finds nothing. Missing window-system support is no failure either and
// shows only when a swap chain is made.
GpuResult CreateGpuFactory(bool debug_layer, std::unique_ptr<GpuFactory>* out, std::string* error) {
  if (!out) return kGpuInvalidArg;
  auto inst = std::make_shared<Instance>();
  std::uint32_t n = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateInstanceExtensionProperties(nullptr, &n, exts.data());
  std::vector<const char*> enabled;
  // The window-system extensions build on the general surface extension, so without it none of
  // them is enabled and their flags stay false.
  if (HasExtension(exts, VK_KHR_SURFACE_EXTENSION_NAME)) {
    enabled.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
    inst->surface_xcb = HasExtension(exts, VK_KHR_XCB_SURFACE_EXTENSION_NAME);
    inst->surface_xlib = HasExtension(exts, VK_KHR_XLIB_SURFACE_EXTENSION_NAME);
    inst->surface_wayland = HasExtension(exts, VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME);
    if (inst->surface_xcb) enabled.push_back(VK_KHR_XCB_SURFACE_EXTENSION_NAME);
    if (inst->surface_xlib) enabled.push_back(VK_KHR_XLIB_SURFACE_EXTENSION_NAME);
    if (inst->surface_wayland) enabled.push_back(VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME);
  }
  std::vector<const char*> layers;
  // Needs both the validation layer and the debug-utils extension that carries its messages. If
  // either is missing the instance is made without them and no error is given; DebugLayerEnabled
  // tells what came of it.
  if (debug_layer) {
    std::uint32_t ln = 0;
    vkEnumerateInstanceLayerProperties(&ln, nullptr);
    std::vector<VkLayerProperties> props(ln);
    vkEnumerateInstanceLayerProperties(&ln, props.data());
    for (const auto& p : props) {
      if (std::strcmp(p.layerName, "VK_LAYER_KHRONOS_validation") == 0) layers.push_back("VK_LAYER_KHRONOS_validation");
    }
    if (!layers.empty() && HasExtension(exts, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
      enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
      inst->debug = true;
    } else {
      // Without the extension nothing would receive the messages, so the layer is left out as
      // well.
      layers.clear();
    }
  }
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "torvex";
  app.pEngineName = "torvex";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ci{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ci.pApplicationInfo = &app;
  ci.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
  ci.ppEnabledExtensionNames = enabled.data();
  ci.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  ci.ppEnabledLayerNames = layers.data();
  VkDebugUtilsMessengerCreateInfoEXT mi{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  mi.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  mi.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                   VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  mi.pfnUserCallback = OnValidationMessage;
  // A plain pointer, valid because the Instance destroys the messenger before it goes away itself.
  mi.pUserData = inst.get();
  // The messenger can be created only once there is an instance. Chaining its description here has
  // the same callback report problems in creating and destroying the instance too.
  if (inst->debug) ci.pNext = &mi;
  const VkResult r = vkCreateInstance(&ci, nullptr, &inst->instance);
  if (r != VK_SUCCESS) {
    inst->instance = VK_NULL_HANDLE;
    if (error) *error = "vkCreateInstance failed";
    return ToResult(r);
  }
  if (inst->debug) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(inst->instance, "vkCreateDebugUtilsMessengerEXT"));
    // Should this fail, messenger stays null and the destructor skips it.
    if (create) create(inst->instance, &mi, nullptr, &inst->messenger);
  }
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(inst->instance, &count, nullptr);
  inst->physical.resize(count);
  vkEnumeratePhysicalDevices(inst->instance, &count, inst->physical.data());
  // Cut to the number the second call delivered, so the list has no null adapters.
  inst->physical.resize(count);
  *out = std::make_unique<VulkanFactory>(std::move(inst));
  return kGpuOk;
}

}  // namespace torvex
