#!/usr/bin/env python3
"""The reference site's server with its installers sent slowly (every connection at most --rate
bytes a second under /packages/), so that a download's progress can be watched; everything else
as site/server.py serves it, from a copy of the site made at start. The download engine reads
256 KB at a time, so the demo installers (some 130 KB) would go from 0 to 100 % at once: with
--pad, one package's installer is served with padding after its NSIS data (which the installer
ignores), and the feed names its new size and SHA-256. With --target it writes where that package
lies in the catalogue page: the category tab, the page and the row under the default sort (score,
highest first)."""
import argparse
import hashlib
import importlib.util
import json
import os
import shutil
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
server_module = importlib.util.spec_from_file_location("site_server", os.path.join(HERE, "..", "..", "..", "site", "server.py"))
site_server = importlib.util.module_from_spec(server_module)
server_module.loader.exec_module(site_server)


class SlowWriter:
    def __init__(self, out, rate):
        self.out, self.rate = out, rate

    def write(self, data):
        started = time.monotonic()
        for at in range(0, len(data), 2048):
            piece = data[at:at + 2048]
            self.out.write(piece)
            self.out.flush()
            ahead = (at + len(piece)) / self.rate - (time.monotonic() - started)
            if ahead > 0:
                time.sleep(ahead)
        return len(data)

    def flush(self):
        self.out.flush()


class SlowHandler(site_server.SiteHandler):
    rate = 10000

    def do_GET(self):
        if self.path.startswith("/packages/"):
            self.wfile = SlowWriter(self.wfile, self.rate)
        super().do_GET()


def make_root(site, root, soft_id, pad):
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(site, root)
    if not soft_id:
        return
    feed_path = os.path.join(root, "catalogue.json")
    feed = json.load(open(feed_path, encoding="utf-8"))
    package = next(p for p in feed["packages"] if p["id"] == soft_id)
    installer = os.path.join(root, *package["url"].split("/"))
    with open(installer, "ab") as f:
        f.write((b"Vandrel padding " * (pad // 16 + 1))[:pad])
    with open(installer, "rb") as f:
        data = f.read()
    package["size"] = len(data)
    package["sha256"] = hashlib.sha256(data).hexdigest()
    with open(feed_path, "w", encoding="utf-8") as f:
        json.dump(feed, f, ensure_ascii=False, indent=1)


def write_target(feed_path, soft_id, out_path):
    feed = json.load(open(feed_path, encoding="utf-8"))
    package = next(p for p in feed["packages"] if p["id"] == soft_id)
    category = package["categories"][0]
    tab = [c["id"] for c in feed["categories"]].index(category)
    members = [p for p in feed["packages"] if category in p.get("categories", [])]
    members.sort(key=lambda p: -p.get("score", 0))  # stable, as the companion library sorts
    index = [p["id"] for p in members].index(soft_id)
    with open(out_path, "w") as f:
        f.write("%d %d %d\n" % (tab, index // 20 + 1, index % 20))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--rate", type=int, default=10000)
    ap.add_argument("--copy", help="serve a copy of the site made here")
    ap.add_argument("--pad", nargs=2, type=int, metavar=("SOFT_ID", "BYTES"))
    ap.add_argument("--target", nargs=2, metavar=("SOFT_ID", "FILE"))
    args = ap.parse_args()
    if args.copy:
        make_root(args.root, args.copy, *(args.pad or (0, 0)))
        args.root = args.copy
    if args.target:
        write_target(os.path.join(args.root, "catalogue.json"), int(args.target[0]), args.target[1])
    SlowHandler.rate = args.rate
    server = site_server.ThreadingHTTPServer(("127.0.0.1", args.port), SlowHandler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    server.suggestions = os.path.join(os.path.dirname(args.target[1]) if args.target else HERE, "suggestions.jsonl")
    server.suggest_lock = threading.Lock()
    server.verbose = False
    print("serving %s slowly on http://127.0.0.1:%d" % (server.root, args.port), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
