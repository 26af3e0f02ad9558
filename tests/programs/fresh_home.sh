# Sourced by the end-to-end scripts: a fresh HOME (with the XDG folders inside it) named after $1,
# removed at exit, in which the programs run as they would without a display.
home=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_DOCUMENTS_DIR=$home/Documents
export LC_ALL=C.UTF-8
# The programs run as they would without a display: no window opens.
unset DISPLAY WAYLAND_DISPLAY
# Under the sanitizers the list of leak suppressions used would end up in the standard error
# the cases check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}print_suppressions=0"
# The first start's warning about a machine of fewer than 4 cores (the processors this run may use)
# is taken as shown, so that what the cases compare does not depend on the machine.
mkdir -p "$XDG_CONFIG_HOME/melograver"
printf '[Preferences]\nShow TLLowCoresWarning dialog.=False\n' >"$XDG_CONFIG_HOME/melograver/preferences.conf"
