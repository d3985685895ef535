// libcurl's handles as owning types, and the pieces every transfer of ours
// shares: the request engine's and the account client's.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "base/cancel.h"

namespace zembra::curl {

// Frees a handle with the libcurl function that owns its kind.
template <auto free>
struct Deleter {
  template <typename T>
  void operator()(T* handle) const {
    free(handle);
  }
};

using Easy = std::unique_ptr<CURL, Deleter<curl_easy_cleanup>>;
using Multi = std::unique_ptr<CURLM, Deleter<curl_multi_cleanup>>;
using Share = std::unique_ptr<CURLSH, Deleter<curl_share_cleanup>>;
using HeaderList = std::unique_ptr<curl_slist, Deleter<curl_slist_free_all>>;
using Url = std::unique_ptr<CURLU, Deleter<curl_url_cleanup>>;
using Text = std::unique_ptr<char, Deleter<curl_free>>;  // a string libcurl allocated
using Mime = std::unique_ptr<curl_mime, Deleter<curl_mime_free>>;

// Appends a "Name: value" line; false when libcurl cannot allocate, the list
// left as it was.
bool append(HeaderList& list, const std::string& line);

// A part of a parsed URL; "" when it has none or it cannot be written out.
std::string urlPart(CURLU* url, CURLUPart which, unsigned flags = 0);

// What a transfer shares with its call's cancel callback, which may still be
// running on another thread after the transfer has ended: the flag the
// driving loop reads, and the multi handle to wake so that it reads it now.
// The transfer detaches before that handle may go.
class Interrupt {
 public:
  explicit Interrupt(CURLM* multi) : multi_(multi) {}
  Interrupt(const Interrupt&) = delete;
  Interrupt& operator=(const Interrupt&) = delete;

  // Any thread.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  // From here on cancel() touches no handle.
  void detach();

 private:
  std::mutex mu_;  // guards multi_
  CURLM* multi_;
  std::atomic<bool> cancelled_{false};
};

// Ties a call's token to a transfer's interrupt for one scope. When the scope
// ends the hook goes and the interrupt detaches, so a cancel still running on
// another thread touches nothing of the transfer.
class CancelLink {
 public:
  CancelLink(CancelToken& token, std::shared_ptr<Interrupt> interrupt)
      : interrupt_(std::move(interrupt)), hook_(token, [interrupt = interrupt_] { interrupt->cancel(); }) {}
  ~CancelLink() { interrupt_->detach(); }
  CancelLink(const CancelLink&) = delete;
  CancelLink& operator=(const CancelLink&) = delete;

 private:
  std::shared_ptr<Interrupt> interrupt_;
  CancelHook hook_;
};

}  // namespace zembra::curl
