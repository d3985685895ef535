// Where the time of a send went, summed over its hops from libcurl's own
// per-transfer timings.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "send/records.h"

namespace zembra::send {

// Truncated to whole microseconds, in milliseconds: at most three decimals.
double ms(std::chrono::nanoseconds duration);

// One hop's timings, microseconds since the transfer started (libcurl's
// CURLINFO_*_TIME_T values).
struct HopTimings {
  int64_t nameLookup = 0;
  int64_t connect = 0;
  int64_t tlsDone = 0;  // 0 when there was no TLS handshake
  int64_t pretransfer = 0;
  int64_t firstByte = 0;
  int64_t uploading = 0;  // time spent handing the request body over
  bool newConnection = false;
  bool lookedUpName = false;  // the host connected to is a name, not an address
};

class PhaseTimer {
 public:
  void add(const HopTimings& hop);
  // "DNS", "Connect", "TLS", "Waiting": only those that happened, in that order.
  std::vector<Phase> phases() const;

 private:
  std::chrono::microseconds dns_{0}, connect_{0}, tls_{0}, wait_{0};
  bool sawDns_ = false, sawConnect_ = false, sawTls_ = false, sawWaiting_ = false;
};

}  // namespace zembra::send
