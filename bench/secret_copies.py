#!/usr/bin/env python3
"""Counts the copies of marker texts in a live process's memory, by mapping.

Reads /proc/<pid>/maps and /proc/<pid>/mem (needs root, or ptrace rights over the process) and
prints, for each marker, how many times its bytes occur, as UTF-8 and as UTF-16LE (the web
engine keeps some strings in 16-bit form), in all and in each mapping that holds any. A block the
allocator took back has its first 16 bytes overwritten with its free-list links, so a copy that
began there is found only by its rest: the UTF-8 "tail" lines count the marker's bytes from the
17th on where the whole marker is not.

    secret_copies.py PID NAME=TEXT [NAME=TEXT...] [--context N]

--context N prints N bytes either side of every copy (to tell which buffer holds it). Measures
only; never fails on counts.
"""

import re
import sys

CHUNK = 1 << 22
TAIL_FROM = 16


def mappings(pid):
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split(maxsplit=5)
            start, end = (int(x, 16) for x in parts[0].split("-"))
            perms = parts[1]
            path = parts[5].strip() if len(parts) > 5 else ""
            yield start, end, perms, path


def label(start, end, path):
    if path.startswith("["):
        return path
    if not path:
        return f"anon {start:x}-{end:x} ({(end - start) >> 10} KiB)"
    return path


def printable(data):
    return "".join(chr(b) if 32 <= b < 127 else "." for b in data)


def scan(pid, markers, context):
    needles = []
    for name, text in markers:
        raw = text.encode()
        needles.append((name, "utf8", raw))
        needles.append((name, "utf16", text.encode("utf-16-le")))
        if len(raw) >= TAIL_FROM + 12:
            needles.append((name, "tail", raw[TAIL_FROM:]))
    heads = {name: text.encode()[:TAIL_FROM] for name, text in markers}
    longest = max(len(n[2]) for n in needles)
    keep = max(longest + TAIL_FROM, context)
    totals = {(name, enc): 0 for name, enc, _ in needles}
    places = {}
    hits = []
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, perms, path in mappings(pid):
            if "r" not in perms or path in ("[vvar]", "[vsyscall]"):
                continue
            # A file mapped without write access holds the file as it is, never what ran.
            if path and not path.startswith("[") and "w" not in perms:
                continue
            where = label(start, end, path)
            carry = b""
            addr = start
            while addr < end:
                size = min(CHUNK, end - addr)
                try:
                    mem.seek(addr)
                    data = mem.read(size)
                except OSError:
                    data = b""
                if not data:
                    break
                window = carry + data
                base = addr - len(carry)
                for name, enc, needle in needles:
                    for m in re.finditer(re.escape(needle), window):
                        # A match wholly inside the carried bytes was counted with the last chunk.
                        if m.end() <= len(carry):
                            continue
                        if enc == "tail" and window[max(0, m.start() - TAIL_FROM) : m.start()] == heads[name]:
                            continue
                        totals[(name, enc)] += 1
                        key = (name, enc, where)
                        places[key] = places.get(key, 0) + 1
                        if context:
                            lo = max(0, m.start() - context)
                            hi = min(len(window), m.end() + context)
                            hits.append(
                                {
                                    "marker": name,
                                    "encoding": enc,
                                    "address": f"{base + m.start():#x}",
                                    "mapping": where,
                                    "before": printable(window[lo : m.start()]),
                                    "after": printable(window[m.end() : hi]),
                                }
                            )
                carry = window[-keep:] if len(window) > keep else window
                addr += len(data)
    return totals, places, hits


def main():
    args = sys.argv[1:]
    context = 0
    if "--context" in args:
        i = args.index("--context")
        context = int(args[i + 1])
        del args[i : i + 2]
    pid = int(args[0])
    markers = [tuple(a.split("=", 1)) for a in args[1:]]
    totals, places, hits = scan(pid, markers, context)
    for (name, enc), count in totals.items():
        print(f"{name:10} {enc:6} {count:4}")
        for (n, e, where), c in sorted(places.items(), key=lambda kv: -kv[1]):
            if n == name and e == enc:
                print(f"{'':18}{c:4}  {where}")
    for h in hits:
        print(f"{h['marker']} {h['encoding']} {h['address']} {h['mapping']}: ...{h['before']}[*]{h['after']}...")


if __name__ == "__main__":
    main()
