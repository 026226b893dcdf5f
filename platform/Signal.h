#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace tavi {

// One connected signal handler. Destroying or reassigning the handle disconnects it, unless the
// object was disposed first (which drops its handlers). The object is tracked weakly: the handle
// never keeps it alive.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handlerId);
  ~SignalConnection();
  SignalConnection(SignalConnection&& other) noexcept = default;
  SignalConnection& operator=(SignalConnection&& other) noexcept;

  bool connected() const;
  void disconnect();

 private:
  // The object, borrowed, until it is disposed.
  gpointer liveObject() const;

  struct WeakRefDeleter {
    void operator()(GWeakRef* ref) const;
  };

  std::unique_ptr<GWeakRef, WeakRefDeleter> instance_;
  gulong handlerId_ = 0;
};

namespace detail {

// Turns a handler's call operator into a C callback with the signal's own signature, user data last.
template <typename Method>
struct SignalThunk;

template <typename Handler, typename Result, typename... Args>
struct SignalThunk<Result (Handler::*)(Args...) const> {
  static Result call(Args... args, gpointer handler) { return (*static_cast<Handler*>(handler))(args...); }
};

template <typename Handler, typename Result, typename... Args>
struct SignalThunk<Result (Handler::*)(Args...)> : SignalThunk<Result (Handler::*)(Args...) const> {};

SignalConnection connectSignal(gpointer instance, const char* detailedSignal, GCallback thunk, gpointer handler,
                               GClosureNotify freeHandler);

}  // namespace detail

// Connects a signal to a lambda whose parameters are the signal's C parameters, emitting instance
// first (e.g. [](WebKitUserContentManager*, WebKitJavascriptResult*) {...}); its return value goes
// back to the emitter. The lambda lives on the heap until the handler is disconnected or the
// object is finalised.
template <typename Handler>
[[nodiscard]] SignalConnection connectSignal(gpointer instance, const char* detailedSignal, Handler handler) {
  using Thunk = detail::SignalThunk<decltype(&Handler::operator())>;
  return detail::connectSignal(instance, detailedSignal, G_CALLBACK(&Thunk::call), new Handler(std::move(handler)),
                               [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); });
}

}  // namespace tavi
