#include "send/exchange.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/base64.h"
#include "base/text.h"

namespace zembra::send {
namespace {

// "No time-out" is a day: libcurl reads 0 as its own default instead.
constexpr long kNoTimeoutMs = 24L * 60 * 60 * 1000;
constexpr long kKeepAliveSeconds = 30;
constexpr long kIdleConnectionSeconds = 90;
// A followed redirect's body is read to keep the connection; past this much
// the connection is given up instead.
constexpr size_t kMaxDrained = 1 << 20;
// More response head than any server sends; libcurl's own bound is lower.
constexpr size_t kMaxHeadBytes = 1 << 20;

bool hasHeader(const std::vector<Header>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const Header& h) { return h.name == name; });
}

// The headers a signature brings: the user's own are replaced by them.
bool isSignatureHeader(std::string_view name) { return name == "X-Amz-Date" || name == "X-Amz-Security-Token"; }

// Headers left out of a signature, as the AWS tools leave them: ones that
// may change on the way.
bool isUnsignedHeader(std::string_view name) {
  return name == "User-Agent" || name == "Expect" || name == "X-Amzn-Trace-Id";
}

long curlVersion(HttpVersion version) {
  switch (version) {
    case HttpVersion::Http11:
      return CURL_HTTP_VERSION_1_1;
    case HttpVersion::Http2:
      return CURL_HTTP_VERSION_2_0;
    case HttpVersion::Http2PriorKnowledge:
      return CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE;
    case HttpVersion::Automatic:
      break;
  }
  return CURL_HTTP_VERSION_2TLS;
}

void setBlob(CURL* easy, CURLoption option, const std::string& bytes) {
  curl_blob blob{const_cast<char*>(bytes.data()), bytes.size(), CURL_BLOB_COPY};
  curl_easy_setopt(easy, option, &blob);
}

// A status line as libcurl passes it on, in any letter case and with any
// spaces between its parts ("HTTP/1.1 200 OK", "http/1.1  404", "HTTP/2 200 ").
std::optional<int> statusOf(std::string_view line) {
  if (line.size() < 5 || (line[0] | 0x20) != 'h' || !text::equalsIgnoringAsciiCase(line.substr(0, 5), "HTTP/"))
    return std::nullopt;
  size_t at = line.find_first_of(" \t");
  if (at == std::string_view::npos) return 0;
  at = line.find_first_not_of(" \t", at);
  if (at == std::string_view::npos) return 0;
  int status = 0;
  std::string_view code = line.substr(at, 3);
  auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
  return ec == std::errc() && end == code.data() + code.size() ? status : 0;
}

// Runs one of libcurl's callbacks: nothing thrown may cross back into C, so a
// failure ends this transfer only, with `failed` set and libcurl told to stop.
template <typename Body, typename Refusal>
auto guarded(bool& failed, Refusal refusal, Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    failed = true;
    return refusal;
  }
}

}  // namespace

Exchange::Exchange(Engine& engine, const Prepared& request, ExchangeSettings settings)
    : engine_(engine), request_(request), settings_(std::move(settings)) {}

// The handle goes back before the header list it points to is freed.
Exchange::~Exchange() { engine_.recycle(std::move(transfer_.easy)); }

Result<std::unique_ptr<Exchange>> Exchange::create(Engine& engine, const Prepared& request, ExchangeSettings settings,
                                                   std::shared_ptr<SendSignal> signal) {
  std::unique_ptr<Exchange> exchange(new Exchange(engine, request, std::move(settings)));
  exchange->transfer_.easy = engine.acquire();
  if (!exchange->transfer_.easy) return plainError("start the transfer: libcurl cannot allocate");
  exchange->transfer_.signal = std::move(signal);
  TRY(exchange->configure());
  return exchange;
}

