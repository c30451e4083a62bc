#!/usr/bin/env bash
# The read-only file cases, run again as an ordinary user: root may write read-only files
# (through Wine too), so under root those cases skip themselves.
# Usage: test-unprivileged.sh BUILD_ROOT
set -euo pipefail
build=$1
user=tavtest
id -u "$user" >/dev/null 2>&1 || useradd -m "$user"
as_user() { runuser -u "$user" -- env HOME="/home/$user" "$@"; }
filter='--gtest_filter=*ReadOnly*'

# The build folder may lie where that user cannot go (a checkout in a private folder), so the
# programs run from a copy the user can read.
stage=$(mktemp -d /tmp/tav-unprivileged.XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/native" "$stage/win32"
cp "$build/native/bin/files_test" "$build/native/bin/unitKeyFile_test" "$stage/native/"
cp "$build"/win32/bin/*.exe "$build"/win32/bin/*.dll "$stage/win32/"
chmod -R a+rX "$stage"

echo "== read-only cases as user $user, native"
for t in files_test unitKeyFile_test; do
  as_user "$stage/native/$t" "$filter" --gtest_brief=1
done

echo "== read-only cases as user $user, under Wine"
prefix="/tmp/tav-wine-$user"
if [ ! -f "$prefix/.tav-ready" ]; then
  mkdir -p "$prefix" && chown "$user" "$prefix"
  as_user env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all wineboot -i >/dev/null 2>&1 || true
  as_user env WINEPREFIX="$prefix" WINEDEBUG=-all wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  touch "$prefix/.tav-ready"
fi
cd "$stage/win32"
for t in files_test unitKeyFile_test unitKeyFileExports_test; do
  [ -f "$t.exe" ] || continue
  as_user env WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all LC_ALL=zh_CN.GBK \
    xvfb-run -a wine "$t.exe" "$filter" --gtest_brief=1
done
as_user env WINEPREFIX="$prefix" wineserver -k || true
