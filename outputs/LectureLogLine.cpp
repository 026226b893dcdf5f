/*
 * Turns a cue and the state around it into one line of compact JSON, and reads such a line back.
 * The full reader demands the time, cue and phase, but merely drops an optional value that does
 * not read. The two quick readers search the raw text for the exact bytes the compact writer puts
 * before a value, so the writer's key names and spacing cannot change without them.
 */
#include "outputs/LectureLogLine.h"

#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/DecimalText.h"
#include "timer/ClockText.h"
#include "timer/Iso8601.h"

namespace tavi {

namespace {

// The result points into `object` and is good only while that lives; null means the key is
// missing.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string LectureLogLine::written(const Snapshot& snap, const Cue& cue) {
  nlohmann::json line = {
      {"at", iso8601UTC(cue.at)},
      {"cue", rawValue(cue.kind)},
      {"phase", rawValue(snap.phase)},
  };
  if (snap.end) line["end"] = formatClock(*snap.end, Calendar::current());
  if (cue.delta) line["delta"] = *cue.delta;
  if (snap.label) line["label"] = *snap.label;
  // A label with broken UTF-8 (a stray byte from a link) is kept with U+FFFD in its place
  // rather than losing the record that the practice ran.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  return text;
}

std::optional<int> LectureLogLine::parseClock(std::string_view text) {
  const auto colon = text.find(':');
  // Takes one or two hour digits and exactly two minute digits: "9:05" has its colon at 1 and size
  // 4, while "9:5" is refused.
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return std::nullopt;
  const auto hour = digitsValue(text.substr(0, colon)), minute = digitsValue(text.substr(colon + 1, 2));
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return *hour * 60 + *minute;
}

std::optional<Date> LectureLogLine::quickTime(std::string_view line) {
  static constexpr std::string_view key = "\"at\":\"";
  const auto found = line.find(key);
  // Twenty characters is the length of YYYY-MM-DDThh:mm:ssZ; a line cut off earlier gives nothing.
  if (found == std::string_view::npos || line.size() < found + key.size() + 20) return std::nullopt;
  return dateFromIso8601UTC(line.substr(found + key.size(), 20));
}

std::optional<CueKind> LectureLogLine::quickCue(std::string_view line) {
  static constexpr std::string_view key = "\"cue\":\"";
  const auto found = line.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  const auto from = found + key.size();
  const auto quote = line.find('"', from);
  if (quote == std::string_view::npos) return std::nullopt;
  return cueKindFromRaw(line.substr(from, quote - from));
}

std::optional<LectureLogLine> LectureLogLine::parse(std::string_view text) {
  // With exceptions off, broken text gives a discarded value, which is not an object and so fails
  // the next check.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto* at = member(json, "at");
  const auto* cue = member(json, "cue");
  const auto* phase = member(json, "phase");
  // Types are checked first because get<std::string>() throws on any other type.
  if (!at || !cue || !phase || !at->is_string() || !cue->is_string() || !phase->is_string()) return std::nullopt;
  LectureLogLine line;
  const auto time = dateFromIso8601UTC(at->get<std::string>());
  const auto kind = cueKindFromRaw(cue->get<std::string>());
  const auto state = phaseFromRaw(phase->get<std::string>());
  if (!time || !kind || !state) return std::nullopt;
  line.at = *time;
  line.cue = *kind;
  line.phase = *state;
  if (const auto* end = member(json, "end"); end && end->is_string()) line.endMinute = parseClock(end->get<std::string>());
  if (const auto* delta = member(json, "delta"); delta && delta->is_number()) {
    const double value = delta->get<double>();
    // 5.0 is read as 5, while 2.5 and 3e9 are left out. The range is checked before the cast,
    // since converting a double that int cannot hold is undefined.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= INT_MAX) line.delta = static_cast<int>(value);
  }
  if (const auto* label = member(json, "label"); label && label->is_string()) line.label = label->get<std::string>();
  return line;
}

}  // namespace tavi
