#!/usr/bin/env python3
"""The reference catalogue site's server: static files from --root with Range and If-Range, and
the suggestion form (POST /suggest), appended as one JSON line to a file. Binds 127.0.0.1 only."""
import argparse
import email.utils
import json
import os
import posixpath
import threading
import time
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_SUGGESTION_BYTES = 64 * 1024
CONTENT_TYPES = {
    ".json": "application/json; charset=utf-8", ".html": "text/html; charset=utf-8",
    ".htm": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8",
    ".js": "application/javascript; charset=utf-8", ".png": "image/png", ".jpg": "image/jpeg",
    ".gif": "image/gif", ".ico": "image/x-icon", ".exe": "application/octet-stream",
    ".txt": "text/plain; charset=utf-8", ".svg": "image/svg+xml",
}


def parse_range(header, size):
    """(start, end) inclusive for one byte range, None for no usable range, 'bad' for 416."""
    if not header or not header.startswith("bytes=") or "," in header:
        return None  # several ranges: the whole file is a valid answer
    ranges = header[6:].strip()
    first, sep, last = ranges.partition("-")
    if not sep:
        return None
    try:
        if first == "":
            if last == "":
                return None
            n = int(last)
            if n <= 0:
                return "bad"
            return (max(0, size - n), size - 1) if size > 0 else "bad"
        start = int(first)
        end = int(last) if last else size - 1
    except ValueError:
        return None
    if start < 0 or (last and end < start):
        return None
    if start >= size:
        return "bad"
    return start, min(end, size - 1)


class SiteHandler(BaseHTTPRequestHandler):
    server_version = "VandrelSite/1.0"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def resolve(self):
        path = urllib.parse.urlsplit(self.path).path
        path = posixpath.normpath(urllib.parse.unquote(path))
        parts = [p for p in path.split("/") if p and p not in (".", "..")]
        full = os.path.realpath(os.path.join(self.server.root, *parts))
        root = self.server.root
        if full != root and not full.startswith(root + os.sep):
            return None
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        # Suggestions hold the users' contacts: they are collected, never served.
        if os.path.realpath(full) == os.path.realpath(self.server.suggestions):
            return None
        return full if os.path.isfile(full) else None

    def send_plain(self, status, text="", extra=None):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        full = self.resolve()
        if full is None:
            self.send_plain(HTTPStatus.NOT_FOUND, "not found\n")
            return
        st = os.stat(full)
        size = st.st_size
        etag = '"%x-%x"' % (size, int(st.st_mtime_ns))
        last_modified = email.utils.formatdate(st.st_mtime, usegmt=True)
        rng = parse_range(self.headers.get("Range"), size)
        if_range = self.headers.get("If-Range")
        # A range answers only while the validator still names this version of the file.
        if rng is not None and if_range is not None and if_range.strip() not in (etag, last_modified):
            rng = None
        if rng == "bad":
            self.send_plain(HTTPStatus.REQUESTED_RANGE_NOT_SATISFIABLE, "",
                            {"Content-Range": "bytes */%d" % size})
            return
        start, end = rng if rng else (0, size - 1)
        length = end - start + 1 if size > 0 else 0
        self.send_response(HTTPStatus.PARTIAL_CONTENT if rng else HTTPStatus.OK)
        ext = os.path.splitext(full)[1].lower()
        self.send_header("Content-Type", CONTENT_TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(length))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", last_modified)
        if rng:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if self.command == "HEAD" or length == 0:
            return
        with open(full, "rb") as f:
            f.seek(start)
            left = length
            while left > 0:
                chunk = f.read(min(left, 1 << 16))
                if not chunk:
                    break
                try:
                    self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    return
                left -= len(chunk)

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path != "/suggest":
            self.send_plain(HTTPStatus.NOT_FOUND, "not found\n")
            return
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            self.send_plain(HTTPStatus.LENGTH_REQUIRED, "length required\n")
            return
        if length < 0 or length > MAX_SUGGESTION_BYTES:
            self.close_connection = True
            self.send_plain(HTTPStatus.REQUEST_ENTITY_TOO_LARGE, "too large\n")
            return
        body = self.rfile.read(length)
        try:
            data = json.loads(body.decode("utf-8"))
            entry = {k: data[k] for k in ("version", "contact", "suggestion")}
            if not all(isinstance(v, str) for v in entry.values()):
                raise ValueError("texts expected")
        except (ValueError, KeyError, TypeError, UnicodeDecodeError):
            self.send_plain(HTTPStatus.BAD_REQUEST, "a JSON object with version, contact and suggestion\n")
            return
        entry["received"] = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.server.suggest_lock:
            with open(self.server.suggestions, "a", encoding="utf-8") as f:
                f.write(line)
        self.send_plain(HTTPStatus.OK, "ok\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--root", required=True, help="the site folder to serve")
    ap.add_argument("--port", type=int, default=8790)
    ap.add_argument("--suggestions", help="file that collects suggestions (default ROOT/suggestions.jsonl)")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), SiteHandler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.root)
    server.suggestions = args.suggestions or os.path.join(server.root, "suggestions.jsonl")
    server.suggest_lock = threading.Lock()
    server.verbose = args.verbose
    print("serving %s on http://127.0.0.1:%d" % (server.root, args.port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
