# Read by ctest after the discovered tests of krpeer_tests: the runs through the fault proxy spend
# most of their 10-20 s waiting for retries, so they start first in a parallel run, beside the
# busy tests, instead of trailing alone at its end.
set_tests_properties("PeerThroughFaults.LossAndDuplicationBothWays"
  "PeerThroughFaults.TwentyThousandRequestsThroughLossDuplicationAndReordering" PROPERTIES COST 300)
