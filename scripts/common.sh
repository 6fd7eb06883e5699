# Shared by the set-up scripts: package installation and headless services.

# python3 turns the manual from Markdown into a man page.
KORVI_BUILD_PACKAGES="g++ cmake ninja-build pkg-config libwxgtk3.2-dev portaudio19-dev python3 libsndfile1-dev libsoxr-dev"
KORVI_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils imagemagick pulseaudio pulseaudio-utils libasound2-plugins sox desktop-file-utils appstream fiu-utils libfiu-dev flac cuetools ffmpeg"
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (clang 14).
KORVI_FUZZ_PACKAGES="clang libclang-rt-14-dev"

# Installs whichever of the named Debian packages are missing (quiet, idempotent).
korvi_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q >/dev/null
    $sudo apt-get -y -q -o DPkg::Lock::Timeout=600 install --no-install-recommends "${missing[@]}" >/dev/null
}

# Starts a private X server; sets DISPLAY and KORVI_XVFB_PID.
korvi_start_xvfb() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    KORVI_XVFB_PID=$!
    for _ in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    if [ -s "$fdfile" ]; then
        export DISPLAY=":$(tr -d '\n' <"$fdfile")"
        echo "Xvfb on $DISPLAY"
    else
        echo "Xvfb did not start; GUI tests will be skipped"
        kill "$KORVI_XVFB_PID" 2>/dev/null || true
        KORVI_XVFB_PID=""
    fi
    rm -f "$fdfile"
}

# Starts PulseAudio with a null sink whose monitor is the default source,
# unless a server already answers; sets KORVI_PULSE_STARTED.
korvi_start_pulse() {
    KORVI_PULSE_STARTED=""
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
        export XDG_RUNTIME_DIR
        XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
    if pactl info >/dev/null 2>&1; then
        echo "Using the running sound server"
        return 0
    fi
    local conf="$XDG_RUNTIME_DIR/korvi-pulse.pa"
    cat >"$conf" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=korvi_null rate=48000
set-default-sink korvi_null
set-default-source korvi_null.monitor
PA
    pulseaudio -D -n -F "$conf" --exit-idle-time=-1 --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.2
    done
    if pactl info >/dev/null 2>&1; then
        KORVI_PULSE_STARTED=1
        # Keep the null sink rendering in real time so new streams do not stall.
        parec --latency-msec=20 -d korvi_null.monitor >/dev/null 2>&1 &
        KORVI_PAREC_PID=$!
        sleep 2.5
        echo "PulseAudio null sink started"
    else
        echo "PulseAudio did not start; audio tests will be skipped"
    fi
}

korvi_stop_services() {
    [ -n "${KORVI_PAREC_PID:-}" ] && kill "$KORVI_PAREC_PID" 2>/dev/null || true
    [ -n "${KORVI_PULSE_STARTED:-}" ] && pulseaudio -k >/dev/null 2>&1 || true
    [ -n "${KORVI_XVFB_PID:-}" ] && kill "$KORVI_XVFB_PID" 2>/dev/null || true
}
