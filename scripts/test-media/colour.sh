#!/usr/bin/env bash
# Colour fixtures: short clips of smooth colour ramps made the way everyday tools make them
# (ffmpeg with x264 or x265 and their colour flags, or no flags at all), each beside the picture
# its first frame should give, converted by ffmpeg's zscale (the z.lib converter), which the
# tests compare the saved pictures with. Smooth ramps, because at sharp chroma edges converters
# differ by their upsampling filter alone.
#
#   colour/<size><matrix><range>.mp4  size sd (720x576) or hd (1280x720); matrix 601 or 709
#                                     (-colorspace smpte170m or bt709, primaries and transfer the
#                                     same); range tv (limited) or pc (full), x264 in MP4
#   colour/<size>untagged.mp4         no colour flags: SD BT.601, HD and uhd (3840x2160) BT.709,
#                                     all limited, as usual
#   colour/sdcentred.mp4              SD, BT.601 full range, chroma sited between the luma
#                                     samples as JPEG sites it (-chroma_sample_location center)
#   colour/hd2020sdr10.mp4            10-bit HEVC in BT.2020 with an SDR transfer (bt2020-10)
#   colour/pq.mp4, colour/hlg.mp4     10-bit HEVC HDR in BT.2020, PQ (HDR10 metadata: mastering
#                                     display 1000 nits, MaxCLL 1000) and HLG; their signals ramp
#                                     over the whole range, shadows to highlights
#   colour/<clip>.ref.png             the expected picture of each clip's first frame; for HDR,
#                                     ffmpeg's tone mapping (zscale to linear light, BT.709
#                                     primaries, Hable, BT.709 limited 4:2:0), then to RGB the
#                                     same way as SDR
#
# Usage: colour.sh <output folder>. Files that exist are kept.
set -euo pipefail
out=${1:?output folder}/colour
mkdir -p "$out"

# shellcheck source=fixture-files.bash
source "$(dirname "$0")/fixture-files.bash"

seconds=0.2
ramps="geq=r='255*X/W':g='255*Y/H':b='127.5+127.5*sin(2*PI*X/W)*cos(PI*Y/H)'"
ramp_source() { printf 'color=black:s=%s:d=%s:r=25,format=gbrp,%s' "$1" "$seconds" "$ramps"; }
declare -A sizes=([sd]=720x576 [hd]=1280x720 [uhd]=3840x2160)

h264=(-c:v libx264 -preset veryfast -crf 12)
t601=(-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m)
t709=(-colorspace bt709 -color_primaries bt709 -color_trc bt709)

# clip name size matrix range [colour flags...]: the ramps in that matrix and range.
clip() {
  local name=$1 size=$2 matrix=$3 range=$4; shift 4
  make_file "$name.mp4" ff -f lavfi -i "$(ramp_source "${sizes[$size]}")" \
    -vf "scale=out_color_matrix=$matrix:out_range=$range:flags=accurate_rnd+full_chroma_int,format=yuv420p" \
    "$@" "${h264[@]}"
}

# reference clip zscale-input-options [picture name]: the first frame in RGB.
reference() {
  local clip=$1 input=$2 name=${3:-${1%.*}.ref.png}
  make_file "$name" ff -i "$out/$clip" \
    -vf "zscale=${input}r=full:dither=none,format=gbrp" -frames:v 1 -pix_fmt rgb24
}

for size in sd hd; do
  clip "${size}601tv" "$size" bt601 tv "${t601[@]}" -color_range tv
  clip "${size}601pc" "$size" bt601 pc "${t601[@]}" -color_range pc
  clip "${size}709tv" "$size" bt709 tv "${t709[@]}" -color_range tv
  clip "${size}709pc" "$size" bt709 pc "${t709[@]}" -color_range pc
  # Tagged clips: zscale reads the tags from the stream itself.
  for tagged in 601tv 601pc 709tv 709pc; do reference "$size$tagged.mp4" ""; done
done
clip sduntagged sd bt601 tv
clip hduntagged hd bt709 tv
clip uhduntagged uhd bt709 tv
reference sduntagged.mp4 "min=470bg:rin=limited:"
reference hduntagged.mp4 "min=709:rin=limited:"
reference uhduntagged.mp4 "min=709:rin=limited:"

clip sdcentred sd bt601 pc "${t601[@]}" -color_range pc -chroma_sample_location center
reference sdcentred.mp4 ""

# 10-bit BT.2020 ramps, the signal itself ramping up to `peak` (0..1 of the signal range).
wide_ramps() {
  local peak=$1
  printf 'color=black:s=1280x720:d=%s:r=25,format=gbrp16le,' "$seconds"
  printf "geq=r='65535*%s*X/W':g='65535*%s*Y/H'" "$peak" "$peak"
  printf ":b='65535*%s*(0.5+0.5*sin(2*PI*X/W)*cos(PI*Y/H))'" "$peak"
}
# hevc name transfer peak x265-parameters
hevc() {
  local name=$1 transfer=$2 peak=$3 params=$4
  make_file "$name.mp4" ff -f lavfi -i "$(wide_ramps "$peak")" \
    -vf "setparams=color_primaries=bt2020:color_trc=$transfer:colorspace=gbr:range=pc,zscale=m=2020_ncl:r=limited:dither=none,format=yuv420p10le" \
    -colorspace bt2020nc -color_primaries bt2020 -color_trc "$transfer" -color_range tv \
    -c:v libx265 -tag:v hvc1 -x265-params "log-level=error:crf=8${params:+:$params}"
}
hevc hd2020sdr10 bt2020-10 1.0 ""
reference hd2020sdr10.mp4 ""
# 0.75 of PQ is 1000 nits; HLG's signal is relative, 1.0 its peak.
hevc pq smpte2084 0.75 \
  "hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400"
hevc hlg arib-std-b67 1.0 ""
tonemap="zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,zscale=t=bt709:m=bt709:r=tv,format=yuv420p"
for hdr in pq hlg; do
  [[ -e "$out/$hdr.ref.png" ]] && continue
  make_file "$hdr.sdr.mkv" ff -i "$out/$hdr.mp4" -vf "$tonemap" -frames:v 1 -c:v ffv1
  reference "$hdr.sdr.mkv" "min=709:rin=limited:" "$hdr.ref.png"
  rm -f "$out/$hdr.sdr.mkv"
done
