#include "runtime/api/host/background_workers.h"

#include <string>

#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/text/message_window.h"

namespace torvex {

void StopBackgroundImageWorkers() {
  if (IsMessageWindowPrewarmRunning()) StopMessageWindowPrewarm();
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  if (const std::string stats = store.FormatStats(); !stats.empty()) DiagLog::Write(stats);
  store.Shutdown();
  // The caption worker draws text: it ends before the window system does.
  BuiltinImageCache::Instance().Clear();
}

void FinishBackgroundWorkerTasks() {
  if (WinImagePreload::IsWorkerThread()) return;  // it cannot wait for itself
  if (WinImagePreload::Store().WaitTasksDone(kLostDisplayWorkerWaitMs)) return;
  DiagLog::Writef("[Shutdown] 先読みの作業役の書き込みが %d ms で終わらないので待たずに終わります",
                  kLostDisplayWorkerWaitMs);
}

}  // namespace torvex
