# winnable-level (bench/winnable_level.cpp): levels that can be won by construction, for
# bench/game_bench.py. Included by bench/CMakeLists.txt and, for the smoke test
# game_bench_smoke, by tests/CMakeLists.txt when the benchmarks are not built.
add_executable(winnable-level ${CMAKE_SOURCE_DIR}/bench/winnable_level.cpp)
target_link_libraries(winnable-level PRIVATE orbit_core)
set_target_properties(winnable-level PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
