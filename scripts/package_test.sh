#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it: it would install
# (dpkg's dry run, as root), and the game unpacked into a scratch prefix starts
# from it, reads its data there and keeps the player's files in the user's
# XDG folders, writing nothing into the installed folder.
#   scripts/package_test.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kamiro-vesta_*.deb)
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" >/dev/null
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
prefix="$scratch/root/usr"
for f in bin/kamiro bin/trelm-run bin/kamiro-listd share/kamiro-vesta/data/mirk.ini \
         share/applications/kamiro-vesta.desktop share/icons/hicolor/256x256/apps/kamiro-vesta.png; do
  [ -e "$prefix/$f" ] || { echo "package lacks $f"; exit 1; }
done
before=$(cd "$prefix/share/kamiro-vesta" && find . | sort | md5sum)
mkdir -p "$scratch/home"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home" \
  LP_NUM_THREADS=1 ALSOFT_DRIVERS=null "$prefix/bin/kamiro" --demo --fast --seed 5 --max-frames 60 \
  >"$scratch/report.json" 2>"$scratch/stderr.txt" || { cat "$scratch/stderr.txt"; exit 1; }
grep -q '"frames": 60' "$scratch/report.json" || { echo "no report"; cat "$scratch/report.json"; exit 1; }
grep -q '^\[Scene 1\]' "$scratch/home/.config/kamiro-vesta/mirk.ini" ||
  { echo "settings not copied to the user's folder"; exit 1; }
[ -d "$scratch/home/.local/share/kamiro-vesta/shots" ] || { echo "no screenshots folder"; exit 1; }
after=$(cd "$prefix/share/kamiro-vesta" && find . | sort | md5sum)
[ "$before" = "$after" ] || { echo "the game wrote into its installed folder"; exit 1; }
echo "package: installs, starts, keeps the player's files under XDG folders"
