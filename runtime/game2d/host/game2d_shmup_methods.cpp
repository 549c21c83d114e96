// The Game2D methods of the action modes' vocabulary and play: bullet
// types, bursts, shot patterns, movement programs, enemy and item types,
// spawning, power levels, item effects, the player's counters, the HUD,
// the camera and the background layers. Most serve both action worlds:
// the platform mode's world in the platform mode, the shoot-'em-up world
// in every other (also with no game open); the power, bomb and schedule
// methods only the shoot-'em-up world.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_table_rows.h"
#include "runtime/game2d/worlds/actor_words.h"
#include "runtime/game2d/worlds/game2d_hud.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {
namespace {

using ShmupValue = Game2DScriptBinding::Value;
using ShmupArgs = std::vector<ShmupValue>;
using Game2DScriptBinding::ArgBool;
using Game2DScriptBinding::ArgInt;
using Game2DScriptBinding::ArgNumber;
using Game2DScriptBinding::ArgString;

// These small accessors look up the host, its mode and its worlds afresh at each use, and nothing
// changeable is kept here between calls. A mode change therefore decides the target world of the
// very next method call.
Game2DHost& ShmupHost() { return Game2DHost::Instance(); }
bool ShmupPlatformMode() { return ShmupHost().Mode() == kGame2DPlatform; }
ActionWorld2D& ShmupWorldOf() { return ShmupHost().ShmupWorld(); }
// The platform world is a member of the host's platform part, while the shoot-'em-up world comes
// from the host directly. Both come back as references, so methods change the live world and not a
// copy.
PlatformWorld2D& ShmupPlatformWorld() { return ShmupHost().PlatformHost().world; }
float ShmupFloat(const ShmupArgs& args, std::size_t i, double fallback) {
  return static_cast<float>(ArgNumber(args, i, fallback));
}

// The name of argument 0, else the log line and the answer false.
bool RequireName(const std::string& fullName, const ShmupArgs& args, std::string* name, ShmupValue& out) {
  *name = ArgString(args, 0, "");
  // On true, `out` is untouched and the caller goes on. On false, `out` already holds the script's
  // answer and the caller returns true: a method's own bool is not the value the script receives.
  if (!name->empty()) return true;
  Game2DScriptBinding::Log(fullName, "名前が要ります");
  out.SetBool(false);
  return false;
}

// The sprite of argument i; a text that finds none is logged when `log`.
std::int32_t ResolveFrameArg(const std::string& fullName, const ShmupArgs& args, std::size_t i, bool log) {
  // Frame 0 stands for no sprite. An omitted or empty argument gives 0 without a log line, since
  // leaving the picture out is allowed. A name that finds nothing also gives 0, and the definition
  // goes on without a picture.
  const std::string image = ArgString(args, i, "");
  const std::int32_t frame = ShmupHost().FindSheetFrame(image);
  if (frame == 0 && !image.empty() && log) Game2DScriptBinding::Log(fullName, "絵が見つかりません: " + image);
  return frame;
}

// Letters A-Z lowered, nothing else.
std::string ShmupLower(std::string text) {
  // Works byte by byte on plain ASCII and without the locale, so the bytes of multi-byte UTF-8
  // text stay as they are and the result is the same on every machine.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The platform mode's guard for a method of the shoot-'em-up world alone.
bool ShmupOnlyGuard(const std::string& fullName, ShmupValue& out) {
  // True means refused: the caller must return at once, because `out` has been handed to
  // ModeGuard. False leaves `out` alone. Callers ask before they touch the shoot-'em-up world, so
  // a call in the platform mode changes nothing there.
  if (!ShmupPlatformMode()) return false;
  Game2DScriptBinding::ModeGuard(fullName, false, out, false);
  return true;
}

// ---- definitions ----

bool Game2DDefineBulletMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  BulletType2D type;
  // The name is checked before the picture is looked up, so a nameless call logs the missing name
  // alone and defines nothing.
  if (!RequireName(fullName, args, &type.name, out)) return true;
  type.picture = static_cast<std::uint32_t>(ResolveFrameArg(fullName, args, 1, true));
  type.radius = ShmupFloat(args, 2, 4);
  // The blend can be given as the number 1 or as the word "add" in any letter case. Both give 1,
  // while another word, another number or no argument gives 0, with no log line.
  if (args.size() > 3 && ArgInt(args, 3, 0) == 1) {
    type.blend = 1;
  } else {
    type.blend = ShmupLower(ArgString(args, 3, "")) == "add" ? 1 : 0;
  }
  // An unknown motion word becomes Straight without a log line. The numbers that follow are read
  // whatever the motion is, so each keeps its fixed argument position even when the chosen motion
  // has no use for it.
  const std::string motion = ShmupLower(ArgString(args, 4, "straight"));
  type.motion = motion == "accel"    ? BulletMotion2D::Accel
                : motion == "curve"  ? BulletMotion2D::Curve
                : motion == "homing" ? BulletMotion2D::Homing
                : motion == "wave"   ? BulletMotion2D::Wave
                                     : BulletMotion2D::Straight;
  type.accel = ShmupFloat(args, 5, 0);
  type.maxSpeed = ShmupFloat(args, 6, 0);
  type.turn = ShmupFloat(args, 7, 0);
  type.homingTurn = ShmupFloat(args, 8, 0);
  type.waveAmplitude = ShmupFloat(args, 9, 0);
  type.waveFrequency = ShmupFloat(args, 10, 0);
  type.life = ShmupFloat(args, 11, 10);
  type.damage = ArgInt(args, 12, 1);
  type.rotate = ArgBool(args, 13, true);
  // DefineBullet answers a number of which only the negative ones mean refusal. Testing for 0 or
  // more matters, as a plain truth test would turn an answer of 0 into a failure.
  if (ShmupPlatformMode()) return out.SetBool(ShmupPlatformWorld().DefineBullet(type) >= 0);
  return out.SetBool(ShmupWorldOf().DefineBullet(type) >= 0);
}

bool Game2DDefineBurstMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  const std::string name = ArgString(args, 0, "");
  BurstType2D burst;
  burst.count = ArgInt(args, 1, 16);
  burst.speedMin = ShmupFloat(args, 2, 60);
  burst.speedMax = ShmupFloat(args, 3, 240);
  burst.life = ShmupFloat(args, 4, 0.6);
  // Unlike the bullet's picture, one that is not found here is not logged; the burst is defined
  // with picture 0.
  burst.picture = static_cast<std::uint32_t>(ResolveFrameArg(fullName, args, 5, false));
  burst.additive = 1;
  if (args.size() > 6) {
    // Words and numbers are read apart so that a misspelt word can be reported. "Normal" gives 0
    // and "ADD" leaves 1, while "glow" is logged and also leaves the preset 1. As a number, 1
    // gives 1 and anything else, such as 0 or 2, gives 0.
    if (args[6].isString) {
      const std::string word = ShmupLower(args[6].text);
      if (word == "normal" || word == "alpha" || word == "0") {
        burst.additive = 0;
      } else if (word != "add" && word != "additive" && word != "1") {
        Game2DScriptBinding::Log(fullName, "重ね方が分かりません（normal か add）: " + args[6].text);
      }
    } else {
      burst.additive = ArgInt(args, 6, 1) == 1 ? 1 : 0;
    }
  }
  // NaN and infinity become 0, because converting them to an integer is undefined. The step
  // through a signed 64-bit value lets small negative numbers wrap: -1 becomes 0xFFFFFFFF and,
  // after the mask, white. 16711680 is 0xFF0000, pure red. The mask leaves the alpha to
  // PackRgbAlpha, which is given full opacity.
  if (args.size() >= 8) {
    const double rgb = ArgNumber(args, 7, 16777215);
    const std::uint32_t packed = std::isfinite(rgb) ? static_cast<std::uint32_t>(static_cast<std::int64_t>(rgb)) : 0;
    burst.colour = PackRgbAlpha(packed & 0xFFFFFFu, 1.0f);
  } else {
    burst.colour = 0xFFFFFFFFu;
  }
  burst.size = ShmupFloat(args, 8, 8);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().DefineBurst(name, burst);
  } else {
    ShmupWorldOf().DefineBurst(name, burst);
  }
  // The host is told the name in both modes, and only after the world has received the burst.
  ShmupHost().NoteBurstDefined(name);
  return out.SetBool(true);
}

