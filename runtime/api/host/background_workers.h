// The stop of the background image workers at engine shutdown: the
// message-window warm-up first, then the image preload store (after its
// statistics line). Main thread; called once by the shutdown.
#pragma once

namespace torvex {

void StopBackgroundImageWorkers();

}  // namespace torvex
