// The script helper's lock-down: once its engine is ready, the process can no
// longer open files, make sockets, start programs or signal other processes.
// What scripts can do is fixed by the runtime's API; this is the second wall,
// for a fault in the engine itself.
#pragma once

#include "base/result.h"

namespace zembra::script {

// Before the engine starts: only `keepFd` and the standard streams stay open,
// no core files, no files written, nothing to attach to.
Status prepareProcess(int keepFd);

// After start-up, for every thread of the process and for good: a system call
// outside the allowed set fails with EPERM instead of running.
Status lockDown();

}  // namespace zembra::script
