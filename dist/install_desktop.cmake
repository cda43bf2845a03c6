# Runs at install time: writes the menu entry with the path the game is installed at.
set(ORBIT_GAMES_PATH "${CMAKE_INSTALL_PREFIX}/games")
configure_file("${ORBIT_DESKTOP_IN}"
               "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/orbit.desktop" @ONLY)
message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/orbit.desktop")
