// Text that came off the wire (header names and values, a Location quoted in
// a message) as it crosses the bridge: always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zembra::send {

// The bytes as they are when they are UTF-8; otherwise each byte read as
// Latin-1, as browsers read header bytes.
std::string wireText(std::string bytes);

}  // namespace zembra::send