bool Game2DDefinePatternMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  ShotPattern2D pattern;
  if (!RequireName(fullName, args, &pattern.name, out)) return true;
  // "aimed" and every unknown word give mode 0; nway, ring, spiral, random and fan give 1 to 5. A
  // misspelt kind therefore defines an aimed pattern and is not logged.
  const std::string kind = ShmupLower(ArgString(args, 1, "aimed"));
  pattern.mode = kind == "nway" ? 1 : kind == "ring" ? 2 : kind == "spiral" ? 3 : kind == "random" ? 4
               : kind == "fan"  ? 5
                                : 0;
  pattern.bulletType = ArgString(args, 2, "");
  // A pattern has at least one shot: a count of 0 or -3 becomes 1. The other numbers are passed on
  // as given.
  pattern.count = std::max(1, ArgInt(args, 3, 1));
  pattern.spread = ShmupFloat(args, 4, 0);
  pattern.speed = ShmupFloat(args, 5, 200);
  pattern.interval = ShmupFloat(args, 6, 1);
  pattern.limit = ArgInt(args, 7, 0);
  pattern.angle = ShmupFloat(args, 8, 90);
  pattern.spin = ShmupFloat(args, 9, 0);
  pattern.speedStep = ShmupFloat(args, 10, 0);
  pattern.delay = ShmupFloat(args, 11, 0);
  pattern.layers = ArgInt(args, 12, 3);
  if (ShmupPlatformMode()) return out.SetBool(ShmupPlatformWorld().DefinePattern(pattern) >= 0);
  return out.SetBool(ShmupWorldOf().DefinePattern(pattern) >= 0);
}

