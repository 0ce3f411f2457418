#!/usr/bin/env python3
"""Test server of the web view tests: serves the pages folder on 127.0.0.1, draws solid PNG
images on request (/solid.png?c=RRGGBB&w=W&h=H) and holds some of them back until released
(/hold.png?id=X&c=... waits for /release?id=X)."""
import argparse
import http.server
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib

HOLD_LIMIT_S = 30
HOME_DIR = None  # /home/... is served from here (the reference home page)
held = {}
held_lock = threading.Lock()


def hold_event(key):
    with held_lock:
        return held.setdefault(key, threading.Event())


def solid_png(rgb, w, h):
    """An RGB image, or RGBA when rgb has four values."""
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if len(rgb) == 4 else 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def translate_path(self, path):
        clean = urllib.parse.urlparse(path).path
        if HOME_DIR and clean.startswith("/home/"):
            rel = os.path.normpath(urllib.parse.unquote(clean[len("/home/"):])).lstrip(os.sep)
            if rel.startswith(".."):
                return os.path.join(HOME_DIR, "missing")
            return os.path.join(HOME_DIR, rel)
        return super().translate_path(path)

    def send_body(self, status, ctype, body):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path in ("/solid.png", "/hold.png"):
            if url.path == "/hold.png":
                hold_event(q.get("id", "")).wait(HOLD_LIMIT_S)
            c = q.get("c", "ff0000")
            rgb = tuple(int(c[i:i + 2], 16) for i in range(0, 8 if len(c) == 8 else 6, 2))
            w, h = min(int(q.get("w", "20")), 2000), min(int(q.get("h", "20")), 2000)
            return self.send_body(200, "image/png", solid_png(rgb, w, h))
        if url.path == "/release":
            hold_event(q.get("id", "")).set()
            return self.send_body(200, "text/plain", b"released")
        if url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", q.get("to", "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if url.path == "/broken.png":
            return self.send_body(200, "image/png", b"not an image")
        return super().do_GET()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--pidfile")
    ap.add_argument("--home")
    args = ap.parse_args()
    global HOME_DIR
    HOME_DIR = os.path.abspath(args.home) if args.home else None
    os.chdir(args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.pidfile:
        with open(args.pidfile, "w") as f:
            f.write(str(os.getpid()))
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
