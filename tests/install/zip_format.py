#!/usr/bin/env python3
"""The zip that capi-install collect writes, read by Python's zipfile, a reader of its own:
every entry inflates to its bytes with its CRC, names and times as written, and Zip64's
records where the entries are large.

    zip_format.py ZIP_SAMPLE
"""
import os
import random
import subprocess
import sys
import tempfile
import zipfile


def check(sample, folder, large):
    random.seed(24)
    entries = {
        "capi2032.prt": b"\r\nCAPI_REGISTER: 0x0000\r\nApplID 1\r\n" * 2000,
        "noise.bin": bytes(random.getrandbits(8) for _ in range(300_000)),
        "empty.txt": b"",
    }
    arguments = [sample, os.path.join(folder, "out.zip")] + (["--large"] if large else [])
    for name, data in entries.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        arguments += [name, path]
    subprocess.run(arguments, check=True)
    failures = []
    with zipfile.ZipFile(arguments[1]) as archive:
        if archive.testzip() is not None:
            failures.append(f"testzip: {archive.testzip()}")
        if archive.namelist() != list(entries):
            failures.append(f"names {archive.namelist()}")
        for info in archive.infolist():
            if archive.read(info) != entries[info.filename]:
                failures.append(f"{info.filename}: other bytes")
            if info.compress_type != zipfile.ZIP_DEFLATED or info.date_time != (2026, 12, 24, 3, 8,
                                                                                 32):
                failures.append(f"{info.filename}: {info.compress_type} {info.date_time}")
            zip64 = int.from_bytes(info.extra[:2], "little") == 1 if info.extra else False
            if zip64 != large:
                failures.append(f"{info.filename}: Zip64 extra field {zip64}")
    return failures


def main():
    failures = []
    for large in (False, True):
        with tempfile.TemporaryDirectory() as folder:
            failures += [f"large={large}: {text}" for text in check(sys.argv[1], folder, large)]
    for text in failures:
        print("FAILED: " + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
