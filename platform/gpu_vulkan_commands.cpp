// Vulkan command lists and query heaps, and the device's calls that make
// and run them.
#include "platform/gpu_vulkan_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gpu.h"

namespace torvex::vulkan_internal {

namespace {

// Records draws, copies, clears and queries into one Vulkan command buffer, reads query results
// back, and hands recorded lists to the device queue. A list starts with Reset, keeps targets,
// root signature and parameters as plain state, and turns that state into Vulkan commands when a
// draw needs it: StartDraw opens dynamic rendering on the chosen targets and FlushBindings pushes
// the changed descriptors. Copies, layout changes, resolves and queries end an open rendering
// first. Close must come before ExecuteCommandLists, which stores the submission's timeline value
// in the list; the next Reset waits for that value.
class VulkanCommandList final : public GpuCommandList {
 public:
  explicit VulkanCommandList(VulkanDevice* device) : m_dev(device) {}
  // The device may still be running commands that use the pool and the chunks, so the handles move
  // into a callback that Release holds back until the work submitted so far has finished. Freeing
  // the memory also ends its mapping, and destroying the pool frees m_cb with it.
  ~VulkanCommandList() override {
    m_dev->Release([d = m_dev->device, chunks = std::move(m_chunks), pool = m_pool] {
      for (const Chunk& chunk : chunks) {
        vkDestroyBuffer(d, chunk.buffer, nullptr);
        vkFreeMemory(d, chunk.memory, nullptr);
      }
      if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(d, pool, nullptr);
    });
  }

  // Called once, right after construction. The pool holds a single command buffer, so resetting
  // the pool in Reset amounts to resetting that buffer.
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
  /// The device timeline's value of the list's last submission (0: none).
  std::atomic<std::uint64_t> submitted{0};

  // Waits for the last submission, rewinds the pool and begins recording with no state carried
  // over: targets, signature, heaps and parameters must be set anew. A failed step returns before
  // m_open is set.
  GpuResult Reset() override {
    // The commands and the constants' memory are still read until the last
    // submission has run.
    const std::uint64_t last = submitted.load();
    // A list that was not submitted yet has 0 here, which is not above the completed value, so
    // there is no wait. With last = 12 the call blocks while the completed value is 10 and goes
    // straight on at 12.
    VkResult r = last > m_dev->CompletedTimelineValue() ? m_dev->WaitTimeline(last) : VK_SUCCESS;
    if (r == VK_SUCCESS) r = vkResetCommandPool(m_dev->device, m_pool, 0);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    r = vkBeginCommandBuffer(m_cb, &bi);
    if (r != VK_SUCCESS) return m_dev->Note(r);
    // Chunks from earlier recordings are kept and filled again from the start. The wait above has
    // to come first, because the device was reading them.
    m_chunk = 0;
    m_chunk_used = 0;
    m_target = nullptr;
    m_depth = nullptr;
    // The pool reset dropped any open rendering together with its commands, so the pointers are
    // cleared directly; EndRendering would record an end without a begin.
    m_rendering = nullptr;
    m_rendering_depth = nullptr;
    m_signature = nullptr;
    m_textures = nullptr;
    m_samplers = nullptr;
    m_params.clear();
    m_open = true;
    return kGpuOk;
  }

  // Fails when the list is not open, so a second Close records nothing. The rendering has to end
  // first because Vulkan does not let a command buffer end inside one.
  GpuResult Close() override {
    if (!m_open) return kGpuFail;
    EndRendering();
    m_open = false;
    return m_dev->Note(vkEndCommandBuffer(m_cb));
  }

