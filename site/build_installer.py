#!/usr/bin/env python3
"""Builds the NSIS installer of one demo package (site/demos.json) around its built program."""
import argparse
import json
import os
import subprocess
import sys
import tempfile


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--demos", required=True)
    ap.add_argument("--id", type=int, required=True)
    ap.add_argument("--nsi", required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    demos = json.load(open(args.demos, encoding="utf-8"))["demos"]
    demo = next(d for d in demos if d["id"] == args.id)
    program = demo["program"]
    display = demo["name"].replace(" (旧版)", "")
    defs = {
        "DISPLAY_NAME": display,
        "VERSION": demo["version"],
        "UNINST_NAME": "VandrelDemo." + program,
        "DIR_NAME": program,
        "EXE_NAME": "Vandrel%s.exe" % program,
        "EXE_PATH": os.path.abspath(args.exe),
        "OUTFILE": os.path.abspath(args.out),
        "SIZE_KB": str(max(1, os.path.getsize(args.exe) // 1024)),
    }
    for value in defs.values():
        if '"' in value or "\n" in value:
            sys.exit("unexpected character in an installer definition: %r" % value)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        nsh = os.path.join(tmp, "defs.nsh")
        # NSIS reads a UTF-8 file as such only with its byte-order mark.
        with open(nsh, "w", encoding="utf-8-sig") as f:
            for name, value in defs.items():
                f.write('!define %s "%s"\n' % (name, value))
        cmd = ["makensis", "-V2", "-INPUTCHARSET", "UTF8", "-DDEFS=" + nsh, os.path.abspath(args.nsi)]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            sys.stderr.write(r.stdout)
            sys.exit("makensis failed for %s" % args.out)


if __name__ == "__main__":
    main()
