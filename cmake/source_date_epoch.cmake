# The time a source tree is dated by, as SOURCE_DATE_EPOCH: the time of the commit a git
# checkout stands at, or, for a tree without its own git history (a release tarball made by
# git archive), midnight UTC of the date of the newest entry of its CHANGELOG.md. Either way
# two builds of the same sources carry the same dates, whenever and wherever they are made.
#
# As a script, it prints that time:  cmake -DSOURCE_DIR=DIR -P cmake/source_date_epoch.cmake

# Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
function(orbit_days_since_epoch year month day out_var)
  foreach(part year month day)  # "08" is a number, not a mistake
    string(REGEX REPLACE "^0+([0-9])" "\\1" ${part} "${${part}}")
  endforeach()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out_var} ${days} PARENT_SCOPE)
endfunction()

function(orbit_source_date_epoch source_dir out_var)
  set(${out_var} "" PARENT_SCOPE)
  # Only the tree's own history counts: a tarball unpacked inside some other checkout is not
  # that checkout's commit.
  execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source_dir}" source)
  endif()
  if(result EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(${out_var} ${commit_time} PARENT_SCOPE)
      return()
    endif()
  endif()
  if(NOT EXISTS "${source_dir}/CHANGELOG.md")
    return()
  endif()
  file(STRINGS "${source_dir}/CHANGELOG.md" headings
       REGEX "^## [^ ]+ \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
  if(NOT headings)
    return()
  endif()
  list(GET headings 0 newest)
  string(REGEX MATCH "\\(([0-9]+)-([0-9]+)-([0-9]+)\\)" date "${newest}")
  orbit_days_since_epoch(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
  math(EXPR seconds "${days} * 86400")
  set(${out_var} ${seconds} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED SOURCE_DIR)
  orbit_source_date_epoch("${SOURCE_DIR}" epoch)
  message("${epoch}")
endif()
