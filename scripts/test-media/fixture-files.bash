# Sourced by the fixture scripts (not run on its own: scripts/make-test-media runs the *.sh files).
# Expects $out, the folder the files go to.

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# make_file <name> <command...>: runs the command with a temporary name in the same folder as
# its last argument, then renames it into place, so a killed run never leaves half a file under
# the real name. A file that exists is kept.
make_file() {
  local name=$1; shift
  local target="$out/$name"
  [[ -e "$target" ]] && return 0
  local partial="$out/.partial-$name"  # keeps the extension: ffmpeg picks the muxer from it
  rm -f "$partial"
  "$@" "$partial"
  sync "$partial"
  mv -f "$partial" "$target"
}
