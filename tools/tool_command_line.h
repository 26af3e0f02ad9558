// What the developer tools add to the shared command line (host/command_line.h) after parsing:
// a line that parsed but is not one the tool can run (a refused option value, too many or too few
// operands) becomes a usage error, which CommandLine_Answer then prints as "<tool>: <what>" and
// the usage line on standard error, status 2.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "host/command_line.h"

// Refuses a line that is to run, saying why; a line already answered (help, version, a usage
// error) keeps its answer.
inline void RefuseToolLine(host::ParsedCommandLine* parsed, std::string error) {
  if (parsed->action != host::CommandAction::kRun) return;
  parsed->action = host::CommandAction::kUsageError;
  parsed->error = std::move(error);
}

// Refuses a line that is to run without exactly `count` operands ("takes exactly <operands>").
inline void RequireToolOperands(host::ParsedCommandLine* parsed, std::size_t count,
                                const std::string& operands) {
  if (parsed->operands.size() != count) RefuseToolLine(parsed, "takes exactly " + operands);
}

// Hands `take` each option given to a line that is to run, in order (a flag's value is ""); the
// first value `take` refuses refuses the line ("refused value '<value>' for <option>"). Each use
// of an option is checked, so the last one's value is the one kept.
inline void TakeToolOptions(host::ParsedCommandLine* parsed,
                            const std::function<bool(const std::string& option, const char* value)>& take) {
  if (parsed->action != host::CommandAction::kRun) return;
  for (std::size_t i = 0; i < parsed->options.size() && i < parsed->values.size(); ++i) {
    if (!take(parsed->options[i], parsed->values[i].c_str())) {
      RefuseToolLine(parsed, "refused value '" + parsed->values[i] + "' for " + parsed->options[i]);
      return;
    }
  }
}

// Reads a whole decimal number from `low` to `high` into `out`; false (out unchanged) for any
// other text.
inline bool ParseToolNumber(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}
