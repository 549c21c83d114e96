/*
 * Hands out the installed part loader or, while none is set, a built-in one that answers no
 * picture for each request.
 */
#include "runtime/screens/character_image_loader.h"

#include <mutex>
#include <set>

#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

class NoPartsLoader final : public PartImageLoader {
 public:
  bool Load(const std::string&, const std::string& kind, std::vector<std::uint8_t>* pixels, int* width, int* height,
            int* stride) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // insert reports true only for a kind not yet in the set, so repeated requests stay quiet.
      if (m_logged.insert(kind).second) {
        DiagLog::Write("[CharacterImage] 部品を合成する読み込みはまだ無いので、絵を返しません（" + kind + "）");
      }
    }
    // The outputs are emptied too, so a caller's earlier picture does not survive a failed load.
    pixels->clear();
    *width = *height = *stride = 0;
    return false;
  }

 private:
  std::mutex m_mutex;
  std::set<std::string> m_logged;
};

PartImageLoader* g_character_loader = nullptr;

}  // namespace

PartImageLoader& GetCharacterImageLoader() {
  static NoPartsLoader s_built_in;
  return g_character_loader != nullptr ? *g_character_loader : s_built_in;
}

void SetCharacterImageLoader(PartImageLoader* loader) { g_character_loader = loader; }

}  // namespace torvex
