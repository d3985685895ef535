#include "shell/gtk/bridge_relay.h"

// The script's text, pulled in whole at build time and ended with a NUL byte
// (CMakeLists.txt writes the assembly that does it).
extern "C" const char zembra_relay_script[];

namespace zembra::shell {

const char* relayScript() { return zembra_relay_script; }

}  // namespace zembra::shell
