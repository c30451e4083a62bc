#!/usr/bin/env bash
# The demo host's scripted run with the dialog in English: the host, the library and the
# language files in a scratch folder, and a time limit, so that a run that cannot find the
# dialog fails instead of waiting for ever.
#   demoEnglish_test.sh BINDIR LNGFILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1 lng=$2
source "$root/scripts/lng-folder.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$bin/demo-host.exe" "$bin/TAVKey70.dll" "$work/"
tav_lng_folder "$work" "$lng"
mkdir "$work/run"
status=0
timeout -k 5 30 wine "$work/demo-host.exe" --auto "Z:${work//\//\\}\\run" || status=$?
[ "$status" -ne 124 ] || { echo "FAILED: the run did not end within 30 s" >&2; exit 1; }
# Only the English texts were shown: the language file needed no key recorded.
cmp -s "$lng" "$work/TAVKey70.lng" || echo "FAILED: keys were recorded into the language file"
exit "$status"
