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

# Generates the locale $1 (such as pt_BR.UTF-8) where the machine lacks it,
# as Debian's locales package does it.
need_locale() {
  local name=$1
  if locale -a 2>/dev/null | grep -qix "${name/%UTF-8/utf8}"; then
    return 0
  fi
  echo "generating the locale $name"
  sed -i "s/^# *\($name .*\)/\1/" /etc/locale.gen
  grep -q "^$name " /etc/locale.gen || echo "$name UTF-8" >> /etc/locale.gen
  locale-gen
}

# Checks a documentation directory as Debian's policy asks: every file over
# 4 kB is compressed, and every relative link of a Markdown file there
# (compressed or not) leads to a file or directory that is there too.
check_doc_dir() {
  local dir=$1 failed=0 file text target
  while IFS= read -r -d '' file; do
    if [ "$(stat -c %s "$file")" -gt 4096 ] && [[ $file != *.gz ]]; then
      echo "over 4 kB and not compressed: $file"
      failed=1
    fi
    case $file in
      *.md) text=$(cat "$file") ;;
      *.md.gz) text=$(gzip -dc "$file") ;;
      *) continue ;;
    esac
    while IFS= read -r target; do
      target=${target%%#*}
      [ -z "$target" ] && continue
      if [ ! -e "$(dirname "$file")/$target" ]; then
        echo "broken link in $file: $target"
        failed=1
      fi
    done < <(grep -o '\](\([^)]*\))' <<<"$text" | sed 's/^](//; s/)$//' |
      grep -v -E '^[a-z]+:')
  done < <(find "$dir" -type f -print0)
  return "$failed"
}
