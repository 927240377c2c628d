"""Writes the hostile and unusual archives of the archive tests with Python's zipfile, patching
fields by hand where zipfile would not write them. Usage: hostile_zips.py CASE OUT [JAR]
(JAR: a real jar, for the cases that put data in front of one)."""
import io
import struct
import sys
import zipfile

CLASS_BYTES = b"\xca\xfe\xba\xbe" + bytes(range(256)) * 4


def plain(entries, **options):
    """A zip of (name, bytes, method) entries."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", **options) as z:
        for name, data, method in entries:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data, compress_type=method)
    return bytearray(out.getvalue())


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot go back in: it writes data descriptors after each entry."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def with_descriptors(force_zip64):
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        for name in ("a/A.class", "b/B.class"):
            with z.open(name, "w", force_zip64=force_zip64) as f:
                f.write(CLASS_BYTES)
    return stream.data


def central_records(data):
    """(offset of each central record, its name), from the end record."""
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack("<HII", data[end + 10:end + 20])
    records, at = [], offset
    for _ in range(count):
        n, m, k = struct.unpack("<HHH", data[at + 28:at + 34])
        records.append((at, bytes(data[at + 46:at + 46 + n]).decode()))
        at += 46 + n + m + k
    return records


def patch(data, name, central_field, local_field, fmt, change):
    """Changes one field of the entry's central record and local header alike."""
    for at, entry in central_records(data):
        if entry != name:
            continue
        local = struct.unpack("<I", data[at + 42:at + 46])[0]
        for where in (at + central_field, local + local_field):
            (value,) = struct.unpack_from(fmt, data, where)
            struct.pack_into(fmt, data, where, change(value))
    return data


def to_zip64(data, extensible=b""):
    """The same zip with every size and offset in zip64 extra fields and a zip64 end record (with
    `extensible` as its extensible data)."""
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack("<HII", data[end + 10:end + 20])
    directory = bytearray()
    at = offset
    for _ in range(count):
        n, m, k = struct.unpack("<HHH", data[at + 28:at + 34])
        record = bytearray(data[at:at + 46 + n + m + k])
        cs, us = struct.unpack("<II", record[20:28])
        local = struct.unpack("<I", record[42:46])[0]
        struct.pack_into("<II", record, 20, 0xFFFFFFFF, 0xFFFFFFFF)
        struct.pack_into("<I", record, 42, 0xFFFFFFFF)
        extra = struct.pack("<HHQQQ", 1, 24, us, cs, local)
        struct.pack_into("<H", record, 30, m + len(extra))
        record[46 + n + m:46 + n + m] = extra
        directory += record
        at += 46 + n + m + k
    out = bytearray(data[:offset]) + directory
    zip64_end = len(out)
    out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44 + len(extensible), 45, 45, 0, 0, count, count, len(directory),
                       offset) + extensible
    out += struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return out


def offsets_from_file_start(data, shift):
    """Adds `shift` to every stored offset: what a zip with `shift` bytes put in front of it holds
    when its offsets count from the file's start."""
    for at, _ in central_records(data):
        struct.pack_into("<I", data, at + 42, struct.unpack_from("<I", data, at + 42)[0] + shift)
    end = data.rindex(b"PK\x05\x06")
    struct.pack_into("<I", data, end + 16, struct.unpack_from("<I", data, end + 16)[0] + shift)
    return data


SCRIPT = b"#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n"
DEFLATED, STORED = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED
ONE_CLASS = [("p/A.class", CLASS_BYTES, DEFLATED)]
TWO_CLASSES = ONE_CLASS + [("q/B.class", CLASS_BYTES[:100], STORED)]


