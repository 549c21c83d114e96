// The shoot-'em-up benchmarks' stage: a player that cannot run out of
// lives and `enemies` foes that cannot die, scattered over the playfield
// (asked for; the world keeps what its cap allows).
#pragma once

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/action_world.h"

namespace torvex_bench {

inline void ShooterBenchStage(torvex::ActionWorld2D& world, int enemies) {
  world.Reset();
  torvex::ActionWorld2D::ActorType foe;
  foe.name = "foe";
  foe.hp = 1000000000;
  foe.radius = 12;
  world.DefineEnemy(foe);
  torvex::BulletType2D ball;
  ball.name = "ball";
  ball.life = 0;
  world.DefineBullet(ball);
  world.SetPlayer({});
  world.SetLives(1000000);
  torvex::Pcg32 rng;
  for (int i = 0; i < enemies; ++i) {
    world.Spawn("foe", 40 + rng.NextUniform() * 1200, 40 + rng.NextUniform() * 400, "");
  }
}

}  // namespace torvex_bench
