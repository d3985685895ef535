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
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GCharPtr = std::unique_ptr<char, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Takes a reference of our own, sinking a floating one (widgets, new views).
template <typename T>
GObjectPtr<T> retain(T* object) {
  if (object) g_object_ref_sink(object);
  return GObjectPtr<T>(object);
}

}  // namespace zembra::shell
