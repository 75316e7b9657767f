#!/usr/bin/env python3
"""A go-between on one client's Wayland connection, for the tests.

Passes every message between the client and the compositor as it is, with
the file descriptors that come with them. On SIGUSR1 it tells the client
that its seat has no keymap (wl_keyboard.keymap with the format no_keymap,
size 0 and /dev/null), as wlroots 0.18 (sway 1.10) does when the keyboard in
use goes away while another stays: unplugged, or an on-screen keyboard
closed. Earlier compositors, such as Debian 12's sway 1.7, never send it.

    wayland_no_keymap_proxy.py LISTEN_SOCKET COMPOSITOR_SOCKET

It serves one client and ends with its connection.
"""

import array
import os
import selectors
import signal
import socket
import struct
import sys

HEADER = struct.Struct("=II")  # object id; message size << 16 | opcode
FDS_AT_ONCE = 28  # libwayland's limit per message batch
WL_DISPLAY = 1
WL_DISPLAY_GET_REGISTRY = 1
WL_REGISTRY_BIND = 0
WL_SEAT_GET_KEYBOARD = 1
WL_KEYBOARD_KEYMAP = 0
NO_KEYMAP = 0


def receive(sock):
    """Bytes and descriptors, as they come; no bytes at the end."""
    fds = array.array("i")
    data, ancillary, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(FDS_AT_ONCE * fds.itemsize))
    for level, kind, payload in ancillary:
        if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
            usable = len(payload) - len(payload) % fds.itemsize
            fds.frombytes(payload[:usable])
    return data, list(fds)


def send(sock, data, fds):
    ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
    sock.sendmsg([data], ancillary)
    for fd in fds:
        os.close(fd)


def messages(buffer):
    """Splits whole messages off the front of `buffer`; returns them and the rest."""
    whole = []
    while len(buffer) >= HEADER.size:
        obj, size_opcode = HEADER.unpack_from(buffer)
        size = size_opcode >> 16
        if size < HEADER.size or len(buffer) < size:
            break
        whole.append((obj, size_opcode & 0xFFFF, buffer[HEADER.size:size]))
        buffer = buffer[size:]
    return whole, buffer


class Objects:
    """The client's registries, seats and keyboards, from its requests."""

    def __init__(self):
        self.registries = set()
        self.seats = set()
        self.keyboards = []

    def request(self, obj, opcode, args):
        if obj == WL_DISPLAY and opcode == WL_DISPLAY_GET_REGISTRY:
            self.registries.add(struct.unpack_from("=I", args)[0])
        elif obj in self.registries and opcode == WL_REGISTRY_BIND:
            length = struct.unpack_from("=I", args, 4)[0]
            interface = args[8:8 + length - 1].decode()
            padded = (length + 3) & ~3
            new_id = struct.unpack_from("=I", args, 8 + padded + 4)[0]
            if interface == "wl_seat":
                self.seats.add(new_id)
        elif obj in self.seats and opcode == WL_SEAT_GET_KEYBOARD:
            self.keyboards.append(struct.unpack_from("=I", args)[0])


def main():
    listen_path, compositor_path = sys.argv[1:3]
    told = []
    signal.signal(signal.SIGUSR1, lambda *_: told.append(True))

    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(listen_path)
    listener.listen(1)
    client, _ = listener.accept()
    listener.close()
    os.unlink(listen_path)
    compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    compositor.connect(compositor_path)

    objects = Objects()
    requests = b""
    events = b""  # the start of an event not yet whole
    held_fds = []  # descriptors that came with it
    selector = selectors.DefaultSelector()
    selector.register(client, selectors.EVENT_READ)
    selector.register(compositor, selectors.EVENT_READ)
    while True:
        for key, _ in selector.select(timeout=0.05):
            data, fds = receive(key.fileobj)
            if not data:
                return
            if key.fileobj is client:
                # Passed on at once; read only to follow the objects.
                send(compositor, data, fds)
                whole, requests = messages(requests + data)
                for message in whole:
                    objects.request(*message)
            else:
                # Passed on in whole events, so that one can be put between
                # two of them; descriptors go with the first bytes passed
                # on after they came, never later than their event.
                received = events + data
                held_fds += fds
                _, events = messages(received)
                whole = received[:len(received) - len(events)]
                if whole:
                    send(client, whole, held_fds)
                    held_fds = []
        if told and objects.keyboards:
            told.clear()
            for keyboard in objects.keyboards[-1:]:
                body = struct.pack("=II", NO_KEYMAP, 0)
                header = HEADER.pack(keyboard,
                                     (HEADER.size + len(body)) << 16 | WL_KEYBOARD_KEYMAP)
                send(client, header + body, [os.open(os.devnull, os.O_RDONLY)])

if __name__ == "__main__":
    main()
