# SPDX-License-Identifier: MIT
# Shared by the CI scripts: stage banners with elapsed time, and installing
# Debian packages that the machine does not have yet.
CI_START=${CI_START:-$(date +%s)}
export CI_START

stage() {
  printf '\n=== %s (%ss)\n' "$1" "$(($(date +%s) - CI_START))"
}

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
