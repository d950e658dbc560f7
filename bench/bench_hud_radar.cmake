# bench_hud_radar: the radar window drawn with 256 radar entries (location map, frame, blips)
# against the same 256 keyed blip blits made directly, in one run; prints the ratio of the times.
if(TARGET ghoulden_core AND TARGET datakit)
  add_executable(bench_hud_radar ${CMAKE_CURRENT_LIST_DIR}/bench_hud_radar.cpp)
  target_link_libraries(bench_hud_radar PRIVATE ghoulden_core datakit benchmark::benchmark)
endif()