bool Game2DDefineMoveMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  // The movement program is rebuilt as the section text that LoadMoves reads, with semicolons
  // standing for line breaks so that a script can pass it in one string. Name "dive" with body
  // "a;b" becomes the header [move dive], then a, then b, each on its own line. A semicolon can
  // therefore not be part of a step.
  std::string body = ArgString(args, 1, "");
  for (char& c : body) {
    if (c == ';') c = '\n';
  }
  const std::string text = "[move " + ArgString(args, 0, "") + "]\n" + body + "\n";
  std::string error;
  // Both loaders fill the same error text, one through a reference and the other through a
  // pointer. It is logged only when loading fails.
  const bool loaded = ShmupPlatformMode() ? ShmupPlatformWorld().LoadMoves(text, error)
                                          : ShmupWorldOf().LoadMoves(text, &error);
  if (!loaded) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(loaded);
}

// Width and height of a platform object of radius r: 2r, or 1 when 2r is
// not above 1.
void ShmupPlatformSize(float radius, PlatformObjectDef& type) {
  // Radius 8 gives a 16 by 16 box, and 0.5 gives 1 by 1. Negative and NaN radii also end at 1,
  // because the comparison is false for them, so no object gets an empty or undefined size.
  const float side = 2 * radius;
  type.width = type.height = side > 1 ? side : 1;
}

// Arguments 4 to 9 of defineEnemy, the same in both worlds' types
// (argument 8 is the drop chance, argument 10 the event word).
template <typename Type>
void ShmupEnemyFields(const ShmupArgs& args, Type& type) {
  // A template serves here because the two unrelated types spell these five fields alike. The drop
  // chance is left to the callers, since its field is dropRate in one type and dropChance in the
  // other.
  type.move = ArgString(args, 4, "");
  type.score = ArgInt(args, 5, 0);
  type.shot = ArgString(args, 6, "");
  type.drop = ArgString(args, 7, "");
  type.returns = ArgBool(args, 9, false);
}

