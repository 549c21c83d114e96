// The host's side of the debug overlay: once a frame while the overlay is
// shown, what the current mode looks like to the author.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/genre_host_glue.h"
#include "runtime/game2d/tools/host_debug_view.h"
#include "runtime/game2d/worlds/tile_collision_view.h"

namespace torvex {
namespace {

// Caps only the faint outlines of objects that cannot be touched. Touchable objects are outlined
// past it, and an object with no drawn rectangle uses up none of it.
constexpr std::int32_t kDebugViewMaxGreyObjects = 1500;

// Beyond this many actors the shoot-'em-up labels would cover the field.
constexpr std::size_t kDebugViewMaxLabelledActors = 64;

// The status lines the genres and the glue return, in order.
void DebugViewAddLines(Game2DDebugOverlay& overlay, const std::vector<std::string>& lines) {
  // Runs once the mode has finished collecting, so these lines land below the mode and camera
  // lines and above the pointer line.
  for (const std::string& line : lines) overlay.AddStatusLine(line);
}

// Takes a rectangle in world units. The corner goes through the camera, but the size is only
// scaled, since mapping it as a point would add the camera's offset to it. A box 32 wide at zoom 2
// comes out 64 wide on screen.
void DebugViewWorldRect(IGame2DDebugShapeSink& sink, const DebugCamera& camera, float x, float y, float w, float h,
                        std::uint32_t colour, float alpha) {
  sink.RectOutline(camera.ScreenX(x), camera.ScreenY(y), w * camera.Zoom(), h * camera.Zoom(), colour, alpha);
}

// The platform world: its active area, moving platforms, event areas and
// actors (each box standing on its position), and a line of counts.
void DebugViewPlatformWorld(IGame2DDebugShapeSink& sink, const DebugCamera& camera, const PlatformWorld2D& world,
                            std::vector<std::string>* lines) {
  const CameraRect2D area = world.ActiveArea();
  DebugViewWorldRect(sink, camera, area.x, area.y, area.w, area.h, 0xFFFF40, 0.9f);
  for (const MovingPlatform& platform : world.platforms) {
    DebugViewWorldRect(sink, camera, platform.x, platform.y, platform.def.width, platform.def.height, 0xC080FF, 1);
  }
  for (const PlatformZone& zone : world.zones) DebugViewWorldRect(sink, camera, zone.x, zone.y, zone.w, zone.h, 0x4090FF, 1);
  std::int32_t shown = 0, asleep = 0;
  for (const PlatformActor& actor : world.actors) {
    // Dead actors stay out of both the picture and the counts.
    if (!actor.alive) continue;
    const PlatformBody& body = actor.body;
    // Any one of the three is enough to count as asleep. Such an actor is drawn grey and fainter
    // but still belongs to the first number, so ten living actors with four asleep read as 10 and
    // 4.
    const bool sleeping = actor.dormant || !actor.inPlay || !actor.enabled;
    // Red is what remains for every kind not picked out below.
    std::uint32_t colour = 0xFF4040;
    if (actor.kind == kPlatformActorPlayer) colour = 0x40FF40;
    if (actor.kind == kPlatformActorItem) colour = 0xFFD040;
    if (actor.kind == kPlatformActorNpc) colour = 0x40D0FF;
    // The position is the middle of the bottom edge, so the corner is half a width left and a full
    // height up. A 20 by 40 body at 100,200 gives a box starting at 90,160.
    DebugViewWorldRect(sink, camera, body.x - body.width / 2, body.y - body.height, body.width, body.height,
                       sleeping ? 0x909090 : colour, sleeping ? 0.6f : 1.0f);
    ++shown;
    if (sleeping) ++asleep;
  }
  char line[220];
  std::snprintf(line, sizeof line, "物 %d（眠る %d）・弾 %d・点 %d・HP %d/%d・残機 %d", shown, asleep,
                static_cast<int>(world.bullets.AliveCount()), static_cast<int>(world.score),
                static_cast<int>(world.PlayerHp()), static_cast<int>(world.PlayerMaxHp()),
                static_cast<int>(world.lives));
  lines->emplace_back(line);
}

// The shoot-'em-up world: its play field, each actor's and bullet's hit
// circle (actors labelled while there are few), and a line of counts.
void DebugViewShmupWorld(IGame2DDebugShapeSink& sink, const DebugCamera& camera, const ActionWorld2D& world,
                         std::vector<std::string>* lines) {
  DebugViewWorldRect(sink, camera, world.playfield.x, world.playfield.y, world.playfield.w, world.playfield.h,
                     0xFFFFFF, 0.6f);
  const float zoom = camera.Zoom();
  // Compares the size of the whole list, dead and inactive actors included, so the choice is made
  // once for the frame. With 64 entries labels are drawn, with 65 none are.
  const bool labelled = world.actors.size() <= kDebugViewMaxLabelledActors;
  std::int32_t circled = 0;
  for (const ActionWorld2D::Actor& actor : world.actors) {
    if (!actor.alive || !actor.active) continue;
    std::uint32_t colour = 0x40D0FF;
    if (actor.kind == kActionPlayer) colour = 0x40FF40;
    if (actor.kind == kActionEnemy) colour = 0xFF4040;
    if (actor.kind == kActionItem) colour = 0xFFD040;
    const float sx = camera.ScreenX(actor.x), sy = camera.ScreenY(actor.y);
    sink.Circle(sx, sy, actor.radius * zoom, colour, 1);
    if (labelled) {
      const std::string label = "#" + std::to_string(actor.id) + " hp " + std::to_string(actor.hp);
      // Starts two pixels right of the circle's edge and six above its centre. For a centre at
      // 100,50, radius 8 and zoom 2, that is 118,44.
      sink.Text(sx + actor.radius * zoom + 2, sy - 6, label.c_str(), colour);
    }
    ++circled;
  }
  const BulletPool2D& bullets = world.bullets;
  // Live bullets need not be contiguous, so the walk goes up to the high water mark and skips the
  // free slots in between.
  for (std::int32_t slot = 0; slot < bullets.HighWaterMark(); ++slot) {
    if (!bullets.IsAlive(slot)) continue;
    const BulletPoint2D at = bullets.PositionOf(slot);
    sink.Circle(camera.ScreenX(at.x), camera.ScreenY(at.y), bullets.RadiusOf(slot) * zoom,
                bullets.TeamOf(slot) == 1 ? 0x60E0FF : 0xFF60FF, 0.9f);
  }
  char line[220];
  // The first number is the circles drawn for actors, while the bullet count comes from the pool
  // and not from the loop above.
  std::snprintf(line, sizeof line, "物 %d・弾 %d・点 %d・残機 %d・ボム %d", circled,
                static_cast<int>(bullets.AliveCount()), static_cast<int>(world.score), static_cast<int>(world.lives),
                static_cast<int>(world.bombs));
  lines->emplace_back(line);
}

}  // namespace

// Begins the overlay's frame before anything is added to it. One camera serves every shape, so
// outlines and the pointer's world position agree. The mode's branch draws its shapes at once but
// gathers its text in a list, which is added after the switch.
void Game2DHost::DescribeForDebug() {
  Impl& s = *m_impl;
  Game2DDebugOverlay& overlay = s.overlay;
  overlay.BeginFrame(s.width, s.height);
  // The camera this frame's picture is drawn through, as a tap sees it.
  const DebugCamera camera = s.PictureCamera(s.DrawAlpha());

  char line[220];
  const float speed = CurrentScale(s.timeControl);
  std::snprintf(line, sizeof line, "2D のモード %s %dx%d・%d/秒・速さ %.2f%s", Game2DModeName(s.mode), s.width,
                s.height, s.clock.rate, static_cast<double>(speed), IsUiBusy() ? "・ウィンドウの間" : "");
  overlay.AddStatusLine(line);
  std::snprintf(line, sizeof line, "カメラ %.0f,%.0f ×%.2f", static_cast<double>(camera.x),
                static_cast<double>(camera.y), static_cast<double>(s.zoom));
  overlay.AddStatusLine(line);

  const PointerSample2D& pointer = s.pointer.lastSample;
  const float px = pointer.x, py = pointer.y;
  const bool held = pointer.down;
  std::vector<std::string> lines;
  switch (s.mode) {
    case kGame2DPlatform: {
      // Without a loaded map only the tile grid is left out; the world's boxes and counts still
      // follow.
      if (s.platformHost.mapLoaded) {
        // Lives only in this block and is captured by reference below, so the cell callback must
        // not be kept after the grid call returns.
        TileCollisionView view;
        view.Bind(&s.platformHost.map);
        DrawTileGridOverlay(
            overlay, camera, px, py, static_cast<float>(view.TileWidth()), static_cast<float>(view.TileHeight()),
            view.Width(), view.Height(),
            [&view](std::int32_t column, std::int32_t row) -> std::uint32_t { return view.CellAt(column, row); },
            &lines);
      }
      DebugViewPlatformWorld(overlay, camera, s.platformHost.world, &lines);
      break;
    }
    case kGame2DRpg: DescribeRpgForDebug(camera, px, py, overlay, &lines); break;
    case kGame2DTactics: DescribeTacticsForDebug(camera, px, py, overlay, &lines); break;
    case kGame2DFree: {
      // The outlines are the rectangles the objects are drawn in, and the
      // object under the pointer is the one a tap there would touch.
      std::int32_t touchable = 0, grey = 0;
      const float wx = camera.WorldX(px), wy = camera.WorldY(py);
      // Null when no object is under the pointer, hence the checks before its outline and its
      // name.
      const FreeObject* under = s.objects.Find(s.objects.HitTest(wx, wy));
      // Returns false without drawing when the object has no rectangle, which keeps the counts to
      // outlines really drawn. The growth is in screen pixels, added after zooming: a width of 40
      // at zoom 2 with a growth of 2 becomes 84.
      const auto outline = [&camera, &overlay](const FreeObject& object, float grow, std::uint32_t colour,
                                               float alpha) {
        float left = 0, top = 0, w = 0, h = 0;
        if (!object.DrawnRect(&left, &top, &w, &h)) return false;
        overlay.RectOutline(camera.ScreenX(left) - grow, camera.ScreenY(top) - grow, w * camera.Zoom() + 2 * grow,
                            h * camera.Zoom() + 2 * grow, colour, alpha);
        return true;
      };
      for (const FreeObject* object : s.objects.VisibleObjects()) {
        if (object->hit) {
          if (outline(*object, 0, 0x40FF40, 1)) ++touchable;
        } else if (grey < kDebugViewMaxGreyObjects && outline(*object, 0, 0xA0A0A0, 0.35f)) {
          ++grey;
        }
      }
      // Two pixels wider on each side, so it does not cover the object's own green or grey
      // outline.
      if (under != nullptr) outline(*under, 2, 0xFFFF00, 1);
      std::snprintf(line, sizeof line, "物 %d（押せる %d）・tween %d・点 %d", s.objects.Count(), touchable, static_cast<int>(s.objects.TweenCount()), s.objects.Score());
      lines.emplace_back(line);
      if (under != nullptr) lines.push_back("指の下: " + under->name);
      // The pointer may be null, and then only the free objects are described.
      if (IGame2DGenreSteps* genres = s.genreSteps) {
        Game2DGenreDebugView view;
        view.x = wx;
        view.y = wy;
        // The screen position of the world's origin; with the zoom it lets a genre place its own
        // world coordinates.
        view.originX = camera.ScreenX(0);
        view.originY = camera.ScreenY(0);
        view.zoom = camera.Zoom();
        view.width = s.width;
        view.height = s.height;
        view.paused = overlay.IsPaused();
        const auto draw = [&](Game2DGenreKind genre, std::vector<std::string>* second) {
          genres->DebugDraw(genre, view, &overlay, &lines, second);
        };
        // Either genre being active runs both calls. The puzzle's second list is held apart so
        // that it follows the puzzle's main lines and precedes those of the cards.
        if (genres->IsActive(Game2DGenreKind::kPuzzle) || genres->IsActive(Game2DGenreKind::kCards)) {
          std::vector<std::string> second;
          draw(Game2DGenreKind::kPuzzle, &second);
          lines.insert(lines.end(), second.begin(), second.end());
          draw(Game2DGenreKind::kCards, nullptr);
        }
        if (genres->IsActive(Game2DGenreKind::kDefense)) draw(Game2DGenreKind::kDefense, nullptr);
        if (genres->IsActive(Game2DGenreKind::kDungeon)) draw(Game2DGenreKind::kDungeon, nullptr);
        if (genres->IsActive(Game2DGenreKind::kRhythm)) draw(Game2DGenreKind::kRhythm, nullptr);
        // Asked through its HUD being shown, unlike the other genres, which are asked whether they
        // are active.
        if (genres->HudShown(Game2DGenreKind::kExplore)) draw(Game2DGenreKind::kExplore, nullptr);
        if (genres->IsActive(Game2DGenreKind::kIdle)) draw(Game2DGenreKind::kIdle, nullptr);
        if (genres->IsActive(Game2DGenreKind::kPhysics2D)) draw(Game2DGenreKind::kPhysics2D, nullptr);
      }
      break;
    }
    // Every mode without a case of its own is described from this world.
    default: DebugViewShmupWorld(overlay, camera, s.shmupWorld, &lines); break;
  }
  DebugViewAddLines(overlay, lines);

  // With nothing held and the mouse outside there is no marker, yet the line below still reports
  // the last sample.
  if (held || s.rawInput.mouseInside != 0) overlay.CrossMarker(px, py, 10, held ? 0xFFFF00 : 0xC0C0C0);
  std::snprintf(line, sizeof line, "指 %.0f,%.0f %s %.2f 秒・本数 %d", static_cast<double>(px),
                static_cast<double>(py), held ? "押す" : "離す", static_cast<double>(s.pointer.recognizer.holdTime),
                static_cast<int>(pointer.touchCount));
  overlay.AddStatusLine(line);
}

}  // namespace torvex
