# bench_effects: one particle frame of a full pool (2048 particles, 512 of them in view) against
# the renderer drawing the same 512 quads directly, in one run; prints the ratio of the times.
if(TARGET ghoulden_core AND TARGET datakit)
  add_executable(bench_effects ${CMAKE_CURRENT_LIST_DIR}/bench_effects.cpp)
  target_link_libraries(bench_effects PRIVATE ghoulden_core datakit benchmark::benchmark)
endif()