bool Game2DDefineEnemyMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  std::string name;
  if (!RequireName(fullName, args, &name, out)) return true;
  if (ShmupPlatformMode()) {
    PlatformObjectDef type;
    type.name = name;
    type.kind = kPlatformActorEnemy;
    type.sprite = ResolveFrameArg(fullName, args, 1, true);
    ShmupPlatformSize(ShmupFloat(args, 2, 8), type);
    // The type's own starting value is the fallback, so an omitted argument keeps the platform
    // default; the shoot-'em-up branch falls back to 1 instead.
    type.hp = ArgInt(args, 3, type.hp);
    ShmupEnemyFields(args, type);
    type.dropRate = NormaliseDropRate(ShmupFloat(args, 8, 0));
    type.event = ArgString(args, 10, "");
    // Naming a movement program makes the enemy a flyer and switches its gravity off. Without one,
    // both fields keep the type's defaults.
    if (!type.move.empty()) {
      type.behavior = kEnemyFly;
      type.gravity = false;
    }
    return out.SetBool(ShmupPlatformWorld().DefineObjectType(type) >= 0);
  }
  ActionWorld2D::ActorType type;
  type.name = name;
  type.kind = kActionEnemy;
  type.sprite = ResolveFrameArg(fullName, args, 1, true);
  type.radius = ShmupFloat(args, 2, 12);
  type.hp = ArgInt(args, 3, 1);
  ShmupEnemyFields(args, type);
  type.dropChance = NormaliseDropRate(ShmupFloat(args, 8, 0));
  type.tag = ArgString(args, 10, "");
  // Argument 11 is read for the shoot-'em-up world alone. DrawShmupWorld looks at this flag to
  // decide which living, active actors get a boss bar.
  type.boss = ArgBool(args, 11, false);
  return out.SetBool(ShmupWorldOf().DefineEnemy(type) >= 0);
}

bool Game2DDefineItemMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  std::string name;
  if (!RequireName(fullName, args, &name, out)) return true;
  if (ShmupPlatformMode()) {
    PlatformObjectDef type;
    type.name = name;
    type.kind = kPlatformActorItem;
    type.sprite = ResolveFrameArg(fullName, args, 1, false);
    ShmupPlatformSize(ShmupFloat(args, 2, 8), type);
    type.score = ArgInt(args, 3, 0);
    type.event = ArgString(args, 4, "");
    // Platform items are defined without gravity, and a picture that is not found is not logged in
    // either mode.
    type.gravity = false;
    return out.SetBool(ShmupPlatformWorld().DefineObjectType(type) >= 0);
  }
  // Items share the actor types with the enemies and go in through the same DefineEnemy; the kind
  // is what tells them apart.
  ActionWorld2D::ActorType type;
  type.name = name;
  type.kind = kActionItem;
  type.sprite = ResolveFrameArg(fullName, args, 1, false);
  type.radius = ShmupFloat(args, 2, 12);
  type.score = ArgInt(args, 3, 0);
  type.tag = ArgString(args, 4, "");
  type.hp = 1;
  return out.SetBool(ShmupWorldOf().DefineEnemy(type) >= 0);
}

bool Game2DSpawnMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  const std::string type = ArgString(args, 0, "");
  const float x = ShmupFloat(args, 1, 0), y = ShmupFloat(args, 2, 0);
  if (ShmupPlatformMode()) {
    // Argument 3 depends on the mode. Here it is the facing: "left", "LEFT" and "-1" give -1, and
    // everything else, unknown words included, gives 1. In the shoot-'em-up world it is a text
    // handed to Spawn unchanged.
    const std::string facing = ShmupLower(ArgString(args, 3, "right"));
    const std::int32_t side = facing == "left" || facing == "-1" ? -1 : 1;
    const std::int32_t id = ShmupPlatformWorld().Spawn(type, x, y, side);
    ShmupHost().ReportRefusedSpawns();
    return out.SetNumber(id);
  }
  ActionWorld2D& world = ShmupWorldOf();
  const std::int32_t id = world.Spawn(type, x, y, ArgString(args, 3, ""));
  // An id of 0 alone does not prove the type unknown, so the type is looked up as well. A spawn
  // that fails for another reason does not get this line; ReportRefusedSpawns runs after Spawn in
  // both modes.
  if (id == 0 && world.FindActorType(type) < 0) ShmupHost().LogOnce(fullName + ": 知らない型です（出てきません）: " + type);
  ShmupHost().ReportRefusedSpawns();
  return out.SetNumber(id);
}

