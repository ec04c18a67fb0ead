#!/usr/bin/env bash
# Judges every accusation in TESTRIG sweep reports by re-rendering the accused LV2 plugins through
# a bare lilv host of its own and measuring the output with numpy (see check.py).
# Usage: bench/truth/run.sh <sweep out dir> [more sweep dirs...]
# Installs liblilv-dev, lilv-utils, python3-numpy and python3-scipy from Debian; the host is built
# with a plain cc line into /tmp/truth-host (TRUTH_HOST_DIR), apart from the project's build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 1 ] || { sed -n '2,6p' "$0"; exit 2; }
"$here/../../scripts/install-deps.sh" liblilv-dev lilv-utils python3-numpy python3-scipy

dir="${TRUTH_HOST_DIR:-/tmp/truth-host}"
mkdir -p "$dir"
if [ ! -x "$dir/host" ] || [ "$here/host.c" -nt "$dir/host" ]; then
    # shellcheck disable=SC2046 # pkg-config's flags are meant to split
    cc -O2 -Wall -Wextra -o "$dir/host" "$here/host.c" $(pkg-config --cflags --libs lilv-0) -lm
fi

# Debian's interpreter: the one with numpy and scipy.
exec /usr/bin/python3 "$here/check.py" "$dir/host" "$@"
