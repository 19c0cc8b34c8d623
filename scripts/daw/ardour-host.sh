# Sourced by scripts/test-daw and scripts/test-daw-soak: Ardour 7 headless, set up to play the built
# VST3 and LV2 in a private HOME. After `daw_prepare`:
#   $work      a fresh folder, removed on exit unless TARNWICK_KEEP_DAW=1
#   $HOME      $work/home, with the VST3 installed and scanned and both plug-ins listed by Ardour
#   lua        the session tool with scripts/daw/ardour-session.lua
#   quiet CMD  runs CMD, showing its output only when it fails
#   export_wav SESSION WAV [LOG]   one ardour7-export at 48 kHz, 32-bit float; its output in LOG
#              ($work/log by default); status 124 when it does not finish in time
#   export_preroll SECONDS|default   the silence Ardour runs through the plug-ins ahead of an
#              export (its "export-preroll", 2 s by default), for the exports that follow
#   heap_abort the pattern of glibc's heap-check messages, with which ardour7-export 7.3 aborts
#   exporter_fault STATUS LOG   whether a failed export died of Ardour's own heap fault (below)
#   session_tool ARGS...  the session tool with ARGS, its output in $work/out and its errors in
#              $work/log, made again where it died closing the session (session_teardown_fault)
# Where Ardour is missing and cannot be installed, daw_prepare prints a SKIPPED line and exits 0.

daw_prepare() {
    local name=$1
    build_dir=${TARNWICK_BUILD_DIR:-build}
    artefacts="$here/$build_dir/Tarnwick_artefacts/Release"
    [ -d "$artefacts/VST3/Tarnwick.vst3" ] && [ -d "$artefacts/LV2/Tarnwick.lv2" ] \
        || { echo "$name: build the VST3 and LV2 first (no bundles in $artefacts)" >&2; exit 1; }

    if ! command -v ardour7-lua > /dev/null || ! command -v ardour7-export > /dev/null; then
        local sudo_cmd=()
        [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo -n)
        { "${sudo_cmd[@]}" apt-get update && DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends ardour; } \
            > /dev/null 2>&1 || true
    fi
    if ! command -v ardour7-lua > /dev/null || ! command -v ardour7-export > /dev/null; then
        echo "$name: SKIPPED: Ardour 7 (Debian package ardour) is not installed and cannot be installed here"
        exit 0
    fi

    work=$(mktemp -d)
    # TARNWICK_KEEP_DAW=1 keeps the sessions and exports for a look afterwards.
    if [ "${TARNWICK_KEEP_DAW:-0}" = 1 ]; then echo "$name: working in $work"; else trap 'rm -rf "$work"' EXIT; fi
    # Ardour and the plug-in keep their settings and caches under HOME: a private one, so the check
    # neither reads nor changes the user's.
    export HOME="$work/home"
    mkdir -p "$HOME/.vst3"
    # Debian's folder holds Ardour's own LV2 plug-ins (its synth among them).
    export LV2_PATH="$artefacts/LV2:/usr/lib/lv2"
    lua=(ardour7-lua "$here/scripts/daw/ardour-session.lua")
    # The exporter runs with scripts/daw/crash-trace.c preloaded, so a crash leaves the dying
    # thread's stack in its log whatever this machine does with core dumps.
    cc -O1 -g -shared -fPIC -o "$work/crash-trace.so" "$here/scripts/daw/crash-trace.c" \
        || { echo "$name: cannot build scripts/daw/crash-trace.c" >&2; exit 1; }

    # Ardour finds VST3 plug-ins in its search path (~/.vst3 among them) through the index its own
    # scanner writes; the headless tools never scan by themselves.
    # Timestamps kept: Ardour takes the index only when it is newer than the module.
    cp -a "$artefacts/VST3/Tarnwick.vst3" "$HOME/.vst3/"
    quiet env LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Tarnwick.vst3"
    # Ardour's first start in a fresh HOME sets up its plug-in index and does not list the plug-in
    # yet; from the second on it does.
    local attempt found=0
    for attempt in 1 2; do
        "${lua[@]}" plugins "$work/scratch-$attempt" > "$work/plugins" 2> "$work/log" || true
        found=$(grep -c ' found$' "$work/plugins" || true)
        [ "$found" -eq 2 ] && break
    done
    [ "$found" -eq 2 ] || { cat "$work/plugins" "$work/log" >&2; echo "$name: Ardour does not list both plug-ins" >&2; exit 1; }
}

