# What the game's page (platform/web/CMakeLists.txt) and the level editor's page
# (editor/CMakeLists.txt) share in their builds: how their modules are linked, and the pieces
# pasted into their scripts: how a shared link carries both levels (read by the game's page,
# made and read by the level editor's), text or bytes handed to a module, and the first bytes
# of a level file read off the network (scripts/service-worker.mjs pastes that into the
# service worker too).
set(web_link_options
  -sMODULARIZE=1 -sEXPORT_NAME=createOrbit -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)
file(READ ${CMAKE_CURRENT_LIST_DIR}/link.js ORBIT_LINK)
file(READ ${CMAKE_CURRENT_LIST_DIR}/module_memory.js ORBIT_MODULE_MEMORY)
file(READ ${CMAKE_CURRENT_LIST_DIR}/first_bytes.js ORBIT_FIRST_BYTES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/link.js ${CMAKE_CURRENT_LIST_DIR}/module_memory.js
  ${CMAKE_CURRENT_LIST_DIR}/first_bytes.js)
