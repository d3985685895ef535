#include "send/phase_timer.h"

#include <algorithm>

namespace zembra::send {

double ms(std::chrono::nanoseconds duration) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  return static_cast<double>(std::max<int64_t>(micros, 0)) / 1000.0;
}

void PhaseTimer::add(const HopTimings& hop) {
  using std::chrono::microseconds;
  auto span = [](int64_t from, int64_t to) { return microseconds(std::max<int64_t>(to - from, 0)); };
  if (hop.newConnection) {
    if (hop.lookedUpName) {
      dns_ += microseconds(std::max<int64_t>(hop.nameLookup, 0));
      sawDns_ = true;
    }
    connect_ += span(hop.nameLookup, hop.connect);
    sawConnect_ = true;
    if (hop.tlsDone > 0) {
      tls_ += span(hop.connect, hop.tlsDone);
      sawTls_ = true;
    }
  }
  if (hop.firstByte > 0) {
    // From the request completely written to the first byte of the answer.
    wait_ += span(hop.pretransfer + hop.uploading, hop.firstByte);
    sawWaiting_ = true;
  }
}

std::vector<Phase> PhaseTimer::phases() const {
  std::vector<Phase> out;
  if (sawDns_) out.push_back({"DNS", ms(dns_)});
  if (sawConnect_) out.push_back({"Connect", ms(connect_)});
  if (sawTls_) out.push_back({"TLS", ms(tls_)});
  if (sawWaiting_) out.push_back({"Waiting", ms(wait_)});
  return out;
}

}  // namespace zembra::send
