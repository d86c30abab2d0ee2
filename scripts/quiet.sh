# Sourced by the scripts: `quietly LOG TITLE COMMAND...` runs a command with its output in LOG and
# prints one line with its time; when it fails, the whole output follows, and the script ends.
quietly() {
  local log=$1 title=$2 started=$SECONDS
  shift 2
  mkdir -p "$(dirname "$log")"
  if "$@" >"$log" 2>&1; then
    echo "== $title: $((SECONDS - started)) s (log: $log)"
  else
    local status=$?
    cat "$log"
    echo "== $title FAILED after $((SECONDS - started)) s, exit $status (log: $log)"
    exit "$status"
  fi
}
