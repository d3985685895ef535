/*
 * Grows an owned header list, copies parts out of a parsed URL, and wakes a transfer's multi
 * handle on cancel under the mutex with which detach takes that handle away.
 */
#include "send/curl.h"

namespace zembra::curl {

bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  (void)list.release();  // the list grew in place: `grown` heads the same nodes
  list.reset(grown);
  return true;
}

std::string urlPart(CURLU* url, CURLUPart which, unsigned flags) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK) return {};
  Text text(raw);
  return text ? std::string(text.get()) : std::string();
}

void Interrupt::cancel() {
  std::lock_guard lock(mu_);
  // Set before the wakeup, so the woken loop finds it.
  cancelled_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

void Interrupt::detach() {
  std::lock_guard lock(mu_);
  multi_ = nullptr;
}

}  // namespace zembra::curl
