# The folders' layering: fails when a file includes from a folder its own may not reach.
#   levels/    the level formats and byte streams: only itself
#   render/    the rasteriser, back buffer, pixel layout, frame fingerprints: only itself
#   game/      the rules, the game's state and loop: levels/ and itself
#   platform/  the platforms (SDL, web, headless, process): game/, levels/, render/, itself
#   tools/     orbit-level: any of those, never a program's entry
#   app/       each program's entry: anything
# game/ and levels/ build without SDL, so no file there includes it. No two folders include
# each other.
cmake_minimum_required(VERSION 3.25)
set(allowed_levels levels)
set(allowed_render render)
set(allowed_game game levels)
set(allowed_platform platform game levels render)
set(allowed_tools tools platform game levels render)
set(allowed_app app tools platform game levels render)
set(failures "")
foreach(folder levels render game platform tools app)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(f ${sources})
    file(STRINGS ${f} includes REGEX "^#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" included "${line}")
      if(folder MATCHES "^(game|levels)$" AND included MATCHES "^(SDL|SDL2/)")
        list(APPEND failures "${f} includes SDL: ${included}")
      endif()
      if(included MATCHES "^(levels|render|game|platform|tools|app)/")
        string(REGEX REPLACE "/.*" "" to "${included}")
        if(NOT to IN_LIST allowed_${folder})
          list(APPEND failures "${f} (${folder}/) includes ${included}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message("the layering holds: levels < game, render < platform < tools < app; "
        "no SDL in game/ or levels/")
