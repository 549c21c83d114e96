/*
 * Feeds fixed inputs to the colour and style parsers, the report model, the UTF-8 cutter, the hash
 * and the layout code, and compares what comes back with known answers. Each group works on a
 * model local to the run, so the order of the groups matters only where one model is filled step
 * by step. The layout groups go through a helper with made-up text and content sizes, so their
 * results need no real font or window.
 */
#include "runtime/dialogs/version/version_self_test.h"

#include <vector>

#include "platform/text.h"
#include "runtime/dialogs/version/version_info_sources.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/dialogs/version/version_view_layout.h"

namespace torvex::verdlg {
namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;

bool ColourIs(const char* text, std::uint32_t expected) {
  std::optional<std::uint32_t> colour = ParseVersionDialogColor(text);
  return colour && *colour == expected;
}

// Text width is bytes times size over 2, so "abcd" at size 12 is 24 wide. The content size is
// returned as given whatever wrap width is asked for, so the caller decides which scroll bars are
// needed.
VersionViewLayout SelfTestLayout(const VersionDialogModel& model, int tab, int content_width, int content_height) {
  VersionViewLayout layout;
  ComputeVersionViewLayout(
      &layout, model, tab, kClientWidth, kClientHeight, 1.0f,
      [](std::string_view text, int size) { return static_cast<int>(text.size()) * size / 2; },
      [content_width, content_height](int, int* w, int* h) {
        *w = content_width;
        *h = content_height;
      });
  return layout;
}

}  // namespace

std::int32_t SelfTest::Run(std::string* report) {
  std::int32_t failed = 0;
  // A failed check is recorded and the run goes on, so one report lists every failure.
  auto check = [&](bool passed, const char* name) {
    if (passed) return;
    ++failed;
    *report += "[VersionDialog] NG: ";
    *report += name;
    *report += '\n';
  };

  check(ColourIs("#3C3C3C", 0x3C3C3C), "color #RRGGBB");
  check(ColourIs("#fff", 0xFFFFFF), "color #RGB");
  check(ColourIs("0x102030", 0x102030), "color 0x");
  check(ColourIs("255, 0, 16", 0xFF0010), "color r,g,b");
  check(!ParseVersionDialogColor("#12345"), "color bad length");
  check(!ParseVersionDialogColor("red"), "color name");

  VersionDialogModel a;
  check(ParseVersionDialogStyle(&a.style, "width", "100000") && a.style.width == 4096, "width clamp");
  check(ParseVersionDialogStyle(&a.style, "fontSize", "2") && a.style.fontSize == 6, "fontSize clamp");
  check(!ParseVersionDialogStyle(&a.style, "nosuch", "1"), "unknown key");
  check(ParseVersionDialogStyle(&a.style, "resizable", "0") && !a.style.resizable, "bool");
  // The model has no tab yet, so adding lines must create one. The text splits into "a", "b", an
  // empty line and "c": four items, the blank at index 2.
  a.AddTextLines("a\nb\r\n\nc", VersionDialogItemKind::Text);
  check(a.tabs.size() == 1 && a.tabs[0].items.size() == 4 && a.tabs[0].items[2].kind == VersionDialogItemKind::Blank,
        "text split");
  // One tab exists already, so 15 of the 40 calls succeed and the rest are refused.
  for (int i = 0; i < 40; ++i) a.AddTab("t");
  check(a.tabs.size() == kVersionDialogMaxTabs, "tab limit");

  // Both characters take three bytes, so a limit of 4 falls inside the second and the cut goes
  // back to 3.
  check(CutUtf8("\xE3\x81\x82\xE3\x81\x84", 4) == "\xE3\x81\x82", "utf8 clip");

  check(Sha256Hex("") == "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "sha256 empty");
  check(Sha256Hex("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "sha256 abc");
  // These 56 bytes plus padding and length exceed one 64-byte block, which exercises the second
  // block.
  check(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") ==
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
        "sha256 448bit");

  VersionDialogModel b;
  b.AddTab("a");
  b.AddTab("b");
  b.SetTabHeader("x", "y");
  for (int i = 0; i < 100; ++i) b.AddTextLines("line", VersionDialogItemKind::Text);
  b.Normalize();
  // Content 1700 high cannot fit a 480 client, while 100 wide fits in 640: a vertical bar and no
  // horizontal one.
  const VersionViewLayout lb = SelfTestLayout(b, 1, 100, 1700);
  check(lb.tabs.size() == 2 && lb.vscroll.width >= 1 && lb.hscroll.width == 0 && lb.header.height >= 1,
        "layout scroll");
  check(lb.body.x >= 0 && lb.body.y + lb.body.height <= kClientHeight &&
            lb.okButton.x + lb.okButton.width <= kClientWidth,
        "layout inside");
  // With 100 rows and 10 a page, 90 is the last scroll position, so the thumb must touch the end
  // of its track.
  const ViewRect thumb = ComputeScrollThumb(lb.vscroll, true, 10, 100, 90);
  check(thumb.height >= 1 && thumb.y + thumb.height == lb.vscroll.y + lb.vscroll.height, "thumb end");

  VersionDialogModel c;
  c.SetTopHeader("work", "1.0");
  c.AddTab("a");
  c.AddTextLines("x", VersionDialogItemKind::Text);
  c.AddTab("b");
  c.AddTextLines("y", VersionDialogItemKind::Text);
  c.Normalize();
  const VersionViewLayout l0 = SelfTestLayout(c, 0, 10, 10);
  const VersionViewLayout l1 = SelfTestLayout(c, 1, 10, 10);
  check(l0.topHeader.height >= 1 && l0.tabs.size() == 2 && l0.tabs[0].y >= l0.topHeader.y + l0.topHeader.height,
        "top header above tabs");
  check(l0.topHeader.y == l1.topHeader.y && l0.topHeader.height == l1.topHeader.height &&
            l0.body.y + l0.body.height <= kClientHeight,
        "top header same on every tab");

  if (failed == 0) *report += "[VersionDialog] selftest ok\n";
  return failed;
}

}  // namespace torvex::verdlg
