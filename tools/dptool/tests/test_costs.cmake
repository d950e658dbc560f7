# Read by ctest after the discovered tests of dptool_tests (when the two-game run is built): the
# two-game run (two games paced through 2100 frames, twice: the longest test of the tree) starts
# first in a parallel run instead of trailing at its end.
set_tests_properties("GhouldenDirectPlay.TwoMachinesGoFromSetUpThroughTheCharacterScreenIntoTheLevel"
  PROPERTIES COST 1000)
# The machine that leaves a joined game and hosts one: two games paced through 2900 frames.
set_tests_properties("GhouldenDirectPlay.AMachineThatLeftAJoinedGameHostsOneWhoseArrowsAnswer"
  PROPERTIES COST 900)
