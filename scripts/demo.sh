#!/usr/bin/env bash
# Runs the main jobs on the bundled examples: the muxer, with the muxing library beside it, turns
# examples/project/demo.xml (a menu, one title in two chapters, a second audio track, subtitles and metadata)
# into a media file, and the file is shown as the AVI reader sees it; then the single-input road turns the example
# video, MP3 and SRT files into a media file, with the video checked by the checker library on the way, and the
# new file is checked again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -x build/bin/vorn ] || [ ! -f build/bin/libjoindle.so ] || [ ! -f build/bin/libvettle.so ]; then
  echo "The muxer is not built yet: run 'make demo' (or 'make build' first)." >&2
  exit 1
fi
mkdir -p examples/out
# Media locations in a project are relative to the working folder, so the project is used from its own folder;
# the muxer leaves its validated copy of the project (tmp.xml) and the metadata chunk there too.
(cd examples/project && "$root/build/bin/vorn" -x demo.xml -o "$root/examples/out/demo.pemu")
echo
echo "Output: examples/out/demo.pemu"
echo "Work files: examples/project/tmp.xml (the validated project), examples/project/metadata_temp.bin"
echo
build/tools/avitool dump examples/out/demo.pemu

echo
echo "Single inputs: examples/media/hh_lowrate.avi, tone.mp3 and utf8_lf.srt"
# The muxer leaves its validated copy of the generated project and the metadata chunk in its working folder.
(cd examples/out && "$root/build/bin/vorn" -v "$root/examples/media/hh_lowrate.avi" -a "$root/examples/media/tone.mp3" \
  -s "$root/examples/media/utf8_lf.srt" -o "$root/examples/out/single.pemu")
echo
echo "Output: examples/out/single.pemu"
echo
build/tools/avitool dump examples/out/single.pemu
echo
echo "The new file as the checker sees it:"
build/tools/vettle-check -i examples/out/single.pemu -p HD || true
