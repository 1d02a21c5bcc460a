#!/usr/bin/env bash
# ./run on a machine without a display, as root without sudo: the missing packages are installed with
# apt-get directly, and the program is started under xvfb-run with a message saying so. The tools the
# script calls (dpkg-query, apt-get, cmake, xvfb-run, id) are stand-ins on PATH that record their calls,
# and the program and the database tool are stand-ins in a copy of the script's folder.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree/.ci" "$tree/resources" "$tree/build/src" "$tree/build/tools/createdb" "$work/bin"
cp "$source_dir/run" "$tree/run"
cp "$source_dir/.ci/packages.sh" "$tree/.ci/packages.sh"
cp "$source_dir/resources/db.ini" "$tree/resources/db.ini"
calls=$work/calls
stub() {
    printf '#!/usr/bin/env bash\necho "%s $*" >> "%s"\n%s\n' "$1" "$calls" "${2:-}" > "$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# Every package but xvfb is installed.
stub dpkg-query '[ "${@: -1}" = xvfb ] && exit 1; printf "install ok installed"'
stub apt-get
stub cmake
stub id 'echo 0'
stub xvfb-run
printf '#!/usr/bin/env bash\necho "tolvanix $*" >> "%s"\n' "$calls" > "$tree/build/src/tolvanix"
printf '#!/usr/bin/env bash\necho "createdb $*" >> "%s"\nmkdir -p data; : > "${@: -1}"\n' "$calls" \
    > "$tree/build/tools/createdb/tolvanix-createdb"
chmod +x "$tree/build/src/tolvanix" "$tree/build/tools/createdb/tolvanix-createdb"

out=$(cd "$tree" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_CONFIG_HOME="$work" \
    PATH="$work/bin:/usr/bin:/bin" ./run 2>&1)

fail() { echo "FAIL: $1"; echo "--- output"; echo "$out"; echo "--- calls"; cat "$calls"; exit 1; }
grep -q "no display" <<< "$out" || fail "the script does not say it starts on a virtual screen"
grep -q "^apt-get env DEBIAN_FRONTEND" "$calls" && fail "apt-get ran through env as if under sudo"
grep -q "^apt-get install -y --no-install-recommends xvfb$" "$calls" || \
    grep -q "^apt-get .*install.* xvfb$" "$calls" || fail "the missing package was not installed as root"
grep -q "^xvfb-run .*build/src/tolvanix$" "$calls" || fail "the program was not started under xvfb-run"
grep -q "^tolvanix" "$calls" && fail "the program was started without a screen"
[ -f "$tree/build/src/db.ini" ] || fail "no db.ini beside the program"
echo "ok"
