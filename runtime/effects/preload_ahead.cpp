#include "runtime/effects/preload_ahead.h"

namespace torvex {

// The look-ahead count (Preload.setAuto) is 0 until the preloader exists.
void PreloadAhead(const std::vector<SimpleScript::Call>& /*calls*/, std::size_t /*index*/,
                  const std::string& /*script_path*/) {}

}  // namespace torvex
