#pragma once

#include <glib-object.h>

#include <utility>

namespace tavi {

// Sole owner of one reference to a GObject of type T (GtkWidget, WebKitWebView, JSCValue...).
// The destructor drops the reference; copies are refused so every reference has exactly one owner.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      GObjectPtr previous(std::move(*this));
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  // Takes over a reference the caller holds (a constructor's or a "transfer full" result).
  // A floating reference (a new widget) is sunk, so this owner holds it for real.
  static GObjectPtr adopt(T* object) {
    if (object && g_object_is_floating(object)) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  // Adds a reference of its own to an object owned elsewhere (a "transfer none" result).
  static GObjectPtr ref(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace tavi
