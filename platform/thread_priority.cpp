#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvex {

void SetCurrentThreadNice(int value) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), value);
}

bool SetCurrentThreadIdle(bool idle) {
  sched_param param{};
  param.sched_priority = 0;
  return pthread_setschedparam(pthread_self(), idle ? SCHED_IDLE : SCHED_OTHER, &param) == 0;
}

}  // namespace torvex
