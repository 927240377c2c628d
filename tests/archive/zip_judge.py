"""What Python's zipfile sees in a zip, for the archive tests to compare: independent of the code
under test. Usage:
  zip_judge.py entries ZIP    one line per entry, in the central directory's order
  zip_judge.py test ZIP       "ok" when every entry reads back with its CRC, else the first bad name
  zip_judge.py read ZIP NAME  the entry's contents, hex
  zip_judge.py flags ZIP      "NAME FLAGS" per entry: the general purpose flags of its local header
"""
import hashlib
import struct
import sys
import zipfile


def raw_extent(data, info):
    """The entry's local header, data and data descriptor, as stored."""
    at = info.header_offset
    _sig, _ver, flags, _method, _time, _date, _crc, _cs, _us, n, m = struct.unpack("<IHHHHHIIIHH", data[at:at + 30])
    local_extra = data[at + 30 + n:at + 30 + n + m]
    end = at + 30 + n + m + info.compress_size
    if flags & 8:
        zip64 = any(struct.unpack("<H", local_extra[i:i + 2])[0] == 1 for i in range(0, len(local_extra) - 3, 4))
        end += (4 if data[end:end + 4] == b"PK\x07\x08" else 0) + 4 + (16 if zip64 else 8)
    return data[at:at + 30], data[at + 30:at + 30 + n + m], data[at:end]


def stored_offset_shift(z, path):
    """What zipfile added to every stored offset: the length of the data in front of a zip whose
    offsets count from its own start."""
    with open(path, "rb") as f:
        end = zipfile._EndRecData(f)
    return z.start_dir - end[zipfile._ECD_OFFSET]


def extra_without_offset(info, shift):
    """The central extra fields, hex, with the zip64 field's local header offset masked: a save
    moves the offsets, and only them."""
    extra, out, at = info.extra, "", 0
    while at + 4 <= len(extra):
        kind, length = struct.unpack("<HH", extra[at:at + 4])
        block = extra[at:at + 4 + length].hex()
        if kind == 1:
            values = [extra[at + 4 + k:at + 12 + k] for k in range(0, length - 7, 8)]
            block = extra[at:at + 4].hex() + "".join(
                "<offset>" if struct.unpack("<Q", v)[0] == info.header_offset - shift else v.hex() for v in values)
        out += block
        at += 4 + length
    return out + extra[at:].hex()


def entries(path):
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        shift = stored_offset_shift(z, path)
        print("comment", z.comment.hex())
        first = min((i.header_offset for i in infos), default=len(data))
        print("prefix", hashlib.sha256(data[:first]).hexdigest())
        by_place = sorted(range(len(infos)), key=lambda k: infos[k].header_offset)
        print("order", " ".join(str(k) for k in by_place))
        for i in infos:
            fixed, name_extra, raw = raw_extent(data, i)
            # What a change must keep, then what it may change.
            keep = (i.filename, i.date_time, extra_without_offset(i, shift), i.comment.hex(), i.compress_type, i.create_version,
                    i.create_system, i.extract_version, i.internal_attr, i.external_attr, name_extra.hex(),
                    fixed[4:6].hex(), fixed[10:14].hex())
            content = (i.CRC, i.compress_size, i.file_size, i.flag_bits, hashlib.sha256(raw).hexdigest())
            print(repr(keep), "|", repr(content))


def test(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
    print("ok" if bad is None else bad)


def read(path, name):
    with zipfile.ZipFile(path) as z:
        print(z.read(name).hex())


def flags(path):
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            print(i.filename, struct.unpack("<H", data[i.header_offset + 6:i.header_offset + 8])[0])


if __name__ == "__main__":
    command = sys.argv[1]
    {"entries": lambda: entries(sys.argv[2]), "test": lambda: test(sys.argv[2]),
     "read": lambda: read(sys.argv[2], sys.argv[3]), "flags": lambda: flags(sys.argv[2])}[command]()