bool Game2DKillMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  // The script gets true whatever KillById finds, so the answer does not tell whether an actor had
  // that id. Without a second argument no award is asked for.
  const std::int32_t id = ArgInt(args, 0, 0);
  const bool award = ArgBool(args, 1, false);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().KillById(id, award);
  } else {
    ShmupWorldOf().KillById(id, award);
  }
  return out.SetBool(true);
}

bool Game2DSetTimelineTimeMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().timetable.Seek(ShmupFloat(args, 0, 0));
  return out.SetBool(true);
}

bool Game2DAddPowerLevelMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().AddPowerLevel(ArgInt(args, 0, 0), ArgString(args, 1, ""), ArgString(args, 2, ""));
  return out.SetBool(true);
}

bool Game2DClearPowerLevelsMethod(const std::string& fullName, const ShmupArgs& /*args*/, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().ClearPowerLevels();
  return out.SetBool(true);
}

bool Game2DSetItemEffectMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  const std::string item = ArgString(args, 0, "");
  // Omitted numbers are 0. The order of the three must stay the same in both branches: one world
  // takes them singly, the other packed in an ItemEffect.
  const std::int32_t a = ArgInt(args, 1, 0), b = ArgInt(args, 2, 0), c = ArgInt(args, 3, 0);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().SetItemEffect(item, a, b, c);
  } else {
    ShmupWorldOf().SetItemEffect(item, ActionWorld2D::ItemEffect{a, b, c});
  }
  return out.SetBool(true);
}

bool Game2DSetPowerMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().SetPower(ArgInt(args, 0, 0));
  return out.SetBool(true);
}

bool Game2DPowerMethod(const std::string& fullName, const ShmupArgs& /*args*/, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  return out.SetNumber(ShmupWorldOf().power);
}

bool Game2DPowerLevelMethod(const std::string& fullName, const ShmupArgs& /*args*/, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  // The world works this out when asked, whereas the power method above reads a plain field.
  return out.SetNumber(ShmupWorldOf().PowerLevelIndex());
}

// ---- the player and its counters ----

bool Game2DSetPlayerMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ActionWorld2D::PlayerConfig config;
  config.sprite = ResolveFrameArg(fullName, args, 0, true);
  config.startX = ShmupFloat(args, 1, 640);
  config.startY = ShmupFloat(args, 2, 620);
  config.speed = ShmupFloat(args, 3, 300);
  config.hitRadius = ShmupFloat(args, 4, 3);
  config.shot = ArgString(args, 5, "");
  // The fallback is half the speed just read, so the speed must be set first. With no arguments
  // that is 300 and 150; with a speed of 400 and no slow speed it is 200.
  config.slowSpeed = ShmupFloat(args, 6, config.speed / 2);
  config.grazeRadius = ShmupFloat(args, 7, 24);
  config.respawnInvincible = ShmupFloat(args, 8, 2);
  return out.SetNumber(ShmupWorldOf().SetPlayer(config));
}

bool Game2DSetLivesMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  // Called without an argument this sets 3 lives, whereas setBombs without one sets 0 bombs.
  const std::int32_t lives = ArgInt(args, 0, 3);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().SetLives(lives);
  } else {
    ShmupWorldOf().SetLives(lives);
  }
  return out.SetBool(true);
}

bool Game2DLivesMethod(const std::string& /*fullName*/, const ShmupArgs& /*args*/, ShmupValue& out) {
  return out.SetNumber(ShmupPlatformMode() ? ShmupPlatformWorld().lives : ShmupWorldOf().lives);
}

