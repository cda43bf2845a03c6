# Runs in cpack after it has made the packages, and packs each again with Debian's own
# dpkg-deb. The DEB generator of CMake 3.25 writes its archive members with the packager's
# umask, and makes a debug package whose md5sums name the files by their path in the staging
# folder, whose .debug files are executable, whose folders take the umask, and which has no
# documentation folder. This unpacks each package, gives every folder and file its usual
# mode, lists the debug package's files by their installed path, links its
# usr/share/doc/orbit-dbgsym to the game's own (as Debian's debug packages do), and packs it
# again: the same bytes whatever the umask, dated by SOURCE_DATE_EPOCH.
set(dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/repack-root")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${root}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()

  if(package MATCHES "\\.ddeb$")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
    list(SORT files)
    set(md5sums "")
    foreach(file IN LISTS files)
      file(CHMOD "${root}/${file}" PERMISSIONS ${file_mode})
      file(MD5 "${root}/${file}" sum)
      string(APPEND md5sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
  endif()

  file(GLOB_RECURSE dirs LIST_DIRECTORIES true "${root}/*")
  list(APPEND dirs "${root}")
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
      file(CHMOD "${dir}" PERMISSIONS ${dir_mode})
    endif()
  endforeach()
  file(GLOB controls "${root}/DEBIAN/*")
  foreach(control IN LISTS controls)
    file(CHMOD "${control}" PERMISSIONS ${file_mode})
  endforeach()
  if(package MATCHES "\\.ddeb$")
    file(CREATE_LINK orbit "${root}/usr/share/doc/orbit-dbgsym" SYMBOLIC)
  endif()

  file(REMOVE "${package}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${root}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not pack ${package}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
