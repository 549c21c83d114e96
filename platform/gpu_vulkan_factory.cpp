// The Vulkan factory: the instance, its adapters, and devices made on them.
#include "platform/gpu_vulkan_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gpu.h"

namespace torvex {

// Zero passes through unchanged: the caller reads it as a core count that is not known.
std::uint32_t SoftwareRasterThreadCount(std::uint32_t cores) { return std::min(cores, kSoftwareRasterThreadsMost); }

// Caps the worker threads of Mesa's llvmpipe through its environment variable. It has to run
// before the driver reads that variable, and while no other thread is reading or changing the
// environment, since setenv is not synchronised with getenv.
void LimitSoftwareRasterThreads() {
  // A value already in the environment wins, even an empty one, because getenv then returns a
  // non-null pointer.
  if (std::getenv("LP_NUM_THREADS") != nullptr) return;
  const std::uint32_t count = SoftwareRasterThreadCount(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when it cannot tell. The variable then stays unset and the
  // driver picks its own count; writing "0" would turn its worker threads off.
  if (count > 0) ::setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0);
}

namespace vulkan_internal {

namespace {

// Holds the instance by shared pointer and hands a copy to each device, so a device may outlive
// the factory that made it.
class VulkanFactory final : public GpuFactory {
 public:
  explicit VulkanFactory(std::shared_ptr<Instance> inst) : m_inst(std::move(inst)) {}

  // `index` is a place in the preference order, while the description carries the adapter's place
  // in `physical`, which CreateDevice expects. With adapters {CPU, integrated, discrete} and
  // kHighPerformance the ranks are 4, 1, 0 and the order becomes 2, 1, 0, so index 0 describes
  // physical adapter 2.
  GpuResult EnumAdapterByGpuPreference(std::uint32_t index, GpuPreference preference, GpuAdapterDesc* out) override {
    std::vector<std::uint32_t> order(m_inst->physical.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    if (preference != GpuPreference::kUnspecified) {
      // Lower ranks come first. The preference only swaps discrete and integrated; virtual, other
      // and CPU devices follow in that order either way, so a software adapter is the last choice.
      auto rank = [&](std::uint32_t i) {
        VkPhysicalDeviceProperties p{};
        vkGetPhysicalDeviceProperties(m_inst->physical[i], &p);
        const bool perf = preference == GpuPreference::kHighPerformance;
        switch (p.deviceType) {
          case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return perf ? 0 : 1;
          case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return perf ? 1 : 0;
          case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
          case VK_PHYSICAL_DEVICE_TYPE_CPU: return 4;
          default: return 3;
        }
      };
      // The sort is stable so that adapters of equal rank keep Vulkan's order. Each call sorts
      // afresh, and a caller stepping through the indices must not see one adapter twice or miss
      // another.
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return rank(a) < rank(b); });
    }
    // Also covers an instance without adapters, where index 0 is already past the end.
    if (index >= order.size()) return kGpuNotFound;
    if (out) *out = DescribeAdapter(m_inst->physical[order[index]], order[index]);
    return kGpuOk;
  }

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

  // A null `out` only asks whether the adapter would do, and creates nothing. `*out` is written at
  // the very end; an earlier return drops the half-built device, so its destructor must accept
  // handles that are still null.
  GpuResult CreateDevice(const GpuAdapterDesc& adapter, std::unique_ptr<GpuDevice>* out) override {
    if (adapter.index >= m_inst->physical.size()) return kGpuInvalidArg;
    VkPhysicalDevice pd = m_inst->physical[adapter.index];
    if (!AdapterQualifies(pd)) return kGpuFail;
    if (!out) return kGpuOk;
    auto dev = std::make_unique<VulkanDevice>();
    dev->instance = m_inst;
    dev->physical = pd;
    dev->adapter = DescribeAdapter(pd, adapter.index);
    dev->queue_family = static_cast<std::uint32_t>(GraphicsQueueFamily(pd));
    // The message counter belongs to the instance and is shared by its devices. This snapshot
    // allows messages from before this device to be told apart.
    dev->validation_base = m_inst->validation_messages.load();
    vkGetPhysicalDeviceMemoryProperties(pd, &dev->memory_props);
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(pd, &props);
    // A reported alignment of 4 becomes 16, and 256 stays 256. Vulkan alignments are powers of
    // two, so the larger value also satisfies the device's own limit.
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
      // A family index outside the list leaves timestamp_bits at 0, which means no timestamps.
      if (dev->queue_family < n) dev->timestamp_bits = families[dev->queue_family].timestampValidBits;
      dev->timestamp_period = props.limits.timestampPeriod;
    }

