#include "send/phase_timer.h"

#include <algorithm>

namespace zembra::send {

double ms(std::chrono::nanoseconds duration) {
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  return static_cast<double>(std::max<int64_t>(micros, 0)) / 1000.0;
}

void PhaseTimer::add(const HopTimings& hop) {
  auto addTo = [](std::chrono::microseconds& total, bool& saw, const std::optional<HopTimings::Span>& span) {
    if (!span) return;
    total += *span;
    saw = true;
  };
  addTo(dns_, sawDns_, hop.dns);
  addTo(connect_, sawConnect_, hop.connect);
  addTo(tls_, sawTls_, hop.tls);
  sending_ += hop.sending;
  wait_ += hop.waiting;
  sawWaiting_ = true;
}

std::vector<Phase> PhaseTimer::phases() const {
  std::vector<Phase> out;
  if (sawDns_) out.push_back({"DNS", ms(dns_)});
  if (sawConnect_) out.push_back({"Connect", ms(connect_)});
  if (sawTls_) out.push_back({"TLS", ms(tls_)});
  // Writing that took under a millisecond is not worth a phase of its own; it
  // counts as waiting, so the phases still add up to the whole send.
  const bool showSending = sending_ >= std::chrono::milliseconds(1);
  if (showSending) out.push_back({"Sending", ms(sending_)});
  if (sawWaiting_) out.push_back({"Waiting", ms(showSending ? wait_ : wait_ + sending_)});
  return out;
}

}  // namespace zembra::send
