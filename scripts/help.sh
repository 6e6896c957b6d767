# Sourced by the project's scripts before they do anything: with -h or
# --help, script_help prints the script's header comment (what it does and
# how it is called) and ends it with exit 0; any other word that begins
# with a dash is refused as an unknown option, exit 2.
script_help() {
  local word
  for word in "$@"; do
    case "$word" in
      -h|--help)
        awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
        exit 0 ;;
      -*)
        echo "$(basename "$0"): unknown option $word; $(basename "$0") --help says how it is called" >&2
        exit 2 ;;
    esac
  done
}
