#!/usr/bin/env python3
"""The reference site's server (site/server.py): whole files, byte ranges with If-Range, the
suggestion form, and paths that try to leave the site folder. Runs natively on 127.0.0.1."""
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PORT = 18792
SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "site", "server.py")


class SiteServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.tmp.name, "site")
        os.makedirs(os.path.join(cls.root, "packages"))
        cls.data = bytes(range(256)) * 40  # 10,240 bytes
        with open(os.path.join(cls.root, "packages", "a.exe"), "wb") as f:
            f.write(cls.data)
        with open(os.path.join(cls.tmp.name, "secret.txt"), "w") as f:
            f.write("outside the site")
        cls.proc = subprocess.Popen([sys.executable, SERVER, "--root", cls.root, "--port", str(PORT)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", PORT), 0.5).close()
                break
            except OSError:
                if time.time() > deadline:
                    cls.proc.kill()
                    raise
                time.sleep(0.05)

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)
        cls.tmp.cleanup()

    def request(self, method, path, headers=None, body=None):
        c = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        data = r.read()
        c.close()
        return r, data

    def test_whole_file_and_validators(self):
        r, data = self.request("GET", "/packages/a.exe")
        self.assertEqual(r.status, 200)
        self.assertEqual(data, self.data)
        self.assertEqual(r.getheader("Accept-Ranges"), "bytes")
        self.assertTrue(r.getheader("ETag"))
        r, data = self.request("HEAD", "/packages/a.exe")
        self.assertEqual((r.status, data, r.getheader("Content-Length")), (200, b"", str(len(self.data))))

    def test_ranges(self):
        size = len(self.data)
        cases = [
            ("bytes=0-99", 206, 0, 99), ("bytes=10000-", 206, 10000, size - 1), ("bytes=-40", 206, size - 40, size - 1),
            ("bytes=100-999999", 206, 100, size - 1), ("bytes=0-0", 206, 0, 0),
        ]
        for header, status, first, last in cases:
            with self.subTest(header):
                r, data = self.request("GET", "/packages/a.exe", {"Range": header})
                self.assertEqual(r.status, status)
                self.assertEqual(data, self.data[first:last + 1])
                self.assertEqual(r.getheader("Content-Range"), "bytes %d-%d/%d" % (first, last, size))
        r, _ = self.request("GET", "/packages/a.exe", {"Range": "bytes=%d-" % size})
        self.assertEqual(r.status, 416)
        self.assertEqual(r.getheader("Content-Range"), "bytes */%d" % size)
        for ignored in ("bytes=0-1,5-6", "items=0-5", "bytes=9-3"):
            r, data = self.request("GET", "/packages/a.exe", {"Range": ignored})
            self.assertEqual((r.status, data), (200, self.data), ignored)

    def test_if_range_serves_a_range_only_for_the_same_version(self):
        r, _ = self.request("HEAD", "/packages/a.exe")
        etag, modified = r.getheader("ETag"), r.getheader("Last-Modified")
        for validator in (etag, modified):
            r, data = self.request("GET", "/packages/a.exe", {"Range": "bytes=5-9", "If-Range": validator})
            self.assertEqual((r.status, data), (206, self.data[5:10]))
        r, data = self.request("GET", "/packages/a.exe", {"Range": "bytes=5-9", "If-Range": '"other"'})
        self.assertEqual((r.status, data), (200, self.data))

    def test_paths_outside_the_site_and_missing_files(self):
        for path in ("/../secret.txt", "/packages/../../secret.txt", "/%2e%2e/secret.txt", "/nothing.json"):
            r, data = self.request("GET", path)
            self.assertEqual(r.status, 404, path)
            self.assertNotIn(b"outside the site", data)

    def test_suggestions_are_collected_and_never_served(self):
        body = json.dumps({"version": "1.0.0.1", "contact": "qq 1", "suggestion": "多一些软件"}).encode("utf-8")
        r, _ = self.request("POST", "/suggest", {"Content-Type": "application/json"}, body)
        self.assertEqual(r.status, 200)
        with open(os.path.join(self.root, "suggestions.jsonl"), encoding="utf-8") as f:
            entry = json.loads(f.readlines()[-1])
        self.assertEqual((entry["version"], entry["contact"], entry["suggestion"]), ("1.0.0.1", "qq 1", "多一些软件"))
        r, _ = self.request("GET", "/suggestions.jsonl")
        self.assertEqual(r.status, 404)
        for bad in (b"not json", b'{"version": "1"}', b'{"version": 1, "contact": "", "suggestion": ""}'):
            r, _ = self.request("POST", "/suggest", {"Content-Type": "application/json"}, bad)
            self.assertEqual(r.status, 400, bad)
        r, _ = self.request("POST", "/suggest", {"Content-Type": "application/json"}, b"x" * (64 * 1024 + 1))
        self.assertEqual(r.status, 413)
        r, _ = self.request("POST", "/other", {}, b"{}")
        self.assertEqual(r.status, 404)


if __name__ == "__main__":
    unittest.main()
