#include "send/engine.h"

#include <signal.h>

#include <algorithm>
#include <ctime>
#include <mutex>

namespace zembra::send {
namespace {

constexpr long kMaxKeptConnections = 50;
constexpr size_t kMaxPooledHandles = 64;

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// While a thread drives libcurl, a write to a peer that has gone must fail
// with EPIPE rather than end the process: SIGPIPE is blocked on that thread
// and one raised meanwhile is taken off before the mask is put back.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlocked() {
    if (sigismember(&previous_, SIGPIPE)) return;  // it was blocked already
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
      timespec now{0, 0};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_{}, previous_{};
};

}  // namespace

Result<std::shared_ptr<Engine>> Engine::start() {
  initialiseCurl();
  std::shared_ptr<Engine> engine(new Engine());
  engine->share_.reset(curl_share_init());
  engine->multi_.reset(curl_multi_init());
  if (!engine->multi_ || !engine->share_) return plainError("start the request engine: libcurl cannot allocate");
  CURLM* multi = engine->multi_.get();
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
  curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  // Sessions are shared so a new connection to a known host resumes TLS.
  CURLSH* share = engine->share_.get();
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Engine::lockShare);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Engine::unlockShare);
  curl_share_setopt(share, CURLSHOPT_USERDATA, engine.get());
  engine->thread_ = std::thread([raw = engine.get()] { raw->engineThread(); });
  return engine;
}

// No send can be running: each holds the client that owns this engine.
Engine::~Engine() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    engineWakeup_.notify_one();
    thread_.join();
  }
  SigpipeBlocked quiet;  // closing connections writes to them
  pool_.clear();         // before the share they are attached to
  multi_.reset();
  share_.reset();
}

void Engine::lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<Engine*>(self)->shareLocks_[data].lock();
}
void Engine::unlockShare(CURL*, curl_lock_data data, void* self) {
  static_cast<Engine*>(self)->shareLocks_[data].unlock();
}

void Engine::wake() { curl_multi_wakeup(multi_.get()); }

bool Engine::acquire(Transfer& transfer) {
  {
    std::lock_guard lock(poolMu_);
    if (!pool_.empty()) {
      transfer.easy = std::move(pool_.back().easy);
      transfer.setup = std::move(pool_.back().setup);
      pool_.pop_back();
      return true;
    }
  }
  transfer.easy.reset(curl_easy_init());
  transfer.setup = {};
  if (!transfer.easy) return false;
  // Sessions are shared so a new connection to a known host resumes TLS; a
  // reset keeps the share.
  curl_easy_setopt(transfer.easy.get(), CURLOPT_SHARE, share_.get());
  return true;
}

void Engine::reset(Transfer& transfer) {
  // The reset keeps the cookie engine and its cookies, which the next
  // transfer would send whatever its own settings, and loses the list of
  // cookie files without freeing it; a null file list frees both first.
  curl_easy_setopt(transfer.easy.get(), CURLOPT_COOKIEFILE, nullptr);
  curl_easy_reset(transfer.easy.get());
  transfer.setup = {};
}

