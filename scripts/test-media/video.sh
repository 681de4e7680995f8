#!/usr/bin/env bash
# Video fixtures: frame-indexed clips in the common containers, plus odd files (audio only,
# audio stream first, two video streams, not a video at all, cut short).
#
# Frame-indexed clips paint each frame's own index N (0-based) into the top third of the picture:
# ten cells of equal width, cell i (0 = leftmost) white when bit (9-i) of N is set, else black.
# Below the band moves a test pattern, so the encoder has real work and motion is visible.
# tests/support/FrameIndex.h reads the index back from a decoded picture.
#
# Usage: video.sh <output folder>. Files that exist are kept.
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"

# shellcheck source=fixture-files.bash
source "$(dirname "$0")/fixture-files.bash"

# Filter graph source for a frame-indexed picture: size WxH, rate R, duration D seconds.
indexed_source() {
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

sine() {  # stereo sine for D seconds
  printf 'sine=frequency=440:sample_rate=44100:duration=%s,aformat=channel_layouts=stereo' "$1"
}

# --- frame-indexed clips
make_file frames25.avi ff -f lavfi -i "$(indexed_source 320 240 25 10)" -f lavfi -i "$(sine 10)" \
  -map 0:v -map 1:a -c:v mjpeg -q:v 3 -pix_fmt yuvj420p -c:a pcm_s16le
make_file frames25_silent.avi ff -f lavfi -i "$(indexed_source 320 240 25 4)" \
  -c:v mjpeg -q:v 3 -pix_fmt yuvj420p -an

h264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 250 -bf 2 -x264-params scenecut=0)
make_file frames25.mp4 ff -f lavfi -i "$(indexed_source 320 240 25 10)" -f lavfi -i "$(sine 10)" \
  -map 0:v -map 1:a "${h264[@]}" -c:a aac -b:a 96k
make_file frames30.mp4 ff -f lavfi -i "$(indexed_source 320 240 30 10)" -f lavfi -i "$(sine 10)" \
  -map 0:v -map 1:a "${h264[@]}" -c:a aac -b:a 96k

# Full HD as a camera writes it: long-GOP H.264, a key frame every two seconds, B-frames.
make_file hd1080.mp4 ff -f lavfi -i "$(indexed_source 1920 1080 25 6)" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -bf 2 -x264-params scenecut=0

# --- one short clip per common frame rate, as phones and camcorders write them (H.264 in MP4,
# a key frame every half second): rate<num>_<den>.mp4, 3 s each
for rate in 24000/1001 25/1 30000/1001 30/1 50/1 60000/1001; do
  make_file "rate${rate/\//_}.mp4" ff -f lavfi -i "$(indexed_source 160 120 "$rate" 3)" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 15 -bf 2 -x264-params scenecut=0
done

# A variable frame rate: 25 fps with a half-second gap after frame 9 (frame 10 at 0.88 s).
make_file vfr_gap.mp4 ff -f lavfi -i "$(indexed_source 160 120 25 2)" \
  -vf "setpts=if(gte(N\,10)\,PTS+0.5/TB\,PTS)" -fps_mode vfr \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 15 -bf 0

# --- disc formats and other containers (the index band is there too, scaled to the picture)
make_file vcd.mpg ff -f lavfi -i "$(indexed_source 352 288 25 5)" -f lavfi -i "$(sine 5)" \
  -map 0:v -map 1:a -target pal-vcd
make_file svcd.mpg ff -f lavfi -i "$(indexed_source 480 576 25 5)" -f lavfi -i "$(sine 5)" \
  -map 0:v -map 1:a -target pal-svcd
# An MPEG-2 program stream at the NTSC rate, 300 frames, B-frames: its clock references end
# before its last frames.
make_file ntsc.mpg ff -f lavfi -i "$(indexed_source 352 240 30000/1001 10.01)" -f lavfi -i "$(sine 10)" \
  -map 0:v -map 1:a -frames:v 300 -c:v mpeg2video -q:v 4 -g 15 -bf 2 -c:a mp2 -b:a 128k -f vob
make_file clip.wmv ff -f lavfi -i "$(indexed_source 320 240 25 5)" -f lavfi -i "$(sine 5)" \
  -map 0:v -map 1:a -c:v wmv2 -q:v 3 -c:a wmav2 -b:a 128k
