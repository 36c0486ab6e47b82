#!/usr/bin/env python3
"""How long an X11 window's program takes to answer, again and again: the
window manager's _NET_WM_PING, which the program's event loop echoes to the
root window (Qt and Wine both do). A program busy elsewhere answers late, so
the longest wait is the longest time its window was frozen.
Usage: x11_ping.py WINDOW_ID SECONDS OUTFILE
Pings every 10 ms for SECONDS (or until SIGTERM); each ping waits for its
echo before the next goes. OUTFILE gets one line per ping: the wall-clock
time it was sent and its wait, both in ms; a ping still waiting at the end
gets its wait so far and a '+'."""
import ctypes
import ctypes.util
import select
import signal
import sys
import time


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("l", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
GAP_S = 0.010


class Stop(Exception):
    pass


def on_term(_signum, _frame):
    raise Stop()


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    window = int(sys.argv[1], 0)
    seconds = float(sys.argv[2])
    out = open(sys.argv[3], "w", buffering=1)
    name = ctypes.util.find_library("X11")
    if not name:
        print("libX11 not found", file=sys.stderr)
        return 2
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]

    display = x.XOpenDisplay(None)
    if not display:
        print("cannot open display", file=sys.stderr)
        return 2
    root = x.XDefaultRootWindow(display)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
    # The echo goes to the root window, to whoever listens there for what it
    # is sent as (Qt: structure, Wine: substructure).
    x.XSelectInput(display, root, STRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_NOTIFY_MASK)
    fd = x.XConnectionNumber(display)

    signal.signal(signal.SIGTERM, on_term)
    end = time.monotonic() + seconds
    seq = 0
    sent_at = None
    try:
        while time.monotonic() < end:
            seq += 1
            event = XEvent()
            event.xclient.type = CLIENT_MESSAGE
            event.xclient.window = window
            event.xclient.message_type = protocols
            event.xclient.format = 32
            event.xclient.l[0] = ping
            event.xclient.l[1] = seq
            event.xclient.l[2] = window
            x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            x.XFlush(display)
            sent_at = time.monotonic()
            sent_wall = time.time()
            answered = False
            while not answered:
                while x.XPending(display) > 0:
                    got = XEvent()
                    x.XNextEvent(display, ctypes.byref(got))
                    c = got.xclient
                    if (got.type == CLIENT_MESSAGE and c.message_type == protocols
                            and c.l[0] == ping and c.l[1] == seq and c.l[2] == window):
                        answered = True
                left = end - time.monotonic()
                if answered or left <= 0:
                    break
                select.select([fd], [], [], left)
            waited = (time.monotonic() - sent_at) * 1000
            out.write("%d %.1f%s\n" % (sent_wall * 1000, waited, "" if answered else "+"))
            sent_at = None
            time.sleep(GAP_S)
    except Stop:
        if sent_at is not None:
            out.write("%d %.1f+\n" % (sent_wall * 1000, (time.monotonic() - sent_at) * 1000))
    out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
