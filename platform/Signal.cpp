#include "platform/Signal.h"

namespace tavi {

SignalConnection::SignalConnection(gpointer instance, gulong handlerId)
    : instance_(new GWeakRef), handlerId_(handlerId) {
  g_weak_ref_init(instance_.get(), instance);
}

SignalConnection::~SignalConnection() { disconnect(); }

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
  if (this != &other) {
    disconnect();
    instance_ = std::move(other.instance_);
    handlerId_ = std::exchange(other.handlerId_, 0);
  }
  return *this;
}

bool SignalConnection::connected() const { return liveObject() != nullptr; }

void SignalConnection::disconnect() {
  if (gpointer object = liveObject()) g_signal_handler_disconnect(object, handlerId_);
  instance_.reset();
  handlerId_ = 0;
}

gpointer SignalConnection::liveObject() const {
  // GLib clears the weak reference on dispose, when the object drops all its handlers, so a
  // destroyed widget that someone still references reads as gone too.
  gpointer object = instance_ ? g_weak_ref_get(instance_.get()) : nullptr;
  // Others keep the object alive; the reference was only needed to look it up safely.
  if (object) g_object_unref(object);
  return object;
}

void SignalConnection::WeakRefDeleter::operator()(GWeakRef* ref) const {
  g_weak_ref_clear(ref);
  delete ref;
}

namespace detail {

SignalConnection connectSignal(gpointer instance, const char* detailedSignal, GCallback thunk, gpointer handler,
                               GClosureNotify freeHandler) {
  gulong id = g_signal_connect_data(instance, detailedSignal, thunk, handler, freeHandler, GConnectFlags{});
  if (id == 0) {
    // GLib keeps nothing when the signal name is unknown, so the handler is ours to free.
    freeHandler(handler, nullptr);
    return {};
  }
  return {instance, id};
}

}  // namespace detail
}  // namespace tavi
