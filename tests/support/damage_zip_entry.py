"""Damages one entry of a zip in place, for the tests of the commands that go through every class
of an archive. Usage: damage_zip_entry.py ZIP NAME crc|encrypted
  crc        the declared CRC no longer matches the entry's data
  encrypted  the entry's encryption flag is set
Both in the central record and the local header alike (hostile_zips.patch)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archive"))
from hostile_zips import patch  # noqa: E402

CHANGES = {"crc": (16, 14, "<I", lambda v: v ^ 1), "encrypted": (8, 6, "<H", lambda v: v | 1)}

if __name__ == "__main__":
    path, name, how = sys.argv[1:4]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    central, local, fmt, change = CHANGES[how]
    with open(path, "wb") as f:
        f.write(patch(data, name, central, local, fmt, change))
