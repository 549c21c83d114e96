#include "runtime/render/image/graphics_manager.h"

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {
namespace {

constexpr int kMaxCommonFormatSide = 16384;

void Line(std::string text) {
  text += '\n';
  DebugOut(text);
}

}  // namespace

GraphicsManager& GraphicsManager::Instance() {
  static GraphicsManager s_instance;
  return s_instance;
}

GraphicsManager::~GraphicsManager() { Shutdown(); }

void GraphicsManager::Initialize(ImageTextureSink* sink) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_sink = sink;
  m_initialised = sink != nullptr;
}

void GraphicsManager::Shutdown() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_initialised) return;
  Line("[GraphicsManager] Shutdown");
  m_path_to_id.clear();
  m_id_refs.clear();
  m_initialised = false;
  m_sink = nullptr;
  m_filter_mode = 0;
}

bool GraphicsManager::IsInitialized() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_initialised;
}

int GraphicsManager::Upload(const std::vector<std::uint8_t>& pixels, int width, int height, int stride) {
  ImageTextureSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    sink = m_sink;
  }
  if (sink == nullptr || pixels.empty()) return 0;
  const int id = sink->CreateSystemUiTextureFromBgra32(pixels.data(), width, height, stride);
  return id > 0 ? id : 0;
}

int GraphicsManager::CreateTextureFromFile(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (path.empty() || !m_initialised || m_sink == nullptr) return 0;
    if (auto it = m_path_to_id.find(path); it != m_path_to_id.end()) {
      ++m_id_refs[it->second];
      return it->second;
    }
  }
  PackArchive& archive = PackArchive::Instance();
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  int id = 0;
  if (IsPackPath(path)) {
    const std::string entry = path.substr(8);
    if (!archive.GetFileData(entry, &bytes)) {
      Line("[GraphicsManager] PackArchive: file not found: " + entry);
      return 0;
    }
    if (IsVkcPath(path)) {
      if (!VKCLoader::LoadFromMemory(bytes.data(), bytes.size(), &pixels, &w, &h, &stride)) {
        Line("[GraphicsManager] VKCLoader::LoadFromMemory failed (pack)");
        return 0;
      }
      id = Upload(pixels, w, h, stride);
    } else {
      id = DecodeCommonFormat(bytes.data(), bytes.size());
    }
  } else if (IsVkcPath(path)) {
    if (VKCLoader::LoadFromFile(path, &pixels, &w, &h, &stride)) {
      id = Upload(pixels, w, h, stride);
    } else {
      const std::string entry = ExeRelativePackPath(path);
      if (entry.empty() || !archive.GetFileData(entry, &bytes)) {
        Line("[GraphicsManager] VKC load failed (disk+pack): " + path);
        return 0;
      }
      if (VKCLoader::LoadFromMemory(bytes.data(), bytes.size(), &pixels, &w, &h, &stride))
        id = Upload(pixels, w, h, stride);
    }
  } else if (ReadWholeFile(MakeLongPath(path), &bytes)) {
    id = DecodeCommonFormat(bytes.data(), bytes.size());
  } else {
    const std::string entry = ExeRelativePackPath(path);
    if (entry.empty() || !archive.GetFileData(entry, &bytes)) {
      Line("[GraphicsManager] CreateTextureFromFile failed (disk+pack): " + path);
      return 0;
    }
    id = DecodeCommonFormat(bytes.data(), bytes.size());
  }
  if (id > 0) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_path_to_id[path] = id;
  }
  return id;
}

void GraphicsManager::ReleaseTexture(int id) {
  if (id <= 0) return;
  ImageTextureSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (auto it = m_id_refs.find(id); it != m_id_refs.end()) {
      if (--it->second <= 0) m_id_refs.erase(it);
      return;
    }
    for (auto it = m_path_to_id.begin(); it != m_path_to_id.end();) {
      it = it->second == id ? m_path_to_id.erase(it) : std::next(it);
    }
    sink = m_sink;
  }
  if (sink != nullptr) sink->ReleaseTexture(id);
}

int GraphicsManager::DecodeCommonFormat(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0 || !IsInitialized()) return 0;
  ImageBgra image;
  if (DecodeImageMemory(data, size, &image) != ImageCodecStatus::kOk) return 0;
  if (image.width < 1 || image.height < 1 || image.width > kMaxCommonFormatSide || image.height > kMaxCommonFormatSide)
    return 0;
  return Upload(image.pixels, image.width, image.height, image.width * 4);
}

bool GraphicsManager::GetTextureSize(int, int* width, int* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  return false;
}

std::string GraphicsManager::ExeRelativePackPath(std::string_view path) {
  if (!PackArchive::Instance().IsActive()) return {};
  const std::string exe = GetExeDirectory();
  if (exe.empty() || exe.size() >= path.size() || !EqualsNoCase(path.substr(0, exe.size()), exe)) return {};
  return std::string(path.substr(exe.size()));
}

void GraphicsManager::SetFilterMode(int mode) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_filter_mode = (mode == 0 || mode == 2) ? mode : 1;
}

int GraphicsManager::FilterMode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_filter_mode;
}

int GraphicsManager_LoadTexture(const std::string& path) {
  GraphicsManager& manager = GraphicsManager::Instance();
  return manager.IsInitialized() ? manager.CreateTextureFromFile(path) : 0;
}

void GraphicsManager_ReleaseTexture(int id) {
  GraphicsManager& manager = GraphicsManager::Instance();
  if (manager.IsInitialized()) manager.ReleaseTexture(id);
}

void GraphicsManager_DrawSprite(const GraphicsManagerDrawRecord*) {}

std::int32_t GraphicsManager_DrawSpriteAt(int, float, float, float, float, float, float, std::int32_t colour) {
  return colour;
}

int GraphicsManager_GetTextureSize(int id, int* width, int* height) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  GraphicsManager& manager = GraphicsManager::Instance();
  if (!manager.IsInitialized()) return -3;
  manager.GetTextureSize(id, width, height);
  return -1;
}

void GraphicsManager_SetFilterMode(int mode) { GraphicsManager::Instance().SetFilterMode(mode); }

}  // namespace torvex
