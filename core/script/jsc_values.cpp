/*
 * Turns JavaScriptCore's C strings and pending exception into owned C++ text, and makes random
 * hexadecimal strings for scripts.
 */
#include "script/jsc_values.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

namespace zembra::script {

Error takeException(JSCContext* context, std::string_view doing) {
  JSCException* exception = jsc_context_get_exception(context);
  // The message belongs to the exception, so it is copied before the context lets go of it.
  std::string text = exception ? jsc_exception_get_message(exception) : "no value";
  jsc_context_clear_exception(context);
  return plainError(std::string(doing) + ": " + text);
}

std::string textOf(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

JSCValue* hostRandomHex(int count, gpointer) {
  JSCContext* context = jsc_context_get_current();
  std::string bytes(static_cast<size_t>(std::max(count, 0)), '\0');
  // getrandom may give fewer bytes than asked or be interrupted, so the loop goes on from
  // `filled`; a count of 0 or less skips it.
  for (size_t filled = 0; filled < bytes.size();) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      jsc_context_throw(context, "no random bytes are available");
      return jsc_value_new_undefined(context);
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // unsigned char keeps the shift from going negative: 58 gives 3 and 10, so "3a".
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return jsc_value_new_string(context, hex.c_str());
}

}  // namespace zembra::script
