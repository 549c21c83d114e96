// The NVL rows of System.messageWindow (switching NVL, pages, the page area
// and look).
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

// Empty or unreadable integers become 0; texts are trimmed.
int IntOrZero(const ApiCall& c, std::size_t i) { return c.Int(i, 0); }
std::string Trimmed(const ApiCall& c, std::size_t i) { return TrimWhitespace(c.Text(i)); }

bool SetNvl(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.messageWindow.setNvl requires 1 argument (on)");
  NvlSetEnabled(IntOrZero(c, 0) != 0);
  return c.Ok("System.messageWindow.setNvl ok");
}

bool NvlNewPageRow(ApiCall& c) {
  NvlNewPage();
  return c.Ok("System.messageWindow.nvlNewPage ok");
}

bool SetNvlArea(ApiCall& c) {
  if (c.Count() != 4 && c.Count() != 5) {
    return c.Fail("System.messageWindow.setNvlArea requires 4 or 5 arguments (x, y, w, h [, gap])");
  }
  NvlSetArea(IntOrZero(c, 0), IntOrZero(c, 1), IntOrZero(c, 2), IntOrZero(c, 3));
  NvlSetGap(c.Count() == 5 ? c.Int(4, -1) : -1);
  return c.Ok("System.messageWindow.setNvlArea ok");
}

bool SetNvlPanel(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.messageWindow.setNvlPanel requires 2 arguments (colorHex, opacity)");
  NvlSetPanel(Trimmed(c, 0), static_cast<float>(c.Real(1, 0.6)));
  return c.Ok("System.messageWindow.setNvlPanel ok");
}

bool SetNvlNameColor(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.messageWindow.setNvlNameColor requires 1 argument (colorHex)");
  NvlSetNameColor(Trimmed(c, 0));
  return c.Ok("System.messageWindow.setNvlNameColor ok");
}

constexpr ApiMethod kNvlRows[] = {
    // args: on: int = 0; answer: "System.messageWindow.setNvl ok"; does: switches the whole-screen page mode (NVL) on
    //   or off, clearing the text
    {"messageWindow.setNvl", &SetNvl},
    // args: none; answer: "System.messageWindow.nvlNewPage ok"; does: starts a new NVL page
    {"messageWindow.nvlNewPage", &NvlNewPageRow},
    // args: x: int, y: int, w: int, h: int, gap: int = -1; answer: "System.messageWindow.setNvlArea ok"; does: the
    //   rectangle of the NVL text (w and h at least 64) and the gap between paragraphs (-1 automatic)
    {"messageWindow.setNvlArea", &SetNvlArea},
    // args: color: text, opacity: real = 0.6; answer: "System.messageWindow.setNvlPanel ok"; does: the colour and
    //   opacity of the panel behind the NVL text
    {"messageWindow.setNvlPanel", &SetNvlPanel},
    // args: color: text; answer: "System.messageWindow.setNvlNameColor ok"; does: the colour of speakers' names in NVL
    //   text
    {"messageWindow.setNvlNameColor", &SetNvlNameColor},
};

}  // namespace

std::span<const ApiMethod> SystemMessageNvlMethods() { return kNvlRows; }

}  // namespace torvex
