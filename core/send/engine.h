// The one libcurl multi handle of the process: it owns the connection pool
// (and the TLS session cache) for the life of the client. One thread at a
// time drives it for every transfer in flight. A send that finds it idle
// drives it itself, so a lone send costs no hand-over between threads; when
// that send is done while others are still in flight, the engine's own
// thread takes over and drives until nothing is left. A cancel wakes the
// driver, which ends that transfer at once.
#pragma once

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "send/cookies.h"
#include "send/curl.h"

namespace zembra::send {

struct SendSignal;
// The sends a driver found finished in one round, woken as a tree: the driver
// wakes the first, and each woken thread the two after it (2i+1, 2i+2) before
// it goes on, so a round's wake-ups are not all paid on the driving thread.
using WakeBatch = std::vector<std::shared_ptr<SendSignal>>;

// One per send, shared by the sending thread, its cancel callback and the
// engine, so it outlives whichever of them finishes first.
struct SendSignal {
  explicit SendSignal(CURLM* multi) : interrupt(multi) {}
  curl::Interrupt interrupt;  // set from any thread, read by the driver
  // Counts the send's transfers the driver has finished; the sending thread
  // waits on it without the engine's lock, so waking it costs one futex call
  // and no contention for that lock.
  std::atomic<uint32_t> finished{0};
  // Set by the driver before it counts the transfer finished; its thread
  // takes them once woken.
  std::shared_ptr<const WakeBatch> batch;
  size_t place = 0;
};

// What a pooled easy handle's options were last set to, kept with it so
// that the next transfer on it sets only what differs: resetting a handle and
// setting every option again costs more than a small send. Anything a
// transfer sets that the next one would not set again marks the handle for a
// reset when it comes back.
struct HandleSetup {
  bool shared = false;      // the options every transfer sets alike are set
  bool needsReset = false;  // an option was set that only a reset undoes
  CookieEngine cookies;
  bool head = false, customRequest = false, upload = false, progress = false;
  long httpVersion = -1, connectTimeoutMs = -1, timeoutMs = 0;
  bool verify = true;
  std::string caFile;  // with `caFileAlone`, set with the shared options
  bool caFileAlone = false;
  bool proxySet = false;
  std::string proxy, noProxy;
};

// One transfer, configured by its sending thread and run by the engine.
struct Transfer {
  curl::Easy easy;
  HandleSetup setup;
  std::shared_ptr<SendSignal> signal;

  // Written by the driving thread before it counts the transfer finished.
  CURLcode result = CURLE_OK;
  bool cancelled = false;

 private:
  friend class Engine;
  bool done_ = false;  // guarded by the engine's lock
};

class Engine {
 public:
  static Result<std::shared_ptr<Engine>> start();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs the transfer to its end, driving the multi handle when no other
  // thread does; blocks the caller.
  void perform(Transfer& transfer);
  // Makes the driving thread look at cancel flags now.
  void wake();
  // A send's signal; its interrupt wakes this engine's driver.
  std::shared_ptr<SendSignal> newSignal() { return std::make_shared<SendSignal>(multi_.get()); }

  // Easy handles are kept for reuse, with their set-up: a fresh one costs
  // more than the send. One that saw an OS error is let go instead. False
  // when libcurl cannot allocate.
  bool acquire(Transfer& transfer);
  void recycle(Transfer& transfer);
  // Every option back to its default; the share stays.
  static void reset(Transfer& transfer);

 private:
  struct Finished {
    Transfer* transfer;
    CURLcode result;
    bool cancelled;
  };

  Engine() = default;
  // Runs the multi loop until `own` is done, or with no `own` (the engine's
  // thread) until no transfer is left. Called with `lock` held, returns with
  // it released.
  void drive(std::unique_lock<std::mutex>& lock, Transfer* own);
  // The loop of drive(); returns with `lock` held.
  void driveUntilDone(std::unique_lock<std::mutex>& lock, Transfer* own);
  void engineThread();
  // One round: the arrived transfers in, cancelled ones out, progress, results.
  std::vector<Finished> step();
  // Wakes the sends of a round, outside the lock.
  static void wake(std::vector<std::shared_ptr<SendSignal>> finished);
  // Counts a transfer of the signal's send finished and wakes its thread.
  static void finish(SendSignal& signal);
  // On a woken thread: wakes the two after it in its batch.
  static void passOn(SendSignal& signal);
  // Fails every transfer held, without allocating; with the lock held.
  void abandonAll();
  static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlockShare(CURL*, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;  // before the share, which locks them as it goes
  curl::Share share_;
  curl::Multi multi_;
  std::mutex mu_;  // guards incoming_, the flags below and every transfer's done_
  std::vector<Transfer*> incoming_;
  bool driving_ = false;
  bool polling_ = false;     // the driver sleeps in poll and must be woken for new work
  bool handedOver_ = false;  // transfers are in flight and the engine's thread is to drive them
  bool stopping_ = false;
  std::condition_variable engineWakeup_;
  std::thread thread_;
  // Touched by the driver only: transfers taken from incoming_, those in the
  // multi handle, and the signals of finished ones still to wake.
  std::vector<Transfer*> arrived_;
  std::vector<Transfer*> active_;
  std::vector<std::shared_ptr<SendSignal>> toWake_;
  struct Pooled {
    curl::Easy easy;
    HandleSetup setup;
  };
  std::mutex poolMu_;
  std::vector<Pooled> pool_;  // ready for the next transfer
};

}  // namespace zembra::send
