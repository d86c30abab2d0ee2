#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing. apt's own
# output goes to a log file (SIEVER_INSTALL_LOG, by default in $TMPDIR), shown only on failure.
set -euo pipefail
packages=(g++ cmake make ninja-build pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
          libvterm-dev zlib1g-dev zip unzip arj lhasa jlha-utils clamav clamav-daemon tmux attr pure-ftpd curl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
log=${SIEVER_INSTALL_LOG:-${TMPDIR:-/tmp}/siever-install.log}
echo "Installing: ${missing[*]} (log: $log)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ! { $SUDO apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
         -o Dpkg::Use-Pty=0 "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log"
  echo "Installing the packages failed (log: $log)"
  exit 1
fi
