#!/usr/bin/env bash
# Makes the build's own 32-bit Wine prefix once: Chinese fonts under the names the skin asks for.
set -euo pipefail
. "$(dirname "$0")/env.sh"
stamp="$WINEPREFIX/.vandrel-fonts-1"
[ -f "$stamp" ] && exit 0
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -w
reg="$VANDREL_BUILD/vandrel-fonts.reg"
python3 - "$reg" <<'PY'
import sys
face = "WenQuanYi Micro Hei"
link = "wqy-microhei.ttc,WenQuanYi Micro Hei"
def multi(s):
    data = (s + "\0\0").encode("utf-16-le")
    return "hex(7):" + ",".join("%02x" % b for b in data)
lines = ["Windows Registry Editor Version 5.00", "",
         r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
for name in ["微软雅黑", "Microsoft YaHei", "Segoe UI", "Tahoma", "宋体", "SimSun"]:
    lines.append('"%s"="%s"' % (name, face))
lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]"]
for name in ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "Segoe UI"]:
    lines.append('"%s"=%s' % (name, multi(link)))
open(sys.argv[1], "w", encoding="utf-16").write("\r\n".join(lines) + "\r\n")
PY
wine regedit /S "$(winepath -w "$reg")" </dev/null >/dev/null 2>&1
wineserver -w
touch "$stamp"
