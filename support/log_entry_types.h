#pragma once
// The kinds of log lines and their names as they appear in the log file.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t EVENT_ENTRY_TYPE = 0;
inline constexpr int32_t EXCEPTION_ENTRY_TYPE = 1;
inline constexpr int32_t GENERAL_ENTRY_TYPE = 2;
inline constexpr int32_t STATE_CONTEXT_ENTRY_TYPE = 3;

class LogEntryTypeTable {
 public:
  // The number of the type of exactly this name; 0 (EVENT_ENTRY_TYPE) for any other text.
  int32_t getTypeId(std::string_view name) const;
  // The name of the type; "Unknown event Id: " and the number for any other number.
  std::string getTypeName(int32_t id) const;
};
