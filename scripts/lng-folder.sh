# Sourced by the scripts and tests that show the library in English: a program folder in which
# the library reads the language "EN" and the given language file.

# tav_lng_folder DIR LNGFILE: DIR/tavusr70.ini with the language "EN" and a copy of LNGFILE as
# DIR/TAVKey70.lng. The copy is what the library reads and extends (it records the keys it
# does not find), so LNGFILE itself is never written.
tav_lng_folder() {
  local dir=$1 lng=$2
  mkdir -p "$dir"
  # [语言设置] 系统语言=EN, the section and key in GBK, as the ANSI code page 936 has them.
  printf '[\xD3\xEF\xD1\xD4\xC9\xE8\xD6\xC3]\r\n\xCF\xB5\xCD\xB3\xD3\xEF\xD1\xD4=EN\r\n' >"$dir/tavusr70.ini"
  cp "$lng" "$dir/TAVKey70.lng"
  chmod u+w "$dir/TAVKey70.lng"
}
