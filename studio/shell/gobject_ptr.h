// Owning pointers for the GLib objects the shell holds: each releases its
// reference (or its memory) exactly once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace tessil::studio {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference to a GObject (adopts it: no extra ref is taken).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

// A string that GLib allocated and the caller must g_free.
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace tessil::studio
