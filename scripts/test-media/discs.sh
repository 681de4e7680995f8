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
#   discs/vcd3pal/vcd3pal.cue (+ .bin)    VCD (vcdimager -t vcd2), label VCD3PAL, three tracks
#                                         MPEGAV/AVSEQ01..03.DAT: 75, 60 and 100 frames (3 s, 2.4 s,
#                                         4 s; PAL, 352x288, 25 fps)
#   discs/vcd3ntsc/vcd3ntsc.cue (+ .bin)  the same as NTSC, label VCD3NTSC: 90, 72 and 120 frames
#                                         (352x240, 30000/1001 fps)
#   discs/cuecase/videocd.cue             vcd3pal's sheet and BIN, the sheet saying FILE "VIDEOCD.BIN"
#                                         and the BIN named so, upper case as Windows programs write it
#   discs/cuename/My SVCD.cue             svcd's sheet and BIN, the sheet saying FILE "svcd image.bin"
#                                         and the BIN named so: names with spaces, unlike each other
#   discs/cuefold/disc.cue                vcd3pal's sheet and BIN, the sheet saying FILE "Disc.Bin"
#                                         while the BIN is DISC.BIN: found only case-insensitively
#                                         (All three sheets keep vcdimager's CRLF line ends; each BIN
#                                         is a hard link to, or else a copy of, the good image's.)
#   discs/dvdtitles/dvdtitles.iso         ISO 9660 + UDF (genisoimage -dvd-video of dvdauthor's
#                                         output), label DVDTITLES: title set 1 holds three titles of
#                                         50, 60 and 75 frames (2 s, 2.4 s, 3 s; PAL 720x576, 25 fps,
#                                         with sound) in one VTS_01_1.VOB of 185 frames, painted with
#                                         one count across them: title 1 frames 0-49, title 2 50-109,
#                                         title 3 110-184. Each title's timestamps start again (0.54 s)
#   discs/dvdntsc/dvdntsc.iso             the same as NTSC (720x480, 30000/1001 fps), label DVDNTSC:
#                                         titles of 60, 72 and 90 frames, painted 0-59, 60-131,
#                                         132-221
#   discs/udfonly/udfonly.iso             UDF 1.02 alone, no ISO 9660 (mkudffs, 2048-byte blocks,
#                                         files written with udfclient), label UDFONLY: VIDEO_TS with
#                                         dvdtitles' files, in disc order and each in one piece, and
#                                         an empty AUDIO_TS. Its folders are kept inside their file
#                                         entries, as udfclient (and Linux) write small folders;
#                                         libdvdread 6.1 cannot read such folders
#   discs/dvdsplit/dvdsplit.iso           ISO 9660 + UDF, label DVDSPLIT: one title of 150 frames (6 s
#                                         PAL) whose VOB dvdauthor wrote whole and that is then cut at
#                                         a sector half way between two navigation packs (sector 341
#                                         of 737 with this ffmpeg) into VTS_01_1.VOB and VTS_01_2.VOB;
#                                         the IFOs are dvdauthor's. VTS_01_1.VOB alone decodes to
#                                         frames 0-66 (67 frames); the cut is inside the group of
#                                         pictures of frames 60-74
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
mkdir -p "$discs"/{vcd3pal,vcd3ntsc,cuecase,cuename,cuefold,dvdtitles,dvdntsc,udfonly,dvdsplit}

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

indexed_source() {  # size WxH, rate R, duration D seconds[, index of the first frame]
  local w=$1 h=$2 rate=$3 dur=$4 first=${5:-0}
  local band=$((h / 3)) n=n
  ((first == 0)) || n="n+$first"
  local graph="testsrc2=size=${w}x${h}:rate=${rate}:duration=${dur},format=yuv420p"
  graph+=",drawbox=x=0:y=0:w=${w}:h=${band}:color=black:t=fill"
  local i x next
  for i in 0 1 2 3 4 5 6 7 8 9; do
    x=$((i * w / 10))
    next=$(((i + 1) * w / 10))
    graph+=",drawbox=x=${x}:y=0:w=$((next - x)):h=${band}:color=white:t=fill"
    graph+=":enable='bitand(${n}\,$((1 << (9 - i))))'"
  done
  printf '%s' "$graph"
}
sine() { printf 'sine=frequency=440:sample_rate=44100:duration=%s' "$1"; }

