#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvel in the current
# directory (its workbooks are written here).
set -euo pipefail
here="$(pwd)"
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON -DQUORVEL_TESTS=OFF
cd "$here"
exec "$root/build/release/app/quorvel" "$@"
