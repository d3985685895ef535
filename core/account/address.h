// Which account service addresses the client accepts, and which hosts are
// this machine.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::account {

// True for "localhost" and for IP addresses in 127.0.0.0/8 or ::1, with or
// without the brackets of a URL.
bool loopback(std::string_view host);

// The base address without its trailing slashes. It must be https, or http
// to this machine, so the session token never crosses a network in clear.
Result<std::string> checkBase(std::string_view base);

}  // namespace zembra::account
