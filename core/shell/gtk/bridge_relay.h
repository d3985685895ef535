// The page's only way to the core: the "zembra" handler lives in a script
// world of the shell's own, which neither the page's scripts nor any frame
// can see, and a relay script in that world, injected into our own top-level
// page only, passes the page's window messages to it and posts the replies
// back. The message envelopes are the ones web/src/native/transports.ts uses.
#pragma once

namespace zembra::shell {

inline constexpr const char* kBridgeWorld = "zembra-bridge";

// The pages the relay is injected into (a user-script allow list pattern).
inline constexpr const char* kRelayPages = "zembra://app/*";

// The relay's source (web/src/native/relay.js, embedded at build time), run
// at document start in kBridgeWorld.
const char* relayScript();

}  // namespace zembra::shell
