# Read by ctest after the discovered tests of codec_lib_tests: the hostile-frame run is the longest
# of the thread-sanitizer suite (about 12 s there), so it starts first in a parallel run instead
# of trailing at its end.
set_tests_properties("SpeechCodecs.HostileCodedFramesStayInsideTheFrame" PROPERTIES COST 300)
