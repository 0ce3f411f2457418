#!/usr/bin/env python3
"""Sorts the resident pages of Vandrel's Wine host process by what they belong to (mem.sh).

stage LISTING PID   reads bench_mem's listing of the Windows regions, modules and threads and
                    /proc/PID/smaps + pagemap; prints the stage as JSON.
report FILES...     prints the stages' tables.
"""
import bisect
import json
import os
import re
import struct
import sys
from collections import defaultdict

PAGE = 4096


def read_listing(path):
    info = {"regions": [], "modules": [], "threads": [], "heaps": set(), "label": "", "ws": 0.0}
    for line in open(path, encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split(" ", 7)
        kind = parts[0]
        if kind == "stage":
            info["label"] = parts[1]
        elif kind == "workingset":
            info["ws"] = float(parts[1])
        elif kind in ("processheap", "heap"):
            info["heaps"].add(int(parts[1], 16))
            if kind == "processheap":
                info["processheap"] = int(parts[1], 16)
        elif kind == "module":
            info["modules"].append((int(parts[1], 16), int(parts[2], 16), parts[3] if len(parts) > 3 else "?"))
        elif kind == "thread":
            info["threads"].append((int(parts[1]), int(parts[2], 16), int(parts[3], 16), int(parts[4], 16)))
        elif kind == "region":
            base, size, alloc = int(parts[1], 16), int(parts[2], 16), int(parts[3], 16)
            state, typ, prot = int(parts[4], 16), int(parts[5], 16), int(parts[6], 16)
            name = parts[7] if len(parts) > 7 else ""
            info["regions"].append((base, size, alloc, state, typ, prot, name))
    return info


def module_of(modules, address):
    for base, size, name in modules:
        if base <= address < base + size:
            return name
    return None


def classify(info):
    """A list of (start, end, key, group) for the committed Windows regions, sorted by start."""
    alloc_size = defaultdict(int)
    for base, size, alloc, state, typ, prot, name in info["regions"]:
        alloc_size[alloc] += size
    stacks = {}
    for tid, dealloc, stack_base, start in info["threads"]:
        owner = module_of(info["modules"], start) or "?"
        stacks[dealloc] = "stack of thread %d (starts in %s)" % (tid, owner)
    out = []
    for base, size, alloc, state, typ, prot, name in info["regions"]:
        if state != 0x1000:  # committed only
            continue
        if typ == 0x1000000:  # image
            key, group = "module " + (module_of(info["modules"], base) or os.path.basename(name.replace("\\", "/"))), "modules"
        elif typ == 0x40000:  # mapped
            key, group = "mapped " + (os.path.basename(name.replace("\\", "/")) or "(section)"), "mapped files"
        elif alloc in stacks:
            key, group = stacks[alloc], "thread stacks"
        elif alloc == info.get("processheap"):
            key, group = "process heap", "heaps"
        elif alloc in info["heaps"]:
            key, group = "heap %08x" % alloc, "heaps"
        else:
            key, group = "private %08x (%d kB reserved, protect %x)" % (alloc, alloc_size[alloc] // 1024, prot), "other private"
        out.append((base, base + size, key, group))
    out.sort()
    return out


def read_vmas(pid):
    vmas = []
    current = None
    for line in open("/proc/%d/smaps" % pid):
        m = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$", line)
        if m:
            current = [int(m.group(1), 16), int(m.group(2), 16), m.group(4).strip(), 0]
            vmas.append(current)
        elif line.startswith("Rss:") and current is not None:
            current[3] = int(line.split()[1]) * 1024
    return vmas


def stage(listing, pid):
    info = read_listing(listing)
    regions = classify(info)
    starts = [r[0] for r in regions]
    totals = defaultdict(lambda: [0, 0])  # key -> [anon bytes, file bytes]
    groups = {}
    spans = {}
    zeros = defaultdict(int)
    samples = {}
    detail = os.environ.get("MEM_PAGES_DETAIL")
    mem = open("/proc/%d/mem" % pid, "rb") if detail else None
    with open("/proc/%d/pagemap" % pid, "rb") as pagemap:
        for start, end, path, rss in read_vmas(pid):
            if rss == 0:
                continue
            pagemap.seek(start // PAGE * 8)
            data = pagemap.read((end - start) // PAGE * 8)
            for i in range(len(data) // 8):
                (entry,) = struct.unpack_from("<Q", data, i * 8)
                if not entry >> 63 & 1:
                    continue
                address = start + i * PAGE
                filepage = entry >> 61 & 1
                j = bisect.bisect_right(starts, address) - 1
                if j >= 0 and regions[j][0] <= address < regions[j][1]:
                    key, group = regions[j][2], regions[j][3]
                else:
                    name = os.path.basename(path) if path else "(anonymous)"
                    key, group = "host " + name, "Wine host side"
                totals[key][filepage] += PAGE
                groups[key] = group
                if mem and not filepage:
                    try:
                        mem.seek(address)
                        content = mem.read(PAGE)
                    except OSError:
                        content = b""
                    if content.count(0) == PAGE:
                        zeros[key] += PAGE
                    elif group in ("other private", "heaps") and len(samples.setdefault(key, [])) < 6:
                        words = re.findall(rb"(?:[\x20-\x7e]\x00){6,}|[\x20-\x7e]{8,}", content)
                        if words:
                            samples[key].append(b" | ".join(words[:4])[:160].decode("latin-1"))
                if group in ("thread stacks", "other private") and os.environ.get("MEM_PAGES_RANGES"):
                    ranges = spans.setdefault(key, [])
                    if ranges and ranges[-1][1] == address:
                        ranges[-1][1] = address + PAGE
                    else:
                        ranges.append([address, address + PAGE])
    status = {}
    for line in open("/proc/%d/status" % pid):
        if line.startswith(("VmRSS", "RssAnon", "RssFile", "RssShmem")):
            status[line.split(":")[0]] = int(line.split()[1])
    json.dump({"label": info["label"], "ws": info["ws"], "status": status,
               "threads": len(info["threads"]),
               "zeros": zeros, "samples": samples,
               "spans": {k: ["%08x-%08x" % tuple(r) for r in v] for k, v in spans.items()},
               "items": {k: {"group": groups[k], "anon": v[0], "file": v[1]} for k, v in totals.items()}}, sys.stdout)


def mb(n):
    return n / 1048576.0


def report(files):
    stages = [json.load(open(f)) for f in sorted(files, key=lambda f: int(re.search(r"stage-(\d+)", f).group(1)))]
    for s in stages:
        items = s["items"]
        total = sum(v["anon"] + v["file"] for v in items.values())
        print("== %s: working set %.1f MB, resident pages %.1f MB (%s), %d threads" %
              (s["label"], s["ws"], mb(total), ", ".join("%s %d kB" % kv for kv in s["status"].items()), s["threads"]))
        by_group = defaultdict(int)
        for v in items.values():
            by_group[v["group"]] += v["anon"] + v["file"]
        for g, n in sorted(by_group.items(), key=lambda kv: -kv[1]):
            print("   %-20s %7.2f MB" % (g, mb(n)))
        ranked = sorted(items.items(), key=lambda kv: -(kv[1]["anon"] + kv[1]["file"]))
        for key, v in ranked[:45]:
            zero = s.get("zeros", {}).get(key, 0)
            print("   %7.0f kB  (%6.0f private, %6.0f file%s)  %-14s %s" %
                  ((v["anon"] + v["file"]) / 1024, v["anon"] / 1024, v["file"] / 1024,
                   ", %5.0f zero" % (zero / 1024) if zero else "", v["group"], key))
            for sample in s.get("samples", {}).get(key, [])[:3]:
                print("                 " + sample)
    # Across the stages: each item's size, for those that change or are large.
    print("== across the stages (kB)")
    keys = set()
    for s in stages:
        keys.update(s["items"].keys())
    def size(s, k):
        v = s["items"].get(k)
        return (v["anon"] + v["file"]) // 1024 if v else 0
    rows = []
    for k in keys:
        sizes = [size(s, k) for s in stages]
        if max(sizes) >= 256 or max(sizes) - min(sizes) >= 128:
            rows.append((k, sizes))
    rows.sort(key=lambda r: -r[1][-1])
    print("   %-70s %s" % ("", " ".join("%9s" % s["label"][:9] for s in stages)))
    for k, sizes in rows:
        print("   %-70s %s" % (k[:70], " ".join("%9d" % x for x in sizes)))
    print("   %-70s %s" % ("working set (MB)", " ".join("%9.1f" % s["ws"] for s in stages)))


if __name__ == "__main__":
    if sys.argv[1] == "stage":
        stage(sys.argv[2], int(sys.argv[3]))
    else:
        report(sys.argv[2:])
