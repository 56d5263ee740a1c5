#!/usr/bin/env python3
"""Turns picture files into a C++ source whose functions answer their bytes.

usage: embed_icons.py OUTPUT_CPP FUNCTION=FILE...

Each FUNCTION is declared in src/linux/app_icons.h as
`std::span<const unsigned char> FUNCTION();`.
"""

import re
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: embed_icons.py OUTPUT_CPP FUNCTION=FILE...")
    output = sys.argv[1]
    parts = ['#include "linux/app_icons.h"', "", "namespace zimo::linux_shell {", ""]
    for pair in sys.argv[2:]:
        name, _, path = pair.partition("=")
        if not re.fullmatch(r"[a-z_]+", name) or not path:
            sys.exit(f"embed_icons: bad argument {pair!r}")
        with open(path, "rb") as f:
            data = f.read()
        rows = [", ".join(str(b) for b in data[i : i + 24]) for i in range(0, len(data), 24)]
        parts.append(f"std::span<const unsigned char> {name}() {{")
        parts.append(f"  static const unsigned char bytes[{len(data)}] = {{")
        parts.extend(f"      {row}," for row in rows)
        parts.append("  };")
        parts.append("  return bytes;")
        parts.append("}")
        parts.append("")
    parts.append("}  // namespace zimo::linux_shell")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
