# The changelog of the packages, in Debian's form, made from the entry of
# CHANGELOG.md for this version ("## 1.24 (2026-12-21)" and its "- " items);
# configuring stops when the entry is missing, so no release goes out
# without one.
# The maintainer, as the package's control file and its changelog name them.
set(KEL_PACKAGE_CONTACT "The KEL authors <kel@example.org>" CACHE STRING "Maintainer of the packages")

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md kel_changelog_lines)
set(kel_in_entry OFF)
set(kel_entry_date "")
set(kel_entry_items "")
foreach(line IN LISTS kel_changelog_lines)
  if(line MATCHES "^## ")
    set(kel_in_entry OFF)
    string(REPLACE "." "\\." kel_version_pattern "${PROJECT_VERSION}")
    if(line MATCHES "^## ${kel_version_pattern} \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      set(kel_in_entry ON)
      set(kel_entry_date ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    endif()
  elseif(kel_in_entry AND line MATCHES "^- (.*)")
    string(APPEND kel_entry_items "  * ${CMAKE_MATCH_1}\n")
  elseif(kel_in_entry AND line MATCHES "^  +(.*)")
    string(APPEND kel_entry_items "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(kel_entry_date STREQUAL "" OR kel_entry_items STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" with items for this version")
endif()

# The entry's date as Debian writes it, with its day of the week
# (Sakamoto's rule).
list(GET kel_entry_date 0 kel_year)
list(GET kel_entry_date 1 kel_month)
list(GET kel_entry_date 2 kel_day)
math(EXPR kel_month "${kel_month} + 0")
math(EXPR kel_day "${kel_day} + 0")
set(kel_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(kel_month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(kel_day_names Sun Mon Tue Wed Thu Fri Sat)
set(kel_y ${kel_year})
if(kel_month LESS 3)
  math(EXPR kel_y "${kel_y} - 1")
endif()
math(EXPR kel_month_index "${kel_month} - 1")
list(GET kel_month_offsets ${kel_month_index} kel_offset)
math(EXPR kel_weekday "(${kel_y} + ${kel_y} / 4 - ${kel_y} / 100 + ${kel_y} / 400 + ${kel_offset} + ${kel_day}) % 7")
list(GET kel_day_names ${kel_weekday} kel_weekday_name)
list(GET kel_month_names ${kel_month_index} kel_month_name)
if(kel_day LESS 10)
  set(kel_day "0${kel_day}")
endif()

file(WRITE ${PROJECT_BINARY_DIR}/changelog
     "kel (${PROJECT_VERSION}) unstable; urgency=medium\n\n${kel_entry_items}\n"
     " -- ${KEL_PACKAGE_CONTACT}  ${kel_weekday_name}, ${kel_day} ${kel_month_name} ${kel_year} 00:00:00 +0000\n")
