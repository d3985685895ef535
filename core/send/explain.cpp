#include "send/explain.h"

#include <cerrno>
#include <initializer_list>

#include "send/decode.h"
#include "send/records.h"
#include "send/url.h"
#include "send/wire_text.h"

namespace zembra::send {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// host[:port] as written in the sent URL; the text itself when it has no
// authority to take.
std::string hostOf(std::string_view sentUrl) {
  auto url = parseUrl(sentUrl);
  if (url && !url->authority.empty()) return url->authority;
  return std::string(sentUrl);
}

// libcurl sets the OS error number where a socket call fails and never
// clears it, so within one transfer it may stem from an earlier attempt (an
// address tried first and refused, say). It is read only for the results that
// a failing socket call of their own produces.
bool osErrorIs(const Failure& f, long number, std::initializer_list<CURLcode> codes) {
  if (f.osErrno != number) return false;
  for (CURLcode code : codes)
    if (f.code == code) return true;
  return false;
}

bool isTimeout(const Failure& f) {
  return f.cause.is(kDeadline) || f.code == CURLE_OPERATION_TIMEDOUT ||
         osErrorIs(f, ETIMEDOUT,
                   {CURLE_COULDNT_RESOLVE_HOST, CURLE_COULDNT_RESOLVE_PROXY, CURLE_COULDNT_CONNECT, CURLE_RECV_ERROR,
                    CURLE_SEND_ERROR});
}

bool isRefused(const Failure& f) {
  return osErrorIs(f, ECONNREFUSED, {CURLE_COULDNT_CONNECT}) || contains(f.detail, "refused");
}

bool isUnreachable(const Failure& f) {
  return osErrorIs(f, ENETUNREACH, {CURLE_COULDNT_CONNECT}) || osErrorIs(f, EHOSTUNREACH, {CURLE_COULDNT_CONNECT}) ||
         (f.code == CURLE_COULDNT_CONNECT &&
          (contains(f.detail, "Network is unreachable") || contains(f.detail, "No route to host")));
}

bool isNotTls(const Failure& f) {
  if (contains(f.detail, "HTTP response to HTTPS client")) return true;
  if (f.code != CURLE_SSL_CONNECT_ERROR) return false;
  // What OpenSSL says when the first bytes back are a plain HTTP answer.
  return contains(f.detail, "wrong version number") || contains(f.detail, "packet length too long") ||
         contains(f.detail, "http request");
}

bool isClosedEarly(const Failure& f) {
  if (f.cause.is(kUnexpectedEof) || osErrorIs(f, ECONNRESET, {CURLE_RECV_ERROR, CURLE_SEND_ERROR})) return true;
  if (std::string_view(f.detail).ends_with("EOF")) return true;
  switch (f.code) {
    case CURLE_GOT_NOTHING:   // the server closed without a byte of answer
    case CURLE_PARTIAL_FILE:  // the body ended before its announced length
      return true;
    case CURLE_SEND_ERROR:
      return f.osErrno == EPIPE || contains(f.detail, "Broken pipe") || contains(f.detail, "Connection reset");
    case CURLE_RECV_ERROR:
      return contains(f.detail, "unexpected eof") || contains(f.detail, "Connection reset");
    default:
      return false;
  }
}

// The connection closed or reset while the TLS handshake was still going: the
// server (or something in front of it) would not set up a secure connection.
bool isHandshakeDropped(const Failure& f) {
  if (f.code != CURLE_SSL_CONNECT_ERROR) return false;
  return f.osErrno == ECONNRESET || std::string_view(f.detail).ends_with("EOF") ||
         contains(f.detail, "unexpected eof") || contains(f.detail, "Connection reset") ||
         contains(f.detail, "SSL_ERROR_SYSCALL");
}

// libcurl reads at most about 300 KB of response head; past that it reports
// running out of memory or names the size.
bool isHeadTooLarge(const Failure& f) {
  if (f.cause.is(kHeadTooLarge) || contains(f.detail, "Too large response headers")) return true;
  return f.answered && f.code == CURLE_OUT_OF_MEMORY;
}

// What OpenSSL reports when the server's alert says why it ended the
// handshake over the client's certificate.
bool serverWantsCertificate(const Failure& f) { return contains(f.detail, "alert certificate required"); }
bool serverRefusedCertificate(const Failure& f) {
  return contains(f.detail, "alert unknown ca") || contains(f.detail, "alert bad certificate") ||
         contains(f.detail, "alert certificate unknown") || contains(f.detail, "alert access denied");
}

std::string failureText(const Failure& f) {
  if (f.code == CURLE_OK) return f.cause.message;
  if (!f.detail.empty()) return f.detail;
  return curl_easy_strerror(f.code);
}

}  // namespace

Error explain(const Failure& failure, std::string_view sentUrl) {
  if (failure.cause.is(kCancelledSend)) return codedError(kCancelled, "The request was cancelled.");
  if (failure.cause.is(kRedirectLimit)) return codedError(kTooManyRedirects, "The server redirected too many times.");
  if (isTimeout(failure)) return codedError(kTimeout, "The request timed out.");
  if (failure.code == CURLE_COULDNT_RESOLVE_HOST || failure.code == CURLE_COULDNT_RESOLVE_PROXY)
    return codedError(kUpstream,
                      "Could not find the host " + failure.lookedUp + ". Check the address and your connection.");
  std::string host = hostOf(sentUrl);
  if (failure.proxyStatus == 407)
    return codedError(kUpstream, "The proxy " + failure.proxy +
                                     " asks for a user name and password, or refused the ones given. "
                                     "Check the proxy in Settings.");
  if (failure.proxyStatus >= 400)
    return codedError(kUpstream, "The proxy " + failure.proxy + " refused to connect to " + host + " (status " +
                                     std::to_string(failure.proxyStatus) + ").");
  if (isRefused(failure)) {
    // A refusal before a tunnel was asked for is the proxy's own.
    if (!failure.proxy.empty() && failure.code == CURLE_COULDNT_CONNECT)
      return codedError(kUpstream,
                        "Could not connect to the proxy " + failure.proxy + ". Check the proxy in Settings.");
    return codedError(kUpstream, "Could not connect to " + host + ". Check that the server is running.");
  }
  if (isUnreachable(failure)) return codedError(kUpstream, "Could not reach " + host + ": the network is unreachable.");
  if (serverWantsCertificate(failure))
    return codedError(kUpstream,
                      host + " asks for a client certificate. Add one for this host in Settings, under Network.");
  if (serverRefusedCertificate(failure)) return codedError(kUpstream, host + " did not accept the client certificate.");
  if (failure.code == CURLE_SSL_CERTPROBLEM)
    return codedError(kUpstream, "The client certificate for " + host +
                                     " could not be used: " + wireText(failureText(failure)) + ".");
  if (failure.code == CURLE_PEER_FAILED_VERIFICATION)
    return codedError(kUpstream, "The security certificate for " + host + " is not trusted by this computer.");
  if (isNotTls(failure)) return codedError(kUpstream, host + " does not use HTTPS. Try http:// instead.");
  if (isHandshakeDropped(failure))
    return codedError(kUpstream, "The server at " + host + " ended the secure connection during set-up.");
  if (isHeadTooLarge(failure)) return codedError(kUpstream, host + " sent response headers too large to read.");
  if (isClosedEarly(failure)) return codedError(kUpstream, host + " closed the connection before it answered.");
  return codedError(kUpstream, "The request failed: " + wireText(failureText(failure)));
}

}  // namespace zembra::send
