#!/usr/bin/env python3
"""Packs the skin package "Vandrel.ui" (a zip with xml/resource.xml, the other XML files and the
images) and places the images that the program names by path loose under the application folder.

Usage: pack_skin.py --xml DIR --images DIR --out FILE [--loose APPDIR]
Members are stored deflated, in sorted order and with a fixed time, so that the same sources give
the same package byte for byte.
"""
import argparse
import os
import shutil
import sys
import zipfile

# Folders of images that the program itself opens by path (rows, lists, icons); the toolkit finds
# them on disk before it looks into the package, so they also go loose beside the executable.
LOOSE_FOLDERS = ("skins/Vandrel/point", "skins/Vandrel/default", "skins/Vandrel/ico", "skins/icon")
MAX_MEMBER = 4 * 1024 * 1024  # the toolkit cannot read a larger member
FIXED_TIME = (2026, 1, 1, 0, 0, 0)


def collect(root, prefix):
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            if name.startswith(".") or name.startswith("_"):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            found.append((prefix + rel, full))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xml", required=True)
    ap.add_argument("--images", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--loose")
    a = ap.parse_args()

    members = collect(a.xml, "xml/") + collect(a.images, "")
    if not any(m == "xml/resource.xml" for m, _ in members):
        sys.exit("pack_skin: no resource.xml in %s" % a.xml)
    for member, full in members:
        size = os.path.getsize(full)
        if size == 0 or size > MAX_MEMBER:
            sys.exit("pack_skin: %s is %d bytes; a member must hold 1 byte to 4 MiB" % (member, size))
        if full.endswith(".xml"):
            # The toolkit reads XML from the package as UTF-8 only.
            with open(full, "rb") as f:
                try:
                    f.read().decode("utf-8")
                except UnicodeDecodeError as e:
                    sys.exit("pack_skin: %s is not UTF-8: %s" % (member, e))

    tmp = a.out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for member, full in sorted(members):
            info = zipfile.ZipInfo(member, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(full, "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, a.out)

    loose = 0
    if a.loose:
        for member, full in members:
            if member.startswith(LOOSE_FOLDERS):
                target = os.path.join(a.loose, *member.split("/"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(full, target)
                loose += 1
    print("packed %d members into %s, %d loose images" % (len(members), a.out, loose))


if __name__ == "__main__":
    main()
