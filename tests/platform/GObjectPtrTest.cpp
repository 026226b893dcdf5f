/*
 * Checks the reference counting of GObjectPtr against real GObjects. Each test creates a Watched,
 * hands its raw object to adopt or ref, and reads the count and the finalized flag around the end
 * of the owner's life. A Watched never drops the creation reference itself, so a test must pass it
 * to an owner or unref it by hand.
 */
#include "platform/GObjectPtr.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

// A plain GObject that records its own finalisation, so a test sees when the last reference goes.
struct Watched {
  explicit Watched(GType type = G_TYPE_OBJECT) : object(G_OBJECT(g_object_new(type, nullptr))) {
    // The callback keeps the address of finalized, so a Watched must stay in place until its
    // object is gone.
    g_object_weak_ref(object, [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalized);
  }
  guint refs() const { return object->ref_count; }

  GObject* object;
  bool finalized = false;
};

TEST(GObjectPtrTest, AdoptTakesOverTheCallersReference) {
  Watched w;
  {
    auto owner = GObjectPtr<GObject>::adopt(w.object);
    EXPECT_EQ(owner.get(), w.object);
    EXPECT_EQ(w.refs(), 1u);
  }
  EXPECT_TRUE(w.finalized);
}

TEST(GObjectPtrTest, RefHoldsAReferenceOfItsOwn) {
  Watched w;
  {
    auto owner = GObjectPtr<GObject>::ref(w.object);
    EXPECT_EQ(w.refs(), 2u);
  }
  EXPECT_FALSE(w.finalized);
  EXPECT_EQ(w.refs(), 1u);
  g_object_unref(w.object);
  EXPECT_TRUE(w.finalized);
}

TEST(GObjectPtrTest, AdoptSinksAFloatingReference) {
  Watched w(G_TYPE_INITIALLY_UNOWNED);
  ASSERT_TRUE(g_object_is_floating(w.object));
  {
    // The object starts with a count of 1 that is floating; adopting it clears the mark without
    // adding, so the count stays 1.
    auto owner = GObjectPtr<GObject>::adopt(w.object);
    EXPECT_FALSE(g_object_is_floating(w.object));
    EXPECT_EQ(w.refs(), 1u);
  }
  EXPECT_TRUE(w.finalized);
}

TEST(GObjectPtrTest, MovingKeepsExactlyOneOwner) {
  Watched first;
  Watched second;
  auto a = GObjectPtr<GObject>::adopt(first.object);
  auto b = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), first.object);
  EXPECT_EQ(first.refs(), 1u);

  auto c = GObjectPtr<GObject>::adopt(second.object);
  c = std::move(b);
  EXPECT_TRUE(second.finalized) << "the reference the target held before is dropped";
  EXPECT_FALSE(first.finalized);
  EXPECT_EQ(c.get(), first.object);

  c = {};
  EXPECT_TRUE(first.finalized);
}

}  // namespace
}  // namespace tavi
