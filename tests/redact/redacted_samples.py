#!/usr/bin/env python3
"""capi-report --redact on protocols the module wrote: the JSON of the redacted protocol
equals the original's but for the values redacted, and no party number of the original is
left anywhere in it. Then the command's refusals.

    redacted_samples.py CAPI_REPORT PROTOCOL...
"""
import json
import os
import re
import subprocess
import sys
import tempfile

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


def compare(original, redacted, where, changed):
    """Equal but where REDACTED allows; counts the values that changed."""
    if isinstance(original, dict) and isinstance(redacted, dict):
        if original.keys() != redacted.keys():
            fail(f"{where}: keys {sorted(original)} became {sorted(redacted)}")
            return
        redactable = original.get("name") in REDACTED and "value" in original
        for key in original:
            connection = re.fullmatch(r"\.connections\[\d+\]", where) is not None
            # A parameter's value, and what capi-report reads out of it.
            if key in ("value", "decoded") and redactable or connection and key in ("calling",
                                                                                       "called"):
                changed[0] += original[key] != redacted[key]
                continue
            compare(original[key], redacted[key], f"{where}.{key}", changed)
    elif isinstance(original, list) and isinstance(redacted, list):
        if len(original) != len(redacted):
            fail(f"{where}: {len(original)} entries became {len(redacted)}")
            return
        for i, (a, b) in enumerate(zip(original, redacted)):
            compare(a, b, f"{where}[{i}]", changed)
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
    original, redacted = report_json(tool, sample), report_json(tool, redacted_path)
    if original is None or redacted is None:
        return
    changed = [0]
    before = len(failures)
    compare(original, redacted, "", changed)
    failures[before:] = [f"{os.path.basename(sample)}{text}" for text in failures[before:]]
    numbers = party_numbers(original)
    with open(redacted_path, "rb") as f:
        text = f.read().decode("latin-1")
    for number in numbers:
        if number in text:
            fail(f"{sample}: the party number {number} is left in the redacted protocol")
    if numbers and changed[0] == 0:
        fail(f"{sample}: nothing was redacted")
    print(f"{os.path.basename(sample)}: {changed[0]} values redacted, "
          f"{len(numbers)} party numbers gone")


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
    tool, samples = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        for sample in samples:
            check_sample(tool, sample, folder)
        check_refusals(tool, samples[0], folder)
    for text in failures:
        print("FAILED: " + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
