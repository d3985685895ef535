// Where the time of a send went, summed over its hops.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "send/records.h"

namespace zembra::send {

// Truncated to whole microseconds, in milliseconds: at most three decimals.
double ms(std::chrono::nanoseconds duration);

// One hop's share of the send's time, cut into consecutive phases so that the
// phases of a send add up to its total. libcurl's CURLINFO_*_TIME_T values
// place the name lookup, the connection and the TLS handshake; writing the
// request and waiting for the answer are timed by the transfer's own
// callbacks, because libcurl stamps its start-transfer time when an upload
// begins rather than at the answer's first byte.
struct HopTimings {
  using Span = std::chrono::microseconds;
  std::optional<Span> dns, connect, tls;  // only on a new connection; dns only for a name
  Span sending{0};                        // until the request is completely written
  Span waiting{0};                        // from then to the first byte of the final answer
};

class PhaseTimer {
 public:
  void add(const HopTimings& hop);
  // "DNS", "Connect", "TLS", "Sending", "Waiting": only those that happened,
  // in that order; "Sending" only once writing took a millisecond or more.
  std::vector<Phase> phases() const;

 private:
  std::chrono::microseconds dns_{0}, connect_{0}, tls_{0}, sending_{0}, wait_{0};
  bool sawDns_ = false, sawConnect_ = false, sawTls_ = false, sawWaiting_ = false;
};

}  // namespace zembra::send
