#!/usr/bin/env bash
# The translator's preview (scripts/screenshots.sh --lng): its pictures differ from those of
# the dialog's own texts, every caption of the language file is on its window, and the
# language file itself is left as it was.
#   lngPreview_test.sh LNGFILE   (TAV_WIN32_BUILD: the Windows build, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lng=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

before=$(sha256sum <"$lng")
export TAV_SCREENSHOTS_BUILT=1
bash "$root/scripts/screenshots.sh" --out "$work/own" >/dev/null
bash "$root/scripts/screenshots.sh" --lng "$lng" --out "$work/lng" >/dev/null
[ "$(sha256sum <"$lng")" = "$before" ] || fail "the preview changed $lng"

for page in database drivers; do
  [ -s "$work/lng/settings-$page.png" ] || fail "no picture of the $page page"
  # Pixels, not files: a PNG carries its time of writing.
  if cmp -s <(convert "$work/own/settings-$page.png" rgb:-) <(convert "$work/lng/settings-$page.png" rgb:-); then
    fail "the $page page looks the same in both languages"
  fi
done

# Every non-empty caption of the file ("Caption" is the form's) on its window: the texts file
# has one "name=text" line per window, the text as the language file writes it.
texts="$work/lng/settings-database.txt"
checked=0
while IFS='=' read -r key value; do
  value=${value%$'\r'}
  value=${value#\"}; value=${value%\"}
  [ -n "$value" ] || continue
  case "$key" in
    Caption) name=Caption ;;
    *.Caption) name=${key%.Caption} ;;
    *) continue ;;
  esac
  grep -qxF -- "$name=$value" <(tr -d '\r' <"$texts") || fail "$name does not show \"$value\""
  checked=$((checked + 1))
done <"$lng"
[ "$checked" -gt 10 ] || fail "only $checked captions checked"
echo "preview: both pages differ from the dialog's own; $checked captions on their windows"