bool Game2DSetBombsMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().SetBombs(ArgInt(args, 0, 0));
  return out.SetBool(true);
}

bool Game2DBombsMethod(const std::string& fullName, const ShmupArgs& /*args*/, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  return out.SetNumber(ShmupWorldOf().bombs);
}

bool Game2DSetInvincibleMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  const float seconds = ShmupFloat(args, 0, 0);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().SetInvincible(seconds);
  } else {
    ShmupWorldOf().SetPlayerInvincible(seconds);
  }
  return out.SetBool(true);
}

bool Game2DSetBombPowerMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  ShmupWorldOf().SetBombPower(ArgInt(args, 0, 10), ShmupFloat(args, 1, 3));
  return out.SetBool(true);
}

bool Game2DGrazeMethod(const std::string& fullName, const ShmupArgs& /*args*/, ShmupValue& out) {
  if (ShmupOnlyGuard(fullName, out)) return true;
  return out.SetNumber(ShmupWorldOf().graze);
}

bool Game2DPlayerIdMethod(const std::string& /*fullName*/, const ShmupArgs& /*args*/, ShmupValue& out) {
  return out.SetNumber(ShmupPlatformMode() ? ShmupPlatformWorld().playerId : ShmupWorldOf().playerId);
}

// The kind a counting word names: the platform world's numbering (npc 3,
// prop 4) or the shoot-'em-up world's (npc 4, prop 5).
std::int32_t ShmupCountedKind(const std::string& word, bool platform) {
  // The player is 0 in both numberings, so this test comes before they part. Later digits differ:
  // "3" is a trigger in the shoot-'em-up world but an npc in the platform world.
  if (word == "player" || word == "0") return 0;
  if (platform) {
    // The parsed kind counts only when ParseActorKind answers true; otherwise enemies are counted.
    std::int32_t kind = kPlatformActorEnemy;
    return ParseActorKind(word, kind) ? kind : kPlatformActorEnemy;
  }
  if (word == "item" || word == "2") return kActionItem;
  if (word == "trigger" || word == "3") return kActionTrigger;
  if (word == "npc" || word == "4") return kActionNpc;
  if (word == "prop" || word == "5") return kActionProp;
  // "enemy", "1" and unknown words all end here, so a misspelt word answers the number of enemies
  // and not 0.
  return kActionEnemy;
}

bool Game2DActorCountMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  // The mode is read once, so the numbering used for the kind and the world that is counted cannot
  // differ.
  const bool platform = ShmupPlatformMode();
  const std::int32_t kind = ShmupCountedKind(ShmupLower(ArgString(args, 0, "enemy")), platform);
  return out.SetNumber(platform ? ShmupPlatformWorld().ActorCount(kind) : ShmupWorldOf().CountActors(kind));
}

bool Game2DBulletCountMethod(const std::string& /*fullName*/, const ShmupArgs& /*args*/, ShmupValue& out) {
  return out.SetNumber(ShmupPlatformMode() ? ShmupPlatformWorld().bullets.AliveCount() : ShmupWorldOf().bullets.AliveCount());
}

bool Game2DSetAutoPilotMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  // The call is forwarded only while a game is open and its mode is the RPG. Otherwise it falls
  // through to the action worlds, where an omitted argument means on.
  if (ShmupHost().IsActive() && ShmupHost().Mode() == kGame2DRpg) {
    return Game2DScriptBinding::ForwardToRpg("setAutoPilot", fullName, args, out);
  }
  const bool on = ArgBool(args, 0, true);
  if (ShmupPlatformMode()) {
    ShmupPlatformWorld().autoPilot.enabled = on;
  } else {
    ShmupWorldOf().autoPilot.enabled = on;
  }
  return out.SetBool(true);
}

// ---- HUD ----

