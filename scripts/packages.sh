# Installs, with apt-get, the Debian packages the build and the tests need that
# are not installed yet. Sourced by run.sh and test.sh.
PACKAGES="g++ make cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          libfluidsynth-dev fluid-soundfont-gm libfreetype-dev fonts-dejavu-core"

install_missing_packages() {
    local missing="" p
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "installing:$missing"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq && $sudo apt-get install -y -qq $missing >/dev/null
}