  // Records a layout change for the whole texture. The caller names the state before, but two
  // cases replace it with UNDEFINED, which allows the driver to drop the old pixels.
  void Transition(GpuTexture* texture, GpuState before, GpuState after) override {
    auto* t = static_cast<VulkanTexture*>(texture);
    if (!t) return;
    EndRendering();
    VkImageLayout from = t->LayoutOf(before);
    // A swap-chain buffer never written holds nothing worth keeping; one
    // written before keeps its pixels through presents and acquires.
    if (t->swapchain_image && before == GpuState::kPresent && !t->holds_pixels) from = VK_IMAGE_LAYOUT_UNDEFINED;
    // Going to present counts as having been written, so later transitions out of kPresent keep
    // the pixels.
    if (after == GpuState::kPresent) {
      t->content_defined = true;
      if (t->swapchain_image) t->holds_pixels = true;
    }
    // The flag is read and cleared in one step, so just one barrier starts from UNDEFINED; a
    // second one doing so could lose what was written in between. CreateTexture sets the flag for
    // textures that begin as copy destinations.
    if (t->undefined_layout.exchange(false)) from = VK_IMAGE_LAYOUT_UNDEFINED;
    Barrier(m_cb, t, from, t->LayoutOf(after));
  }

  void SetRenderTarget(GpuTexture* target) override { SetRenderTargets(target, nullptr); }

  // Stores the targets and leaves opening the rendering to the next draw. A rendering open on
  // other targets ends at once, while setting the same pair again lets it run on.
  void SetRenderTargets(GpuTexture* color, GpuTexture* depth) override {
    auto* t = static_cast<VulkanTexture*>(color);
    auto* d = static_cast<VulkanTexture*>(depth);
    if ((m_rendering || m_rendering_depth) && (m_rendering != t || m_rendering_depth != d)) EndRendering();
    m_target = t;
    m_depth = d;
  }

