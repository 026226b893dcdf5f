/*
 * Reads one JSON line of the lecture log into typed fields, either in full or just its time and
 * cue by text search. The full reading rejects the line when a required key fails and drops an
 * optional key that fails. Both ways share the same time and cue parsing, so a value found quickly
 * means the same as one read in full.
 */
#include "lecture/LectureLine.h"

#include <climits>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/DecimalText.h"
#include "lecture/CalendarDay.h"

namespace tavi {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<Date> LectureLine::parseTime(std::string_view text) {
  // The length is tested first, which keeps the fixed indexes and the substrings below within the
  // text.
  if (text.size() != 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
    return std::nullopt;
  const auto day = CalendarDay::fromText(text.substr(0, 10));
  const auto hour = digitsValue(text.substr(11, 2)), minute = digitsValue(text.substr(14, 2)),
             second = digitsValue(text.substr(17, 2));
  // Second 60 is accepted, so 23:59:60 becomes midnight of the next day.
  if (!day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  // Serial 1 at 01:30:00 gives 86400 + 5400 = 91800.
  return static_cast<double>(day->serial()) * 86400.0 + *hour * 3600.0 + *minute * 60.0 + *second;
}

std::optional<int> LectureLine::parseClock(std::string_view text) {
  const auto colon = text.find(':');
  // One or two digits before the colon and exactly two characters after it: "9:05" gives 545,
  // while "9:5" and "009:05" give none.
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return std::nullopt;
  const auto hour = digitsValue(text.substr(0, colon)), minute = digitsValue(text.substr(colon + 1, 2));
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return *hour * 60 + *minute;
}

std::optional<Date> LectureLine::quickTime(std::string_view line) {
  static constexpr std::string_view key = "\"at\":\"";
  const auto found = line.find(key);
  // The value has to have room for all 20 characters that `parseTime` expects.
  if (found == std::string_view::npos || line.size() < found + key.size() + 20) return std::nullopt;
  return parseTime(line.substr(found + key.size(), 20));
}

std::optional<CueKind> LectureLine::quickCue(std::string_view line) {
  static constexpr std::string_view key = "\"cue\":\"";
  const auto found = line.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  const auto from = found + key.size();
  const auto quote = line.find('"', from);
  if (quote == std::string_view::npos) return std::nullopt;
  return cueKindFromRaw(line.substr(from, quote - from));
}

std::optional<LectureLine> LectureLine::parse(std::string_view text) {
  // With exceptions turned off, invalid text gives a discarded value, which is no object and so
  // fails the next check.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto* at = member(json, "at");
  const auto* cue = member(json, "cue");
  const auto* phase = member(json, "phase");
  if (!at || !cue || !phase || !at->is_string() || !cue->is_string() || !phase->is_string()) return std::nullopt;
  LectureLine line;
  const auto time = parseTime(at->get<std::string>());
  const auto kind = cueKindFromRaw(cue->get<std::string>());
  const auto state = phaseFromRaw(phase->get<std::string>());
  if (!time || !kind || !state) return std::nullopt;
  line.at = *time;
  line.cue = *kind;
  line.phase = *state;
  if (const auto* end = member(json, "end"); end && end->is_string()) line.endMinute = parseClock(end->get<std::string>());
  if (const auto* delta = member(json, "delta"); delta && delta->is_number()) {
    const double value = delta->get<double>();
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. 5.0 becomes 5; 2.5 is left out.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= INT_MAX) line.delta = static_cast<int>(value);
  }
  if (const auto* label = member(json, "label"); label && label->is_string()) line.label = label->get<std::string>();
  return line;
}

}  // namespace tavi