make_file sound_only.mp3 ff -f lavfi -i "$(sine 3)" -c:a libmp3lame -b:a 128k

# --- unusual stream layouts
make_file audio_first.avi ff -f lavfi -i "$(indexed_source 320 240 25 2)" -f lavfi -i "$(sine 2)" \
  -map 1:a -map 0:v -c:v mjpeg -q:v 3 -pix_fmt yuvj420p -c:a pcm_s16le
# Stream 0 is the frame-indexed MPEG-4 picture; stream 1 a smaller MJPEG test pattern without band.
make_file two_video.avi ff -f lavfi -i "$(indexed_source 320 240 25 2)" \
  -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" \
  -map 0:v -map 1:v -c:v:0 mpeg4 -q:v:0 3 -c:v:1 mjpeg -q:v:1 3 -pix_fmt:v:1 yuvj420p
make_file two_video.mkv ff -f lavfi -i "$(indexed_source 320 240 25 2)" \
  -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" \
  -map 0:v -map 1:v -c:v:0 libx264 -preset veryfast -pix_fmt:v:0 yuv420p \
  -c:v:1 mjpeg -q:v:1 3 -pix_fmt:v:1 yuvj420p

# --- broken files
write_not_video() {
  local i
  for ((i = 0; i < 200; i++)); do printf 'this is not a video\n'; done >"$1"
}
make_file not_video.avi write_not_video

cut_short() {
  local size
  size=$(stat -c %s "$out/frames25.avi")
  head -c $((size * 40 / 100)) "$out/frames25.avi" >"$1"
}
make_file truncated.avi cut_short

# --- as everyday tools write them: video that does not start where the sound or the clock does,
# containers that misstate their rate, a variable rate (the index band as above)
h264short=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -bf 2 -x264-params scenecut=0)
# Matroska with AAC sound: the sound's priming puts the first video frame some 21 ms after it.
for rate in 25/1 30000/1001 24000/1001 50/1; do
  make_file "mkv_aac${rate/\//_}.mkv" ff -f lavfi -i "$(indexed_source 160 120 "$rate" 4)" \
    -f lavfi -i "$(sine 4)" -map 0:v -map 1:a "${h264short[@]}" -c:a aac -b:a 64k
done
# A cut from a longer MPEG-TS recording with stream copy: it starts at the key frame before the
# cut, its sound earlier still, and its clock far from zero.
make_file ts_recording.ts ff -f lavfi -i "$(indexed_source 160 120 25 20)" -f lavfi -i "$(sine 20)" \
  -map 0:v -map 1:a "${h264short[@]}" -c:a aac -b:a 64k -f mpegts
ts_cut() { ff -ss 10.2 -i "$out/ts_recording.ts" -t 6 -c copy -f mpegts "$1"; }
make_file ts_cut.ts ts_cut
# Timestamps that start at 10 s (an edit list with an empty first edit).
make_file offset10.mp4 ff -f lavfi -i "$(indexed_source 160 120 25 3)" "${h264short[@]}" \
  -output_ts_offset 10
# Containers that say when they were filmed: mp4's creation_time (whole seconds) and Matroska's
# DateUTC (to the microsecond).
for container in mp4 mkv; do
  make_file "created.$container" ff -f lavfi -i "$(indexed_source 160 120 25 2)" "${h264short[@]}" \
    -metadata creation_time=2021-07-14T09:30:15.250000Z
done
# WMV2 at 29.97 fps: ASF stores whole milliseconds and its caps say 25 fps (or nothing).
make_file wmv2_2997.wmv ff -f lavfi -i "$(indexed_source 160 120 30000/1001 12)" \
  -f lavfi -i "$(sine 12)" -map 0:v -map 1:a -c:v wmv2 -q:v 3 -c:a wmav2 -b:a 64k
# A phone's variable rate: 15 fps for the first second (every other frame of a 30 fps take),
# then 30 fps; each frame keeps the index and the time of its 30 fps slot.
make_file vfr_phone.mp4 ff -f lavfi -i "$(indexed_source 160 120 30 4)" \
  -vf "select='not(lt(n\,30)*mod(n\,2))'" -fps_mode vfr "${h264short[@]}"