quiet() { "$@" > "$work/log" 2>&1 || { cat "$work/log" >&2; return 1; }; }

# ardour7-lua 7.3 now and then dies of a segmentation fault as it closes a session, in its own
# port teardown (Session::destroy, Port::drop, the Dummy backend's BackendPort::remove_connection),
# with Ardour's own synth and no plug-in of ours in the session too. True for that death, with
# the crash trace showing no frame of the plug-in.
session_teardown_fault() {
    local status=$1 log=$2 trace
    [ "$status" -eq 139 ] || return 1
    trace=$(sed -n '/^crash-trace: signal/,/^crash-trace: end/p' "$log")
    grep -q -E 'Tarnwick\.(so|vst3|lv2)' <<< "$trace" && return 1
    grep -q -E 'libardour\.so[^ ]*\(_ZN6ARDOUR7Session7destroyEv' <<< "$trace"
}

# The session tool, run again (at most four times, a session being made from scratch each time)
# where it died of that fault; any other failure is returned at once, its log left in $work/log.
session_tool() {
    local attempt status
    for attempt in 1 2 3 4 5; do
        [ "$1" = make ] && rm -rf "$2"
        status=0
        env LD_PRELOAD="$work/crash-trace.so" "${lua[@]}" "$@" > "$work/out" 2> "$work/log" || status=$?
        [ "$status" -eq 0 ] && return 0
        if [ "$attempt" -lt 5 ] && session_teardown_fault "$status" "$work/log"; then
            echo "test-daw: NOTE: ardour7-lua crashed closing the session (Session::destroy, no frame of the plug-in); running '$1' again" >&2
            continue
        fi
        return "$status"
    done
}

# In a subshell of its own, so that the shell's notice of an abort goes into the log too. An export
# takes a few seconds; ardour7-export 7.3 now and then deadlocks as it starts one (its main thread
# waits for the butler, the butler in its transport work), so it gets export_timeout seconds and
# then status 124.
export_timeout=${TARNWICK_DAW_EXPORT_TIMEOUT:-120}
export_wav() {
    (timeout -k 10 "$export_timeout" env LD_PRELOAD="$work/crash-trace.so" \
        ardour7-export --samplerate 48000 --bitdepth float --output "$2" "$1" tarnwick || exit $?) \
        > "${3:-$work/log}" 2>&1
}

# Ardour reads its settings from HOME, which daw_prepare made private: a file of one option.
export_preroll() {
    local config="$HOME/.config/ardour7/config"
    if [ "$1" = default ]; then
        rm -f "$config"
        return 0
    fi
    mkdir -p "$(dirname "$config")"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n    <Option name="export-preroll" value="%s"/>\n  </Config>\n</Ardour>\n' "$1" > "$config"
}

heap_abort='double free|corrupted|(free|munmap_chunk|malloc|realloc|malloc_consolidate)\(\)'

# ardour7-export 7.3 corrupts its own heap now and then (see scripts/test-daw). glibc notices when
# the export objects are freed and aborts with a heap-check message (status 134), or the free
# itself reads a broken chunk and the process dies of a segmentation fault (139) in the same place
# (`~PortExportChannel` as `export_session` returns, the export graph's reset in the freewheel
# thread). True for either, with the crash trace showing no frame of the plug-in; for a
# segmentation fault the trace must also show glibc's allocator called from Ardour's export code.
exporter_fault() {
    local status=$1 log=$2 trace
    trace=$(sed -n '/^crash-trace: signal/,/^crash-trace: end/p' "$log")
    grep -q -E 'Tarnwick\.(so|vst3|lv2)' <<< "$trace" && return 1
    case "$status" in
        134) grep -q -E "$heap_abort" "$log" ;;
        139) grep -q -E 'libc\.so\.6\((__libc_)?(free|cfree|malloc|realloc|calloc)\+' <<< "$trace" \
                 && grep -q -E 'lib(ardour|audiographer)\.so[^ ]*\([^)]*Export' <<< "$trace" ;;
        *) return 1 ;;
    esac
}