void Engine::recycle(Transfer& transfer) {
  if (!transfer.easy) return;
  CURL* easy = transfer.easy.get();
  // The OS error number outlives curl_easy_reset: a handle that has one would
  // lend it to the explanation of a later, unrelated failure.
  long osErrno = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
  if (osErrno != 0) {
    transfer.easy.reset();
    return;
  }
  HandleSetup& setup = transfer.setup;
  if (setup.needsReset) {
    reset(transfer);
  } else {
    // An engine that holds just what its jar holds is kept for the next
    // send with that jar; any other goes with the send that had it.
    if (!setup.cookies.matches) CookieJar::unload(easy, setup.cookies);
    // Nothing of the finished exchange is left for the handle to point to.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  }
  {
    std::lock_guard lock(poolMu_);
    if (pool_.size() < kMaxPooledHandles) {
      pool_.push_back({std::move(transfer.easy), std::move(setup)});
      return;
    }
  }
  transfer.easy.reset();
}

void Engine::perform(Transfer& transfer) {
  SendSignal& signal = *transfer.signal;
  const uint32_t before = signal.finished.load(std::memory_order_acquire);
  std::unique_lock lock(mu_);
  incoming_.push_back(&transfer);
  if (!driving_) {
    drive(lock, &transfer);
    return;
  }
  // A driver that is busy sees the queue before it sleeps again; one asleep
  // in poll is woken once to take the transfer in. It counts the transfer
  // finished after it is done with it, so nothing of the transfer is touched
  // once the wait below ends.
  const bool asleep = polling_;
  polling_ = false;
  lock.unlock();
  if (asleep) wake();
  for (uint32_t now = before; now == before; now = signal.finished.load(std::memory_order_acquire))
    signal.finished.wait(before, std::memory_order_acquire);
  passOn(signal);
}

void Engine::engineThread() {
  std::unique_lock lock(mu_);
  while (true) {
    engineWakeup_.wait(lock, [&] { return stopping_ || handedOver_; });
    if (stopping_) return;
    handedOver_ = false;
    if (driving_) continue;  // a send took the multi handle first
    drive(lock, nullptr);
    lock.lock();
  }
}

void Engine::drive(std::unique_lock<std::mutex>& lock, Transfer* own) {
  driving_ = true;
  SigpipeBlocked quiet;
  try {
    driveUntilDone(lock, own);
  } catch (...) {
    // Only an allocation can fail here. Every send the engine holds fails
    // rather than waits for a driver that is gone.
    if (!lock.owns_lock()) lock.lock();
    abandonAll();
  }
  driving_ = false;
  // Sends still in flight are left to the engine's thread. The next driver
  // may start as soon as the lock goes, so what is left to wake is taken now.
  bool handOver = own && (!active_.empty() || !incoming_.empty());
  if (handOver) handedOver_ = true;
  std::vector<std::shared_ptr<SendSignal>> toWake;
  toWake.swap(toWake_);
  lock.unlock();
  wake(std::move(toWake));
  if (handOver) engineWakeup_.notify_one();
}

void Engine::driveUntilDone(std::unique_lock<std::mutex>& lock, Transfer* own) {
  auto finishedDriving = [&] { return own ? own->done_ : active_.empty() && incoming_.empty(); };
  while (true) {
    arrived_.swap(incoming_);
    lock.unlock();
    std::vector<Finished> finished = step();
    lock.lock();
    toWake_.reserve(toWake_.size() + finished.size());
    for (const Finished& f : finished) {
      f.transfer->result = f.result;
      f.transfer->cancelled = f.cancelled;
      f.transfer->done_ = true;
      // The signal is held so that it outlives a transfer whose thread returns at once.
      if (f.transfer != own) toWake_.push_back(f.transfer->signal);
    }
    if (finishedDriving()) return;
    // Set before the lock goes, so a send queued from here on wakes the poll.
    polling_ = incoming_.empty();
    bool sleep = polling_;
    lock.unlock();
    wake(std::move(toWake_));  // outside the lock the woken take; this thread still drives
    toWake_.clear();
    if (sleep) curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    lock.lock();
    polling_ = false;
  }
}

void Engine::finish(SendSignal& signal) {
  signal.finished.fetch_add(1, std::memory_order_release);
  signal.finished.notify_one();
}

void Engine::wake(std::vector<std::shared_ptr<SendSignal>> finished) {
  if (finished.empty()) return;
  if (finished.size() == 1) {
    finish(*finished.front());
    return;
  }
  auto batch = std::make_shared<const WakeBatch>(std::move(finished));
  for (size_t i = 0; i < batch->size(); ++i) {
    (*batch)[i]->batch = batch;
    (*batch)[i]->place = i;
  }
  finish(*batch->front());
}

void Engine::passOn(SendSignal& signal) {
  // The batch holds the signals that hold it: each lets go of it here.
  std::shared_ptr<const WakeBatch> batch = std::move(signal.batch);
  if (!batch) return;
  for (size_t next : {2 * signal.place + 1, 2 * signal.place + 2})
    if (next < batch->size()) finish(*(*batch)[next]);
}

void Engine::abandonAll() {
  auto fail = [&](Transfer* transfer) {
    curl_multi_remove_handle(multi_.get(), transfer->easy.get());
    transfer->result = CURLE_OUT_OF_MEMORY;
    transfer->done_ = true;
    std::shared_ptr<SendSignal> signal = transfer->signal;  // its thread may return at once
    finish(*signal);
  };
  for (Transfer* transfer : arrived_)
    if (!transfer->done_) fail(transfer);
  for (Transfer* transfer : active_)
    if (!transfer->done_) fail(transfer);
  arrived_.clear();
  active_.clear();
}

std::vector<Engine::Finished> Engine::step() {
  std::vector<Finished> finished;
  finished.reserve(arrived_.size() + active_.size());
  active_.reserve(active_.size() + arrived_.size());
  auto remove = [&](Transfer* transfer, CURLcode result, bool cancelled) {
    curl_multi_remove_handle(multi_.get(), transfer->easy.get());
    active_.erase(std::find(active_.begin(), active_.end(), transfer));
    finished.push_back({transfer, result, cancelled});
  };
  for (Transfer* transfer : arrived_) {
    CURL* easy = transfer->easy.get();
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);  // read back on CURLMSG_DONE
    if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
      finished.push_back({transfer, CURLE_FAILED_INIT, false});
      continue;
    }
    active_.push_back(transfer);
  }
  arrived_.clear();
  for (size_t i = active_.size(); i-- > 0;)
    if (active_[i]->signal->interrupt.cancelled()) remove(active_[i], CURLE_ABORTED_BY_CALLBACK, true);

  int running = 0;
  curl_multi_perform(multi_.get(), &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    CURLcode result = message->data.result;  // read before the handle is removed
    if (transfer) remove(transfer, result, false);
  }
  return finished;
}

}  // namespace zembra::send
