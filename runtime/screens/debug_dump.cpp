/*
 * Builds the debug dump as lines of text from the live screen state. WriteDebugDump puts the run
 * mode, missing-resource counts and window data first, then appends BuildPlacementDump, which
 * reads the screen without changing it and can be called alone. Each line begins with its own line
 * break, so sections can be joined without separators. The small helpers at the top turn numbers
 * into text.
 */
#include "runtime/screens/debug_dump.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/script_debug_log.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/missing_resource_notice.h"

namespace torvex {
namespace {

// Reals as a standard output stream writes them by default (six significant
// digits, no trailing zeros), whatever the process locale.
std::string DumpReal(double value) {
  char text[64];
  // Six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". to_chars does not add
  // a terminating zero, so the string is built from the returned end.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string DumpInt(std::int64_t value) { return FormatInt(value); }

// The platform's own id of the window (the X11 window for xcb), as hex; the
// dump's readers compare it with what the window tools show.
std::string WindowIdHex() {
  // Stays 0 when there is no main window or it has no platform window, and the text is then "0".
  std::uint64_t id = 0;
  if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
    id = window->platform()->NativeInfo().window;
  }
  char text[32];
  // The cast matches %llx, since the type behind uint64_t differs between platforms.
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(id));
  return text;
}

}  // namespace

std::string BuildPlacementDump() {
  const HostScreen& screen = GetHostScreen();
  std::string out = "\n--- Placement Dump ---";
  int top = -1;
  // Walks from the highest layer down and stops at the first one shown. With layers 0 and 3 shown,
  // top becomes 3; with none shown it stays -1, which is written as bg.layer=-1 with no further bg
  // lines.
  for (int i = kBgLayerCount - 1; i >= 0 && top < 0; --i) {
    if (screen.layers[static_cast<std::size_t>(i)].shown) top = i;
  }
  out += "\nbg.layer=" + DumpInt(top);
  if (top >= 0) {
    const ImageLayer& layer = screen.layers[static_cast<std::size_t>(top)];
    out += "\nbg.image=" + layer.name;
    out += "\nbg.x=" + DumpInt(layer.x);
    out += "\nbg.y=" + DumpInt(layer.y);
    out += "\nbg.alpha=" + DumpReal(layer.opacity);
  }
  const SplashState& common = GetSplashState();
  if (!common.imagePath.empty()) {
    out += "\nshowimage.image=" + common.imagePath;
    // The picture's position is written as a constant 0,0, not read from the state.
    out += "\nshowimage.x=0\nshowimage.y=0";
  }
  const EventCgState& cg = screen.eventCg;
  if (cg.shown) {
    out += "\nevcg.image=" + cg.baseName;
    out += "\nevcg.viewX=" + DumpReal(cg.viewX);
    out += "\nevcg.viewY=" + DumpReal(cg.viewY);
    out += "\nevcg.zoom=" + DumpReal(cg.zoom);
    out += "\nevcg.alpha=" + DumpReal(cg.globalAlpha);
  }
  for (int n = 0; n < kCharacterLayerCount; ++n) {
    const CharacterSlot& chara = screen.characters[static_cast<std::size_t>(n)];
    // Hidden slots are left out but the others keep their own index, so the numbers in the dump
    // may have gaps.
    if (!chara.shown) continue;
    // The position as a script writes it: a named place, or "x,y".
    const std::string named = CharacterPositionName(chara.positionKind);
    // The line break is part of the prefix, so each field appended with it starts a new line, such
    // as "chara[2].image=".
    const std::string head = "\nchara[" + DumpInt(n) + "].";
    out += head + "image=" + chara.specShown;
    // A position kind without a name falls back to the coordinates, such as "320,0".
    out += head + "position=" + (named.empty() ? DumpInt(chara.x) + "," + DumpInt(chara.y) : named);
    out += head + "alpha=" + DumpReal(chara.alpha);
  }
  for (int n = 0; n < kSpriteLayerCount; ++n) {
    const SpriteSlot& sprite = screen.sprites[static_cast<std::size_t>(n)];
    if (!sprite.shown) continue;
    const std::string head = "\nsprite[" + DumpInt(n) + "].";
    out += head + "image=" + sprite.name;
    out += head + "x=" + DumpInt(sprite.x);
    out += head + "y=" + DumpInt(sprite.y);
    out += head + "alpha=" + DumpReal(sprite.alpha);
  }
  out += "\n----------------------";
  return out;
}

void WriteDebugDump() {
  // Tested before anything is built, so a disabled dump costs almost nothing; the fixed "Debug"
  // and "Yes" lines below rely on this test.
  if (!IsDebugMode() || !IsDebugLogEnabled()) return;
  std::string out = "\n=== TORVEX Debug Dump ===";
  out += "\nRun Mode: Debug";
  out += "\nLog Enabled: Yes";
  out += "\nMissing Resource Dialogs: " + DumpInt(GetMissingResourceNoticesShown()) + "/" +
         DumpInt(kMaxMissingResourceNotices);
  out += "\nMissing Resources Reported: " + DumpInt(GetMissingResourcesReported());
  if (HostWindow::GetOrActive() != nullptr) {
    // The size line needs a platform window, but the handle line below is written without one too,
    // as 0x0.
    if (MainWindow* window = GetMainWindow(); window != nullptr && window->platform() != nullptr) {
      int width = 0, height = 0;
      window->platform()->GetClientSize(&width, &height);
      out += "\nClient Size: " + DumpInt(width) + " x " + DumpInt(height);
    }
    out += "\nWindow Handle: 0x" + WindowIdHex();
  }
  out += BuildPlacementDump();
  out += "\n========================\n";
  DebugLog(out);
}

}  // namespace torvex