def make(case, jar):
    cases = {
        "parent_name": lambda: plain([("../evil.class", CLASS_BYTES, DEFLATED)] + ONE_CLASS),
        "absolute_name": lambda: plain([("/tmp/evil.class", CLASS_BYTES, DEFLATED)] + ONE_CLASS),
        "backslash_parent_name": lambda: plain([("p\\..\\..\\evil.class", CLASS_BYTES, DEFLATED)] + ONE_CLASS),
        "drive_name": lambda: plain([("C:/evil.class", CLASS_BYTES, DEFLATED)] + ONE_CLASS),
        "encrypted": lambda: patch(plain(ONE_CLASS), "p/A.class", 8, 6, "<H", lambda v: v | 1),
        "oversized": lambda: patch(plain(ONE_CLASS), "p/A.class", 24, 22, "<I", lambda v: 300 << 20),
        "bomb": lambda: plain([("p/Bomb.class", bytes(16 << 20), DEFLATED)]),
        "crc_mismatch": lambda: patch(plain(ONE_CLASS), "p/A.class", 16, 14, "<I", lambda v: v ^ 1),
        "longer_than_declared": lambda: patch(plain(ONE_CLASS), "p/A.class", 24, 22, "<I", lambda v: v - 1),
        "shorter_than_declared": lambda: patch(plain(ONE_CLASS), "p/A.class", 24, 22, "<I", lambda v: v + 1),
        "stored_size_lie": lambda: patch(plain([("p/A.class", CLASS_BYTES, STORED)]), "p/A.class", 24, 22, "<I",
                                         lambda v: v + 1),
        "damaged_data": lambda: patch(plain(ONE_CLASS), "p/A.class", 20, 18, "<I", lambda v: 3),
        "bzip2": lambda: plain([("p/A.class", CLASS_BYTES, zipfile.ZIP_BZIP2)]),
        "zip64": lambda: to_zip64(plain(TWO_CLASSES)),
        "zip64_after_script": lambda: bytearray(SCRIPT) + to_zip64(plain(TWO_CLASSES)),
        "zip64_extensible_after_script": lambda: bytearray(SCRIPT) + to_zip64(plain(TWO_CLASSES), b"\x00\x07" * 20),
        "descriptors": lambda: with_descriptors(False),
        "zip64_descriptors": lambda: with_descriptors(True),
        "duplicate_names": lambda: plain(ONE_CLASS + [("p/A.class", CLASS_BYTES[:64], STORED)]),
        "empty": lambda: plain([]),
        "commented": lambda: commented(),
        "script_before_zip": lambda: bytearray(SCRIPT) + open(jar, "rb").read(),
        "script_before_zip_offsets_from_file": lambda: bytearray(SCRIPT) + offsets_from_file_start(
            bytearray(open(jar, "rb").read()), len(SCRIPT)),
        "truncated": lambda: open(jar, "rb").read()[:len(open(jar, "rb").read()) // 2],
        "garbage": lambda: bytes((i * 7919 + 13) % 251 for i in range(5000)),
        "empty_file": lambda: b"",
        "end_record_only_bad_offset": lambda: struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, 46, 1 << 30, 0),
        "local_header_missing": lambda: patch_local_signature(plain(ONE_CLASS)),
        "end_record_counts_fewer": lambda: change_count(plain(TWO_CLASSES), -1),
        "end_record_counts_more": lambda: change_count(plain(TWO_CLASSES), +1),
    }
    return cases[case]()


def commented():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.comment = b"an archive comment"
        info = zipfile.ZipInfo("p/A.class", (2020, 1, 2, 3, 4, 6))
        info.comment = b"an entry comment"
        info.extra = struct.pack("<HH4s", 0xCAFE, 4, b"xtra")
        z.writestr(info, CLASS_BYTES, compress_type=DEFLATED)
    return bytearray(out.getvalue())


def change_count(data, by):
    """The end record's entry counts (this disk's and the total) changed by `by`."""
    end = data.rindex(b"PK\x05\x06")
    for at in (end + 8, end + 10):
        struct.pack_into("<H", data, at, struct.unpack_from("<H", data, at)[0] + by)
    return data


def patch_local_signature(data):
    data[0:4] = b"XXXX"
    return data


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as f:
        f.write(make(sys.argv[1], sys.argv[3] if len(sys.argv) > 3 else None))
