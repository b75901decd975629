# Shared by the run, test and bench scripts: install what is missing,
# configure and build. Sourced, not run.

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# step TEXT: one line per step, so a long step never looks hung.
step() {
    echo "== varnolt: $*"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "varnolt: '$*' needs root, and sudo is not installed" >&2
        exit 1
    fi
}

# install_packages PKG...: apt-get install only those not yet installed.
install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        step "installing ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        step "packages: all installed"
    fi
}

BUILD_PACKAGES=(g++ cmake make pkg-config libgtkmm-2.4-dev libgmp-dev gettext)
TEST_PACKAGES=(googletest libgtest-dev libx11-dev libxtst-dev xvfb xauth locales desktop-file-utils dpkg-dev
               man-db groff-base lintian)
BENCH_PACKAGES=(libbenchmark-dev)

# ensure_locales "NAME CHARSET"...: generate the given locales (written as
# in /etc/locale.gen, e.g. "de_DE.UTF-8 UTF-8") if they are missing.
ensure_locales() {
    local generate=0
    for entry in "$@"; do
        local name="${entry% *}" charset="${entry#* }"
        local codeset="${charset//-/}"
        local installed="${name%%.*}.${codeset,,}"
        if ! locale -a 2>/dev/null | grep -qx "$installed"; then
            generate=1
            if grep -q "^# *$entry\$" /etc/locale.gen; then
                as_root sed -i "s/^# *$entry\$/$entry/" /etc/locale.gen
            elif ! grep -q "^$entry\$" /etc/locale.gen; then
                echo "$entry" | as_root tee -a /etc/locale.gen >/dev/null
            fi
        fi
    done
    if [ "$generate" -eq 1 ]; then
        step "generating the locales ${*}"
        as_root locale-gen >/dev/null
    fi
}

# build DIR CMAKE-OPTION...: configure and build into ROOT/build/DIR,
# showing the build's own progress.
build() {
    local dir="$ROOT/build/$1"
    shift
    step "configuring build/${dir##*/}"
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    step "building build/${dir##*/}"
    local started=$SECONDS
    cmake --build "$dir" -j "$(nproc)"
    step "built build/${dir##*/} in $((SECONDS - started)) s"
    BUILD_DIR="$dir"
}
