#!/usr/bin/env bash
# Builds the communication service and runs it the way the launch agent does: in a run folder
# of its own (RUN_DIR, default build/run/communication) holding the shared, data and home
# folders, a placeholder desktop user with a placeholder refresh token unless one is there,
# and the control file that keeps it running. It serves local programs on 127.0.0.1:9977 and
# runs until SIGTERM (kill -TERM <pid>), until the control file is removed, or until 30 s after
# its last local connection closed; it then ends with status 0 and the control file is gone. Backend hosts are the deployment's (TAVREL_DOMAIN_*): unset, the
# service works offline and keeps retrying its sign-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build_dir=$(realpath -m "${BUILD_DIR:-build/run}")
cmake -S . -B "$build_dir" -G Ninja -DTAVREL_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$(nproc)" --target TavrelCommunication tavrel_communication_run_folder

run_dir=$(realpath -m "${RUN_DIR:-build/run/communication}")
mkdir -p "$run_dir/shared" "$run_dir/data" "$run_dir/home" "$run_dir/work"
export TAVREL_SHARED_DIR="$run_dir/shared" XDG_DATA_HOME="$run_dir/data" HOME="$run_dir/home"
tavrel_folder="$TAVREL_SHARED_DIR/ZARN.com/Tavrel"
if [ ! -f "$tavrel_folder/config.json" ]; then
  "$build_dir/src/communication_service/service/tavrel_communication_run_folder"
fi

# The control file, with the user's own permissions, is what keeps the service running; as
# with the launch agent, the program is started only when it does not run already.
(umask 077 && mkdir -p "$tavrel_folder" && : >"$tavrel_folder/TavrelCommunication.txt")
program="$build_dir/apps/TavrelCommunication/TavrelCommunication"
if pgrep -u "$(id -u)" -f -x "$program" >/dev/null; then
  echo "TavrelCommunication runs already; its control file is in place" >&2
  exit 0
fi
cd "$run_dir/work"
echo "TavrelCommunication runs as process $$; logs in $tavrel_folder/Logs" >&2
exec "$program"
