/*
 * Works from the outside in: headers and tabs push the content down from the top, the OK button
 * pushes it up from the bottom, and the body takes what is left. Scroll bars come last, because
 * their presence changes the wrap width and so the content size that decides them. The row cutter
 * and the thumb function work apart from the layout, and no state is kept between calls.
 */
#include "runtime/dialogs/version/version_view_layout.h"

#include <algorithm>

#include "runtime/dialogs/version/version_report.h"

namespace torvex {

std::int32_t ScaleViewPixels(std::int32_t v, float scale) {
  return static_cast<std::int32_t>(static_cast<float>(v) * scale + 0.5f);
}

void ComputeVersionViewLayout(VersionViewLayout* layout, const VersionDialogModel& model, int activeTab, int W,
                              int H, float s, const VersionMeasureText& measureText,
                              const VersionMeasureContent& measureContent) {
  const VersionDialogStyle& st = model.style;
  auto px = [s](std::int32_t v) { return ScaleViewPixels(v, s); };
  *layout = VersionViewLayout();
  const int tabs = static_cast<int>(model.tabs.size());
  const int m = px(st.margin);
  const int ui = px(st.uiFontSize);
  const int tb = tabs >= 2 ? ui + px(12) : 0;
  const int ic = st.icon ? px(st.iconSize) : 0;
  int y = m;

  if (model.hasTopHeader) {
    const int th = std::max(ic, px(4) + px(st.headSize) + ui + px(6));
    layout->topHeader = {m + px(4), m, W - 2 * m - px(8), th};
    layout->topHeaderIcon = {m + px(4), m + (th - ic) / 2, ic, ic};
    y = m + th + px(8);
  }
  if (tabs >= 2) {
    int x = m;
    const int gap = static_cast<int>(2.0f * s + 0.5f);
    for (const VersionDialogTab& tab : model.tabs) {
      const int w = std::max(measureText(tab.name, ui) + px(20), px(48));
      layout->tabs.push_back({x, y, w, tb});
      x += w + gap;
    }
  }
  layout->tabBar = {m, y, W - 2 * m, tb};

  int bw = 0, bh = 0;
  if (!st.okLabel.empty()) {
    bw = std::max(px(88), measureText(st.okLabel, ui) + px(28));
    bh = ui + px(14);
  }
  layout->okButton = {W - bw - m, H - bh - m, bw, bh};

  // With tabs, the content starts one pixel higher, so its top pixel row is also the bottom row of
  // the tab bar.
  const int ct = y + tb - (tabs >= 2 ? 1 : 0);
  const int cb = st.okLabel.empty() ? H - m : H - bh - m - px(8);
  layout->content = {m, ct, W - 2 * m, cb - ct};

  int bt = 0;
  if (activeTab >= 0 && activeTab < tabs && model.tabs[static_cast<std::size_t>(activeTab)].hasHeader) {
    const int hh = std::max(ic, px(6) + px(st.headSize) + ui + px(4));
    layout->header = {m + px(6), ct + px(6), W - 2 * m - px(12), hh};
    layout->headerIcon = {m + px(6), ct + px(6) + (hh - ic) / 2, ic, ic};
    bt = ct + 2 * px(6) + hh;
  } else {
    layout->header = {m, ct + px(6), 0, 0};
    bt = ct + px(6);
  }
  ViewRect& body = layout->body;
  body = {m + px(6), bt, std::max(W - 2 * m - px(12), 1), std::max(cb - px(6) - bt, 1)};
  layout->lineHeight = std::max(px(st.lineSpacing) + px(st.fontSize), 1);

  const int bar = px(st.scrollSize), pad = px(st.padding), ind = px(st.indent);
  bool v = false, h = false;
  // A bar takes room from the viewport, which can rewrap the text or call for the other bar, so
  // both needs are worked out again until they repeat. With a body 200 high and padding 4, content
  // 300 high exceeds 192 and sets v; the next pass measures at the narrower wrap width. The limit
  // of three passes ends the loop if the answers keep flipping.
  for (int pass = 0; pass < 3; ++pass) {
    const int iw = body.width - (v ? bar : 0) - 2 * pad;
    const int wrap = std::max(iw - ind, 1);
    int cw = 0, ch = 0;
    measureContent(wrap, &cw, &ch);
    const bool need_v = st.vscroll && ch > body.height - (h ? bar : 0) - 2 * pad;
    const bool need_h = st.hscroll && ind + cw > iw;
    if (need_v == v && need_h == h) break;
    v = need_v;
    h = need_h;
  }
  layout->textOriginX = body.x + pad;
  layout->textOriginY = body.y + pad;
  layout->viewportWidth = std::max(body.width - (v ? bar : 0) - 2 * pad, 1);
  layout->viewportHeight = std::max(body.height - (h ? bar : 0) - 2 * pad, 1);
  if (v) layout->vscroll = {body.x + body.width - bar - 1, body.y + 1, bar, body.height - (h ? bar : 0) - 2};
  if (h) layout->hscroll = {body.x + 1, body.y + body.height - bar - 1, body.width - (v ? bar : 0) - 2, bar};
  layout->linesPerPage = std::max(layout->viewportHeight / layout->lineHeight, 1);
  if (st.resizable) layout->sizeGrip = {W - px(16), H - px(16), px(16), px(16)};
}

ViewRect ComputeScrollThumb(const ViewRect& track, bool vertical, std::int64_t page, std::int64_t total,
                            std::int64_t position) {
  if (track.width <= 0 || track.height <= 0 || page >= total || total <= 0) return {};
  const std::int64_t length = vertical ? track.height : track.width;
  std::int64_t t = page * length / total;
  // At least 18 pixels long, or the whole track when that is shorter.
  t = std::max(t, std::min<std::int64_t>(length, 18));
  // Spreads the scroll range over the track the thumb leaves free. Page 20 of 100 in a 200-pixel
  // track gives t = 40; position 40 gives o = 40 * 160 / 80 = 80, and the last position, 80, gives
  // 160, where the thumb meets the end.
  const std::int64_t o = total - page <= 0 ? 0 : position * (length - t) / (total - page);
  if (vertical)
    return {track.x + 2, static_cast<std::int32_t>(track.y + o), track.width - 4, static_cast<std::int32_t>(t)};
  return {static_cast<std::int32_t>(track.x + o), track.y + 2, static_cast<std::int32_t>(t), track.height - 4};
}

void WrapLineRows(std::size_t lineIndex, std::u16string_view line, int wrapWidth, const VersionFitText& fit,
                  std::vector<TextRow>* rows) {
  const std::size_t length = line.size();
  // An empty line still takes one row, so it keeps its place in the text.
  if (length == 0) {
    rows->push_back({lineIndex, 0, 0});
    return;
  }
  std::size_t start = 0;
  while (start < length) {
    // A row takes at least one unit even when nothing fits, so the loop always advances.
    std::size_t n = std::max<std::size_t>(fit(line.substr(start), std::max(wrapWidth, 1)), 1);
    n = std::min(n, length - start);
    if (start + n < length) {
      const char16_t last = line[start + n - 1];
      if (n > 1 && last >= 0xD800 && last <= 0xDBFF) --n;
      // The unit just after the break is searched too, so a space there ends this row: "hello
      // world" with five units fitting gives n = 6, and the next row starts at the w.
      const std::size_t from = std::min(length - 1, start + n);
      const std::size_t space = line.substr(0, from + 1).rfind(u' ');
      if (space != std::u16string_view::npos && space > start && start + n - space < 24) n = space - start + 1;
    }
    rows->push_back({lineIndex, start, n});
    start += n;
  }
}

}  // namespace torvex
