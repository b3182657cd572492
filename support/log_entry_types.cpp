/*
 * Maps log entry type numbers to their names and back through one table in which the index is the
 * number.
 */
#include "log_entry_types.h"

#include "support/text_convert.h"

#include <array>

namespace {

// The order must match the header's constants: EXCEPTION_ENTRY_TYPE is 1, so its name stands
// second.
constexpr std::array<std::string_view, 4> kTypeNames = {
    "EVENT_ENTRY_TYPE",
    "EXCEPTION_ENTRY_TYPE",
    "GENERAL_ENTRY_TYPE",
    "STATE_CONTEXT_ENTRY_TYPE",
};

}  // namespace

int32_t LogEntryTypeTable::getTypeId(std::string_view name) const {
  for (size_t id = 0; id < kTypeNames.size(); ++id) {
    if (kTypeNames[id] == name) return static_cast<int32_t>(id);
  }
  return EVENT_ENTRY_TYPE;
}

std::string LogEntryTypeTable::getTypeName(int32_t id) const {
  if (id >= 0 && static_cast<size_t>(id) < kTypeNames.size()) return std::string(kTypeNames[id]);
  return "Unknown event Id: " + intToString(id);
}
