/*
 * Keeps one unowned host pointer, which must stay valid until replaced or nulled.
 */
#include "runtime/effects/battle_fx_host.h"

namespace torvex {
namespace {
battle::BattleFxHost* g_host = nullptr;
}  // namespace

void SetBattleFxHost(battle::BattleFxHost* host) { g_host = host; }
battle::BattleFxHost* GetBattleFxHost() { return g_host; }

}  // namespace torvex
