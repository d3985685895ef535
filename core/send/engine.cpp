#include "send/engine.h"

#include <signal.h>

#include <algorithm>
#include <mutex>

namespace zembra::send {
namespace {

constexpr long kMaxKeptConnections = 50;

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<std::shared_ptr<Engine>> Engine::start() {
  initialiseCurl();
  std::shared_ptr<Engine> engine(new Engine());
  engine->multi_ = curl_multi_init();
  engine->share_ = curl_share_init();
  if (!engine->multi_ || !engine->share_) return plainError("start the request engine: libcurl cannot allocate");
  curl_multi_setopt(engine->multi_, CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
  curl_multi_setopt(engine->multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  // Sessions are shared so a new connection to a known host resumes TLS.
  curl_share_setopt(engine->share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(engine->share_, CURLSHOPT_LOCKFUNC, &Engine::lockShare);
  curl_share_setopt(engine->share_, CURLSHOPT_UNLOCKFUNC, &Engine::unlockShare);
  curl_share_setopt(engine->share_, CURLSHOPT_USERDATA, engine.get());
  engine->thread_ = std::thread([raw = engine.get()] { raw->loop(); });
  return engine;
}

Engine::~Engine() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();  // the thread cleans up the multi handle itself
  } else if (multi_) {
    curl_multi_cleanup(multi_);
  }
  if (share_) curl_share_cleanup(share_);
}

void Engine::lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<Engine*>(self)->shareLocks_[data].lock();
}
void Engine::unlockShare(CURL*, curl_lock_data data, void* self) {
  static_cast<Engine*>(self)->shareLocks_[data].unlock();
}

void Engine::perform(Transfer& transfer) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) {
      transfer.cancelled = true;
      return;
    }
    incoming_.push_back(&transfer);
  }
  curl_multi_wakeup(multi_);
  std::unique_lock lock(transfer.mu_);
  transfer.cv_.wait(lock, [&] { return transfer.done_; });
}

void Engine::wake() { curl_multi_wakeup(multi_); }

void Engine::finish(Transfer& transfer, CURLcode result, bool cancelled) {
  std::lock_guard lock(transfer.mu_);
  transfer.result = result;
  transfer.cancelled = cancelled;
  transfer.done_ = true;
  // Notified under the lock: the waiter may destroy the transfer as soon as
  // it sees `done_`.
  transfer.cv_.notify_one();
}

void Engine::loop() {
  // TLS writes to a peer that has gone raise SIGPIPE, which libcurl leaves to
  // us when it is told not to touch signals: on this thread it stays blocked
  // and the write fails with EPIPE instead of ending the process.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::vector<Transfer*> active;
  auto remove = [&](Transfer* transfer, CURLcode result, bool cancelled) {
    curl_multi_remove_handle(multi_, transfer->easy.get());
    active.erase(std::find(active.begin(), active.end(), transfer));
    finish(*transfer, result, cancelled);
  };
  while (true) {
    std::vector<Transfer*> arrived;
    {
      std::lock_guard lock(mu_);
      if (stopping_) break;
      arrived.swap(incoming_);
    }
    for (Transfer* transfer : arrived) {
      CURL* easy = transfer->easy.get();
      curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);  // read back on CURLMSG_DONE
      curl_easy_setopt(easy, CURLOPT_SHARE, share_);
      if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        finish(*transfer, CURLE_FAILED_INIT, false);
        continue;
      }
      active.push_back(transfer);
    }
    std::vector<Transfer*> cancelled;
    for (Transfer* transfer : active)
      if (transfer->cancel && transfer->cancel->raised.load()) cancelled.push_back(transfer);
    for (Transfer* transfer : cancelled) remove(transfer, CURLE_ABORTED_BY_CALLBACK, true);

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      CURLcode result = message->data.result;  // read before the handle is removed
      if (transfer) remove(transfer, result, false);
    }
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  // Shutting down: whatever is still running or waiting ends as cancelled.
  while (!active.empty()) remove(active.back(), CURLE_ABORTED_BY_CALLBACK, true);
  {
    std::lock_guard lock(mu_);
    for (Transfer* transfer : incoming_) finish(*transfer, CURLE_ABORTED_BY_CALLBACK, true);
    incoming_.clear();
  }
  // Closing the pooled connections may write to them, so it happens here too.
  curl_multi_cleanup(multi_);
  multi_ = nullptr;
}

}  // namespace zembra::send
