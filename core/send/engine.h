// The one engine thread that runs libcurl's multi interface: it owns the
// connection pool (and the TLS session cache) for the life of the client.
// Sending threads hand it transfers and wait; a cancel ends one at once.
#pragma once

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.h"

namespace zembra::send {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// Set from any thread (a cancel callback); read by the engine thread.
struct CancelFlag {
  std::atomic<bool> raised{false};
};

// One transfer, configured by the sending thread and run by the engine.
struct Transfer {
  EasyHandle easy;
  std::shared_ptr<CancelFlag> cancel;

  // Written by the engine thread before `done`.
  CURLcode result = CURLE_OK;
  bool cancelled = false;

 private:
  friend class Engine;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
};

class Engine {
 public:
  static Result<std::shared_ptr<Engine>> start();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs the transfer to its end on the engine thread; blocks the caller.
  void perform(Transfer& transfer);
  // Makes the engine look at cancel flags now.
  void wake();

 private:
  Engine() = default;
  void loop();
  void finish(Transfer& transfer, CURLcode result, bool cancelled);
  static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlockShare(CURL*, curl_lock_data data, void* self);

  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
  std::mutex mu_;  // guards incoming_ and stopping_
  std::vector<Transfer*> incoming_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zembra::send
