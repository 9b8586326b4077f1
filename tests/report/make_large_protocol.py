#!/usr/bin/env python3
"""Writes a large protocol file laid out as the module writes it (CR LF line ends),
in one of two shapes:

data   sessions of incoming data calls with long DATA_B3 runs (TraceData 2 dumps),
       the polling records of TraceAll, and now and then a failure;
short  many short runs (TraceAll 0): applications that register, answer two calls
       and clear them, and release, three calls in four with a problem (an
       indication not answered, a disconnection that is no normal clearing, an
       answer that came late).

usage: make_large_protocol.py OUT MEGABYTES [data|short]
"""
import sys

WORDS = b"The quick brown fox jumps over the lazy dog\r\n\x00\x01\x02 0123456789"


def dump(data):
    """The byte rendering of the message blocks: plain bytes as they are, the others
    as hex groups in angle brackets."""
    out, run = [], []
    for b in data:
        if 0x30 <= b <= 0x39 or 0x41 <= b <= 0x5A or 0x61 <= b <= 0x7A or b == 0x20:
            if run:
                out.append("<" + " ".join(run) + ">")
                run = []
            out.append(chr(b))
        else:
            run.append("%02x" % b)
    if run:
        out.append("<" + " ".join(run) + ">")
    return "".join(out)


