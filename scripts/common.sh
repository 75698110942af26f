# Shared by run.sh and test.sh: installs what is missing, then configures build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev libgumbo-dev libsqlite3-dev
          zlib1g-dev qt6-base-dev qt6-charts-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-wine
          dpkg-dev file desktop-file-utils appstream libespeak-ng-dev libpulse-dev libicu-dev
          libeigen3-dev liblbfgspp-dev libceres-dev)

# Installs PACKAGES and any packages named as arguments, where missing; with
# NO_RECOMMENDS set, without the packages that they only recommend.
install_missing() {
    local missing=()
    local p
    for p in "${PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # sudo drops DEBIAN_FRONTEND from the environment: env passes it through,
    # so that debconf asks nothing and says nothing.
    local sudo=(env DEBIAN_FRONTEND=noninteractive)
    [ "$(id -u)" -ne 0 ] && sudo=(sudo "${sudo[@]}")
    "${sudo[@]}" apt-get update -qq
    local options=()
    [ -n "${NO_RECOMMENDS:-}" ] && options+=(--no-install-recommends)
    "${sudo[@]}" apt-get install -y -qq "${options[@]}" "${missing[@]}"
}

configure() {
    if [ ! -f "$BUILD/build.ninja" ] || [ "$#" -gt 0 ]; then
        cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
    fi
}
