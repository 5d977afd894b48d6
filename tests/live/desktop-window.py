#!/usr/bin/env python3
"""A small X client for the live tests: one ordinary window, placed on a desktop,
carrying its own process id, until it is killed. Usage: desktop-window.py DESKTOP TITLE"""
import ctypes
import ctypes.util
import os
import sys
import time

x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]

desktop, title = int(sys.argv[1]), sys.argv[2].encode()
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
root = x.XDefaultRootWindow(display)
window = x.XCreateSimpleWindow(display, root, 40, 40, 200, 120, 0, 0, 0xFFFFFF)
cardinal = x.XInternAtom(display, b"CARDINAL", 0)
for name, value in ((b"_NET_WM_PID", os.getpid()), (b"_NET_WM_DESKTOP", desktop)):
    data = (ctypes.c_long * 1)(value)
    x.XChangeProperty(display, window, x.XInternAtom(display, name, 0), cardinal, 32, 0, data, 1)
x.XStoreName(display, window, title)
x.XMapWindow(display, window)
x.XFlush(display)
while True:
    time.sleep(3600)