Status Exchange::configure() {
  CURL* easy = transfer_.easy.get();
  // An Authorization header of the user's own wins over the engine's authorisation.
  const bool engineAuth = request_.auth && !hasHeader(request_.headers, "Authorization");
  const bool signing = engineAuth && request_.auth->kind == Auth::Kind::AwsV4;
  std::vector<Header> signatureHeaders;
  std::string signedHost;
  url_ = request_.url.normal;
  if (signing) {
    auto signature = awsSignature(signedHost);
    signatureHeaders = std::move(signature.headers);
  }
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);

  // Method and body. A body is framed by its length; nothing else is added.
  const std::string& method = request_.method;
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request_.form) {
    TRY(attachForm(easy));
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (request_.body || request_.file) {
    if (request_.file) bodyFile_ = TRY(UploadFile::open(*request_.file));
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Exchange::readCallback);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Exchange::seekCallback);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // Headers, exactly these: "Name;" is libcurl's way to send an empty value,
  // "Name:" stops it adding one of its own.
  headerLines_.reset();
  auto add = [&](const std::string& line) { return curl::append(headerLines_, line); };
  bool ok = true;
  if (request_.host) ok = ok && add("Host: " + *request_.host);
  // The Host that was signed is the one sent.
  if (signing && !request_.host) ok = ok && add("Host: " + signedHost);
  for (const Header& header : request_.headers) {
    if (signing && isSignatureHeader(header.name)) continue;
    bool blank = text::trim(header.value, text::kBlanks).empty();
    ok = ok && add(blank ? header.name + ";" : header.name + ": " + header.value);
  }
  for (const Header& header : signatureHeaders) ok = ok && add(header.name + ": " + header.value);
  if (request_.url.hasCredentials && !hasHeader(request_.headers, "Authorization"))
    ok = ok && add("Authorization: Basic " + base64::encode(request_.url.user + ":" + request_.url.password));
  // A form's type carries its boundary, which libcurl writes.
  if (!hasHeader(request_.headers, "Content-Type") && !request_.form) ok = ok && add("Content-Type:");
  if (!hasHeader(request_.headers, "Expect")) ok = ok && add("Expect:");
  if (!ok) return plainError("start the transfer: out of memory");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerLines_.get());

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::headerCallback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::writeCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Exchange::prereqCallback);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  if (settings_.progress && settings_.progress->wanted()) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Exchange::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }

  // Transport settings.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, curlVersion(settings_.httpVersion));
  long connectTimeout = static_cast<long>(settings_.connectTimeout.count());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeout > 0 ? connectTimeout : kNoTimeoutMs);
  if (settings_.timeLeft)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(settings_.timeLeft->count())));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  if (!settings_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
  // libcurl keeps the store it built from a CA file for later connections,
  // but only when no CA folder is named beside it; the folder holds the same
  // certificates as the file, and without the cache every new connection
  // would read the whole file again.
  if (settings_.caFileAlone) curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  if (settings_.caBundle) {
    setBlob(easy, CURLOPT_CAINFO_BLOB, *settings_.caBundle);
    setBlob(easy, CURLOPT_PROXY_CAINFO_BLOB, *settings_.caBundle);
  }
  if (!settings_.verify) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (const auto& certificate = settings_.clientCertificate) {
    setBlob(easy, CURLOPT_SSLCERT_BLOB, certificate->chain);
    curl_easy_setopt(easy, CURLOPT_SSLCERTTYPE, "PEM");
    setBlob(easy, CURLOPT_SSLKEY_BLOB, certificate->key);
    curl_easy_setopt(easy, CURLOPT_SSLKEYTYPE, "PEM");
  }
  // Both always set, so libcurl never reads the variables on its own.
  curl_easy_setopt(easy, CURLOPT_PROXY, settings_.proxy.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, settings_.proxy.noProxy.c_str());
  if (!settings_.proxy.username.empty() || !settings_.proxy.password.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, settings_.proxy.username.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, settings_.proxy.password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (engineAuth) applyChallengeAuth(easy, *request_.auth);
  // The jar's cookies go with a request that carries no Cookie of its own.
  if (settings_.jar)
    loadedCookies_ =
        settings_.jar->load(easy, hasHeader(request_.headers, "Cookie") ? CookieUse::KeepOnly : CookieUse::SendAndKeep);
  return {};
}

void Exchange::keepCookies() {
  if (settings_.jar) settings_.jar->absorb(transfer_.easy.get(), loadedCookies_);
}

// Signs this hop as it will be sent: the Host it names, the headers the user
// set and the engine's defaults, the body, and the query in signed order,
// which then replaces the URL's.
aws::Signature Exchange::awsSignature(std::string& host) {
  const Url& url = request_.url;
  const bool defaultPort = url.port.empty() || url.port == (url.scheme == "https" ? "443" : "80");
  host = request_.host.value_or(defaultPort ? url.host : url.host + ":" + url.port);
  std::string_view normal = url.normal;
  size_t authority = normal.find("://");
  size_t targetStart = normal.find_first_of("/?", authority == std::string_view::npos ? 0 : authority + 3);
  std::string_view base = normal.substr(0, targetStart);
  std::string_view target = targetStart == std::string_view::npos ? std::string_view() : normal.substr(targetStart);
  size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  // A view of the body itself: a conditional with "" would copy it into a temporary that dies here.
  const std::string_view body = request_.body ? std::string_view(*request_.body) : std::string_view();
  aws::Message message{request_.method, path, query, {{"Host", host}}, body};
  for (const Header& header : request_.headers)
    if (!isSignatureHeader(header.name) && !isUnsignedHeader(header.name)) message.headers.push_back(header);
  const Auth& auth = *request_.auth;
  aws::Signature signature =
      aws::sign(message, {auth.accessKey, auth.secretKey, auth.sessionToken, auth.region, auth.service},
                std::chrono::system_clock::now());
  url_ = std::string(base) + std::string(path.empty() ? "/" : path);
  if (!signature.query.empty()) url_ += "?" + signature.query;
  return signature;
}

// Each file row is read by libcurl as the form goes out, never held whole.
Status Exchange::attachForm(CURL* easy) {
  form_.reset(curl_mime_init(easy));
  if (!form_) return plainError("start the transfer: out of memory");
  for (const FormPart& row : *request_.form) {
    curl_mimepart* part = curl_mime_addpart(form_.get());
    if (!part || curl_mime_name(part, row.name.c_str()) != CURLE_OK)
      return plainError("start the transfer: out of memory");
    CURLcode set = CURLE_OK;
    if (row.file) {
      set = curl_mime_filedata(part, row.file->c_str());
      if (set == CURLE_READ_ERROR) return unreadableFile(*row.file);
      if (set == CURLE_OK) set = curl_mime_filename(part, std::string(fileNameOf(*row.file)).c_str());
      // Named always, so that libcurl guesses no type of its own.
      const char* type = row.contentType.empty() ? "application/octet-stream" : row.contentType.c_str();
      if (set == CURLE_OK) set = curl_mime_type(part, type);
    } else {
      set = curl_mime_data(part, row.value.data(), row.value.size());
      if (set == CURLE_OK && !row.contentType.empty()) set = curl_mime_type(part, row.contentType.c_str());
    }
    if (set != CURLE_OK) return plainError("start the transfer: out of memory");
  }
  curl_easy_setopt(easy, CURLOPT_MIMEPOST, form_.get());
  return {};
}

size_t Exchange::bodySize() const {
  if (bodyFile_) return static_cast<size_t>(bodyFile_->size());
  return request_.body ? request_.body->size() : 0;
}

Error Exchange::unreadFormFile() const {
  for (const FormPart& row : *request_.form)
    if (row.file && !UploadFile::open(*row.file)) return unreadableFile(*row.file);
  for (const FormPart& row : *request_.form)
    if (row.file) return unreadableFile(*row.file);
  return plainError("the form could not be read");
}

size_t Exchange::headerCallback(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  return guarded(exchange->callbackFailed_, size_t{0}, [&] { return exchange->onHeader({data, size * count}); });
}
size_t Exchange::writeCallback(char* data, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  return guarded(exchange->callbackFailed_, size_t{CURL_WRITEFUNC_ERROR}, [&] {
    return exchange->onBody({data, size * count});
  });
}
size_t Exchange::readCallback(char* buffer, size_t size, size_t count, void* self) {
  auto* exchange = static_cast<Exchange*>(self);
  return guarded(exchange->callbackFailed_, size_t{CURL_READFUNC_ABORT},
                 [&] { return exchange->onRead(buffer, size * count); });
}
int Exchange::prereqCallback(void* self, char*, char*, int, int) {
  auto* exchange = static_cast<Exchange*>(self);
  exchange->onRequestStart();  // cannot throw
  return CURL_PREREQFUNC_OK;
}
// Only the body to be shown counts as a download, not a followed redirect's.
int Exchange::progressCallback(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                               curl_off_t upNow) {
  auto* exchange = static_cast<Exchange*>(self);
  return guarded(exchange->callbackFailed_, 1, [&] {
    ProgressMeter& meter = *exchange->settings_.progress;
    meter.update(Direction::Upload, upNow, upTotal);
    if (exchange->reader_) meter.update(Direction::Download, downNow, downTotal);
    return 0;
  });
}
int Exchange::seekCallback(void* self, curl_off_t offset, int origin) {
  auto* exchange = static_cast<Exchange*>(self);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > exchange->bodySize())
    return CURL_SEEKFUNC_CANTSEEK;
  exchange->uploaded_ = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// CURLOPT_PREREQFUNCTION: a connection, new or reused, is about to carry the
// request (a retry on a fresh connection starts it again).
void Exchange::onRequestStart() {
  requestAt_ = Clock::now();
  writtenAt_.reset();
}

// CURLOPT_HEADERFUNCTION: one whole line at a time, status line included.
size_t Exchange::onHeader(std::string_view line) {
  size_t consumed = line.size();
  // libcurl bounds the head it reads; this bounds what is kept of it.
  headBytes_ += consumed;
  if (headBytes_ > kMaxHeadBytes) {
    headTooLarge_ = true;
    return 0;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (auto status = statusOf(line)) {
    // A new head: an interim 1xx answer's lines are dropped with it.
    headStartAt_ = Clock::now();
    status_ = *status;
    headers_.clear();
    headDone_ = false;
    return consumed;
  }
  if (headDone_) return consumed;  // trailers are not part of the head
  if (line.empty()) {
    if (status_ >= 200) headComplete();
    return consumed;
  }
  if (line.front() == ' ' || line.front() == '\t') {  // an obsolete folded line
    if (!headers_.empty()) headers_.back().value += " " + std::string(text::trim(line, text::kBlanks));
    return consumed;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return consumed;
  headers_.push_back(
      {std::string(line.substr(0, colon)), std::string(text::trim(line.substr(colon + 1), text::kBlanks))});
  return consumed;
}

void Exchange::headComplete() {
  headDone_ = true;
  answeredAt_ = headStartAt_.value_or(Clock::now());
  std::optional<std::string> location;
  std::vector<std::string> encodings;
  std::optional<size_t> length;
  for (const Header& header : headers_) {
    if (!location && text::equalsIgnoringAsciiCase(header.name, "Location")) location = header.value;
    if (text::equalsIgnoringAsciiCase(header.name, "Content-Encoding")) encodings.push_back(header.value);
    if (text::equalsIgnoringAsciiCase(header.name, "Content-Length")) {
      size_t value = 0;
      auto [end, ec] = std::from_chars(header.value.data(), header.value.data() + header.value.size(), value);
      if (ec == std::errc() && end == header.value.data() + header.value.size()) length = value;
    }
  }
  connection_ = connectionOf(transfer_.easy.get(), settings_.verify);
  connection_.proxy = proxyShown(settings_.proxy.proxy);
  plan_ = planRedirect(request_.url, status_, location, settings_.hasSecrets, settings_.followed, settings_.redirects);
  if (plan_.kind == RedirectPlan::Kind::None || plan_.kind == RedirectPlan::Kind::Blocked) {
    reader_ = std::make_unique<BodyReader>(encodings);
    if (length) reader_->expect(*length);
  }
}

// CURLOPT_WRITEFUNCTION: body bytes as they arrive, decoded on the spot.
size_t Exchange::onBody(std::string_view bytes) {
  if (!headDone_) headComplete();
  if (!reader_) {
    drained_ += bytes.size();
    if (drained_ <= kMaxDrained) return bytes.size();
    abandoned_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (auto written = reader_->write(bytes); !written) {
    bodyError_ = std::move(written).error();
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes.size();
}

// CURLOPT_READFUNCTION: the request body. libcurl asks for the next part once
// the one before is written, so the last part handed over marks the request
// as written.
size_t Exchange::onRead(char* buffer, size_t size) {
  size_t total = bodySize();
  size_t n = std::min(size, total - uploaded_);
  if (bodyFile_) {
    int64_t read = bodyFile_->readAt(buffer, n, static_cast<int64_t>(uploaded_));
    // A file that fails or shrinks while it is sent cannot be sent as announced.
    if (read < 0 || (read == 0 && n > 0)) {
      fileReadFailed_ = true;
      return CURL_READFUNC_ABORT;
    }
    n = static_cast<size_t>(read);
  } else {
    std::memcpy(buffer, request_.body->data() + uploaded_, n);
  }
  uploaded_ += n;
  if (uploaded_ == total && n > 0) writtenAt_ = Clock::now();
  return n;
}

std::optional<Failure> Exchange::failure() {
  Failure failure;
  if (transfer_.cancelled) {
    failure.cause = taggedError(kCancelledSend);
    return failure;
  }
  if (callbackFailed_) {
    failure.cause = codedError(kUpstream, "There was not enough memory to read the response.");
    return failure;
  }
  if (headTooLarge_) {
    failure.cause = taggedError(kHeadTooLarge);
    return failure;
  }
  CURLcode code = transfer_.result;
  failure.answered = headStartAt_.has_value();
  if (fileReadFailed_ || (code == CURLE_READ_ERROR && request_.form)) {
    failure.cause = fileReadFailed_ ? unreadableFile(*request_.file) : unreadFormFile();
    return failure;
  }
  if (code == CURLE_WRITE_ERROR && abandoned_) return std::nullopt;
  if (code == CURLE_WRITE_ERROR && bodyError_) {
    failure.cause = *bodyError_;
    return failure;
  }
  if (code != CURLE_OK) {
    failure.code = code;
    curl_easy_getinfo(transfer_.easy.get(), CURLINFO_OS_ERRNO, &failure.osErrno);
    failure.detail = errorBuffer_;
    while (!failure.detail.empty() && (failure.detail.back() == '\n' || failure.detail.back() == '\r'))
      failure.detail.pop_back();
    failure.proxy = proxyShown(settings_.proxy.proxy);
    curl_easy_getinfo(transfer_.easy.get(), CURLINFO_HTTP_CONNECTCODE, &failure.proxyStatus);
    if (failure.proxyStatus < 400) failure.proxyStatus = 0;
    if (code == CURLE_COULDNT_RESOLVE_PROXY) {
      auto proxy = parseUrl(settings_.proxy.proxy);
      failure.lookedUp = proxy ? proxy->host : settings_.proxy.proxy;
    } else {
      failure.lookedUp = request_.url.host;
    }
    return failure;
  }
  if (reader_) {
    if (auto finished = reader_->finish(); !finished) {
      failure.cause = std::move(finished).error();
      return failure;
    }
  }
  return std::nullopt;
}

HopTimings Exchange::timings(Clock::time_point hopStart) const {
  using Span = HopTimings::Span;
  CURL* easy = transfer_.easy.get();
  curl_off_t nameLookup = 0, connect = 0, tlsDone = 0, pretransfer = 0;
  curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME_T, &nameLookup);
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect);
  curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &tlsDone);
  curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  long connects = 0;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  std::string connectedHost = request_.url.host;
  if (!settings_.proxy.proxy.empty())
    if (auto proxy = parseUrl(settings_.proxy.proxy)) connectedHost = proxy->host;

  // libcurl's times count from its own start of the transfer; the request's
  // start is known both ways, which places them on this clock.
  Clock::time_point answered = answeredAt();
  Clock::time_point requestAt = std::clamp(requestAt_.value_or(hopStart), hopStart, answered);
  Clock::time_point curlStart = requestAt - std::chrono::microseconds(pretransfer);
  auto stamp = [&](curl_off_t micros) { return curlStart + std::chrono::microseconds(micros); };

  // Each phase runs from the end of the one before to its own end, so time
  // spent between libcurl's steps (or before libcurl took the transfer in)
  // falls into the next phase rather than into none.
  HopTimings hop;
  Clock::time_point at = hopStart;
  auto upTo = [&](Clock::time_point end) {
    end = std::clamp(end, at, answered);
    Span span = std::chrono::duration_cast<Span>(end - at);
    at = end;
    return span;
  };
  if (connects > 0) {
    if (!isIpLiteral(connectedHost)) hop.dns = upTo(stamp(nameLookup));
    hop.connect = upTo(stamp(connect));
    if (tlsDone > 0) hop.tls = upTo(stamp(tlsDone));
    // A new connection is ready once it is handed to the request; libcurl's
    // own steps until then belong to making it.
    *(hop.tls ? hop.tls : hop.connect) += upTo(requestAt);
  }
  // A request without a body is written in one go as it starts, so it has
  // no Sending phase. An answer that comes before a body is all written ends
  // the sending there.
  if (request_.hasBody()) hop.sending = upTo(writtenAt_.value_or(answered));
  hop.waiting = upTo(answered);
  return hop;
}

}  // namespace zembra::send
