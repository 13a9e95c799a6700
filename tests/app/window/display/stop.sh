#!/bin/sh
# stop.sh STATE: ends the openbox and Xvfb that start.sh started, by their pids.
state=$1
for name in openbox xvfb; do
  if [ -s "$state/$name.pid" ]; then
    kill "$(cat "$state/$name.pid")" 2>/dev/null || true
    rm -f "$state/$name.pid"
  fi
done
exit 0
