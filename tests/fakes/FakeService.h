#pragma once

#include <gio/gio.h>

#include <vector>

namespace tavi::test {

// One object of a fake D-Bus service: its path, the introspection XML of its one interface, the
// function answering its method calls and, when the interface has properties, the one reading them.
struct FakeObject {
  const char* path;
  const char* xml;
  GDBusInterfaceMethodCallFunc onCall;
  GDBusInterfaceGetPropertyFunc onGetProperty = nullptr;
};

// Exports the objects on the bus, takes the names, prints "READY" once they are taken and serves
// until killed. Returns 1 when the bus or a name cannot be had.
int serveFake(GBusType busType, const std::vector<FakeObject>& objects, const std::vector<const char*>& names);

}  // namespace tavi::test
