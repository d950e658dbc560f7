# bench_level: whole frames of the demo level (level 0 of a demo install, 640 x 480 x 16, through
# the game's own level load and frame) beside bench_raster's scene in the same run; it prints the
# level frame's time as a multiple of the scene's.
if(TARGET ghoulden_core AND TARGET datakit)
  add_executable(bench_level ${CMAKE_CURRENT_LIST_DIR}/bench_level.cpp $<TARGET_OBJECTS:platform_raster> ${CMAKE_SOURCE_DIR}/tools/worldsim/install.cpp)
  target_include_directories(bench_level PRIVATE ${CMAKE_SOURCE_DIR}/platform/src ${CMAKE_SOURCE_DIR}/tools/worldsim)
  target_link_libraries(bench_level PRIVATE ghoulden_core datakit benchmark::benchmark)
endif()