# Builds into a scratch folder and moves the finished image in, so that a killed run never leaves
# half an image under its real name.
work=$(mktemp -d "$discs/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

clip() {  # name target w h seconds [rate]
  ff -f lavfi -i "$(indexed_source "$3" "$4" "${6:-25}" "$5")" -f lavfi -i "$(sine "$5")" \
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

# Three tracks, so that the track list, the track lengths and each track's own start are seen at
# more than one place; NTSC as well as PAL, because its 29.97 fps and 240 lines are other
# numbers for every time and size that is worked out.
if [[ ! -e "$discs/vcd3pal/vcd3pal.cue" ]]; then
  clip vcd3pal1.mpg pal-vcd 352 288 3
  clip vcd3pal2.mpg pal-vcd 352 288 2.4
  clip vcd3pal3.mpg pal-vcd 352 288 4
  (cd "$work" && vcdimager -q -t vcd2 -l VCD3PAL -c vcd3pal.cue -b vcd3pal.bin \
    vcd3pal1.mpg vcd3pal2.mpg vcd3pal3.mpg >/dev/null)
  mv -f "$work/vcd3pal.bin" "$discs/vcd3pal/vcd3pal.bin"
  mv -f "$work/vcd3pal.cue" "$discs/vcd3pal/vcd3pal.cue"
fi

if [[ ! -e "$discs/vcd3ntsc/vcd3ntsc.cue" ]]; then
  clip vcd3ntsc1.mpg ntsc-vcd 352 240 3 30000/1001
  clip vcd3ntsc2.mpg ntsc-vcd 352 240 2.4 30000/1001
  clip vcd3ntsc3.mpg ntsc-vcd 352 240 4 30000/1001
  (cd "$work" && vcdimager -q -t vcd2 -l VCD3NTSC -c vcd3ntsc.cue -b vcd3ntsc.bin \
    vcd3ntsc1.mpg vcd3ntsc2.mpg vcd3ntsc3.mpg >/dev/null)
  mv -f "$work/vcd3ntsc.bin" "$discs/vcd3ntsc/vcd3ntsc.bin"
  mv -f "$work/vcd3ntsc.cue" "$discs/vcd3ntsc/vcd3ntsc.cue"
fi

# CUE sheets whose BIN is not named like the sheet, as other programs write them. The BIN is the
# same bytes as a good image's: a hard link where the file system allows, else a copy.
same_bin() {  # from to
  ln -f "$1" "$2" 2>/dev/null || cp -f --reflink=auto "$1" "$2"
}
cue_naming() {  # from.cue folder sheet-name bin-name-in-sheet bin-name-on-disk
  local from=$1 folder=$2 sheet=$3 named=$4 ondisk=$5
  same_bin "${from%.cue}.bin" "$work/$ondisk"
  # vcdimager writes CRLF already; the FILE line is the only one that changes.
  sed "1s/^FILE \"[^\"]*\"/FILE \"$named\"/" "$from" >"$work/$sheet"
  mv -f "$work/$ondisk" "$discs/$folder/$ondisk"
  mv -f "$work/$sheet" "$discs/$folder/$sheet"
}
[[ -e "$discs/cuecase/videocd.cue" ]] ||
  cue_naming "$discs/vcd3pal/vcd3pal.cue" cuecase videocd.cue VIDEOCD.BIN VIDEOCD.BIN
[[ -e "$discs/cuename/My SVCD.cue" ]] ||
  cue_naming "$discs/svcd/svcd.cue" cuename "My SVCD.cue" "svcd image.bin" "svcd image.bin"
[[ -e "$discs/cuefold/disc.cue" ]] ||
  cue_naming "$discs/vcd3pal/vcd3pal.cue" cuefold disc.cue Disc.Bin DISC.BIN

dvd_vob() {  # name seconds [index of the first frame]
  ff -f lavfi -i "$(indexed_source 720 576 25 "$2" "${3:-0}")" -f lavfi -i "$(sine "$2")" \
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

dvdauthored() {  # folder xml-file [video format]: runs dvdauthor on the title sets in xml-file
  VIDEO_FORMAT=${3:-PAL} dvdauthor -o "$work/$1" -x "$2" >/dev/null 2>&1 ||
    { echo "dvdauthor failed for $1" >&2; exit 1; }
}

# Three titles in one title set, painted with one count across them, while each clip's timestamps
# start again as ffmpeg starts them: a title's frames must be told apart by title, never by
# timestamp alone, and a seek must land in the right title.
titles_authored() {  # folder format(PAL|NTSC) clip...: one title set of one title per clip
  local folder=$1 format=$2 clip
  shift 2
  {
    printf '<dvdauthor>\n  <vmgm/>\n  <titleset>\n    <titles>\n'
    printf '      <video format="%s"/>\n' "${format,,}"
    for clip in "$@"; do printf '      <pgc><vob file="%s"/></pgc>\n' "$work/$clip"; done
    printf '    </titles>\n  </titleset>\n</dvdauthor>\n'
  } >"$work/$folder.xml"
  dvdauthored "$folder" "$work/$folder.xml" "$format"
}

dvdtitles_tree() {
  [[ -d "$work/dvdtitles/VIDEO_TS" ]] && return 0
  dvd_vob titles1.mpg 2 0
  dvd_vob titles2.mpg 2.4 50
  dvd_vob titles3.mpg 3 110
  titles_authored dvdtitles PAL titles1.mpg titles2.mpg titles3.mpg
}

if [[ ! -e "$discs/dvdtitles/dvdtitles.iso" ]]; then
  dvdtitles_tree
  genisoimage -quiet -dvd-video -V DVDTITLES -o "$work/dvdtitles.iso" "$work/dvdtitles"
  mv -f "$work/dvdtitles.iso" "$discs/dvdtitles/dvdtitles.iso"
fi

if [[ ! -e "$discs/dvdntsc/dvdntsc.iso" ]]; then
  ntsc_vob() {  # name frames index-of-the-first-frame
    local seconds
    seconds=$(awk "BEGIN { printf \"%.6f\", $2 * 1001 / 30000 }")
    ff -f lavfi -i "$(indexed_source 720 480 30000/1001 "$seconds" "$3")" \
      -f lavfi -i "$(sine "$seconds")" -map 0:v -map 1:a -frames:v "$2" \
      -target ntsc-dvd -b:v 1500k -maxrate 3000k "$work/$1"
  }
  ntsc_vob ntsc1.mpg 60 0
  ntsc_vob ntsc2.mpg 72 60
  ntsc_vob ntsc3.mpg 90 132
  titles_authored dvdntsc NTSC ntsc1.mpg ntsc2.mpg ntsc3.mpg
  genisoimage -quiet -dvd-video -V DVDNTSC -o "$work/dvdntsc.iso" "$work/dvdntsc"
  mv -f "$work/dvdntsc.iso" "$discs/dvdntsc/dvdntsc.iso"
fi

# A DVD file system with no ISO 9660 beside it, as some burning programs write them: the folders
# must be read from UDF alone, in the read-only UDF 1.02 of pressed DVD-Video. udfclient writes into the image file without mounting it
# (and reads it as 2048-byte sectors only when told so with -b). It writes nothing unless 4096
# blocks stay free, and it keeps file entries in the first 1/1024 of the partition, which only
# from 10240 blocks on holds this folder's entries: hence the partition's size.
if [[ ! -e "$discs/udfonly/udfonly.iso" ]]; then
  dvdtitles_tree
  src="$work/dvdtitles/VIDEO_TS"
  # The order of a pressed disc: each IFO before its VOBs, the BUP copies after them.
  files=(VIDEO_TS.IFO VIDEO_TS.BUP)
  for ifo in "$src"/VTS_*_0.IFO; do
    vts=$(basename "$ifo" _0.IFO)
    files+=("${vts}_0.IFO")
    for vob in "$src/$vts"_*.VOB; do files+=("$(basename "$vob")"); done
    files+=("${vts}_0.BUP")
  done
  blocks=0  # and 257 blocks of volume descriptors before the partition, 257 after it
  for f in "${files[@]}"; do blocks=$((blocks + ($(stat -c %s "$src/$f") + 2047) / 2048)); done
  mkudffs --new-file --blocksize=2048 --media-type=dvd --udfrev=1.02 --label=UDFONLY \
    --uuid=5069637475726564 --vsid=UDFONLY --fsid=UDFONLY \
    "$work/udfonly.iso" $((blocks + 4096 > 10240 ? blocks + 4096 + 514 : 10240 + 514)) >/dev/null
  volume=5069637475726564UDFONLY:UDFONLY:UDFONLY:UDFONLY
  {
    printf 'cd %s\nmkdir VIDEO_TS\nmkdir AUDIO_TS\ncd VIDEO_TS\nlcd %s\n' "$volume" "$src"
    for f in "${files[@]}"; do printf 'put %s\n' "$f"; done
    printf 'quit\n'
  } | udfclient -b 2048 -W "$work/udfonly.iso" >"$work/udfclient.log" 2>&1
  # udfclient says it failed only in its output: read every file back before the image counts.
  mkdir "$work/udfback"
  {
    printf 'cd %s/VIDEO_TS\nlcd %s\n' "$volume" "$work/udfback"
    for f in "${files[@]}"; do printf 'get %s\n' "$f"; done
    printf 'quit\n'
  } | udfclient -b 2048 "$work/udfonly.iso" >>"$work/udfclient.log" 2>&1
  for f in "${files[@]}"; do
    cmp -s "$src/$f" "$work/udfback/$f" ||
      { echo "udfonly.iso: $f did not go in; udfclient said:" >&2; cat "$work/udfclient.log" >&2; exit 1; }
  done
  mv -f "$work/udfonly.iso" "$discs/udfonly/udfonly.iso"
fi

# A title set's VOB in two files, as a title set over 1 GB is written: the IFO's sector addresses
# run on across the cut, so a reader must join the files. The cut falls half way between two
# navigation packs, inside a group of pictures: the first file ends in the middle of a picture and
# the second starts without a navigation pack, so neither reads as a whole stream on its own.
if [[ ! -e "$discs/dvdsplit/dvdsplit.iso" ]]; then
  dvd_vob split.mpg 6
  cat >"$work/dvdsplit.xml" <<EOF
<dvdauthor>
  <vmgm/>
  <titleset><titles><video format="pal"/><pgc><vob file="$work/split.mpg"/></pgc></titles></titleset>
</dvdauthor>
EOF
  dvdauthored dvdsplit "$work/dvdsplit.xml"
  vob="$work/dvdsplit/VIDEO_TS/VTS_01_1.VOB"
  # A navigation pack: the pack header's 14 bytes, then a system header (00 00 01 BB).
  mapfile -t navs < <(od -An -v -tx1 -w2048 "$vob" | awk '$15$16$17$18 == "000001bb" { print NR - 1 }')
  half=$(($(stat -c %s "$vob") / 2048 / 2))
  for ((i = 1; i < ${#navs[@]} && navs[i] <= half; i++)); do :; done
  cut=$(((navs[i - 1] + navs[i]) / 2))
  tail -c +$((cut * 2048 + 1)) "$vob" >"$work/dvdsplit/VIDEO_TS/VTS_01_2.VOB"
  truncate -s $((cut * 2048)) "$vob"
  genisoimage -quiet -dvd-video -V DVDSPLIT -o "$work/dvdsplit.iso" "$work/dvdsplit"
  mv -f "$work/dvdsplit.iso" "$discs/dvdsplit/dvdsplit.iso"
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
