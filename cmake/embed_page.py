#!/usr/bin/env python3
"""Turns the built page (dist/ with its manifest.json) into a C++ source with the asset table.

usage: embed_page.py DIST_DIR OUTPUT_CPP

The manifest maps each served path to a file under DIST_DIR and carries the CSP hash of the
script bundle; the hash is checked against the bundle's bytes so a stale manifest fails the build
instead of a page whose script the policy refuses.
"""

import base64
import hashlib
import json
import os
import re
import sys

MIME = {
    ".html": "text/html",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
    ".css": "text/css",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".woff2": "font/woff2",
}


def fail(message):
    sys.exit(f"embed_page: {message}")


def cpp_string(text):
    if not re.fullmatch(r"[A-Za-z0-9_./\-'+=:; ]*", text):
        fail(f"unexpected characters in {text!r}")
    return '"' + text + '"'


def main():
    if len(sys.argv) != 3:
        fail("usage: embed_page.py DIST_DIR OUTPUT_CPP")
    dist, output = sys.argv[1], sys.argv[2]
    root = os.path.realpath(dist)
    try:
        with open(os.path.join(dist, "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"cannot read {dist}/manifest.json: {e}")

    files = manifest.get("files")
    script_hash = manifest.get("scriptHash")
    if not isinstance(files, dict) or "/index.html" not in files:
        fail("the manifest's files must be an object with /index.html")
    if not isinstance(script_hash, str) or not re.fullmatch(r"'sha256-[A-Za-z0-9+/]{43}='", script_hash):
        fail(f"bad scriptHash {script_hash!r}")

    assets = []
    script_hashes = set()
    for served, relative in sorted(files.items()):
        if not isinstance(relative, str) or not served.startswith("/"):
            fail(f"bad manifest entry {served!r}: {relative!r}")
        path = os.path.realpath(os.path.join(root, relative))
        if not path.startswith(root + os.sep):
            fail(f"{relative!r} lies outside {dist}")
        ext = os.path.splitext(served)[1]
        if ext not in MIME:
            fail(f"no content type for {served}")
        with open(path, "rb") as f:
            data = f.read()
        if MIME[ext] == "text/javascript":
            digest = base64.b64encode(hashlib.sha256(data).digest()).decode()
            script_hashes.add(f"'sha256-{digest}'")
        assets.append((served, MIME[ext], data))
    if script_hash not in script_hashes:
        fail(f"scriptHash {script_hash} matches no script in the manifest")

    out = [
        "// Generated from the built page by cmake/embed_page.py. Do not edit.",
        '#include "linux/page_assets.h"',
        "",
        "namespace zimo::linux_shell {",
        "",
        "namespace {",
        "",
    ]
    for i, (_, _, data) in enumerate(assets):
        out.append(f"const unsigned char asset_{i}[] = {{")
        for start in range(0, len(data), 20):
            out.append("    " + ",".join(str(b) for b in data[start:start + 20]) + ",")
        if not data:
            out.append("    0,")
        out.append("};")
        out.append("")
    out.append("const Asset kAssets[] = {")
    for i, (served, mime, data) in enumerate(assets):
        out.append(f"    {{{cpp_string(served)}, {cpp_string(mime)}, asset_{i}, {len(data)}}},")
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "const AssetTable& page_assets() {",
        f"  static const AssetTable table{{kAssets, {cpp_string(script_hash)}}};",
        "  return table;",
        "}",
        "",
        "}  // namespace zimo::linux_shell",
        "",
    ]
    text = "\n".join(out)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


main()
