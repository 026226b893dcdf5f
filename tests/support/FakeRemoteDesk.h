#pragma once

#include <vector>

#include "remote/RemoteDesk.h"

namespace tavi::test {

// A desk that shows the state the test sets and records what it is asked to do.
class FakeRemoteDesk final : public RemoteDesk {
 public:
  nlohmann::json state() const override { return shown; }
  void run(const Command& command) override { commands.push_back(command); }
  void setMusicOn(bool on) override { music.push_back(on); }

  nlohmann::json shown = {{"phase", "hidden"}, {"remain", 0}, {"music", {{"on", false}}}, {"edition", "kr"}};
  std::vector<Command> commands;
  std::vector<bool> music;
};

}  // namespace tavi::test
