// Fuzz entry of a model loaded the way Scene3D.loadModel loads it: the
// process-wide 3D view, begun once on the software rasteriser, reads the
// input as a model file of the game (through the storage resolver, beside
// "ext0.bin", which holds the input's last 64 bytes, and "box.png", the
// sample's picture of its box) and uploads its pictures, materials and
// meshes to its renderer. A load answers 0 or the model's id, and a model it
// keeps has been read; ending the scene after each input leaves no model,
// material or texture of it behind.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"

namespace {

namespace fs = std::filesystem;

// A plain write: the engine's own writer syncs each file to disk, which
// would be most of an input's time.
bool WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

struct ModelFolder {
  fs::path base;
  bool ready = false;
};

// Once per process: the render core offscreen, the view's renderer ready
// with a small target, and a game folder the resolver reads models from.
ModelFolder& Folder() {
  static ModelFolder* folder = [] {
    auto* made = new ModelFolder();
    // In memory where the machine has such a folder: two files are written per input.
    std::error_code ec;
    const fs::path temp = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    made->base = temp / ("torvex_model_load_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(made->base / "m", ec);
    fs::copy_file(TORVEX_SAMPLE_MODEL_DIR "/box.png", made->base / "m" / "box.png",
                  fs::copy_options::overwrite_existing, ec);
    torvex::StorageResolver::Instance().Reset();
    torvex::StorageResolver::Instance().SetBaseDir(made->base.string());
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    made->ready = torvex::InitPump(nullptr, nullptr) && torvex::GetRenderCore().InitializeOffscreen(64, 36) &&
                  torvex::GetScene3DView().Begin(16, 16);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder().base, ignored);
    });
    return made;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  ModelFolder& folder = Folder();
  if (!folder.ready) __builtin_trap();  // no software rasteriser: nothing would be uploaded
  const bool glb = size >= 4 && std::equal(data, data + 4, "glTF");
  const std::string name = glb ? "m/model.glb" : "m/model.gltf";
  const std::size_t tail = std::min<std::size_t>(size, 64);
  if (!WriteFile(folder.base / name, data, size) || !WriteFile(folder.base / "m" / "ext0.bin", data + size - tail, tail)) {
    __builtin_trap();
  }
  Scene3DView& view = GetScene3DView();
  const int id = view.LoadModel(name);
  if (id < 0 || (id == 0) != view.models.empty()) __builtin_trap();
  if (id > 0 && (view.FindModel(id) == nullptr || !view.FindModel(id)->loaded)) __builtin_trap();
  view.End();
  if (!view.models.empty() || !view.materials.empty() || !view.textureCache.empty() || !view.IsRendererReady()) {
    __builtin_trap();
  }
  return 0;
}
