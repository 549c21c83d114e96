/*
 * Keeps one process-wide boolean, false at start, behind a setter and a getter.
 */
#include "runtime/render/render_target_flag.h"

namespace torvex {
namespace {

bool g_render_target_active = false;

}  // namespace

void SetRenderTargetActive(bool on) { g_render_target_active = on; }

bool IsRenderTargetActive() { return g_render_target_active; }

}  // namespace torvex
