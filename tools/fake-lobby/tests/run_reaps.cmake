# fake-lobby reaps a player that ends while the others play on: no zombie of it stays under the
# lobby. Player 1 ends at once; player 2 waits (a bounded number of looks, a tenth of a second
# apart) until the lobby has no child but itself and says "reaped", or names what is still there.
# A player that ended and was not reaped stays a zombie (state Z) until the lobby ends, so the
# looks run out and the test fails.
# Arguments: -DLOBBY=fake-lobby -DWORK=directory
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/data.muf" "archive\n")
file(WRITE "${WORK}/registry.ini" "")
set(script [=[
case $PWD in */p1) exit 0 ;; esac
others=
i=0
while [ $i -lt 100 ]; do
  others=$(ps -o pid=,stat= --ppid "$PPID" | awk -v me=$$ '$1 != me')
  if [ -z "$others" ]; then echo reaped; exit 0; fi
  sleep 0.1
  i=$((i + 1))
done
echo "not reaped:" $others
exit 1
]=])
execute_process(COMMAND "${LOBBY}" --server 127.0.0.1:1 --players 2 "${WORK}" -- sh -c "${script}" player
                INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "(^|\n)2: reaped\n" OR NOT rc EQUAL 0)
  message(FATAL_ERROR "player 1 was not reaped while player 2 ran (exit ${rc}):\n${out}${err}")
endif()
message(STATUS "${out}")
