#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it. As root (the CI
# machine) dpkg installs it into a scratch root, and removes it again at the
# end; otherwise it is only unpacked there. The game then starts the way the
# desktop entry starts it, reads its data from the installed folder, keeps the
# player's files in the user's XDG folders and writes nothing where it is
# installed.
#   scripts/package_test.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
(cd "$build" && cpack -G DEB >/dev/null 2>&1) || (cd "$build" && cpack -G DEB)
deb=$(ls "$build"/kamiro-vesta_*.deb)
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"
# The libraries the runtime opens on first use are no linked dependency: the
# package must name their packages itself, or an installed game shows no
# pictures and plays no MIDI music or movies.
depends=$(dpkg-deb -f "$deb" Depends)
for soname in $(grep -o '"lib[^"]*\.so\.[^"]*"' "$build/configured/platform/library_sonames.hpp" | tr -d '"'); do
  owner=$(dpkg-query -S "*/$soname" | awk -F: 'NR == 1 { print $1 }') || { echo "no package ships $soname"; exit 1; }
  grep -qE "(^|, )$owner( |,|\$)" <<<"$depends" || { echo "the package does not depend on $owner ($soname)"; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
if [ "$(id -u)" -eq 0 ]; then
  # This machine could install it: its dependencies are all known here.
  dpkg --dry-run -i "$deb" >/dev/null
  # A scratch root of dpkg's own; its dependencies live on the real system.
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # (It warns of every dependency it cannot see there.)
  dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$scratch/dpkg.txt" 2>&1 ||
    { cat "$scratch/dpkg.txt"; exit 1; }
  dpkg --root="$root" -s kamiro-vesta | grep -q '^Status: install ok installed' ||
    { echo "dpkg did not install the package"; exit 1; }
  installed=dpkg
else
  dpkg-deb -x "$deb" "$root"
  installed=unpacked
fi
prefix="$root/usr"
for f in bin/kamiro bin/trelm-run bin/kamiro-listd share/kamiro-vesta/data/mirk.ini \
         share/applications/kamiro-vesta.desktop share/icons/hicolor/256x256/apps/kamiro-vesta.png; do
  [ -e "$prefix/$f" ] || { echo "package lacks $f"; exit 1; }
done
# What the desktop menu runs: the entry's command, found on the PATH.
command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/kamiro-vesta.desktop")
[ -n "$command" ] || { echo "the desktop entry has no Exec line"; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/kamiro-vesta.desktop")
[ -e "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] || { echo "no icon $icon"; exit 1; }
before=$(cd "$prefix/share/kamiro-vesta" && find . | sort | md5sum)
mkdir -p "$scratch/home"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home" PATH="$prefix/bin:$PATH" \
  LP_NUM_THREADS=0 ALSOFT_DRIVERS=null $command --demo --fast --seed 5 --max-frames 60 \
  >"$scratch/report.json" 2>"$scratch/stderr.txt" || { cat "$scratch/stderr.txt"; exit 1; }
grep -q '"frames": 60' "$scratch/report.json" || { echo "no report"; cat "$scratch/report.json"; exit 1; }
grep -q '^\[Scene 1\]' "$scratch/home/.config/kamiro-vesta/mirk.ini" ||
  { echo "settings not copied to the user's folder"; exit 1; }
[ -d "$scratch/home/.local/share/kamiro-vesta/shots" ] || { echo "no screenshots folder"; exit 1; }
after=$(cd "$prefix/share/kamiro-vesta" && find . | sort | md5sum)
[ "$before" = "$after" ] || { echo "the game wrote into its installed folder"; exit 1; }
if [ "$installed" = dpkg ]; then
  dpkg --root="$root" --force-depends --force-script-chrootless -r kamiro-vesta >"$scratch/dpkg.txt" 2>&1 ||
    { cat "$scratch/dpkg.txt"; exit 1; }
  [ ! -e "$prefix/bin/kamiro" ] && [ ! -e "$prefix/share/kamiro-vesta/data/mirk.ini" ] ||
    { echo "dpkg -r left the game behind"; exit 1; }
fi
echo "package: $installed, starts from its desktop entry, keeps the player's files under XDG folders"
