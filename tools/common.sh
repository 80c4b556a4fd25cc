# Shared by tools/run and tools/test: installs what tools/deps lists and is missing.
set -euo pipefail
TESSALY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tessaly_install_deps() {
  local missing=()
  local pkg
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done < "$TESSALY_ROOT/tools/deps"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# TESSALY_JOBS caps the build and test jobs when several builds share a machine.
tessaly_jobs() { echo "${TESSALY_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }
