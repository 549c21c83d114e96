// The 3D action and frame values the Scene3D script object stores.
#pragma once

namespace torvex {

// 3D action values (values not accepted keep the stored ones).
void SetScene3DPlayerModel(int model, double value);
void SetScene3DPlayerParams(const double values[6]);
void SetScene3DPlayerStart(double x, double y, double z, double angle);
void SetScene3DPlayerStats(double health, double max_health, double factor1, double factor2);
void SetScene3DWeapon(int kind, double v1, double v2, double v3, bool flag, int number);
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
void SetScene3DGravity(double x, double y, double z);
/// Group 0 is ignored; a radius of 1 or less becomes 50.
void SetScene3DGroup(int group, double x, double y, double z, double radius);

}  // namespace torvex
