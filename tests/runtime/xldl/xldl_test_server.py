#!/usr/bin/env python3
"""Test HTTP server for the download engine: serves the files of one folder on 127.0.0.1
with single byte ranges, If-Range, ETag and Last-Modified, and injects faults that the query
string asks for. Requests that share a "tag" share counters, readable at /stats?tag=T.

Query parameters of a file request:
  norange=1       ignore Range and If-Range, send no Accept-Ranges (always 200)
  drop=N          close the connection after N body bytes ...
  dropcount=K     ... for the first K requests of the tag (default: every request)
  status=C        answer with status C and no body
  failfirst=K     the first K requests of the tag get 503
  failafter=K     requests after the first K of the tag get 404
  rate=B          send at most B body bytes per second on this connection
  noetag=1        send no ETag (Last-Modified only)
"""
import argparse
import email.utils
import hashlib
import http.server
import json
import os
import re
import socketserver
import threading
import time
import urllib.parse

LOCK = threading.Lock()
STATS = {}  # tag -> {"requests", "bytes", "active", "max_active", "ranges"}
ETAGS = {}  # (path, mtime_ns, size) -> etag


def tag_stats(tag):
    with LOCK:
        return STATS.setdefault(tag, {"requests": 0, "bytes": 0, "active": 0, "max_active": 0, "ranges": []})


def etag_of(path, st):
    key = (path, st.st_mtime_ns, st.st_size)
    with LOCK:
        if key in ETAGS:
            return ETAGS[key]
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    value = '"%s"' % digest.hexdigest()
    with LOCK:
        ETAGS[key] = value
    return value


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, fmt, *args):
        pass

    def send_plain(self, code, body=b"", extra=None):
        self.send_response(code)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query).items()}
        if url.path == "/stats":
            body = json.dumps(tag_stats(query.get("tag", ""))).encode()
            return self.send_plain(200, body, {"Content-Type": "application/json"})
        if url.path == "/reset":
            with LOCK:
                STATS.pop(query.get("tag", ""), None)
            return self.send_plain(200, b"ok")
        tag = query.get("tag", "")
        stats = tag_stats(tag)
        with LOCK:
            stats["requests"] += 1
            number = stats["requests"]
        if "status" in query:
            return self.send_plain(int(query["status"]))
        if number <= int(query.get("failfirst", "0")):
            return self.send_plain(503)
        if "failafter" in query and number > int(query["failafter"]):
            return self.send_plain(404)
        name = urllib.parse.unquote(url.path.lstrip("/"))
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            return self.send_plain(404)
        st = os.stat(path)
        size = st.st_size
        norange = query.get("norange") == "1"
        etag = None if query.get("noetag") == "1" else etag_of(path, st)
        last_modified = email.utils.formatdate(st.st_mtime, usegmt=True)

        first, last, partial = 0, size - 1, False
        range_header = self.headers.get("Range")
        if range_header and not norange:
            if_range = self.headers.get("If-Range")
            if if_range is None or if_range == etag or if_range == last_modified:
                m = re.fullmatch(r"bytes=(\d*)-(\d*)", range_header.strip())
                if not m or (m.group(1) == "" and m.group(2) == ""):
                    return self.send_plain(416, extra={"Content-Range": "bytes */%d" % size})
                if m.group(1) == "":
                    first, last = max(0, size - int(m.group(2))), size - 1
                else:
                    first = int(m.group(1))
                    last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
                if first >= size or first > last:
                    return self.send_plain(416, extra={"Content-Range": "bytes */%d" % size})
                partial = True
        length = last - first + 1 if size else 0

        self.send_response(206 if partial else 200)
        self.send_header("Content-Length", str(length))
        if partial:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        if not norange:
            self.send_header("Accept-Ranges", "bytes")
        if etag:
            self.send_header("ETag", etag)
        self.send_header("Last-Modified", last_modified)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        if self.command == "HEAD":
            return

        drop = int(query["drop"]) if "drop" in query else None
        if drop is not None and "dropcount" in query and number > int(query["dropcount"]):
            drop = None
        rate = int(query.get("rate", "0"))
        with LOCK:
            stats["active"] += 1
            stats["max_active"] = max(stats["max_active"], stats["active"])
            stats["ranges"].append([first, last + 1] if partial else [0, size])
        sent = 0
        started = time.monotonic()
        try:
            with open(path, "rb") as f:
                f.seek(first)
                while sent < length:
                    chunk = min(65536, length - sent)
                    if rate:
                        chunk = min(chunk, max(1024, rate // 20))
                    if drop is not None:
                        chunk = min(chunk, drop - sent)
                        if chunk <= 0:
                            self.close_connection = True
                            return
                    data = f.read(chunk)
                    if not data:
                        break
                    self.wfile.write(data)
                    sent += len(data)
                    with LOCK:
                        stats["bytes"] += len(data)
                    if rate:
                        ahead = sent / rate - (time.monotonic() - started)
                        if ahead > 0:
                            time.sleep(ahead)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        finally:
            with LOCK:
                stats["active"] -= 1
            if self.close_connection:
                try:
                    self.connection.shutdown(2)
                except OSError:
                    pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--lifetime", type=int, default=3600, help="seconds before the server ends by itself")
    args = parser.parse_args()
    os.makedirs(args.root, exist_ok=True)
    Handler.root = args.root
    server = Server(("127.0.0.1", args.port), Handler)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
