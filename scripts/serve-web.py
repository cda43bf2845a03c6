#!/usr/bin/env python3
"""Serves the browser version's folder on 127.0.0.1 until Ctrl-C.

    scripts/serve-web.py PORT FOLDER     serve FOLDER on PORT
    scripts/serve-web.py --check PORT    only say whether PORT can be served on

A port must be a number from 1 to 65535 and free: one that is taken, or out of range, is
refused with a line that names it and status 1, before anything is announced.
"""
import errno
import functools
import http.server
import socket
import sys


def port_of(text):
    if not (text.isascii() and text.isdigit()) or not 1 <= int(text) <= 65535:
        sys.exit(f"web: the port must be a number from 1 to 65535, not {text!r}")
    return int(text)


def bind(port):
    """A listening socket on 127.0.0.1:port, or exits saying why not."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # Connections of an earlier server may linger; a listening socket still makes it taken.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind(("127.0.0.1", port))
        sock.listen(16)
    except OSError as e:
        sock.close()
        if e.errno == errno.EADDRINUSE:
            sys.exit(f"web: port {port} on 127.0.0.1 is taken; "
                     f"choose another with ORBIT_WEB_PORT=N")
        sys.exit(f"web: cannot serve on port {port}: {e.strerror}")
    return sock


class Server(http.server.ThreadingHTTPServer):
    def __init__(self, sock, handler):
        super().__init__(sock.getsockname(), handler, bind_and_activate=False)
        self.socket.close()
        self.socket = sock


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        bind(port_of(argv[2])).close()
        return 0
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    sock = bind(port_of(argv[1]))
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=argv[2])
    with Server(sock, handler) as server:
        print(f"orbit is at http://127.0.0.1:{port_of(argv[1])}/ (Ctrl-C stops the server)",
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