  // Clears the whole depth texture with an attachment clear, which Vulkan accepts only inside a
  // rendering that has the texture attached.
  void ClearDepthStencilView(GpuTexture* depth, float value) override {
    auto* d = static_cast<VulkanTexture*>(depth);
    if (!d) return;
    if (m_rendering_depth != d) {
      EndRendering();
      // If this is the depth texture now set, the colour target is opened beside it, so the next
      // draw finds the pair it wants. Otherwise depth is opened alone, and StartDraw later sees
      // the mismatch and reopens.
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

  // Turns a multisampled image into a single-sampled one. The call is dropped without a report if
  // the formats differ or the sample counts do not fit. Both textures must already be in the
  // transfer layouts named below, since no layout change is recorded here.
  void ResolveSubresource(GpuTexture* dst, GpuTexture* src) override {
    auto* d = static_cast<VulkanTexture*>(dst);
    auto* s = static_cast<VulkanTexture*>(src);
    if (!d || !s || s->samples < 2 || d->samples != 1 || d->format != s->format) return;
    EndRendering();
    VkImageResolve region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The smaller of each pair keeps the region inside both images: 800x600 into 640x720 resolves
    // 640x600.
    region.extent = {std::min(d->width, s->width), std::min(d->height, s->height), 1};
    vkCmdResolveImage(m_cb, s->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, d->image,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
  }

  // Works like the depth clear: it reuses a rendering open on this target or starts one, with the
  // set depth texture attached if the target is the one set.
  void ClearRenderTarget(GpuTexture* target, const float rgba[4]) override {
    auto* t = static_cast<VulkanTexture*>(target);
    if (!t) return;
    if (m_rendering != t) {
      EndRendering();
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

  // Starts the parameters afresh, one ParamState for each, born dirty, so the first draw writes
  // them under the new layout. Null leaves no parameters, and StartDraw then refuses to draw.
  void SetGraphicsRootSignature(const GpuRootSignature* signature) override {
    m_signature = static_cast<const VulkanRootSignature*>(signature);
    m_params.assign(m_signature ? m_signature->params.size() : 0, ParamState{});
    for (std::size_t i = 0; i < m_params.size(); ++i) {
      if (m_signature->params[i].kind == GpuRootParamKind::kConstants) {
        // Constants get their full size at once, so after a partial write the values not written
        // are 0.
        m_params[i].values.assign(m_signature->params[i].num_values, 0u);
      }
    }
  }

  // Only the pointers change; no parameter is marked dirty. A table that was already pushed keeps
  // its descriptors until it is set again, so heaps are set before the tables that index into
  // them.
  void SetDescriptorHeaps(GpuDescriptorHeap* textures, GpuDescriptorHeap* samplers) override {
    m_textures = static_cast<VulkanHeap*>(textures);
    m_samplers = static_cast<VulkanHeap*>(samplers);
  }

  void SetPipelineState(const GpuPipelineState* pipeline) override {
    if (!pipeline) return;
    vkCmdBindPipeline(m_cb, VK_PIPELINE_BIND_POINT_GRAPHICS, static_cast<const VulkanPipeline*>(pipeline)->pipeline);
  }

  // Overwrites part of a constants parameter on the CPU side; the values reach the device at the
  // next draw. Parameters of other kinds have an empty vector here, so they fail the range check.
  void SetGraphicsRoot32BitConstants(std::uint32_t param, std::uint32_t count, const void* values,
                                     std::uint32_t first_value) override {
    if (param >= m_params.size()) return;
    auto& v = m_params[param].values;
    if (first_value >= v.size()) return;
    // Cuts a write that would run past the end: with 16 values, first_value 12 and count 8, four
    // are copied. The check above keeps the subtraction from wrapping.
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(v.size()) - first_value);
    std::memcpy(v.data() + first_value, values, count * 4u);
    m_params[param].dirty = true;
  }

  // The index is the table's first slot. It is looked up in the heap when the next draw flushes
  // the bindings, not here.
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

  // The stride has no name here because the pipeline carries it, from input_stride in
  // CreatePipelineState. An offset at or past the end leaves the previous binding in place.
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

  // Viewport, scissor and blend factor are dynamic states of the pipelines. They do not survive a
  // Reset, so they have to be recorded again before the draws that depend on them.
  void SetViewport(const GpuViewport& v) override {
    VkViewport vp{v.x, v.y, v.width, v.height, v.min_depth, v.max_depth};
    vkCmdSetViewport(m_cb, 0, 1, &vp);
  }

  void SetScissor(const GpuRect& r) override {
    VkRect2D rect{};
    // Vulkan forbids negative scissor offsets, so left and top are clamped to 0 and the size is
    // measured from the clamped edge: left -20 and right 100 give offset 0 and width 100. An
    // inverted rectangle becomes empty instead of wrapping to a huge unsigned size.
    rect.offset = {std::max(0, r.left), std::max(0, r.top)};
    rect.extent = {static_cast<std::uint32_t>(std::max(0, r.right - rect.offset.x)),
                   static_cast<std::uint32_t>(std::max(0, r.bottom - rect.offset.y))};
    vkCmdSetScissor(m_cb, 0, 1, &rect);
  }

  void SetBlendFactor(const float rgba[4]) override { vkCmdSetBlendConstants(m_cb, rgba); }

  // Records nothing when StartDraw refuses, for want of a target, a signature or memory for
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

  // Copies from a buffer into one mip level, either the whole level or `region`. The pitch comes
  // in bytes while Vulkan counts texels, so it must be a multiple of the pixel size. The texture
  // has to be in the copy-destination layout, unless its layout is still undefined; then it is
  // brought there first.
  void CopyBufferToTexture(GpuTexture* dst, GpuBuffer* src, std::uint64_t offset, std::uint32_t row_pitch,
                           const GpuRect* region, std::uint32_t level) override {
    auto* t = static_cast<VulkanTexture*>(dst);
    auto* b = static_cast<VulkanBuffer*>(src);
    const std::uint32_t bpp = t ? GpuFormatBytesPerPixel(t->format) : 0;
    if (!t || !b || bpp == 0 || row_pitch % bpp != 0 || level >= t->mip_levels) return;
    EndRendering();
    if (t->undefined_layout.exchange(false)) {
      Barrier(m_cb, t, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    }
    // A level has the size of level 0 halved `level` times, rounded down, but at least 1: level 3
    // of a 300x4 texture is 37x1.
    const std::uint32_t level_width = std::max(1u, t->width >> level);
    const std::uint32_t level_height = std::max(1u, t->height >> level);
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.bufferRowLength = row_pitch / bpp;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    copy.imageExtent = {level_width, level_height, 1};
    if (region) {
      const std::int32_t w = static_cast<std::int32_t>(level_width), h = static_cast<std::int32_t>(level_height);
      // A region that is empty or leaves the level is refused, not clipped.
      if (region->left < 0 || region->top < 0 || region->right > w || region->bottom > h ||
          region->right <= region->left || region->bottom <= region->top) {
        return;
      }
      // The buffer is laid out like the full level, so the start moves to the region's first
      // pixel: with a pitch of 1024, 4 bytes per pixel, top 2 and left 10 it lies at offset +
      // 2088. The row length stays that of the full level.
      copy.bufferOffset = offset + static_cast<std::uint64_t>(region->top) * row_pitch +
                          static_cast<std::uint64_t>(region->left) * bpp;
      copy.imageOffset = {region->left, region->top, 0};
      copy.imageExtent = {static_cast<std::uint32_t>(region->right - region->left),
                          static_cast<std::uint32_t>(region->bottom - region->top), 1};
    }
    vkCmdCopyBufferToImage(m_cb, b->buffer, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
  }

  // Copies level 0 to a buffer, whole or as a list of single rows placed one after another at
  // row_pitch. The texture must already be in the copy-source layout.
  void CopyTextureToBuffer(GpuBuffer* dst, std::uint64_t offset, std::uint32_t row_pitch, GpuTexture* src,
                           const std::uint32_t* rows, std::uint32_t row_count) override {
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
    if (rows == nullptr) {
      vkCmdCopyImageToBuffer(m_cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b->buffer, 1, &copy);
      return;
    }
    // One copy for each requested row: rows {5, 9} put row 5 at offset and row 9 at offset +
    // row_pitch. A row past the height cancels the whole call, as no copy has been recorded by
    // then.
    std::vector<VkBufferImageCopy> copies(row_count, copy);
    for (std::uint32_t i = 0; i < row_count; ++i) {
      if (rows[i] >= t->height) return;
      copies[i].bufferOffset = offset + static_cast<std::uint64_t>(i) * row_pitch;
      copies[i].imageOffset = {0, static_cast<std::int32_t>(rows[i]), 0};
      copies[i].imageExtent = {t->width, 1, 1};
    }
    // Vulkan requires at least one region, so an empty list records no copy.
    if (row_count > 0) {
      vkCmdCopyImageToBuffer(m_cb, t->image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, b->buffer, row_count, copies.data());
    }
  }

  // Copies level 0 over the area both textures cover. The source has to be in the copy-source
  // layout; the target gets the same first-use layout change as in CopyBufferToTexture.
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
  void WriteTimestamp(GpuQueryHeap* heap, std::uint32_t index) override;
  void BeginQuery(GpuQueryHeap* heap, std::uint32_t index) override;
  void EndQuery(GpuQueryHeap* heap, std::uint32_t index) override;

 private:
  // CPU copy of one root parameter. `dirty` means not yet pushed to the command buffer, `set` that
  // a table index or a root view was given. `values` serves constants, `index` serves tables, and
  // the buffer range serves root views.
  struct ParamState {
    std::vector<std::uint32_t> values;
    std::uint32_t index = 0;
    bool set = false;
    bool dirty = true;
    VkBuffer buffer = VK_NULL_HANDLE;  ///< a root view's buffer range
    VkDeviceSize offset = 0, size = 0;
  };

  // Shared by both root views. The kind must match the signature's, so a constant-buffer view
  // cannot land in a structured-buffer parameter. A call that fails a check leaves the old view in
  // place.
  void SetRootView(std::uint32_t param, GpuRootParamKind kind, GpuBuffer* buffer, std::uint64_t offset,
                   std::uint64_t size) {
    auto* b = static_cast<VulkanBuffer*>(buffer);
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

  // Brings the command buffer in line with the stored state: opens a rendering if none is open on
  // these targets, then pushes the changed parameters. A depth target alone is enough, as in a
  // depth-only pass.
  bool StartDraw() {
    if ((!m_target && !m_depth) || !m_signature) return false;
    if (m_rendering != m_target || m_rendering_depth != m_depth) {
      EndRendering();
      BeginRendering(m_target, m_depth);
    }
    return FlushBindings();
  }
  // A buffer of kUniformChunk bytes that stays mapped and from which blocks of constants are cut
  // one after another.
  struct Chunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
  };

  // Opens a rendering that loads what the attachments hold, so one that was ended for a copy goes
  // on without loss. The textures must already be in their attachment layouts, as the barrier
  // below orders memory but changes no layout. Without `depth`, `t` must not be null.
  void BeginRendering(VulkanTexture* t, VulkanTexture* depth = nullptr) {
    // Earlier lists of the same submission may have drawn into the target.
    VkMemoryBarrier mb{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    mb.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    mb.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
                       VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    constexpr VkPipelineStageFlags kStages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                             VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                             VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    vkCmdPipelineBarrier(m_cb, kStages, kStages, 0, 1, &mb, 0, nullptr, 0, nullptr);
    if (depth == nullptr) {
      BeginRenderingInto(m_cb, t, false);
    } else {
      VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      VkRenderingAttachmentInfo att{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
      att.imageView = depth->view;
      att.imageLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
      att.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
      att.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
      VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
      ri.renderArea.extent = {depth->width, depth->height};
      ri.layerCount = 1;
      // With no colour texture the attachment count stays 0 and the pass writes depth alone.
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

  // Does nothing if no rendering is open, so callers need not ask first. m_target and m_depth stay
  // as they are, which is how the next draw knows what to reopen.
  void EndRendering() {
    if (m_rendering || m_rendering_depth) vkCmdEndRendering(m_cb);
    m_rendering = nullptr;
    m_rendering_depth = nullptr;
  }

  // Room for `size` bytes of constants; false when no memory is left.
  bool AllocateConstants(std::uint32_t size, VkBuffer* buffer, VkDeviceSize* offset, std::uint8_t** ptr) {
    const VkDeviceSize align = std::max<VkDeviceSize>(m_dev->ubo_alignment, 16);
    // Rounds up to the device's alignment for uniform offsets: with an alignment of 256 and 272
    // bytes used, the next block starts at 512.
    VkDeviceSize at = (m_chunk_used + align - 1) / align * align;
    // The block does not fit in the rest of this chunk, so it goes to the next one, which may
    // exist already from an earlier recording.
    if (m_chunk < m_chunks.size() && at + size > kUniformChunk) {
      ++m_chunk;
      at = 0;
    }
    if (m_chunk >= m_chunks.size()) {
      Chunk c;
      void* mapped = nullptr;
      // On failure m_chunk stays one past the last chunk, so the next call tries to create it
      // again.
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

  // Gathers one descriptor write per changed register and pushes them together. Pushed descriptors
  // stay in force in the command buffer, so parameters that did not change are skipped.
  bool FlushBindings() {
    // The writes hold pointers into `buffers` and `images`, so these arrays must last until the
    // push below and must not move while it is prepared.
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
        // Rounded up to 16-byte rows: 5 values are 20 bytes and take 32. The tail is zeroed before
        // the values are copied in.
        const std::uint32_t bytes = (p.num_values * 4u + 15u) / 16u * 16u;
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        std::uint8_t* ptr = nullptr;
        // New memory on each flush, because draws recorded earlier in the list still read their
        // own block when the device runs them.
        if (!AllocateConstants(bytes, &buffer, &offset, &ptr)) return false;
        std::memset(ptr, 0, bytes);
        std::memcpy(ptr, ps.values.data(), ps.values.size() * 4u);
        buffers[n] = {buffer, offset, bytes};
        w.dstBinding = p.shader_register;
        w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w.pBufferInfo = &buffers[n];
      } else if (p.kind == GpuRootParamKind::kConstantBuffer || p.kind == GpuRootParamKind::kStructuredBuffer) {
        // A root view without a buffer is passed over and stays dirty.
        if (ps.buffer == VK_NULL_HANDLE) continue;
        const bool uniform = p.kind == GpuRootParamKind::kConstantBuffer;
        buffers[n] = {ps.buffer, ps.offset, ps.size};
        // The numbering must match the bindings that CreateRootSignature puts into the set layout;
        // change both together.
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
            // An empty slot uses up no write: n moves on only for a real descriptor, and the next
            // one takes the same entry.
            if (view == VK_NULL_HANDLE) continue;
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
        // A table with nothing to write stays dirty, so the next draw looks into the heap again.
        if (any) ps.dirty = false;
        continue;
      }
      ps.dirty = false;
      ++n;
    }
    // Vulkan does not accept a push with zero writes.
    if (n > 0) m_dev->push_descriptor(m_cb, VK_PIPELINE_BIND_POINT_GRAPHICS, m_signature->layout, 0, n, writes.data());
    return true;
  }

  VulkanDevice* m_dev;
  VkCommandPool m_pool = VK_NULL_HANDLE;
  VkCommandBuffer m_cb = VK_NULL_HANDLE;
  bool m_open = false;
  // The targets the caller asked for. m_rendering and m_rendering_depth are those of the rendering
  // now open, and a difference between the pairs makes StartDraw reopen.
  VulkanTexture* m_target = nullptr;
  VulkanTexture* m_depth = nullptr;
  VulkanTexture* m_rendering = nullptr;
  VulkanTexture* m_rendering_depth = nullptr;
  const VulkanRootSignature* m_signature = nullptr;
  VulkanHeap* m_textures = nullptr;
  VulkanHeap* m_samplers = nullptr;
  std::vector<ParamState> m_params;
  std::vector<Chunk> m_chunks;
  // Index of the chunk being filled; m_chunk_used counts the bytes taken from it, padding
  // included.
  std::size_t m_chunk = 0;
  VkDeviceSize m_chunk_used = 0;
};

// A Vulkan query pool whose results are read on the CPU. CreateQueryHeap fills in `pool` after
// construction; while it is null, Covers refuses any range, so commands and reads do nothing.
class VulkanQueryHeap final : public GpuQueryHeap {
 public:
  VulkanQueryHeap(VulkanDevice* device, GpuQueryKind kind, std::uint32_t count)
      : m_dev(device), m_kind(kind), m_count(count) {}
  ~VulkanQueryHeap() override {
    if (pool == VK_NULL_HANDLE) return;
    m_dev->Release([d = m_dev->device, p = pool] { vkDestroyQueryPool(d, p, nullptr); });
  }
  GpuQueryKind Kind() const override { return m_kind; }
  std::uint32_t Count() const override { return m_count; }
  // Subtracts instead of adding, so a large count cannot wrap around: in a heap of 8, first 6
  // allows a count of up to 2.
  bool Covers(std::uint32_t first, std::uint32_t count) const {
    return pool != VK_NULL_HANDLE && count > 0 && first < m_count && count <= m_count - first;
  }

  // Gives times in nanoseconds: raw ticks, cut to the valid bits, times the length of a tick. `ns`
  // is left alone on failure.
  bool ReadTimestamps(std::uint32_t first, std::uint32_t count, std::vector<double>* ns) override {
    std::vector<std::uint64_t> ticks;
    if (m_kind != GpuQueryKind::kTimestamp || !Read(first, count, 1, &ticks)) return false;
    // Shifting a 64-bit value by 64 is undefined in C++, so full-width counters get a mask of
    // their own; 36 valid bits give 0xFFFFFFFFF.
    const std::uint64_t mask =
        m_dev->timestamp_bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m_dev->timestamp_bits) - 1;
    ns->resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      (*ns)[i] = static_cast<double>(ticks[i] & mask) * static_cast<double>(m_dev->timestamp_period);
    }
    return true;
  }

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

  // Counts need no conversion, so Read fills the caller's vector directly. After a failed read of
  // a valid range the vector may hold zeros.
  bool ReadCounts(std::uint32_t first, std::uint32_t count, std::vector<std::uint64_t>* out) override {
    return m_kind == GpuQueryKind::kOcclusion && Read(first, count, 1, out);
  }

  VkQueryPool pool = VK_NULL_HANDLE;

 private:
  // Reads 64-bit results, per_query of them for a query, without waiting. If a query in the range
  // has not finished, Vulkan answers VK_NOT_READY, which counts as failure here, so the caller can
  // try again later.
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

// Vulkan requires a reset before a query is used again, and the reset has to stand outside a
// rendering.
void VulkanCommandList::ResetQueries(GpuQueryHeap* heap, std::uint32_t first, std::uint32_t count) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || !h->Covers(first, count)) return;
  EndRendering();
  vkCmdResetQueryPool(m_cb, h->pool, first, count);
}

// Writes the time once the commands before it have passed the last pipeline stage, so two
// timestamps bracket the work between them.
void VulkanCommandList::WriteTimestamp(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() != GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  EndRendering();
  vkCmdWriteTimestamp(m_cb, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, h->pool, index);
}

// Timestamps are refused, as they have no begin and end. Occlusion asks for exact sample counts,
// which CreateQueryHeap made sure the device supports; without the precise bit any non-zero number
// may stand for visible.
void VulkanCommandList::BeginQuery(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() == GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  EndRendering();
  vkCmdBeginQuery(m_cb, h->pool, index, h->Kind() == GpuQueryKind::kOcclusion ? VK_QUERY_CONTROL_PRECISE_BIT : 0);
}

// Takes the same heap and index as its BeginQuery. The query began outside a rendering, and Vulkan
// wants it to end outside one too.
void VulkanCommandList::EndQuery(GpuQueryHeap* heap, std::uint32_t index) {
  auto* h = static_cast<VulkanQueryHeap*>(heap);
  if (!h || h->Kind() == GpuQueryKind::kTimestamp || !h->Covers(index, 1)) return;
  EndRendering();
  vkCmdEndQuery(m_cb, h->pool, index);
}

}  // namespace

// Checks that the device supports the kind before making a pool, and answers kGpuNotFound if not.
// `out` is emptied first, so it is null after a failure.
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
    // These two bits decide how many values ReadStatistics expects per query and in which order,
    // so that reader has to change along with them.
    qi.pipelineStatistics = VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT |
                            VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT;
  }
  const VkResult r = vkCreateQueryPool(device, &qi, nullptr, &heap->pool);
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(heap);
  return kGpuOk;
}

// The list comes out closed: Reset has to be called before anything is recorded.
GpuResult VulkanDevice::CreateCommandList(std::unique_ptr<GpuCommandList>* out) {
  if (!out) return kGpuInvalidArg;
  auto list = std::make_unique<VulkanCommandList>(this);
  const VkResult r = list->Init();
  if (r != VK_SUCCESS) return Note(r);
  *out = std::move(list);
  return kGpuOk;
}

// Submits the lists in order as one batch, skipping null entries, and gives them the batch's
// timeline value. Once the device is known to be lost, that result is returned without a
// submission.
GpuResult VulkanDevice::ExecuteCommandLists(GpuCommandList* const* lists, std::uint32_t count) {
  if (GpuFailed(removed.load())) return removed.load();
  std::vector<VkCommandBuffer> cbs;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (lists[i]) cbs.push_back(static_cast<VulkanCommandList*>(lists[i])->Buffer());
  }
  std::uint64_t value = 0;
  VkResult r = VK_SUCCESS;
  {
    // SubmitLocked expects this lock to be held, as it uses the queue and picks the next timeline
    // value.
    std::lock_guard<std::mutex> lock(queue_mutex);
    r = SubmitLocked(cbs.data(), static_cast<std::uint32_t>(cbs.size()), nullptr, nullptr, 0, &value);
  }
  if (r == VK_SUCCESS) {
    // Only a submission that went through marks the lists. After a failure they keep their old
    // value, so Reset does not wait for one that was not queued.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (lists[i]) static_cast<VulkanCommandList*>(lists[i])->submitted.store(value);
    }
  }
  CollectReleased();
  return Note(r);
}

}  // namespace torvex::vulkan_internal
