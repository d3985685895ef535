#include "script/helper/sandbox.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zembra::script {
namespace {

Error failed(const char* what, int code) { return plainError(std::string(what) + ": " + std::strerror(code)); }

struct FilterRelease {
  void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// What the engine needs once running: memory, threads and their
// synchronisation, signals within the process, clocks, randomness, and
// reading and writing the descriptors it already holds.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(write),
    SCMP_SYS(readv),
    SCMP_SYS(writev),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(poll),
    SCMP_SYS(ppoll),
    SCMP_SYS(close),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mprotect),
    SCMP_SYS(mremap),
    SCMP_SYS(madvise),
    SCMP_SYS(mincore),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(get_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(membarrier),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sched_getparam),
    SCMP_SYS(sched_getscheduler),
    SCMP_SYS(getpriority),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    // The engine pauses a running thread with a signal whose handler waits in sigsuspend.
    SCMP_SYS(rt_sigsuspend),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(getrandom),
    SCMP_SYS(getrusage),
    SCMP_SYS(uname),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

Status allow(scmp_filter_ctx filter, int call, unsigned count = 0, const scmp_arg_cmp* conditions = nullptr) {
  int result = seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, count, conditions);
  if (result != 0) return failed("add a sandbox rule", -result);
  return {};
}

}  // namespace

Status prepareProcess(int keepFd) {
  // Descriptors the core let through by mistake are closed; the standard
  // streams stay (they lead to /dev/null) and so does the channel.
  for (int fd = 3; fd < keepFd; ++fd) ::close(fd);
  if (::close_range(static_cast<unsigned>(keepFd) + 1, ~0U, 0) != 0 && errno != ENOSYS)
    return failed("close inherited descriptors", errno);
  if (::chdir("/") != 0) return failed("change to the root folder", errno);
  rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) return failed("turn off core files", errno);
  if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return failed("turn off file writing", errno);
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return failed("turn off tracing", errno);
  return {};
}

Status lockDown() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return failed("turn off new privileges", errno);
  Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!filter) return plainError("set up the sandbox filter");
  // The filter covers the engine's threads already running, not only this one.
  if (int result = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1); result != 0)
    return failed("apply the sandbox to every thread", -result);
  for (int call : kAllowed) TRY(allow(filter.get(), call));

  // New threads, never new processes.
  scmp_arg_cmp thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
  TRY(allow(filter.get(), SCMP_SYS(clone), 1, &thread));
  // clone3 passes its flags in memory, out of the filter's sight: it is
  // reported missing, and the C library falls back to clone.
  if (int result = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0); result != 0)
    return failed("add a sandbox rule", -result);
  // Signals only to this process's own threads (the collector pauses them).
  scmp_arg_cmp self = SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()));
  TRY(allow(filter.get(), SCMP_SYS(tgkill), 1, &self));
  // Naming threads and memory areas, nothing else prctl can do.
  for (scmp_datum_t option : {scmp_datum_t(PR_SET_NAME), scmp_datum_t(PR_GET_NAME), scmp_datum_t(PR_SET_VMA)}) {
    scmp_arg_cmp named = SCMP_A0(SCMP_CMP_EQ, option);
    TRY(allow(filter.get(), SCMP_SYS(prctl), 1, &named));
  }
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers check that memory is readable by writing it into a pipe;
  // a pipe reaches nothing outside the process.
  TRY(allow(filter.get(), SCMP_SYS(pipe2)));
#endif
  if (int result = seccomp_load(filter.get()); result != 0) return failed("turn the sandbox on", -result);
  return {};
}

}  // namespace zembra::script
