#pragma once
// Owners for the C handles of GLib, GTK and WebKit: each in a unique_ptr with a small deleter.

#include <glib-object.h>

#include <memory>

namespace zimo::linux_shell {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes a new reference on an object we are handed but do not own.
template <class T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace zimo::linux_shell
