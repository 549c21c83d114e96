// libFuzzer target: the MMD1 model loader reading a pack file through the
// host. Any input must load or be refused without a crash, a hang or an
// allocation sized by an unchecked count, and every host buffer is freed once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugin/motion/io/host_files.h"
#include "plugin/motion/model/model_data.h"

namespace {

const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
int g_outstanding = 0;

int Read(const char*, void** data, std::size_t* size) {
  void* copy = std::malloc(g_size == 0 ? 1 : g_size);
  if (copy == nullptr) return 0;
  if (g_size != 0) std::memcpy(copy, g_data, g_size);
  *data = copy;
  *size = g_size;
  ++g_outstanding;
  return 1;
}

void Free(void* data) {
  --g_outstanding;
  std::free(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_data = data;
  g_size = size;
  velmotion::SetHostIo(&Read, &Free);
  velmotion::MotionModel model;
  const bool loaded = model.LoadFromMmdFile("pack:///fuzz.mmd");
  if (g_outstanding != 0) std::abort();
  if (loaded && !velmotion::TrianglesWithinVertices(model)) std::abort();
  velmotion::SetHostIo(nullptr, nullptr);
  return 0;
}
