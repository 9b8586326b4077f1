#!/usr/bin/env python3
"""capi-report --redact, and capi-install collect on the fake Windows (collect_sample), on
protocols the module wrote: the JSON of each redacted protocol equals the original's but
for the values redacted, no party number of the original is left anywhere in it, and in
one collection each number has one stand-in in every file. Then --redact's refusals.

    redacted_samples.py CAPI_REPORT --collect COLLECT_SAMPLE PROTOCOL...
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile

# Where collect finds the first four protocols.
COLLECTED = ["c:\\capi2032.1.prt", "c:\\capi2032.prt", "c:\\capi2064.1.prt", "c:\\capi2064.prt"]

# The values that may differ (and their readouts), by parameter name; the connections' numbers.
REDACTED = {
    "CalledPartyNumber", "CallingPartyNumber", "ConnectedNumber", "CalledPartySubaddress",
    "CallingPartySubaddress", "ConnectedSubaddress", "Keypadfacility", "Useruserdata",
    "Facilitydataarray", "NCPI", "B3configuration", "Data", "Data64", "InfoElement",
    "FacilityRequestParameter", "FacilityIndicationParameter",
}
NUMBERS = {"CalledPartyNumber", "CallingPartyNumber", "ConnectedNumber"}

failures = []


def fail(text):
    failures.append(text)


def run(*arguments):
    return subprocess.run(arguments, capture_output=True, text=True)


def report_json(tool, path):
    ran = run(tool, path, "--json")
    if ran.returncode != 0:
        fail(f"{path}: capi-report --json: {ran.returncode} {ran.stderr}")
        return None
    return json.loads(ran.stdout)


def digits(value):
    """A party number's digits, its octets in hex left out."""
    return "".join(re.findall(r"\d{3,}", re.sub(r"<[^>]*>", " ", value)))


def compare(original, redacted, where, changed, stand_ins=None):
    """Equal but where REDACTED allows; counts the values that changed and notes each party
    number's stand-ins in STAND_INS."""
    if isinstance(original, dict) and isinstance(redacted, dict):
        if original.keys() != redacted.keys():
            fail(f"{where}: keys {sorted(original)} became {sorted(redacted)}")
            return
        redactable = original.get("name") in REDACTED and "value" in original
        if stand_ins is not None and redactable and original["name"] in NUMBERS:
            stand_ins.setdefault(digits(original["value"]), set()).add(digits(redacted["value"]))
        for key in original:
            connection = re.fullmatch(r"\.connections\[\d+\]", where) is not None
            # A parameter's value, and what capi-report reads out of it.
            if key in ("value", "decoded") and redactable or connection and key in ("calling",
                                                                                       "called"):
                changed[0] += original[key] != redacted[key]
                continue
            compare(original[key], redacted[key], f"{where}.{key}", changed, stand_ins)
    elif isinstance(original, list) and isinstance(redacted, list):
        if len(original) != len(redacted):
            fail(f"{where}: {len(original)} entries became {len(redacted)}")
            return
        for i, (a, b) in enumerate(zip(original, redacted)):
            compare(a, b, f"{where}[{i}]", changed, stand_ins)
    elif original != redacted:
        fail(f"{where}: {original!r} became {redacted!r}")


def party_numbers(report):
    """The digits of every party number in the original, hex octets left out."""
    found = set()

    def walk(params):
        for p in params:
            if p.get("name") in NUMBERS:
                found.update(re.findall(r"\d{3,}", re.sub(r"<[^>]*>", " ", p.get("value", ""))))
            walk(p.get("members", []))

    for record in report["records"]:
        walk(record.get("params", []))
    return found


def check_sample(tool, sample, folder):
    redacted_path = os.path.join(folder, "redacted-" + os.path.basename(sample))
    ran = run(tool, "--redact", sample, "-o", redacted_path)
    if ran.returncode != 0:
        fail(f"{sample}: capi-report --redact: {ran.returncode} {ran.stderr}")
        return
    check_redacted(tool, sample, redacted_path)


def check_redacted(tool, sample, redacted_path, stand_ins=None):
    original, redacted = report_json(tool, sample), report_json(tool, redacted_path)
    if original is None or redacted is None:
        return
    changed = [0]
    before = len(failures)
    compare(original, redacted, "", changed, stand_ins)
    failures[before:] = [f"{os.path.basename(sample)}{text}" for text in failures[before:]]
    numbers = party_numbers(original)
    with open(redacted_path, "rb") as f:
        text = f.read().decode("latin-1")
    for number in numbers:
        if number in text:
            fail(f"{sample}: the party number {number} is left in the redacted protocol")
    if numbers and changed[0] == 0:
        fail(f"{sample}: nothing was redacted")
    print(f"{os.path.basename(redacted_path)}: {changed[0]} values redacted, "
          f"{len(numbers)} party numbers gone")


def check_collection(tool, collect_sample, samples, folder):
    """The first four protocols collected as both modules' files and their rotated ones."""
    zip_path = os.path.join(folder, "support.zip")
    placed = list(zip(COLLECTED, samples))
    ran = run(collect_sample, zip_path, *[f"{path}={sample}" for path, sample in placed])
    if ran.returncode != 0:
        fail(f"collect: {ran.returncode} {ran.stderr}")
        return
    stand_ins = {}
    with zipfile.ZipFile(zip_path) as archive:
        for path, sample in placed:
            name = path[3:]
            archive.extract(name, folder)
            check_redacted(tool, sample, os.path.join(folder, name), stand_ins)
    for number, given in stand_ins.items():
        if len(given) != 1:
            fail(f"collect: {number} has the stand-ins {sorted(given)}")


def check_refusals(tool, sample, folder):
    out = os.path.join(folder, "out.prt")
    cases = [
        ("no output named", [tool, "--redact", sample], 2),
        ("the protocol itself as output", [tool, "--redact", sample, "-o", sample], 2),
        ("a folder", [tool, "--redact", folder, "-o", out], 2),
        ("a missing protocol", [tool, "--redact", os.path.join(folder, "none.prt"), "-o", out], 2),
        ("an output that cannot be made",
         [tool, "--redact", sample, "-o", os.path.join(folder, "no", "such", "folder")], 1),
    ]
    for name, arguments, status in cases:
        ran = run(*arguments)
        if ran.returncode != status or not ran.stderr.startswith("capi-report: "):
            fail(f"{name}: status {ran.returncode}, {ran.stderr!r}")
        if os.path.exists(out):
            fail(f"{name}: {out} was written")


def main():
    tool, collect_sample, samples = sys.argv[1], sys.argv[3], sys.argv[4:]
    with tempfile.TemporaryDirectory() as folder:
        for sample in samples:
            check_sample(tool, sample, folder)
        check_refusals(tool, samples[0], folder)
    with tempfile.TemporaryDirectory() as folder:
        check_collection(tool, collect_sample, samples[:len(COLLECTED)], folder)
    for text in failures:
        print("FAILED: " + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
