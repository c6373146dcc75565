#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing,
# or says exactly what to install when it cannot.
set -euo pipefail

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "This is not a Debian-based system. Install these (or your system's equivalents): $*" >&2
  echo "then run the command again." >&2
  exit 1
fi

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing Debian packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
