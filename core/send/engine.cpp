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

curl::Easy Engine::acquire() {
  {
    std::lock_guard lock(poolMu_);
    if (!pool_.empty()) {
      curl::Easy easy = std::move(pool_.back());
      pool_.pop_back();
      return easy;
    }
  }
  return curl::Easy(curl_easy_init());
}

void Engine::recycle(curl::Easy easy) {
  if (!easy) return;
  // The OS error number outlives curl_easy_reset: a handle that has one would
  // lend it to the explanation of a later, unrelated failure.
  long osErrno = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &osErrno);
  if (osErrno != 0) return;
  // The reset keeps the cookie engine and its cookies, which the next
  // transfer would send whatever its own settings, and loses the list of
  // cookie files without freeing it; a null file list frees both first.
  curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, nullptr);
  curl_easy_reset(easy.get());  // every option back to its default; the share stays
  std::lock_guard lock(poolMu_);
  if (pool_.size() < kMaxPooledHandles) pool_.push_back(std::move(easy));
}

void Engine::perform(Transfer& transfer) {
  std::unique_lock lock(mu_);
  incoming_.push_back(&transfer);
  if (driving_ && polling_) {
    // Asleep in poll: wake it once to take the transfer in. A driver that is
    // busy sees the queue before it sleeps again.
    polling_ = false;
    lock.unlock();
    wake();
    lock.lock();
  }
  while (!transfer.done_) {
    if (!driving_) {
      drive(lock, &transfer);
      return;
    }
    transfer.signal->wakeup.wait(lock);
  }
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
  for (auto& signal : toWake) signal->wakeup.notify_one();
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
    wakeFinished();  // outside the lock the woken take; this thread still drives
    if (sleep) curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    lock.lock();
    polling_ = false;
  }
}

void Engine::wakeFinished() {
  for (auto& signal : toWake_) signal->wakeup.notify_one();
  toWake_.clear();
}

void Engine::abandonAll() {
  auto fail = [&](Transfer* transfer) {
    curl_multi_remove_handle(multi_.get(), transfer->easy.get());
    transfer->result = CURLE_OUT_OF_MEMORY;
    transfer->done_ = true;
    transfer->signal->wakeup.notify_one();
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
    curl_easy_setopt(easy, CURLOPT_SHARE, share_.get());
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
