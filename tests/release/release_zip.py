#!/usr/bin/env python3
"""The release's zips as scripts/build leaves them, read by Python's zipfile: the files the
release promises and no others, each program and module built for its folder's Windows and
stripped, with its debug information in the debug zip; SHA256SUMS true of every other file;
the texts with CR LF line ends; and one version throughout: VERSION names the zips, heads
CHANGES.md and README.txt, and is the version the README shows.

    release_zip.py SOURCE_DIR
"""
import hashlib
import os
import re
import sys
import zipfile

MACHINES = {"win32": 0x14C, "win64": 0x8664}  # i386, x86-64
PROGRAMS = {
    "win32/CAPI2032.dll", "win32/capi-install.exe", "win32/capi-options.exe",
    "win32/capi-decode.exe", "win32/capi-report.exe", "win64/CAPI2064.dll"
}
TEXTS = {"README.txt", "LICENSE.txt", "CHANGES.md", "SHA256SUMS"}


def pe_facts(data):
    """The machine of a PE file and the names of its sections (long names resolved)."""
    at = int.from_bytes(data[0x3C:0x40], "little")
    if data[:2] != b"MZ" or data[at:at + 4] != b"PE\0\0":
        return None, []
    coff = at + 4
    machine = int.from_bytes(data[coff:coff + 2], "little")
    count = int.from_bytes(data[coff + 2:coff + 4], "little")
    symbols = int.from_bytes(data[coff + 8:coff + 12], "little")
    strings = symbols + 18 * int.from_bytes(data[coff + 12:coff + 16], "little")
    first = coff + 20 + int.from_bytes(data[coff + 16:coff + 18], "little")
    names = []
    for n in range(count):
        name = data[first + 40 * n:first + 40 * n + 8].rstrip(b"\0")
        if name.startswith(b"/") and symbols:
            offset = strings + int(name[1:])
            name = data[offset:data.index(b"\0", offset)]
        names.append(name.decode("latin-1"))
    return machine, names


def check(source):
    failures = []
    version = open(os.path.join(source, "VERSION")).read().strip()
    release = os.path.join(source, "dist", "release")
    zip_path = os.path.join(release, f"capi-trace-{version}.zip")
    debug_path = os.path.join(release, f"capi-trace-{version}-debug.zip")
    for path in (zip_path, debug_path):
        if not os.path.exists(path):
            return [f"{path} is missing (scripts/build makes it)"]
    with zipfile.ZipFile(zip_path) as archive, zipfile.ZipFile(debug_path) as debug:
        for opened in (archive, debug):
            if opened.testzip() is not None:
                failures.append(f"{opened.filename}: {opened.testzip()} does not read back")
        files = {name: archive.read(name) for name in archive.namelist()}
        debug_files = set(debug.namelist())
    if set(files) != PROGRAMS | TEXTS:
        failures.append(f"holds {sorted(files)}, not {sorted(PROGRAMS | TEXTS)}")

    for name in sorted(PROGRAMS & set(files)):
        machine, sections = pe_facts(files[name])
        if machine != MACHINES[name.split("/")[0]]:
            failures.append(f"{name}: machine {machine}, not one of {name.split('/')[0]}")
        if any(section.startswith(".debug") for section in sections):
            failures.append(f"{name}: not stripped ({sections})")
        if f"{name}.debug" not in debug_files:
            failures.append(f"{name}.debug is not in the debug zip")

    for name in sorted(TEXTS & set(files)):
        if files[name].count(b"\n") != files[name].count(b"\r\n"):
            failures.append(f"{name}: a line without CR LF")
    sums = {}
    for line in files.get("SHA256SUMS", b"").decode().splitlines():
        digest, _, name = line.partition("  ")
        sums[name] = digest
    for name in sorted(set(files) - {"SHA256SUMS"}):
        if sums.pop(name, None) != hashlib.sha256(files[name]).hexdigest():
            failures.append(f"SHA256SUMS: {name} is missing or wrong")
    if sums:
        failures.append(f"SHA256SUMS names files the zip lacks: {sorted(sums)}")

    changes = files.get("CHANGES.md", b"").decode()
    top = re.search(r"^## (\S+)", changes, re.M)
    if not top or top.group(1) != version:
        failures.append(f"CHANGES.md's newest entry is {top and top.group(1)}, not {version}")
    if changes.replace("\r\n", "\n") != open(os.path.join(source, "CHANGES.md")).read():
        failures.append("CHANGES.md is not the source's")
    if not files.get("README.txt", b"").decode().startswith(f"CAPI trace module {version}\r\n"):
        failures.append(f"README.txt does not begin with the version {version}")
    readme = open(os.path.join(source, "README.md")).read()
    shown = re.findall(r"(?:capi-trace-|trace module |capi-[a-z]+ )(\d+\.\d+\.\d+\.\d+)", readme)
    for other in sorted(set(shown) - {version}):
        failures.append(f"README.md shows the version {other}, not {version}")
    return failures


def main():
    failures = check(sys.argv[1])
    for text in failures:
        print("FAILED: " + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
