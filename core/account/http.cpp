/*
 * Carries out one HTTP request on a libcurl multi handle, whose wait can be broken off when the
 * call is cancelled. exchange owns the handles, the header list and the Sink, configure points the
 * easy handle at them, and keepBody fills the Sink while the transfer runs. The handle keeps bare
 * pointers to the headers and the Sink, so both must outlive the transfer.
 */
#include "account/http.h"

#include <curl/curl.h>

#include <memory>

#include "send/curl.h"
#include "send/proxy.h"
#include "send/url.h"

namespace zembra::account {
namespace {

Error noAnswer() { return taggedError(kNoAnswer); }

// What the transfer writes into; `full` marks the deliberate stop at the cap.
struct Sink {
  std::string body;
  bool full = false;
};

// CURLOPT_WRITEFUNCTION: keeps the first kAnswerLimit bytes, then ends the
// transfer so nothing beyond them is read.
size_t keepBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t bytes = size * count;
  // Cannot underflow, because the body never grows past the limit.
  size_t room = kAnswerLimit - sink->body.size();
  if (bytes > room) {
    sink->body.append(data, room);
    sink->full = true;
    // Returning less than it was given makes libcurl end the transfer with CURLE_WRITE_ERROR. With
    // 1,048,000 bytes held and 16,384 arriving, 576 are kept and the transfer stops; an answer of
    // exactly 1,048,576 bytes passes without setting `full`.
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

// Keeps the easy handle in the multi handle for one scope.
class Attachment {
 public:
  Attachment(CURLM* multi, CURL* easy)
      : multi_(multi), easy_(easy), ok_(curl_multi_add_handle(multi, easy) == CURLM_OK) {}
  ~Attachment() {
    // Only a handle that was really added may be removed.
    if (ok_) curl_multi_remove_handle(multi_, easy_);
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  bool ok() const { return ok_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool ok_;
};

Status configure(CURL* easy, const HttpRequest& request, curl_slist* headers, Sink& sink) {
  auto url = send::parseUrl(request.url);
  if (!url) return wrapError("set up the account request", std::move(url).error());
  send::ProxyChoice proxy = send::proxyFor(*url, send::processVariable);
  // The chain stops at the first option libcurl refuses, and the request is then not sent.
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limit.count())) == CURLE_OK &&
            // An empty proxy also keeps libcurl from reading the variables itself.
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.proxy.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOPROXY, proxy.noProxy.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  // Any method other than GET is sent as a POST.
  if (ok && request.method == "GET") {
    ok = curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else if (ok) {
    const std::string& body = request.body ? *request.body : std::string();
    // The size must be set before COPYPOSTFIELDS, which uses it to decide how much to copy;
    // otherwise the body would end at its first zero byte. The copy is needed because `body` may
    // be a temporary that ends with this block.
    ok = curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK;
  }
  if (!ok) return plainError("set up the account request");
  return {};
}

}  // namespace

Result<HttpAnswer> exchange(CancelToken& context, const HttpRequest& request) {
  curl::Easy easy(curl_easy_init());
  curl::Multi multi(curl_multi_init());
  if (!easy || !multi) return plainError("set up the account request: out of memory");

  curl::HeaderList headers;
  // libcurl would otherwise add a form Content-Type to a bare POST and an
  // Expect header to a large one.
  std::vector<std::string> lines = request.headers;
  if (request.method == "POST" && !request.body) lines.push_back("Content-Type:");
  lines.push_back("Expect:");
  for (const auto& line : lines)
    if (!curl::append(headers, line)) return plainError("set up the account request: out of memory");

  Sink sink;
  TRY(configure(easy.get(), request, headers.get(), sink));

  auto interrupt = std::make_shared<curl::Interrupt>(multi.get());
  curl::CancelLink link(context, interrupt);

  // Declared last so that it is destroyed first: the easy handle leaves the multi handle before
  // either is freed.
  Attachment attached(multi.get(), easy.get());
  if (!attached.ok()) return plainError("set up the account request");

  int running = 1;
  while (true) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) return noAnswer();
    if (running == 0) break;
    // Checked on both sides of the poll, so a cancelled call neither starts another wait nor goes
    // on to another round of transfer.
    if (interrupt->cancelled()) return noAnswer();
    if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) return noAnswer();
    if (interrupt->cancelled()) return noAnswer();
  }

  // Starts as a failure, so a transfer that ends without a completion message is not taken for a
  // success.
  CURLcode result = CURLE_FAILED_INIT;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) result = message->data.result;
  // Stopping at the cap still yields an answer, with its status and a shortened body. The flag
  // tells this case from other write errors.
  bool stoppedAtCap = result == CURLE_WRITE_ERROR && sink.full;
  if (result != CURLE_OK && !stoppedAtCap) return noAnswer();

  HttpAnswer answer;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace zembra::account
