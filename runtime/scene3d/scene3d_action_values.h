// The 3D action and frame values the Scene3D script object stores.
#pragma once

namespace torvex {

// 3D action values of the action host and its world (values not accepted
// keep the stored ones); scene3d_action_methods.cpp.
void SetScene3DPlayerModel(int model, double yaw_offset);
/// Radius, height, step height, steepest slope (degrees), gravity and jump
/// speed of the player: the radius, height, slope and jump when above 0,
/// the step when 0 or more, the gravity as -|value| when not 0; the
/// player's capsule is refitted.
void SetScene3DPlayerParams(const double values[6]);
void SetScene3DPlayerStart(double x, double y, double z, double yaw_degrees);
/// The maximum when above 0, then hp (at most the maximum) when above 0,
/// the speeds when above 0; the player is alive while hp is above 0.
void SetScene3DPlayerStats(int hp, int max_hp, double walk_speed, double run_speed);
/// Damage, range and interval when above 0; spread at least 0; auto-fire
/// and ammunition (-1 unlimited) as given.
void SetScene3DWeapon(int damage, double range, double interval, double spread_degrees, bool auto_fire, int ammo);
/// The push a shot gives a body, at least 0.
void SetScene3DWeaponImpulse(double impulse);
/// The view's shadow: a size below 256 keeps the stored one (at most 4096),
/// a distance of 1 or less and a negative strength likewise.
void SetScene3DShadow(bool enabled, int map_size, double distance, double strength);
/// The view's sky: nine colour components (top, horizon, bottom as r, g,
/// b) and the sun disc's size (negative: 0).
void SetScene3DSky(bool enabled, const int components[9], double sun_size);
/// Components 0..255; a start below 0 keeps the stored start, an end not
/// above the start then stored keeps the stored end.
void SetScene3DFog(bool enabled, int red, int green, int blue, double start, double end);
void SetScene3DFrustumCulling(bool enabled);
/// The rigid bodies' gravity.
void SetScene3DGravity(double x, double y, double z);
/// Group 0 is ignored; a radius of 1 or less becomes 50.
void SetScene3DGroup(int group, double x, double y, double z, double radius);

}  // namespace torvex
