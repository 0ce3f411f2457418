#!/usr/bin/env python3
"""Writes a catalogue feed of N packages (default 100,000) from the reference feed: its categories
and demo packages, and as many copies of its sample packages as it takes, spread over the
categories as the reference feed spreads them, with fresh keys and software ids."""
import argparse
import json


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reference", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--packages", type=int, default=100000)
    args = ap.parse_args()
    feed = json.load(open(args.reference, encoding="utf-8"))
    demos = [p for p in feed["packages"] if p.get("sha256")]
    samples = [p for p in feed["packages"] if not p.get("sha256")]
    packages = list(demos)
    key = max(p["key"] for p in feed["packages"]) + 1
    soft_id = max(p["id"] for p in feed["packages"]) + 1
    n = 0
    while len(packages) < args.packages:
        p = dict(samples[n % len(samples)])
        p["key"], p["id"] = key, soft_id
        p["name"] = "%s #%d" % (p["name"], n)
        p["match"] = {"uninstallKey": "VandrelSample.%d" % soft_id}
        packages.append(p)
        key, soft_id, n = key + 1, soft_id + 1, n + 1
    feed["packages"] = packages
    with open(args.out, "w", encoding="utf-8") as f:
        json.dump(feed, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
