#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace {

// Every test gets its own XDG config, data and cache folders, so nothing touches the
// user's files and no test sees another's.
class IsolatedXdg : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    dir_ = std::make_unique<tavi::test::TempDir>();
    for (auto [var, sub] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                            {"XDG_CACHE_HOME", "cache"}}) {
      auto path = *dir_ / sub;
      std::filesystem::create_directories(path);
      ::setenv(var, path.c_str(), 1);
    }
  }
  void OnTestEnd(const testing::TestInfo&) override { dir_.reset(); }

  std::unique_ptr<tavi::test::TempDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new IsolatedXdg);
  return RUN_ALL_TESTS();
}
