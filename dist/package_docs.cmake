# Runs at build time (cmake -P): makes the documents the installed game carries from the
# sources people edit, so that each fact is written once.
#   CHANGELOG.md              -> changelog.gz (Debian's format) and the AppStream releases
#   LICENSE + copyright.in    -> copyright (Debian's machine-readable format)
#   man/*.in                  -> man/orbit.6.gz, man/orbit-level.1.gz (version and date filled in)
#   orbit.metainfo.xml.in     -> APPSTREAM_ID.metainfo.xml
# Everything is dated by the newest CHANGELOG.md entry, never by the clock, and compressed
# without a name or time stamp: two builds of one commit make the same bytes.
#
# Takes -D SOURCE_DIR, OUT_DIR, VERSION, MAINTAINER_NAME, MAINTAINER_EMAIL, APPSTREAM_ID,
# HOMEPAGE, SCREENSHOT_URL.

set(changelog_md "${SOURCE_DIR}/CHANGELOG.md")
file(READ "${changelog_md}" text)
# CMake lists split at ";" and pair "[" with "]": hide them while working line by line.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "`" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

function(restore out value)
  string(REPLACE "<semicolon>" ";" value "${value}")
  string(REPLACE "<open>" "[" value "${value}")
  string(REPLACE "<close>" "]" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# RFC 2822 date of a calendar day, at midnight UTC (Sakamoto's rule for the weekday).
function(rfc2822_date out year month day)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(xml_escape out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(debian "")
set(releases "")
set(entry_version "")
set(item "")
set(newest_version "")
set(newest_date "")
set(line_number 0)

macro(finish_item)
  if(NOT item STREQUAL "")
    restore(plain "${item}")
    xml_escape(plain "${plain}")
    string(APPEND releases "          <li>${plain}</li>\n")
    set(item "")
  endif()
endmacro()

macro(finish_entry)
  finish_item()
  if(NOT entry_version STREQUAL "")
    string(APPEND debian "\n -- ${MAINTAINER_NAME} <${MAINTAINER_EMAIL}>  ${entry_date}\n")
    string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    finish_entry()
    set(entry_version "${CMAKE_MATCH_1}")
    set(year "${CMAKE_MATCH_2}")
    set(month "${CMAKE_MATCH_3}")
    set(day "${CMAKE_MATCH_4}")
    set(iso_date "${year}-${month}-${day}")
    string(REGEX REPLACE "^0" "" month "${month}")
    string(REGEX REPLACE "^0" "" day "${day}")
    rfc2822_date(entry_date ${year} ${month} ${day})
    if(newest_version STREQUAL "")
      set(newest_version "${entry_version}")
      set(newest_date "${iso_date}")
    else()
      string(APPEND debian "\n")
    endif()
    string(APPEND debian "orbit (${entry_version}) unstable; urgency=medium\n\n")
    string(APPEND releases
      "    <release version=\"${entry_version}\" date=\"${iso_date}\">\n"
      "      <description>\n        <ul>\n")
  elseif(line MATCHES "^##")
    message(FATAL_ERROR "CHANGELOG.md:${line_number}: a version heading is "
                        "\"## VERSION (YYYY-MM-DD)\"")
  elseif(entry_version STREQUAL "")
    # The title and the words before the first version are for people only.
  elseif(line MATCHES "^- (.*)$")
    finish_item()
    set(item "${CMAKE_MATCH_1}")
    string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +([^ ].*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
    string(APPEND debian "    ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ *$")
    finish_item()
  else()
    message(FATAL_ERROR "CHANGELOG.md:${line_number}: inside a version, write \"- \" items "
                        "and their indented continuation lines only")
  endif()
endforeach()
finish_entry()

if(NOT newest_version STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is \"${newest_version}\", but the version "
                      "is ${VERSION}: add an entry for ${VERSION} at the top of CHANGELOG.md")
endif()
string(REPLACE "\n" ";" debian_lines "${debian}")
foreach(line IN LISTS debian_lines)
  restore(line "${line}")
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    message(FATAL_ERROR "CHANGELOG.md: this line is too long for the package's changelog "
                        "(80 characters at most with its indent): ${line}")
  endif()
endforeach()
restore(debian "${debian}")

function(compress source target)
  execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${source}" OUTPUT_FILE "${target}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${source}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}/man")
file(WRITE "${OUT_DIR}/changelog" "${debian}")
compress("${OUT_DIR}/changelog" "${OUT_DIR}/changelog.gz")

# The copyright file: the licence's own text, in the format's indented paragraphs.
file(READ "${SOURCE_DIR}/LICENSE" license)
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " ORBIT_LICENSE_TEXT " ${license}")
if(license MATCHES "Copyright \\(c\\) ([^\n]+)")
  set(ORBIT_COPYRIGHT "${CMAKE_MATCH_1}")
else()
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) YEARS HOLDER\" line")
endif()
set(ORBIT_CONTACT "${MAINTAINER_NAME} <${MAINTAINER_EMAIL}>")
# The format's URI, as the building machine's own dpkg (always installed on Debian) states it
# in its copyright file, which is written in the same machine-readable format.
file(STRINGS /usr/share/doc/dpkg/copyright format_line LIMIT_COUNT 1 REGEX "^Format: ")
if(NOT format_line MATCHES "^Format: (.+)$")
  message(FATAL_ERROR "/usr/share/doc/dpkg/copyright names no machine-readable format")
endif()
set(ORBIT_COPYRIGHT_FORMAT "${CMAKE_MATCH_1}")
configure_file("${SOURCE_DIR}/dist/copyright.in" "${OUT_DIR}/copyright" @ONLY)

set(ORBIT_VERSION "${VERSION}")
set(ORBIT_DATE "${newest_date}")
foreach(page orbit.6 orbit-level.1)
  configure_file("${SOURCE_DIR}/dist/man/${page}.in" "${OUT_DIR}/man/${page}" @ONLY)
  compress("${OUT_DIR}/man/${page}" "${OUT_DIR}/man/${page}.gz")
endforeach()

set(ORBIT_APPSTREAM_ID "${APPSTREAM_ID}")
set(ORBIT_HOMEPAGE "${HOMEPAGE}")
set(ORBIT_SCREENSHOT_URL "${SCREENSHOT_URL}")
set(ORBIT_EMAIL "${MAINTAINER_EMAIL}")
string(REGEX REPLACE "\n$" "" ORBIT_RELEASES "${releases}")
restore(ORBIT_RELEASES "${ORBIT_RELEASES}")
configure_file("${SOURCE_DIR}/dist/orbit.metainfo.xml.in"
               "${OUT_DIR}/${APPSTREAM_ID}.metainfo.xml" @ONLY)
