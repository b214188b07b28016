#!/usr/bin/python3
"""A file system whose files never answer a read, as a hung network share does: the reader waits in the kernel
until the server goes away or the reader's process ends.

    stuck_files.py MOUNTPOINT MARKER NAME...

Serves NAME... as regular files of 64 KiB in MOUNTPOINT (in the foreground, until unmounted or killed); each
read's first byte is answered never, and the first read that starts writes the file MARKER, so that a test knows
that a reader is stuck."""

import errno
import os
import stat
import sys
import threading

import fuse

fuse.fuse_python_api = (0, 2)

SIZE = 64 * 1024


class StuckFiles(fuse.Fuse):
    def __init__(self, names, marker, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.names = set(names)
        self.marker = marker
        self.never = threading.Event()

    def getattr(self, path):
        st = fuse.Stat()
        if path == '/':
            st.st_mode = stat.S_IFDIR | 0o755
            st.st_nlink = 2
        elif path[1:] in self.names:
            st.st_mode = stat.S_IFREG | 0o644
            st.st_nlink = 1
            st.st_size = SIZE
        else:
            return -errno.ENOENT
        return st

    def readdir(self, path, offset):
        for name in ['.', '..', *sorted(self.names)]:
            yield fuse.Direntry(name)

    def open(self, path, flags):
        return 0 if path[1:] in self.names else -errno.ENOENT

    def read(self, path, size, offset):
        with open(self.marker, 'w') as marker:
            marker.write(path + '\n')
        self.never.wait()
        return -errno.EIO


def main():
    mountpoint, marker, *names = sys.argv[1:]
    server = StuckFiles(names, marker, version='stuck_files', usage='', dash_s_do='setsingle')
    # Threaded, so that listing the folder is answered while a read waits.
    server.multithreaded = True
    server.fuse_args.mountpoint = mountpoint
    server.fuse_args.setmod('foreground')
    server.fuse_args.add('ro')
    server.main()


if __name__ == '__main__':
    main()
