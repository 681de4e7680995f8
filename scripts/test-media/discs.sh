#!/usr/bin/env bash
# Disc images for the disc tests, built from frame-indexed clips (see video.sh for the index band;
# tests/support/FrameIndex.h reads it back). Each track's frames count from 0.
#
#   discs/vcd/vcd.cue (+ .bin)    VCD (vcdimager), label VCDTEST, two tracks MPEGAV/AVSEQ0n.DAT:
#                                 track 1 3 s, track 2 4 s (PAL, 25 fps)
#   discs/svcd/svcd.cue (+ .bin)  SVCD (vcdimager -t svcd), label SVCDTEST, one track MPEG2/AVSEQ01.MPG
#   discs/dvd/dvd.iso             ISO 9660, label DVDTEST, VIDEO_TS/VTS_01_0.VOB (menu) and
#                                 VTS_01_1..3.VOB (2 s each), VTS_02_1.VOB (another title set)
#   discs/both/both.iso           ISO 9660, label BOTHTEST, MPEGAV/AVSEQ01.MPG and MPEG2/AVSEQ01.MPG
#   discs/broken/broken.iso       dvd.iso cut inside its first title: the folders read, the
#                                 track's sectors do not
#   discs/empty/                  no image at all
#
# Damaged images, made from the good ones for the readers' checks (the disc menu reads every image
# as it opens, so none of them may crash or hang it):
#   discs/damaged/noise.cue (+ .bin)     vcd.cue with pseudo-random bytes in its root folder's sector
#   discs/damaged/hugeroot.cue (+ .bin)  vcd.cue whose root folder claims 0xFFFFF800 bytes
#   discs/damaged/badnames.iso           dvd.iso whose VIDEO_TS folder, after "." and "..", is
#                                        filled with 0x41: records whose names overrun them and
#                                        the folder's end
#   discs/damaged/nobin.cue              a CUE sheet naming a BIN file that is not there
#   discs/damaged/garbage.cue            text that is no CUE sheet
#
# Usage: discs.sh <output folder>. Images that exist are kept.
set -euo pipefail
out=${1:?output folder}
discs="$out/discs"
mkdir -p "$discs"/{vcd,svcd,dvd,both,broken,empty,damaged}

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

indexed_source() {  # size WxH, rate R, duration D seconds
  local w=$1 h=$2 rate=$3 dur=$4
  local band=$((h / 3))
  local graph="testsrc2=size=${w}x${h}:rate=${rate}:duration=${dur},format=yuv420p"
  graph+=",drawbox=x=0:y=0:w=${w}:h=${band}:color=black:t=fill"
  local i x next
  for i in 0 1 2 3 4 5 6 7 8 9; do
    x=$((i * w / 10))
    next=$(((i + 1) * w / 10))
    graph+=",drawbox=x=${x}:y=0:w=$((next - x)):h=${band}:color=white:t=fill"
    graph+=":enable='bitand(n\,$((1 << (9 - i))))'"
  done
  printf '%s' "$graph"
}
sine() { printf 'sine=frequency=440:sample_rate=44100:duration=%s' "$1"; }

