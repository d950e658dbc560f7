# bench_world: world frames of the demo level-0 landscape and waypoints on the world harness: the
# full world of 60 characters, the same with idle handlers, and 10 characters, with the ratio of
# the first two and the cost per character-frame at 60 and at 10 characters.
if(TARGET worldharness AND TARGET datakit)
  add_executable(bench_world ${CMAKE_CURRENT_LIST_DIR}/bench_world.cpp)
  target_include_directories(bench_world PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(bench_world PRIVATE worldharness benchmark::benchmark)
endif()
