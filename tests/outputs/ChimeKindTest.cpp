/*
 * Pins the order of the chime kinds, their case-sensitive raw strings, which convert back to the
 * same kind, and their titles, one of which depends on the edition.
 */
#include <gtest/gtest.h>

#include <array>

#include "base/Edition.h"
#include "outputs/ChimeKind.h"

using namespace tavi;

TEST(ChimeKind, RawValuesTitlesAndOrder) {
  EXPECT_EQ(chimeKindAllCases,
            (std::array{ChimeKind::glass, ChimeKind::tink, ChimeKind::twoTone}));
  for (ChimeKind kind : chimeKindAllCases) EXPECT_EQ(chimeKindFromRaw(rawValue(kind)), kind);
  EXPECT_EQ(rawValue(ChimeKind::twoTone), "twoTone");
  EXPECT_EQ(chimeKindFromRaw("Glass"), std::nullopt);

  EXPECT_EQ(title(ChimeKind::glass), "① Glass");
  EXPECT_EQ(title(ChimeKind::tink), "② Tink");
  EXPECT_EQ(title(ChimeKind::twoTone),
            Edition::current().isGlobal() ? "③ Two-tone chime" : "③ 두 음 차임");
}
