# Sourced: start_display starts a virtual X display of our own; stop_display ends it.
start_display() {
  local n
  for n in $(seq 90 130); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    VANDREL_XVFB_PID=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    export DISPLAY=:$n
    return 0
  done
  echo "no free display number" >&2
  return 1
}
stop_display() {
  [ -n "${VANDREL_XVFB_PID:-}" ] && kill "$VANDREL_XVFB_PID" 2>/dev/null || true
}
