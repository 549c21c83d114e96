#include "runtime/screens/menu_commands.h"

#include <cstdint>
#include <vector>

#include "platform/capture_dialog.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/launcher.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const std::string tail(suffix);
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

void PutLe(std::vector<std::uint8_t>* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 32-bit bottom-up bitmap of the BGRA pixels.
std::vector<std::uint8_t> EncodeBmp(const ImageBgra& image) {
  const std::uint32_t row = static_cast<std::uint32_t>(image.width) * 4;
  const std::uint32_t size = row * static_cast<std::uint32_t>(image.height);
  std::vector<std::uint8_t> out;
  out.reserve(54 + size);
  out.push_back('B');
  out.push_back('M');
  PutLe(&out, 54 + size, 4);
  PutLe(&out, 0, 4);
  PutLe(&out, 54, 4);
  PutLe(&out, 40, 4);
  PutLe(&out, static_cast<std::uint32_t>(image.width), 4);
  PutLe(&out, static_cast<std::uint32_t>(image.height), 4);
  PutLe(&out, 1, 2);
  PutLe(&out, 32, 2);
  PutLe(&out, 0, 4);
  PutLe(&out, size, 4);
  PutLe(&out, 2835, 4);
  PutLe(&out, 2835, 4);
  PutLe(&out, 0, 4);
  PutLe(&out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.stride;
    out.insert(out.end(), src, src + row);
  }
  return out;
}

}  // namespace

bool OpenSaveFolder() {
  const std::string dir = GetSaveFolderPath();
  if (dir.empty()) {
    DebugOut("[Menu] OpenSaveFolder: save directory is empty\n");
    return false;
  }
  EnsureSaveFolderExists();
  // Only the save folder itself is handed to the desktop, as a folder.
  const std::string canonical = CanonicalExistingPath(dir);
  if (canonical.empty() || !IsExistingDirectory(canonical)) {
    DebugOut("[Menu] OpenSaveFolder: failed dir=\"" + dir + "\"\n");
    return false;
  }
  if (!GetProgramLauncher().OpenDocument(canonical)) {
    DebugOut("[Menu] OpenSaveFolder: open failed dir=\"" + canonical + "\"\n");
    return false;
  }
  return true;
}

void CaptureScreen() {
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  ImageBgra image;
  if (!hooks.captureFrame || !hooks.captureFrame(&image.width, &image.height, &image.pixels) || image.width <= 0 ||
      image.height <= 0) {
    DebugOut("[Menu] CaptureScreen: capture failed\n");
    return;
  }
  image.stride = image.width * 4;
  std::string path;
  if (!ShowCaptureSaveDialog(&path)) return;
  if (!EndsWithNoCase(path, ".png") && !EndsWithNoCase(path, ".bmp") && !EndsWithNoCase(path, ".dib")) {
    path += ".png";
  }
  std::vector<std::uint8_t> bytes;
  const bool bitmap = EndsWithNoCase(path, ".bmp") || EndsWithNoCase(path, ".dib");
  if (bitmap) bytes = EncodeBmp(image);
  if ((!bitmap && !EncodePng(image, &bytes)) || !WriteWholeFile(path, bytes.data(), bytes.size())) {
    DebugOut("[Menu] CaptureScreen: save failed path=\"" + path + "\"\n");
    return;
  }
  DebugOut("[Menu] CaptureScreen: saved path=\"" + path + "\"\n");
}

bool HandleCommand(std::uint32_t command_id) {
  const auto& commands = MenuCommandActions();
  const auto it = commands.find(command_id);
  if (it == commands.end()) {
    DebugPrintf("[Menu] HandleCommand: id=%u not in cmdActions (size=%u)\n", command_id,
                static_cast<unsigned>(commands.size()));
    return false;
  }
  const std::string action = it->second.action;  // the handler may rebuild the menu
  DebugOut("[Menu] WM_COMMAND id=" + std::to_string(command_id) + " actionId='" + action + "'\n");
  if (TransitionDepth() > 0) {
    DebugOut("[Menu] アイキャッチの間なので見送り: " + action + "\n");
    return true;
  }
  const bool delivered = DeliverMenuAction(action);
  if (!delivered) DebugOut("[Menu] HandleCommand: no handler found\n");
  return delivered;
}

bool HandleSystemCommand(std::uint32_t command_id) {
  const std::string action = SystemMenuActionOf(static_cast<int>(command_id & ~0xFu));
  if (action.empty()) return false;
  return DeliverSystemMenuAction(action);
}

bool EnableMenuItemsByAction(const std::string& action_id, bool enable) {
  if (!HasBuiltMenuBar()) return false;
  bool changed = false;
  for (const auto& [id, entry] : MenuCommandActions()) {
    if (entry.action != action_id) continue;
    changed |= SetMenuCommandState(id, enable, entry.radio, entry.checked);
  }
  return changed;
}

}  // namespace torvex