bool Game2DSetHudMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  std::vector<std::string> items;
  // Each argument may hold several names, so "score, lives" in one text and "score" and "lives" as
  // two arguments give the same list.
  for (const ShmupValue& arg : args) {
    const std::string text = arg.ToString();
    std::size_t start = 0;
    // The last piece ends at the text's size, which puts start one past it and ends the loop. For
    // "a, b" (size 4) start runs 0, 2, 5 and yields a and b. An empty text takes one pass and adds
    // nothing.
    while (start <= text.size()) {
      std::size_t end = text.find(',', start);
      if (end == std::string::npos) end = text.size();
      std::string piece = text.substr(start, end - start);
      // Only spaces are trimmed, not tabs. For a piece of spaces alone the search finds nothing
      // and the first erase removes it all; the second then erases from 0 of an empty string,
      // which is allowed, and the piece is dropped.
      piece.erase(0, piece.find_first_not_of(' '));
      piece.erase(piece.find_last_not_of(' ') + 1);
      if (!piece.empty()) items.push_back(piece);
      start = end + 1;
    }
  }
  ShmupHost().Hud().SetItems(std::move(items));
  return out.SetBool(true);
}

bool Game2DSetHudTextMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  HudTextEntry entry;
  entry.id = ArgString(args, 0, "");
  entry.text = ArgString(args, 1, "");
  entry.x = ShmupFloat(args, 2, 0);
  entry.y = ShmupFloat(args, 3, 0);
  // The size is kept to 6..200: 5 becomes 6 and 500 becomes 200. DrawModeHud later divides it by
  // the pixel scale and applies the lower bound of 6 again, so size 24 at scale 2 is drawn at 12.
  const std::int32_t size = std::min(ArgInt(args, 4, 24), 200);
  entry.size = size < 7 ? 6 : size;
  // NaN and infinity become 0 here too, but unlike a burst's colour the value is not masked to 24
  // bits.
  const double colour = ArgNumber(args, 5, 16777215);
  entry.colour = std::isfinite(colour) ? static_cast<std::int32_t>(static_cast<std::int64_t>(colour)) : 0;
  entry.seconds = ShmupFloat(args, 6, 0);
  // Setting an empty text takes the line with this id away, so a script can clear it without
  // calling removeHudText; the other arguments then have no effect.
  if (entry.text.empty()) {
    ShmupHost().Hud().RemoveText(entry.id);
  } else {
    ShmupHost().Hud().SetText(entry);
  }
  return out.SetBool(true);
}

bool Game2DRemoveHudTextMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  ShmupHost().Hud().RemoveText(ArgString(args, 0, ""));
  return out.SetBool(true);
}

bool Game2DSetHudLayoutMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  Game2DHud& hud = ShmupHost().Hud();
  // An omitted value returns to its default and does not keep the current one: a call with 40
  // alone sets x to 40, y to 12 and the gap to 6.
  hud.x = ShmupFloat(args, 0, 16);
  hud.y = ShmupFloat(args, 1, 12);
  hud.gap = ShmupFloat(args, 2, 6);
  return out.SetBool(true);
}

// ---- camera, scroll and backgrounds ----

bool Game2DSetCameraMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  // Here too an omitted coordinate is 0, not the present one, so moving one axis alone means
  // passing both.
  ShmupHost().SetCamera(ShmupFloat(args, 0, 0), ShmupFloat(args, 1, 0));
  return out.SetBool(true);
}

bool Game2DSetZoomMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  ShmupHost().SetZoom(ShmupFloat(args, 0, 1));
  return out.SetBool(true);
}

bool Game2DFollowMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  ShmupHost().Follow(ArgInt(args, 0, 0));
  return out.SetBool(true);
}

bool Game2DSetScrollMethod(const std::string& /*fullName*/, const ShmupArgs& args, ShmupValue& out) {
  ShmupHost().SetScroll(ShmupFloat(args, 0, 0), ShmupFloat(args, 1, 0));
  return out.SetBool(true);
}

