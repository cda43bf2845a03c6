# Runs in cpack after it has installed into its staging folder and before it packs: drops the
# compiler's .comment notes from the programs, as Debian's own strip step does. Their debug
# information stays until the DEB generator moves it into orbit-dbgsym and strips them.
find_program(OBJCOPY objcopy REQUIRED)
foreach(program orbit orbit-level)
  set(file "${CPACK_TEMPORARY_DIRECTORY}/usr/lib/orbit/${program}")
  execute_process(COMMAND "${OBJCOPY}" --remove-section=.comment "${file}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy failed on ${file}")
  endif()
endforeach()
