// What the core's two JavaScriptCore hosts share (the script helper and the
// collection runner): owning pointers for the engine's objects, the pending
// exception as an error, a value's text, and random bytes for crypto.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zembra::script {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ContextPtr = std::unique_ptr<JSCContext, GObjectUnref>;
using ValuePtr = std::unique_ptr<JSCValue, GObjectUnref>;

// The pending exception of `context` as an error ("doing: message"), cleared.
Error takeException(JSCContext* context, std::string_view doing);

// The text of a string value.
std::string textOf(JSCValue* value);

// A host function for the engine: `count` random bytes as hexadecimal text;
// throws into the script when the system has none to give.
JSCValue* hostRandomHex(int count, gpointer);

}  // namespace zembra::script