bool Game2DSetBackgroundMethod(const std::string& fullName, const ShmupArgs& args, ShmupValue& out) {
  const bool platform = ShmupPlatformMode();
  // With one argument it is the picture, for layer 0; with two or more the layer comes first. So
  // "sky" alone and 0 with "sky" name the same layer and picture.
  const bool short_form = args.size() < 2;
  const std::int32_t layer = short_form ? 0 : ArgInt(args, 0, 0);
  const std::string image = ArgString(args, short_form ? 0 : 1, "");
  bool set = false;
  if (platform) {
    std::int32_t repeat = 1;
    // "none" or "0" gives 0, "xy" or "2" gives 2, and any other word gives 1, as does leaving the
    // argument out.
    if (args.size() >= 5) {
      const std::string word = ShmupLower(ArgString(args, 4, ""));
      repeat = word == "none" || word == "0" ? 0 : word == "xy" || word == "2" ? 2 : 1;
    }
    const float px = short_form ? 0 : ShmupFloat(args, 2, 0), py = short_form ? 0 : ShmupFloat(args, 3, 0);
    set = ShmupHost().SetPlatformBackground(layer, image, px, py, repeat);
  } else {
    // Argument 2 is a single factor with default 1 here, while the platform branch reads arguments
    // 2 and 3 as a pair with default 0. Arguments after it are ignored in this mode.
    set = ShmupHost().SetShmupBackground(layer, image, short_form ? 1 : ShmupFloat(args, 2, 1));
  }
  if (!set) {
    Game2DScriptBinding::Log(fullName, "絵が見つかりません: " + image + "（層 " + std::to_string(layer) + "）");
  }
  return out.SetBool(set);
}

}  // namespace

// The methods sit in an unnamed namespace, so this table is their only way out: a new method
// cannot be reached until it has a row. The array must stay static, because the returned span only
// points at it and would dangle if the array ended with the call.
std::span<const Game2DMethodRow> Game2DShmupRows() {
  static constexpr Game2DMethodRow kRows[] = {
      {"defineBullet", &Game2DDefineBulletMethod},
      {"defineBurst", &Game2DDefineBurstMethod},
      {"definePattern", &Game2DDefinePatternMethod},
      {"defineMove", &Game2DDefineMoveMethod},
      {"defineEnemy", &Game2DDefineEnemyMethod},
      {"defineItem", &Game2DDefineItemMethod},
      {"spawn", &Game2DSpawnMethod},
      {"kill", &Game2DKillMethod},
      {"setTimelineTime", &Game2DSetTimelineTimeMethod},
      {"addPowerLevel", &Game2DAddPowerLevelMethod},
      {"clearPowerLevels", &Game2DClearPowerLevelsMethod},
      {"setItemEffect", &Game2DSetItemEffectMethod},
      {"setPower", &Game2DSetPowerMethod},
      {"power", &Game2DPowerMethod},
      {"powerLevel", &Game2DPowerLevelMethod},
      {"setPlayer", &Game2DSetPlayerMethod},
      {"setLives", &Game2DSetLivesMethod},
      {"lives", &Game2DLivesMethod},
      {"setBombs", &Game2DSetBombsMethod},
      {"bombs", &Game2DBombsMethod},
      {"setInvincible", &Game2DSetInvincibleMethod},
      {"setBombPower", &Game2DSetBombPowerMethod},
      {"graze", &Game2DGrazeMethod},
      {"playerId", &Game2DPlayerIdMethod},
      {"actorCount", &Game2DActorCountMethod},
      {"bulletCount", &Game2DBulletCountMethod},
      {"setAutoPilot", &Game2DSetAutoPilotMethod},
      {"setHud", &Game2DSetHudMethod},
      {"setHudText", &Game2DSetHudTextMethod},
      {"removeHudText", &Game2DRemoveHudTextMethod},
      {"setHudLayout", &Game2DSetHudLayoutMethod},
      {"setCamera", &Game2DSetCameraMethod},
      {"setZoom", &Game2DSetZoomMethod},
      {"follow", &Game2DFollowMethod},
      {"setScroll", &Game2DSetScrollMethod},
      {"setBackground", &Game2DSetBackgroundMethod},
  };
  return kRows;
}

}  // namespace torvex
