# The folders' layering: fails when a file includes from a folder its own may not reach.
#   levels/    the level formats and byte streams: only itself
#   render/    the rasteriser, back buffer, pixel layout, frame fingerprints: only itself
#   game/      the rules, the game's state and loop: levels/ and itself
#   platform/  the platforms (SDL, web, headless, process): game/, levels/, render/, itself
#   solver/    the solver: game/, levels/ and itself
#   tools/     orbit-level: any of those, never a program's entry
#   editor/    the level editor's module: tools/ and any folder tools/ may include
#   app/       each program's entry: anything but the editor and the benchmarks
#   bench/     the benchmarks and their generators: anything but the editor
# game/ and levels/ build without SDL, so no file there includes it. No two folders include
# each other.
#
# The game's numbers are written once, in game/constants.h: no other source in these folders
# writes the arena's or the orbit's numbers again (comments and strings may name them).
cmake_minimum_required(VERSION 3.25)
set(allowed_levels levels)
set(allowed_render render)
set(allowed_game game levels)
set(allowed_platform platform game levels render)
set(allowed_solver solver game levels)
set(allowed_tools tools solver platform game levels render)
set(allowed_editor editor tools solver platform game levels render)
set(allowed_app app tools solver platform game levels render)
set(allowed_bench bench app tools solver platform game levels render)
set(folders levels render game platform solver tools editor app bench)
list(JOIN folders "|" folder_names)
set(failures "")
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(f ${sources})
    file(STRINGS ${f} includes REGEX "^#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" included "${line}")
      if(folder MATCHES "^(game|levels)$" AND included MATCHES "^(SDL|SDL2/)")
        list(APPEND failures "${f} includes SDL: ${included}")
      endif()
      if(included MATCHES "^(${folder_names})/")
        string(REGEX REPLACE "/.*" "" to "${included}")
        if(NOT to IN_LIST allowed_${folder})
          list(APPEND failures "${f} (${folder}/) includes ${included}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# The game's numbers, as a literal outside game/constants.h: the arena's centre, radius, box
# and far edge, the window's size, the widest orbit and the speed lost each frame.
set(rule_numbers 320 310 620 630 640 294 0\\.001)
list(JOIN rule_numbers "|" rule_numbers)
set(rule_number "(^|[^0-9A-Za-z_.])(${rule_numbers})([^0-9]|$)")
# The same digits meaning something else, each with the file that writes them.
set(other_numbers "solver/solver.h:size_t{320} << 20")  # the search's memory bound, 320 MiB
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(f ${sources})
    file(RELATIVE_PATH name ${ROOT} ${f})
    if(name STREQUAL "game/constants.h")
      continue()
    endif()
    # One list entry a line: no character of the text may read as CMake's list syntax.
    file(READ ${f} text)
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE "\\" "/" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "\"[^\"]*\"" "\"\"" code "${line}")
      string(REGEX REPLACE "//.*" "" code "${code}")
      foreach(other ${other_numbers})
        string(REGEX REPLACE "^([^:]*):(.*)" "\\1" other_file "${other}")
        string(REGEX REPLACE "^([^:]*):(.*)" "\\2" other_text "${other}")
        if(name STREQUAL other_file)
          string(REPLACE "${other_text}" "" code "${code}")
        endif()
      endforeach()
      if(code MATCHES "${rule_number}")
        string(STRIP "${line}" line)
        list(APPEND failures
             "${name}:${number} writes the game's number ${CMAKE_MATCH_2} again: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message("the layering holds: levels < game < solver, render < platform < tools < app < bench, "
        "tools < editor; no SDL in game/ or levels/; the game's numbers only in "
        "game/constants.h")
