#!/usr/bin/env bash
# Runs the main job on the bundled demo project: the muxer, with the muxing library beside it, turns
# examples/project/demo.xml (a menu, one title in two chapters, a second audio track, subtitles and metadata)
# into a media file, and the file is shown as the AVI reader sees it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -x build/bin/vorn ] || [ ! -f build/bin/libjoindle.so ]; then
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
