#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# The demo recording (made by the build) is the recorder disk on drive C:,
# the program's default local source, unless the caller maps C: elsewhere.
export VISTREL_DRIVE_C="${VISTREL_DRIVE_C:-$PWD/build/demo/drive_c}"
# The demo's backup store is removable drive F:, and a machine home made by
# this run is installed with F: as its backup drive, so BACKUP opens it at
# once; a home that exists keeps its registry, and SETUP's General page
# chooses another drive.
export VISTREL_DRIVE_F="${VISTREL_DRIVE_F-$PWD/build/demo/restore, removable, label=BACKUP}"
export VISTREL_BACKUP_DRIVE="${VISTREL_BACKUP_DRIVE-F}"
# Drive G: is a disc drive whose disc is the image build/demo/disc.iso, blank
# until the first clip or video is written to it; a fresh machine home names
# the build's disc writer Kilnex as its burner, so Clip Copy and Video Export
# offer to write to disc at once.
if [ -z "${VISTREL_DRIVE_G+set}" ]; then
  [ -e build/demo/disc.iso ] || : > build/demo/disc.iso
  export VISTREL_DRIVE_G="$PWD/build/demo/disc.iso, cdrom"
fi
exec build/bin/Vistrel "$@"
