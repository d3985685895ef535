// Owning handles for the GLib, GTK and WebKit objects the shell holds, so
// every reference taken is dropped exactly once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace zembra::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<char, GFree>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

}  // namespace zembra::shell
