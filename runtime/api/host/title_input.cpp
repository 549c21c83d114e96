// The title's pointer input: hover, press and click on its buttons.
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/media/audio_movie_stand_in.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

void PlayTitleSound(const std::string& name) {
  if (!name.empty()) PlaySysSe(name);
}

bool Inside(const TitleRect& r, int x, int y) {
  return !r.Empty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

int TitleButtonAt(int x, int y) {
  const TitleState& t = GetTitleState();
  for (bool front : {true, false}) {
    for (std::size_t i = t.buttons.size(); i-- > 0;) {
      const TitleButtonSpec& b = t.buttons[i];
      if (b.front != front || !b.enabled || i >= t.hitRects.size()) continue;
      if (Inside(t.hitRects[i], x, y)) return static_cast<int>(i);
    }
  }
  return -1;
}

void TitlePointerMoved(int x, int y, bool inside) {
  TitleState& t = GetTitleState();
  if (!t.showing || IsScreenShowing()) return;  // a screen over the title takes the pointer
  const int hover = inside ? TitleButtonAt(x, y) : -1;
  if (hover == t.hoverIndex) return;
  t.hoverIndex = hover;
  if (hover >= 0) PlayTitleSound(t.hoverSound);
  RebuildSystemUiSprites();
}

void TitleMouseButton(int x, int y, int button, bool down) {
  TitleState& t = GetTitleState();
  if (!t.showing || IsScreenShowing()) return;
  if (button == 2) {
    if (down) return;
    PlayTitleSound(t.cancelSound);
    UserOperationScope player;
    DeliverTitleAction("title.cancel");
    return;
  }
  if (button != 1) return;
  const int at = TitleButtonAt(x, y);
  if (down) {
    t.pressedIndex = at;
    RebuildSystemUiSprites();
    return;
  }
  const int pressed = t.pressedIndex;
  t.pressedIndex = -1;
  RebuildSystemUiSprites();
  if (at < 0 || at != pressed) return;
  PlayTitleSound(t.clickSound);
  const std::string action = t.buttons[static_cast<std::size_t>(at)].actionId;
  // The player's click: settings the action changes are the player's own.
  UserOperationScope player;
  DeliverTitleAction(action);
}

}  // namespace torvex
