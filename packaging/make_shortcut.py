#!/usr/bin/env python3
"""Writes a Windows shortcut (.lnk) that starts a program lying beside it.

    make_shortcut.py OUT.lnk PROGRAM.exe ARGUMENTS DESCRIPTION

The portable zip has no fixed folder, so the shortcut holds no absolute path and no item id list:
only the program's path relative to the shortcut, the arguments, a working folder and an icon, all
relative ("Halvex.exe" beside the .lnk). The format is the Shell Link binary format: a 76-byte
header, the strings the flags announce (UTF-16, each after its length in characters), and an empty
extra-data terminal block.
"""

import struct
import sys

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

FILE_ATTRIBUTE_NORMAL = 0x80
SW_SHOWNORMAL = 1


def counted(text: str) -> bytes:
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def shortcut(program: str, arguments: str, description: str) -> bytes:
    flags = HAS_NAME | HAS_RELATIVE_PATH | HAS_WORKING_DIR | HAS_ICON_LOCATION | IS_UNICODE
    if arguments:
        flags |= HAS_ARGUMENTS
    header = struct.pack(
        "<I16sII8s8s8sIiIHHII",
        0x4C, LINK_CLSID, flags, FILE_ATTRIBUTE_NORMAL,
        bytes(8), bytes(8), bytes(8),  # creation, access and write times: unknown
        0, 0, SW_SHOWNORMAL, 0, 0, 0, 0)
    strings = counted(description) + counted(".\\" + program) + counted(".")
    if arguments:
        strings += counted(arguments)
    strings += counted(".\\" + program)
    return header + strings + struct.pack("<I", 0)


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    out, program, arguments, description = sys.argv[1:]
    with open(out, "wb") as f:
        f.write(shortcut(program, arguments, description))
    return 0


if __name__ == "__main__":
    sys.exit(main())
