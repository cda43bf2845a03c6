# Fails when a source file of the game's rules or levels includes SDL.
file(GLOB_RECURSE sources ${ROOT}/game/*.h ${ROOT}/game/*.cpp ${ROOT}/levels/*.h ${ROOT}/levels/*.cpp)
list(FILTER sources EXCLUDE REGEX "/game/main\\.cpp$")
foreach(f ${sources})
  file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"](SDL|SDL2/)")
  if(hits)
    message(FATAL_ERROR "${f} includes SDL: ${hits}")
  endif()
endforeach()
