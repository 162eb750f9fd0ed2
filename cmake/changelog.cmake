# The changelog of the packages, in Debian's form, made from the entry of
# CHANGELOG.md for this version ("## 1.24 (2026-12-21)" and its "- " items);
# configuring stops when the entry is missing, so no release goes out
# without one. Also the date of the release, which the manual pages and
# the packages' archives carry instead of the time of the build, so that
# every build of the same sources gives the same bytes: SOURCE_DATE_EPOCH
# when it is set, else midnight (UTC) of the newest entry's date.
# KEL_RELEASE_DATE is that date (YYYY-MM-DD), KEL_SOURCE_DATE_EPOCH those
# seconds.
# The maintainer, as the package's control file and its changelog name them.
set(KEL_PACKAGE_CONTACT "The KEL authors <kel@example.org>" CACHE STRING "Maintainer of the packages")

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md kel_changelog_lines)
set(kel_in_entry OFF)
set(kel_entry_date "")
set(kel_entry_items "")
set(kel_newest_date "")
foreach(line IN LISTS kel_changelog_lines)
  if(line MATCHES "^## ")
    set(kel_in_entry OFF)
    if(kel_newest_date STREQUAL "" AND line MATCHES "\\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      set(kel_newest_date ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    endif()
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

# Days from 1970-01-01 to the newest entry's date (the civil calendar's
# count of days, years starting in March so that the leap day comes last).
list(GET kel_newest_date 0 kel_y)
list(GET kel_newest_date 1 kel_m)
list(GET kel_newest_date 2 kel_d)
math(EXPR kel_m "${kel_m} + 0")
math(EXPR kel_d "${kel_d} + 0")
if(kel_m LESS_EQUAL 2)
  math(EXPR kel_y "${kel_y} - 1")
  math(EXPR kel_mp "${kel_m} + 9")
else()
  math(EXPR kel_mp "${kel_m} - 3")
endif()
math(EXPR kel_era "${kel_y} / 400")
math(EXPR kel_yoe "${kel_y} - ${kel_era} * 400")
math(EXPR kel_doy "(153 * ${kel_mp} + 2) / 5 + ${kel_d} - 1")
math(EXPR kel_doe "${kel_yoe} * 365 + ${kel_yoe} / 4 - ${kel_yoe} / 100 + ${kel_doy}")
math(EXPR kel_days "${kel_era} * 146097 + ${kel_doe} - 719468")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KEL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP KEL_RELEASE_DATE "%Y-%m-%d" UTC)  # from SOURCE_DATE_EPOCH
else()
  math(EXPR KEL_SOURCE_DATE_EPOCH "${kel_days} * 86400")
  list(JOIN kel_newest_date "-" KEL_RELEASE_DATE)
endif()