# Builds into a scratch folder and moves the finished image in, so that a killed run never leaves
# half an image under its real name.
work=$(mktemp -d "$discs/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

clip() {  # name target w h seconds
  ff -f lavfi -i "$(indexed_source "$3" "$4" 25 "$5")" -f lavfi -i "$(sine "$5")" \
    -map 0:v -map 1:a -target "$2" "$work/$1"
}

if [[ ! -e "$discs/vcd/vcd.cue" ]]; then
  clip vcd1.mpg pal-vcd 352 288 3
  clip vcd2.mpg pal-vcd 352 288 4
  (cd "$work" && vcdimager -q -t vcd2 -l VCDTEST -c vcd.cue -b vcd.bin vcd1.mpg vcd2.mpg >/dev/null)
  mv -f "$work/vcd.bin" "$discs/vcd/vcd.bin"
  mv -f "$work/vcd.cue" "$discs/vcd/vcd.cue"
fi

if [[ ! -e "$discs/svcd/svcd.cue" ]]; then
  clip svcd1.mpg pal-svcd 480 576 3
  (cd "$work" && vcdimager -q -t svcd -l SVCDTEST -c svcd.cue -b svcd.bin svcd1.mpg >/dev/null)
  mv -f "$work/svcd.bin" "$discs/svcd/svcd.bin"
  mv -f "$work/svcd.cue" "$discs/svcd/svcd.cue"
fi

dvd_vob() {  # name seconds
  ff -f lavfi -i "$(indexed_source 720 576 25 "$2")" -f lavfi -i "$(sine "$2")" \
    -map 0:v -map 1:a -target pal-dvd -b:v 1500k -maxrate 3000k "$work/$1"
}

if [[ ! -e "$discs/dvd/dvd.iso" ]]; then
  mkdir -p "$work/dvdroot/VIDEO_TS"
  for n in 1 2 3; do dvd_vob "dvdroot/VIDEO_TS/VTS_01_$n.VOB" 2; done
  dvd_vob dvdroot/VIDEO_TS/VTS_01_0.VOB 1
  dvd_vob dvdroot/VIDEO_TS/VTS_02_1.VOB 1
  genisoimage -quiet -V DVDTEST -o "$work/dvd.iso" "$work/dvdroot"
  mv -f "$work/dvd.iso" "$discs/dvd/dvd.iso"
fi

if [[ ! -e "$discs/both/both.iso" ]]; then
  mkdir -p "$work/bothroot/MPEGAV" "$work/bothroot/MPEG2"
  clip bothroot/MPEGAV/AVSEQ01.MPG pal-vcd 352 288 1
  clip bothroot/MPEG2/AVSEQ01.MPG pal-svcd 480 576 1
  genisoimage -quiet -V BOTHTEST -o "$work/both.iso" "$work/bothroot"
  mv -f "$work/both.iso" "$discs/both/both.iso"
fi

if [[ ! -e "$discs/broken/broken.iso" ]]; then
  # The volume descriptors and folders fill the first few dozen sectors, the files follow them:
  # 64 sectors keep every folder and none of the tracks.
  head -c $((64 * 2048)) "$discs/dvd/dvd.iso" >"$work/broken.iso"
  mv -f "$work/broken.iso" "$discs/broken/broken.iso"
fi

# --- damaged images
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }                        # file offset
poke() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }  # file offset bytes
raw=2352 user=24  # a VCD's BIN holds raw Mode 2 sectors; the user data start after 24 bytes
pvd_bin=$((16 * raw + user))
vcd_copy() {  # name: vcd.bin copied, and its CUE sheet naming the copy
  cp "$discs/vcd/vcd.bin" "$work/$1.bin"
  sed "s/vcd\.bin/$1.bin/" "$discs/vcd/vcd.cue" >"$work/$1.cue"
}
vcd_move() { mv -f "$work/$1.bin" "$discs/damaged/$1.bin" && mv -f "$work/$1.cue" "$discs/damaged/$1.cue"; }

if [[ ! -e "$discs/damaged/noise.cue" ]]; then
  vcd_copy noise
  root=$(u32 "$work/noise.bin" $((pvd_bin + 158)))
  seed=22 noise=""
  for ((i = 0; i < 2048; i++)); do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    noise+=$(printf '\\x%02x' $(((seed >> 16) & 255)))
  done
  poke "$work/noise.bin" $((root * raw + user)) "$noise"
  vcd_move noise
fi

if [[ ! -e "$discs/damaged/hugeroot.cue" ]]; then
  vcd_copy hugeroot
  poke "$work/hugeroot.bin" $((pvd_bin + 166)) '\x00\xf8\xff\xff\xff\xff\xf8\x00'  # LE, then BE
  vcd_move hugeroot
fi

if [[ ! -e "$discs/damaged/badnames.iso" ]]; then
  head -c $((64 * 2048)) "$discs/dvd/dvd.iso" >"$work/badnames.iso"
  root=$(u32 "$work/badnames.iso" $((16 * 2048 + 158)))
  # The root's records: ".", "..", then VIDEO_TS; its extent is at 2 in that record.
  at=$((root * 2048))
  for _ in 1 2; do at=$((at + $(od -An -tu1 -j "$at" -N1 "$work/badnames.iso" | tr -d ' '))); done
  folder=$(u32 "$work/badnames.iso" $((at + 2)))
  at=$((folder * 2048))
  for _ in 1 2; do at=$((at + $(od -An -tu1 -j "$at" -N1 "$work/badnames.iso" | tr -d ' '))); done
  head -c $((folder * 2048 + 2048 - at)) /dev/zero | tr '\0' 'A' |
    dd of="$work/badnames.iso" bs=1 seek="$at" conv=notrunc status=none
  mv -f "$work/badnames.iso" "$discs/damaged/badnames.iso"
fi

[[ -e "$discs/damaged/nobin.cue" ]] ||
  printf 'FILE "nobin.bin" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n' \
    >"$discs/damaged/nobin.cue"
[[ -e "$discs/damaged/garbage.cue" ]] ||
  printf 'TRACK TRACK FILE "\r\nINDEX 99:99:99 FILE\r\n\x01\x02\xff' >"$discs/damaged/garbage.cue"
