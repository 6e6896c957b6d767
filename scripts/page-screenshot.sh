# Sourced by the scripts that make the README's pictures of mousestat's
# pages. page_screenshot PAGE PNG WIDTH HEIGHT draws the page PAGE with
# headless Chromium into PNG, WIDTH by HEIGHT pixels, with a profile of its
# own in a scratch folder that it removes.
page_screenshot() {
  local page=$1 png=$2 width=$3 height=$4
  local profile
  profile=$(mktemp -d)
  local sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # Chromium refuses root otherwise
  /usr/bin/chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    "${sandbox[@]}" --user-data-dir="$profile" --hide-scrollbars \
    --window-size="$width,$height" --screenshot="$png" "file://$page" 2>/dev/null
  rm -rf "$profile"
}
