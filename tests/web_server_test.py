"""scripts/web.sh and scripts/serve-web.py: the port they serve on.

A port that is taken or out of range is refused with a line naming it and a non-zero status,
before anything is announced (and, for web.sh, before the build); a free one is announced
and served.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB_SH = os.path.join(ROOT, "scripts", "web.sh")
SERVE = os.path.join(ROOT, "scripts", "serve-web.py")


def run_web_sh(port):
    env = dict(os.environ, ORBIT_WEB_PORT=port)
    return subprocess.run([WEB_SH], env=env, capture_output=True, text=True, timeout=60)


class RefusedPorts(unittest.TestCase):
    def test_out_of_range_or_not_a_number(self):
        for port in ["99999", "65536", "0", "-1", "80a", "8e3", " 8060", "٨٠٦٠"]:
            with self.subTest(port=port):
                done = run_web_sh(port)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("from 1 to 65535", done.stderr)
                self.assertIn(repr(port), done.stderr)
                self.assertNotIn("orbit is at", done.stdout)

    def test_taken(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            port = str(taken.getsockname()[1])
            for command in ([WEB_SH], [sys.executable, SERVE, port, ROOT]):
                with self.subTest(command=command[0]):
                    done = subprocess.run(command, env=dict(os.environ, ORBIT_WEB_PORT=port),
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn(f"port {port} on 127.0.0.1 is taken", done.stderr)
                    self.assertNotIn("orbit is at", done.stdout)
                    self.assertNotIn("Traceback", done.stderr)


class Serving(unittest.TestCase):
    def test_a_free_port_is_announced_and_served(self):
        with socket.socket() as probe:  # a port that was free a moment ago
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "orbit.webmanifest"), "w") as f:
                f.write("{}")
            server = subprocess.Popen([sys.executable, SERVE, str(port), folder],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                line = server.stdout.readline()
                self.assertEqual(line, f"orbit is at http://127.0.0.1:{port}/ "
                                       "(Ctrl-C stops the server)\n")
                with urllib.request.urlopen(
                        f"http://127.0.0.1:{port}/orbit.webmanifest", timeout=10) as answer:
                    self.assertEqual(answer.read(), b"{}")
                    self.assertEqual(answer.headers["Content-Type"], "application/manifest+json")
            finally:
                server.terminate()
                server.wait(timeout=10)
                server.stdout.close()
                server.stderr.close()


if __name__ == "__main__":
    unittest.main()
