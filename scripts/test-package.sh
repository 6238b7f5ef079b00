#!/usr/bin/env bash
# The Debian package as a user gets it: installs the package that `make package` built,
# checks the installed programs (--version, manual pages, the desktop entry, the demo
# session through kartivo-laps, the lap timer's first start under Xvfb), then removes it.
#
#   scripts/test-package.sh BUILD_FOLDER
#
# Uses sudo for apt-get when not root. A kartivo package that this script did not install
# is left alone (the test is skipped); one it installed and did not remove (an interrupted
# run) is removed.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -y -qq "$@"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build"/package/kartivo_"$version"_*.deb)
deb=${debs[0]}
if [ -z "$version" ] || [ ! -f "$deb" ]; then
  echo "test-package: no package kartivo_${version}_*.deb in $build/package (make package)" >&2
  exit 1
fi
marker="$build/package/installed-by-test"

installed() { dpkg-query -W -f='${Status}' kartivo 2>/dev/null | grep -q "install ok installed"; }
if installed && [ ! -f "$marker" ]; then
  echo "test-package: skipped: a kartivo package is installed on this machine; remove it first" \
       "(sudo apt remove kartivo) to run the package test"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kartivo-package.XXXXXX")
remove() {
  if installed; then apt_get purge kartivo >/dev/null; fi
  rm -f "$marker"
  rm -rf "$work"
}
trap remove EXIT
trap 'exit 130' INT TERM

failures=0
fail() {
  echo "test-package: FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "test-package: installing $deb"
touch "$marker"
# apt-get needs a path to take a file for a package name. Its dependencies are normally
# there already (the build needed them); a machine whose lists are stale updates them once.
if ! apt_get install --reinstall "$deb" >"$work/install.log" 2>&1; then
  apt_get update >/dev/null
  apt_get install --reinstall "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
fi
grep -q "sudo usermod -aG dialout" "$work/install.log" || fail "the post-install note does not give the dialout command"
[ "$(dpkg-query -W -f='${Version}' kartivo)" = "$version" ] || fail "package version is not $version"

# Every program of the package: in /usr/bin, answering --version with the project's version,
# with a manual page.
mapfile -t programs < <(dpkg-deb -c "$deb" | sed -n 's|.* \./usr/bin/\([^/ ][^/ ]*\)$|\1|p' | sort)
[ "${#programs[@]}" -ge 9 ] || fail "only ${#programs[@]} programs in /usr/bin: ${programs[*]}"
for p in "${programs[@]}"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "/usr/bin/$p" --version 2>&1) || fail "$p --version: status $?"
  [ "$out" = "$p (Kartivo) $version" ] || fail "$p --version says: $out"
  page=/usr/share/man/man1/$p.1.gz
  dpkg-deb -c "$deb" | grep -q " \.$page\$" || fail "no manual page $page in the package"
  # A minimal system may drop manual pages at install (dpkg path-exclude): read the packaged one.
  if [ ! -f "$page" ]; then
    mkdir -p "$work/deb" && dpkg-deb -x "$deb" "$work/deb"
    page=$work/deb$page
  fi
  if command -v man >/dev/null; then
    man -l "$page" 2>/dev/null | grep -q "$p" || fail "man -l $page shows nothing about $p"
  fi
  zcat "$page" | grep -q "^\.TH \"\?${p^^}\"\? \"\?1\"\?.*$version" || fail "$page: no .TH line with version $version"
done

# The menu entry and its icon.
desktop=/usr/share/applications/kartivo.desktop
[ -f "$desktop" ] || fail "no $desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
fi
[ -f /usr/share/icons/hicolor/scalable/apps/kartivo.svg ] || fail "no icon"

# The demo session through the installed kartivo-laps: the lap table of the build's.
data=/usr/share/kartivo
for f in go.wav genets.circuit genets.resultat.txt genets.splits.txt genets-session.nmea; do
  [ -f "$data/$f" ] || fail "no $data/$f"
done
(cd "$work" && /usr/bin/kartivo-laps --track "$data/genets.resultat.txt" "$data/genets-session.nmea") \
  >"$work/laps.installed" || fail "installed kartivo-laps on the demo session: status $?"
"$build/tools/kartivo-laps/kartivo-laps" --track "$root/samples/genets.resultat.txt" \
  "$root/samples/genets-session.nmea" >"$work/laps.build"
[ -s "$work/laps.build" ] && cmp -s "$work/laps.installed" "$work/laps.build" ||
  fail "installed kartivo-laps gives another lap table: $(diff "$work/laps.build" "$work/laps.installed" | head -5)"

# The lap timer's first start: it runs, and makes its data folder with the default beep in
# ~/.local/share/kartivo of a fresh home.
if command -v xvfb-run >/dev/null; then
  home=$work/home
  mkdir -p "$home"
  status=0
  HOME=$home env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u KARTIVO_CONFIG_DIR -u QT_QPA_PLATFORM \
    xvfb-run -a -s "-screen 0 1024x768x24" timeout 8 /usr/bin/kartivo >"$work/kartivo.log" 2>&1 || status=$?
  # 124: still running when timeout ended it, as a started program is.
  [ "$status" -eq 124 ] || fail "installed kartivo ended with status $status: $(head -5 "$work/kartivo.log")"
  cmp -s "$home/.local/share/kartivo/go.wav" "$root/samples/go.wav" ||
    fail "no default go.wav in $home/.local/share/kartivo"
else
  echo "test-package: xvfb-run missing: the first start of kartivo is not checked"
fi

echo "test-package: removing kartivo"
apt_get purge kartivo >/dev/null
if installed || [ -e /usr/bin/kartivo-laps ]; then fail "kartivo is still installed after apt-get purge"; fi

if [ "$failures" -gt 0 ]; then
  echo "test-package: $failures failure(s)" >&2
  exit 1
fi
echo "test-package: the package installs, runs and is removed"