    const auto exts = DeviceExtensions(pd);
    std::vector<const char*> enabled{VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    dev->has_swapchain_ext = HasExtension(exts, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (dev->has_swapchain_ext) enabled.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Host memory is imported on software adapters only; elsewhere host_import_alignment stays 0
    // and the function pointer null, even if the extension exists.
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
    // The feature structures form one chain, di to features to f12 to f13. They are locals read by
    // vkCreateDevice, so they must live until it returns. As VkPhysicalDeviceFeatures2 is in the
    // chain, di.pEnabledFeatures has to stay null.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f12.timelineSemaphore = VK_TRUE;
    f12.pNext = &f13;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // Optional features are requested exactly as reported, because asking for an unsupported one
    // makes vkCreateDevice fail. The flags set above tell the same story to later code.
    features.features.samplerAnisotropy = base.samplerAnisotropy;
    features.features.depthClamp = base.depthClamp;
    features.features.pipelineStatisticsQuery = base.pipelineStatisticsQuery;
    features.features.occlusionQueryPrecise = base.occlusionQueryPrecise;
    features.pNext = &f12;
    VkDeviceCreateInfo di{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    di.pNext = &features;
    di.queueCreateInfoCount = 1;
    di.pQueueCreateInfos = &qi;
    di.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    di.ppEnabledExtensionNames = enabled.data();
    VkResult r = vkCreateDevice(pd, &di, nullptr, &dev->device);
    if (r != VK_SUCCESS) {
      dev->device = VK_NULL_HANDLE;
      return ToResult(r);
    }
    vkGetDeviceQueue(dev->device, dev->queue_family, 0, &dev->queue);
    dev->push_descriptor = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(dev->device, "vkCmdPushDescriptorSetKHR"));
    if (!dev->push_descriptor) return kGpuFail;
    if (host_import) {
      dev->host_pointer_properties = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
          vkGetDeviceProcAddr(dev->device, "vkGetMemoryHostPointerPropertiesEXT"));
    }
    // initialValue is left at zero, so the timeline starts level with submit_value.
    VkSemaphoreTypeCreateInfo ti{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    ti.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo si{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    si.pNext = &ti;
    r = vkCreateSemaphore(dev->device, &si, nullptr, &dev->timeline);
    if (r != VK_SUCCESS) return ToResult(r);
    VkCommandPoolCreateInfo pi{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Buffers from this pool are short-lived. Without the reset flag they cannot be reset one by
    // one, only freed or reset with the whole pool.
    pi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pi.queueFamilyIndex = dev->queue_family;
    r = vkCreateCommandPool(dev->device, &pi, nullptr, &dev->immediate_pool);
    if (r != VK_SUCCESS) return ToResult(r);
    dev->vendor_id = props.vendorID;
    dev->device_id = props.deviceID;
    // Vulkan's pipeline cache header carries the same vendor, device and UUID, so saved cache data
    // can be matched against this device.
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
}  // namespace vulkan_internal

// `debug_layer` is a request: if the layer or its extension is absent, creation goes on without it
// and DebugLayerEnabled returns false. `error` is filled only when vkCreateInstance fails.
GpuResult CreateGpuFactory(bool debug_layer, std::unique_ptr<GpuFactory>* out, std::string* error) {
  using namespace vulkan_internal;
  if (!out) return kGpuInvalidArg;
  auto inst = std::make_shared<Instance>();
  std::uint32_t n = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> exts(n);
  vkEnumerateInstanceExtensionProperties(nullptr, &n, exts.data());
  std::vector<const char*> enabled;
  // The window-system extensions depend on VK_KHR_surface, so without it all three flags stay
  // false and none is enabled.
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
  if (debug_layer) {
    std::uint32_t ln = 0;
    vkEnumerateInstanceLayerProperties(&ln, nullptr);
    std::vector<VkLayerProperties> props(ln);
    vkEnumerateInstanceLayerProperties(&ln, props.data());
    for (const auto& p : props) {
      if (std::strcmp(p.layerName, "VK_LAYER_KHRONOS_validation") == 0) layers.push_back("VK_LAYER_KHRONOS_validation");
    }
    // Layer and extension are taken together or not at all; naming an absent one would make
    // vkCreateInstance fail.
    if (!layers.empty() && HasExtension(exts, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
      enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
      inst->debug = true;
    } else {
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
  // The callback gets a raw pointer, which stays valid because the Instance lives on the heap and
  // moving the shared pointer does not move it.
  mi.pUserData = inst.get();
  // Chaining the messenger settings here reports messages from vkCreateInstance and
  // vkDestroyInstance themselves, when no messenger object can exist.
  if (inst->debug) ci.pNext = &mi;
  const VkResult r = vkCreateInstance(&ci, nullptr, &inst->instance);
  if (r != VK_SUCCESS) {
    // ~Instance destroys any non-null handle, so it must be null after a failure.
    inst->instance = VK_NULL_HANDLE;
    if (error) *error = "vkCreateInstance failed";
    return ToResult(r);
  }
  if (inst->debug) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(inst->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(inst->instance, &mi, nullptr, &inst->messenger);
  }
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(inst->instance, &count, nullptr);
  inst->physical.resize(count);
  vkEnumeratePhysicalDevices(inst->instance, &count, inst->physical.data());
  // The second call updates `count`. If it fell from 3 to 2 between the calls, this drops the
  // trailing null handle.
  inst->physical.resize(count);
  *out = std::make_unique<VulkanFactory>(std::move(inst));
  return kGpuOk;
}

}  // namespace torvex