class Writer:
    def __init__(self, out):
        self.out = out
        self.ticks = 3_600_000
        self.size = 0

    def text(self, text):
        data = text.replace("\n", "\r\n").encode("latin-1")
        self.out.write(data)
        self.size += len(data)

    def call(self, name, result, applid):
        self.text("\n%s: 0x%04X\nApplID %u\n" % (name, result, applid))

    def block(self, name, applid, number, length, params):
        self.ticks += 7
        t = self.ticks
        s = t // 1000
        lines = ["\n%-26s ID=%03d #0x%04x LEN=%04d     %02d:%02d:%02d:%02d\n"
                 % (name, applid, number, length, s // 3600, s // 60 % 60, s % 60, t % 1000 // 10)]
        for p in params:
            if isinstance(p, tuple) and isinstance(p[1], list):
                lines.append("  %-31s\n" % p[0])
                lines += ["   %-30s = %s\n" % m for m in p[1]]
            else:
                lines.append("  %-31s = %s\n" % p)
        self.text("".join(lines))


def connect_resp(w, applid, number, plci):
    w.block("CONNECT_RESP", applid, number, 28, [
        ("Controller/PLCI/NCCI", "0x%x" % plci), ("Reject", "0x0"),
        ("BProtocol", [("B1protocol", "0x0"), ("B2protocol", "0x1"), ("B3protocol", "0x0"),
                       ("B1configuration", "default"), ("B2configuration", "default"),
                       ("B3configuration", "default")]),
        ("ConnectedNumber", "default"), ("ConnectedSubaddress", "default"), ("LLC", "default"),
        ("AdditionalInfo", "default")])


def session(w, applid, plci, serial):
    ncci = 0x10000 | plci
    a = lambda v: ("Controller/PLCI/NCCI", "0x%x" % v)
    number = 0x8000 | (serial & 0x7FFF)
    w.call("CAPI_GET_MESSAGE", 0x1104, applid)
    w.call("CAPI_GET_MESSAGE", 0, applid)
    w.block("CONNECT_IND", applid, number, 60, [
        a(plci), ("CIPValue", "0x2"), ("CalledPartyNumber", "<81>5550100"),
        ("CallingPartyNumber", "<01 80>030%07d" % serial), ("CalledPartySubaddress", "default"),
        ("CallingPartySubaddress", "default"), ("BC", "<88 90>"), ("LLC", "default"),
        ("HLC", "default"), ("AdditionalInfo", "default")])
    w.call("CAPI_PUT_MESSAGE", 0, applid)
    connect_resp(w, applid, number, plci)
    connected = [("ConnectedNumber", "default"), ("ConnectedSubaddress", "default"),
                 ("LLC", "default")]
    for name, address, indication, response in (
            ("CONNECT_ACTIVE", plci, connected, []),
            ("CONNECT_B3", ncci, [("NCPI", "default")], [("Reject", "0x0"), ("NCPI", "default")]),
            ("CONNECT_B3_ACTIVE", ncci, [("NCPI", "default")], [])):
        w.call("CAPI_GET_MESSAGE", 0, applid)
        w.block(name + "_IND", applid, number, 15, [a(address)] + indication)
        w.call("CAPI_PUT_MESSAGE", 0, applid)
        w.block(name + "_RESP", applid, number, 12, [a(address)] + response)
    for k in range(50):
        data = WORDS[k % 7:] + WORDS[:k % 7]
        w.call("CAPI_WAIT_FOR_SIGNAL", 0, applid)
        w.call("CAPI_GET_MESSAGE", 0, applid)
        w.block("DATA_B3_IND", applid, number, 22, [
            a(ncci), ("Data", dump(data)), ("DataLength", "0x%x" % len(data)),
            ("DataHandle", "0x%x" % k), ("Flags", "0x0")])
        w.call("CAPI_PUT_MESSAGE", 0, applid)
        w.block("DATA_B3_RESP", applid, number, 14, [a(ncci), ("DataHandle", "0x%x" % k)])
        w.call("CAPI_PUT_MESSAGE", 0, applid)
        w.block("DATA_B3_REQ", applid, k + 1, 22, [
            a(ncci), ("Data", dump(data[::-1])), ("DataLength", "0x%x" % len(data)),
            ("DataHandle", "0x%x" % k), ("Flags", "0x0")])
        w.call("CAPI_GET_MESSAGE", 0, applid)
        info = "0x300c" if serial % 97 == 0 and k == 10 else "0x0"
        w.block("DATA_B3_CONF", applid, k + 1, 16, [a(ncci), ("DataHandle", "0x%x" % k),
                                                    ("Info", info)])
    w.call("CAPI_GET_MESSAGE", 0, applid)
    w.block("DISCONNECT_B3_IND", applid, number, 15, [a(ncci), ("Reason_B3", "0x0"),
                                                      ("NCPI", "default")])
    w.call("CAPI_PUT_MESSAGE", 0, applid)
    w.block("DISCONNECT_B3_RESP", applid, number, 12, [a(ncci)])
    w.call("CAPI_GET_MESSAGE", 0, applid)
    reason = "0x34a2" if serial % 50 == 0 else "0x3490"
    w.block("DISCONNECT_IND", applid, number, 14, [a(plci), ("Reason", reason)])
    w.call("CAPI_PUT_MESSAGE", 0, applid)
    w.block("DISCONNECT_RESP", applid, number, 12, [a(plci)])


def register(w, applid):
    w.text("\nCAPI_REGISTER: 0x0000\nMessageBufferSize 3072\nmaxLogicalConnection 2\n"
           "maxBDataBlocks 7\nmaxBDataLen 2048\nApplID %u\n" % applid)


def short_call(w, applid, plci, serial):
    a = lambda v: ("Controller/PLCI/NCCI", "0x%x" % v)
    number = 0x8000 | (serial & 0x7FFF)
    w.block("CONNECT_IND", applid, number, 60, [
        a(plci), ("CIPValue", "0x10"), ("CalledPartyNumber", "<81>5550100"),
        ("CallingPartyNumber", "<01 80>030%07d" % serial), ("CalledPartySubaddress", "default"),
        ("CallingPartySubaddress", "default"), ("BC", "<80 90 a3>"), ("LLC", "default"),
        ("HLC", "<91 81>"), ("AdditionalInfo", "default")])
    kind = serial % 4
    if kind != 1:
        if kind == 3:
            w.ticks += 5000  # answered after more than 4 s (ticks in ms)
        connect_resp(w, applid, number, plci)
    reason = "0x34a2" if kind == 2 else "0x3490"
    w.block("DISCONNECT_IND", applid, number + 1, 14, [a(plci), ("Reason", reason)])
    w.block("DISCONNECT_RESP", applid, number + 1, 12, [a(plci)])


def short_runs(w, limit):
    serial = 0
    while w.size < limit:
        applid = 1 + serial // 2 % 8
        register(w, applid)
        for _ in range(2):
            serial += 1
            short_call(w, applid, (1 + serial % 30) << 8 | 1, serial)
        w.call("CAPI_RELEASE", 0, applid)


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] not in ("data", "short")):
        sys.exit(__doc__)
    limit = int(float(sys.argv[2]) * 1_000_000)
    with open(sys.argv[1], "wb") as out:
        w = Writer(out)
        if len(sys.argv) == 4 and sys.argv[3] == "short":
            short_runs(w, limit)
            return
        w.text("\nCAPI_INSTALLED: TRUE\n")
        for applid in (1, 2):
            register(w, applid)
        serial = 0
        while w.size < limit:
            serial += 1
            session(w, 1 + serial % 2, (1 + serial % 30) << 8 | 1, serial)
        for applid in (1, 2):
            w.call("CAPI_RELEASE", 0, applid)


if __name__ == "__main__":
    main()
