#!/usr/bin/env python3
"""queue_jobs.py QUEUE_FILE: one line per job of the ripping queue ("ZurivaFiles.dat", version 3):
the input file's name, the option word in hex and the range's two words (seconds, -1 for none)."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<H", data, 12)[0]
at = 14
for _ in range(count):
    paths = []
    for _ in range(2):  # input and output path, UTF-16LE lines ended by CR LF
        end = at
        while data[end:end + 4] != b"\r\0\n\0":
            end += 2
        paths.append(data[at:end].decode("utf-16-le"))
        at = end + 4
    status, options, pid, start, stop = struct.unpack_from("<BIIii", data, at)
    at += 17
    print(paths[0].rsplit("/", 1)[-1], hex(options), start, stop)
