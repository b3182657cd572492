#!/usr/bin/env bash
# Runs the main job on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bin/vorn ]; then
  echo "The muxer is not built yet. When it is, the demo runs:"
  echo "  build/bin/vorn -x examples/project/example.xml -o examples/out/example.pemu"
  exit 0
fi
mkdir -p examples/out
build/bin/vorn -x examples/project/example.xml -o examples/out/example.pemu
echo "Output: examples/out/example.pemu"
