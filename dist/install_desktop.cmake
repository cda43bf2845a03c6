# Runs at install time: writes the menu entry with the path the game is installed at.
# file(INSTALL) gives the file and its folder the install's modes, whatever the umask.
set(ORBIT_GAMES_PATH "${CMAKE_INSTALL_PREFIX}/games")
configure_file("${ORBIT_DESKTOP_IN}" "${ORBIT_DESKTOP_DIR}/orbit.desktop" @ONLY)
file(INSTALL "${ORBIT_DESKTOP_DIR}/orbit.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
