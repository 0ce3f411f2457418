#!/usr/bin/env python3
"""Builds the reference site's catalogue: the feed catalogue.json (schema in site/README.md), the
icons, and the placeholder file of the sample packages. The demo installers must already lie in
SITE/packages/; their sizes and SHA-256 go into the feed."""
import argparse
import hashlib
import json
import os
import random
import subprocess

CATEGORIES = [
    (1, "聊天工具", 18, "#0277bd"),
    (2, "影音播放", 24, "#d84315"),
    (3, "系统工具", 230, "#37474f"),
    (4, "办公软件", 30, "#2e7d32"),
    (5, "图形图像", 20, "#8e24aa"),
    (6, "网络应用", 26, "#00695c"),
    (7, "游戏娱乐", 35, "#f9a825"),
    (8, "编程开发", 22, "#4e342e"),
    (9, "历史版本", 0, "#757575"),
]
WORDS = {
    1: ["聊天", "通讯", "语音", "会议", "Chat"],
    2: ["播放", "音乐", "视频", "电台", "Media"],
    3: ["系统", "清理", "优化", "磁盘", "驱动", "备份", "Disk"],
    4: ["文档", "表格", "笔记", "阅读", "Office"],
    5: ["看图", "画图", "截图", "相册", "Photo"],
    6: ["浏览", "下载", "网盘", "邮件", "Net"],
    7: ["棋牌", "益智", "赛车", "象棋", "Game"],
    8: ["编辑", "调试", "编译", "终端", "Code"],
}
SUFFIXES = ["助手", "大师", "专家", "卫士", "管家", "精灵", "工具", "Pro"]
SAMPLE_FILE = "packages/sample-setup.exe"


def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 16), b""):
            h.update(chunk)
    return h.hexdigest()


CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def make_icon(path, color, glyph):
    # A rounded square in the colour with one white character (a plain mark where the CJK font
    # is missing): enough to tell packages apart.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    cmd = ["convert", "-size", "48x48", "xc:none", "-fill", color, "-draw", "roundrectangle 2,2 45,45 9,9",
           "-fill", "white"]
    if os.path.exists(CJK_FONT):
        cmd += ["-font", CJK_FONT, "-pointsize", "28", "-gravity", "center", "-annotate", "+0+0", glyph]
    else:
        cmd += ["-draw", "circle 24,24 24,12"]
    subprocess.run(cmd + [path], check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--demos", required=True)
    ap.add_argument("--site", required=True)
    args = ap.parse_args()
    site = args.site
    demos = json.load(open(args.demos, encoding="utf-8"))["demos"]

    for cid, name, _, color in CATEGORIES:
        make_icon(os.path.join(site, "icons", "cat%d.png" % cid), color, name[0])
    packages = []
    for d in demos:
        installer = "packages/Vandrel%s-%s.exe" % (d["program"], d["version"])
        path = os.path.join(site, installer)
        make_icon(os.path.join(site, "icons", "%d.png" % d["id"]), d["color"], d["name"].replace("演示", "")[0])
        packages.append({
            "key": d["key"], "id": d["id"], "name": d["name"], "categories": [d["category"]],
            "score": d["score"], "size": os.path.getsize(path), "url": installer,
            "description": d["description"], "icon": "icons/%d.png" % d["id"], "version": d["version"],
            "released": d["released"], "channel": d["channel"], "sha256": sha256_of(path),
            "silentArgs": "/S", "whatsNew": d["whatsNew"],
            "match": {"uninstallKey": "VandrelDemo." + d["program"]},
            "launch": "Vandrel%s.exe" % d["program"],
        })

    os.makedirs(os.path.join(site, "packages"), exist_ok=True)
    with open(os.path.join(site, SAMPLE_FILE), "wb") as f:
        f.write(b"This sample package of the reference catalogue has no installer.\n")
    rng = random.Random(7)
    key = max(p["key"] for p in packages) + 1
    soft_id = 2001
    for cid, _, count, _ in CATEGORIES:
        for n in range(count):
            name = "%s%s %d" % (rng.choice(WORDS[cid]), rng.choice(SUFFIXES), n + 1)
            cats = [cid]
            if n % 10 == 9 and cid != 6:
                cats.append(6)
            major, minor = rng.randint(1, 9), rng.randint(0, 20)
            packages.append({
                "key": key, "id": soft_id, "name": name, "categories": cats,
                "score": rng.randint(30, 100), "size": rng.randint(200_000, 90_000_000), "url": SAMPLE_FILE,
                "description": "%s：目录里的示例软件，第 %d 款，用来试一试分页、排序和搜索。" % (name, n + 1),
                "icon": "icons/cat%d.png" % cid, "version": "%d.%d.%d" % (major, minor, rng.randint(0, 99)),
                "released": "20%02d-%02d-%02d" % (rng.randint(18, 26), rng.randint(1, 12), rng.randint(1, 28)),
                "channel": "release", "sha256": "", "silentArgs": "", "whatsNew": "",
                "match": {"uninstallKey": "VandrelSample.%d" % soft_id},
            })
            key += 1
            soft_id += 1

    feed = {
        "format": 1,
        "categories": [{"id": cid, "name": name} for cid, name, _, _ in CATEGORIES],
        "packages": packages,
    }
    tmp = os.path.join(site, "catalogue.json.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(feed, f, ensure_ascii=False, indent=1)
    os.replace(tmp, os.path.join(site, "catalogue.json"))


if __name__ == "__main__":
    main()
