# Turns one code-table text file (decoder/tables/data/*.txt) into a C++ header at build time, so that the
# decoder's tables come from the data files and are never copied by hand.
#   cmake -DIN=<table.txt> -DOUT=<header.h> -DNAME=<identifier> -P gen_table.cmake
# Every data line becomes one row: its first word (a code word in stream order, or a name such as LMAX or
# zigzag), the words that are not integers joined by a space (the special codes "ESC escape", "STUFFING"), and
# its integer columns, which go into one flat array of the table.
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(rows "")
set(values "")
set(offset 0)
set(fields "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^fields:(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" fields)
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words key)
  set(tag "")
  set(count 0)
  foreach(word IN LISTS words)
    if(word MATCHES "^-?[0-9]+$")
      string(APPEND values "${word}, ")
      math(EXPR count "${count} + 1")
    elseif(tag STREQUAL "")
      set(tag "${word}")
    else()
      string(APPEND tag " ${word}")
    endif()
  endforeach()
  string(APPEND rows "    {\"${key}\", \"${tag}\", ${offset}, ${count}},\n")
  math(EXPR offset "${offset} + ${count}")
endforeach()
if(offset EQUAL 0)
  set(values "0, ")
endif()
get_filename_component(source "${IN}" NAME)
file(WRITE "${OUT}.tmp"
"// Generated at build time from decoder/tables/data/${source}; edit the data file, not this header.
#pragma once

#include \"decoder/tables/table_rows.h\"

namespace nubra::tables::source {

namespace ${NAME}_data {
inline constexpr TableRow rows[] = {
${rows}};
inline constexpr int values[] = {${values}};
}  // namespace ${NAME}_data

// Columns: ${fields}
inline constexpr RowTable ${NAME}{${NAME}_data::rows, ${NAME}_data::values};

}  // namespace nubra::tables::source
")
# Only a changed header makes its users rebuild.
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
