#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "timer/Clock.h"
#include "timer/Command.h"
#include "timer/Cue.h"
#include "timer/CueSink.h"
#include "timer/Snapshot.h"

namespace tavi {

// The one state machine of the practice timer: commands and the passing of its clock's
// time become snapshots and cues for the sinks.
class TimerEngine {
 public:
  static constexpr double mergeWindow = 2.0;
  static constexpr double minRemain = 60.0;
  static constexpr int maxMinutes = 180;

  using SpecialHandler = std::function<void(const std::string&, TimerEngine&)>;

  explicit TimerEngine(std::shared_ptr<Clock> clock);

  void handle(const Command& command);
  void tick();
  // Re-arms the warnings and ticks at once (after a sleep or a clock change).
  void resync();

  const Snapshot& snap() const { return snap_; }
  void setSinks(std::vector<std::shared_ptr<CueSink>> sinks) { sinks_ = std::move(sinks); }
  const SpecialHandler& specialHandler() const { return specialHandler_; }
  void setSpecialHandler(SpecialHandler handler) { specialHandler_ = std::move(handler); }

 private:
  void begin(int minutes, std::optional<std::string> label, Date at, bool roundUp);
  void adjust(int delta, Date now);
  void startTest(int seconds, Date now);
  void finish();
  void arm(Date now);
  int minutesLeft(Date at) const;
  void publish(std::optional<Cue> cue);

  std::shared_ptr<Clock> clock_;
  Snapshot snap_;
  std::optional<Date> startedAt_;
  bool fired10_ = true;
  bool fired5_ = true;
  int lastRemain_ = -1;
  std::vector<std::shared_ptr<CueSink>> sinks_;
  SpecialHandler specialHandler_;
  std::optional<Date> lastTick_;
};

}  // namespace tavi
