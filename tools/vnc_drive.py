#!/usr/bin/env python3
"""A tiny VNC (RFB 3.3 or 3.8, no authentication, raw encoding) client for the manual's pictures of pop-up
windows. Under an X server without a window manager a pop-up (a menu, the patch editor) is mapped
but its pixels never reach the screen, so no X capture shows it; Qt's own VNC platform composes every
window of the program, pop-ups included, into one frame that this client reads and drives.

    vnc_drive.py PORT ACTION...
      click X Y | dclick X Y      left click / double click at a point of the frame
      rclick X Y                  right click at a point of the frame
      key NAME                    a key or a combination: Return, Escape, ctrl+e, shift+Tab, a, 0
      type TEXT                   the characters of TEXT, one key each
      sleep SECONDS
      shot FILE [X Y W H]         the frame (or a part of it) as a binary PPM picture
"""
import socket
import struct
import sys
import time

KEYSYMS = {
    "Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09, "BackSpace": 0xFF08, "Delete": 0xFFFF,
    "Insert": 0xFF63, "Home": 0xFF50, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53, "Down": 0xFF54, "End": 0xFF57,
    "space": 0x20, "ctrl": 0xFFE3, "shift": 0xFFE1, "alt": 0xFFE9,
}


def keysym(name):
    if name in KEYSYMS:
        return KEYSYMS[name]
    if len(name) == 1:
        return ord(name)
    raise SystemExit(f"unknown key {name!r}")


class Session:
    def __init__(self, port, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=seconds)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        version = self.recv(12)
        if version >= b"RFB 003.008\n":
            self.sock.sendall(b"RFB 003.008\n")
            count = self.recv(1)[0]
            if count == 0 or 1 not in self.recv(count):
                raise SystemExit("the server wants a password")
            self.sock.sendall(b"\x01")
            if struct.unpack(">I", self.recv(4))[0] != 0:
                raise SystemExit("the server refused the session")
        else:  # 3.3, Qt's own server: the server names the security type, 1 is none
            self.sock.sendall(b"RFB 003.003\n")
            if struct.unpack(">I", self.recv(4))[0] != 1:
                raise SystemExit("the server wants a password")
        self.sock.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", self.recv(4))
        self.recv(16)
        self.recv(struct.unpack(">I", self.recv(4))[0])
        # 32 bits a pixel, little-endian, red in bits 16-23: the order a PPM row is copied from.
        self.sock.sendall(struct.pack(">B3xBBBBHHHBBB3x", 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        self.sock.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw encoding only
        self.frame = bytearray(self.width * self.height * 4)
        self.pointer = (0, 0)

    def recv(self, size):
        data = bytearray()
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise SystemExit("the server closed the connection")
            data += chunk
        return bytes(data)

    def refresh(self):
        self.sock.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, self.width, self.height))
        while True:
            kind = self.recv(1)[0]
            if kind == 0:
                break
            if kind == 2:  # bell
                continue
            if kind == 3:  # cut text
                self.recv(3)
                self.recv(struct.unpack(">I", self.recv(4))[0])
                continue
            raise SystemExit(f"unexpected server message {kind}")
        self.recv(1)
        for _ in range(struct.unpack(">H", self.recv(2))[0]):
            x, y, w, h, encoding = struct.unpack(">HHHHi", self.recv(12))
            if encoding != 0:
                raise SystemExit(f"unexpected encoding {encoding}")
            pixels = self.recv(w * h * 4)
            for row in range(h):
                start = ((y + row) * self.width + x) * 4
                self.frame[start:start + w * 4] = pixels[row * w * 4:(row + 1) * w * 4]

    def move(self, x, y, buttons=0):
        self.pointer = (x, y)
        self.sock.sendall(struct.pack(">BBHH", 5, buttons, x, y))

    def click(self, x, y, times=1, button=1):
        self.move(x, y)
        time.sleep(0.1)
        for _ in range(times):
            self.move(x, y, button)
            self.move(x, y, 0)
            time.sleep(0.08)

    def key(self, combination):
        names = combination.split("+") if len(combination) > 1 else [combination]
        syms = [keysym(name) for name in names]
        for sym in syms:
            self.sock.sendall(struct.pack(">BBxxI", 4, 1, sym))
        for sym in reversed(syms):
            self.sock.sendall(struct.pack(">BBxxI", 4, 0, sym))
        time.sleep(0.12)

    def shot(self, path, x=0, y=0, w=None, h=None):
        self.refresh()
        w = self.width - x if w is None else w
        h = self.height - y if h is None else h
        with open(path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (w, h))
            for row in range(y, y + h):
                start = (row * self.width + x) * 4
                line = self.frame[start:start + w * 4]
                rgb = bytearray(w * 3)
                rgb[0::3] = line[2::4]
                rgb[1::3] = line[1::4]
                rgb[2::3] = line[0::4]
                out.write(rgb)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    session = Session(int(argv[1]))
    args = argv[2:]
    while args:
        action, args = args[0], args[1:]
        if action in ("click", "dclick", "rclick"):
            # The button mask: 1 is the left button, 4 the right one.
            session.click(int(args[0]), int(args[1]), 2 if action == "dclick" else 1, 4 if action == "rclick" else 1)
            args = args[2:]
        elif action == "key":
            session.key(args[0])
            args = args[1:]
        elif action == "type":
            for char in args[0]:
                session.key(char)
            args = args[1:]
        elif action == "sleep":
            time.sleep(float(args[0]))
            args = args[1:]
        elif action == "shot":
            if len(args) >= 5 and all(part.isdigit() for part in args[1:5]):
                session.shot(args[0], *map(int, args[1:5]))
                args = args[5:]
            else:
                session.shot(args[0])
                args = args[1:]
        else:
            raise SystemExit(f"unknown action {action!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
