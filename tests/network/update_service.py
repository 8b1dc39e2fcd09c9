#!/usr/bin/env python3
"""Local update service for the network tests.

Serves a signed update list and an installer over HTTPS the way the real
service does, variants of the list (a release that needs a newer system, one
without an installer for the platform, an installer on a host the list does not
allow, a signature that does not verify, ...), plus fault routes (redirects, error statuses, bodies at and over
the size limit, wrong sizes and hashes, early closes, a slow drip and a whole
installer sent at a walking pace, so that two downloads overlap). Every
request is appended to a log (one JSON object per line) before it is answered.
The process ends by itself after --lifetime seconds.
"""

import argparse
import base64
import hashlib
import json
import os
import random
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FORMAT_TAG = "tessaly-update-manifest/1"
LIST_PATH = "/updates/manifest.json"
INSTALLER_PATH = "/installers/MoonfoldSpaceDemo-1.0.2-Setup.exe"
LIST_LIMIT = 1048576
INSTALLER_SIZE = 3 * 1024 * 1024 + 17
DRIP_SECONDS = 30
PACED_SECONDS = 2.0


def sign(signing_key, message):
    """Ed25519 signature of message, made with openssl."""
    with tempfile.TemporaryDirectory() as folder:
        message_file = os.path.join(folder, "message")
        signature_file = os.path.join(folder, "signature")
        with open(message_file, "wb") as f:
            f.write(message)
        subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", signing_key,
                        "-in", message_file, "-out", signature_file], check=True)
        with open(signature_file, "rb") as f:
            return f.read()


LINUX_INSTALLER_PATH = "/installers/MoonfoldSpaceDemo-1.0.2-Setup.run"


def installer_entry(url, installer, min_os="10.0.19041"):
    return {
        "url": url,
        "size": len(installer),
        "sha256": hashlib.sha256(installer).hexdigest(),
        "min_os": min_os,
    }


def standard_platforms(download_host, installer, min_os="10.0.19041", path=None):
    """A Windows entry (the path of the Windows installer) and Linux entries for
    both architectures (the Linux installer's path), unless path is given."""
    windows = "https://%s%s" % (download_host, path or INSTALLER_PATH)
    linux = "https://%s%s" % (download_host, path or LINUX_INSTALLER_PATH)
    return {
        "win-x64": installer_entry(windows, installer, min_os),
        "linux-x64": installer_entry(linux, installer, min_os),
        "linux-arm64": installer_entry(linux, installer, min_os),
    }


def make_list(signing_key, download_host, installer, platforms=None, page="https://www.halvorn.test/halvorn",
              signed_payload=None):
    """The signed list. signed_payload, when given, is what the signature covers
    instead of the payload (a list whose signature does not verify)."""
    product = {
        "name": "Halvorn",
        "version": "1.0.2",
        "notes": "A brighter shimmer.",
        "platforms": platforms if platforms is not None else standard_platforms(download_host, installer),
    }
    if page is not None:
        product["page"] = page
    payload = json.dumps({
        "schema": 1,
        "issued": "2027-01-01T00:00:00Z",
        "allowed_hosts": [download_host],
        "products": {"MoonfoldSpaceDemo": product},
    }).encode("utf-8")
    signature = sign(signing_key, FORMAT_TAG.encode("ascii") + b"\n" + (signed_payload or payload))
    envelope = {
        "format": FORMAT_TAG,
        "payload": base64.b64encode(payload).decode("ascii"),
        "signature": base64.b64encode(signature).decode("ascii"),
    }
    return json.dumps(envelope).encode("utf-8")


def variant_lists(signing_key, download_host, installer):
    """Lists served under /lists/<name>/updates/manifest.json."""
    elsewhere = download_host.replace("downloads.", "elsewhere.", 1)
    platforms = lambda **kw: standard_platforms(download_host, installer, **kw)
    return {
        "needs-newer-os": make_list(signing_key, download_host, installer, platforms(min_os="99")),
        "no-installer": make_list(signing_key, download_host, installer, {
            "plan9-x64": installer_entry("https://%s%s" % (download_host, INSTALLER_PATH), installer)}),
        "refused-host": make_list(signing_key, download_host, installer, {
            key: installer_entry("https://%s%s" % (elsewhere, INSTALLER_PATH), installer)
            for key in ("win-x64", "linux-x64", "linux-arm64")}),
        "wrong-hash": make_list(signing_key, download_host, installer, platforms(path="/faults/wrong-hash.exe")),
        "short": make_list(signing_key, download_host, installer, platforms(path="/faults/short.exe")),
        "slow": make_list(signing_key, download_host, installer, platforms(path="/faults/slow.exe")),
        "paced": make_list(signing_key, download_host, installer, platforms(path="/faults/paced.exe")),
        "no-page": make_list(signing_key, download_host, installer, page=None),
        "bad-signature": make_list(signing_key, download_host, installer, signed_payload=b"{}"),
    }


def padded(body, size):
    """The list followed by white space up to exactly size bytes."""
    assert len(body) <= size
    return body + b" " * (size - len(body))


class Service:
    def __init__(self, args):
        self.log_path = args.log
        self.log_lock = threading.Lock()
        self.installer = random.Random(1729).randbytes(INSTALLER_SIZE)
        self.list = make_list(args.signing_key, args.download_host, self.installer)
        self.lists = variant_lists(args.signing_key, args.download_host, self.installer)
        wrong = bytearray(self.installer)
        wrong[len(wrong) // 2] ^= 0x01
        self.wrong_hash = bytes(wrong)

    def log(self, handler):
        entry = {
            "method": handler.command,
            "path": handler.path,
            "host": handler.headers.get("Host", ""),
            "cache_control": handler.headers.get("Cache-Control"),
            "headers": sorted(k.lower() for k in handler.headers.keys()),
        }
        with self.log_lock:
            with open(self.log_path, "a") as f:
                f.write(json.dumps(entry) + "\n")
                f.flush()


def make_handler(service):
    class Handler(BaseHTTPRequestHandler):
        server_version = "HalvornTestService/1"

        def log_message(self, fmt, *args):
            pass

        def send_body(self, body, status=200, content_type="application/octet-stream"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def send_part(self, body, sent):
            """Announces the whole body, sends only the first sent bytes, and
            closes a moment later (so the client has begun reading)."""
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:sent])
            self.wfile.flush()
            time.sleep(0.5)
            self.close_connection = True

        def redirect(self, location):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def drip(self, body):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:256 * 1024])
            self.wfile.flush()
            end = time.monotonic() + DRIP_SECONDS
            position = 256 * 1024
            try:
                while time.monotonic() < end and position < len(body):
                    time.sleep(0.05)
                    self.wfile.write(body[position:position + 1024])
                    self.wfile.flush()
                    position += 1024
            except OSError:
                pass
            self.close_connection = True

        def paced(self, body):
            """Sends the whole body in 64 KiB pieces spread over PACED_SECONDS."""
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            piece = 64 * 1024
            pause = PACED_SECONDS / max(1, len(body) // piece)
            try:
                for position in range(0, len(body), piece):
                    self.wfile.write(body[position:position + piece])
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                self.close_connection = True

        def drip_list(self, body):
            """Announces the list and sends it a byte at a time, slowly."""
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            end = time.monotonic() + DRIP_SECONDS
            position = 0
            try:
                while time.monotonic() < end and position < len(body):
                    self.wfile.write(body[position:position + 1])
                    self.wfile.flush()
                    position += 1
                    time.sleep(0.25)
            except OSError:
                pass
            self.close_connection = True

        def do_GET(self):
            service.log(self)
            routes = {
                LIST_PATH: lambda: self.send_body(service.list, content_type="application/json"),
                "/faults/redirect" + LIST_PATH: lambda: self.redirect(LIST_PATH),
                "/faults/404" + LIST_PATH: lambda: self.send_body(b"not here", 404, "text/plain"),
                "/faults/500" + LIST_PATH: lambda: self.send_body(b"broken", 500, "text/plain"),
                "/faults/at-limit" + LIST_PATH: lambda: self.send_body(padded(service.list, LIST_LIMIT)),
                "/faults/over-limit" + LIST_PATH: lambda: self.send_body(padded(service.list, LIST_LIMIT + 1)),
                "/faults/close-early" + LIST_PATH: lambda: self.send_part(service.list, len(service.list) // 2),
                "/faults/slow-list" + LIST_PATH: lambda: self.drip_list(service.list),
                INSTALLER_PATH: lambda: self.send_body(service.installer),
                LINUX_INSTALLER_PATH: lambda: self.send_body(service.installer),
                "/faults/larger.exe": lambda: self.send_body(service.installer + b"\0"),
                "/faults/short.exe": lambda: self.send_part(service.installer, 1000000),
                "/faults/wrong-hash.exe": lambda: self.send_body(service.wrong_hash),
                "/faults/redirect.exe": lambda: self.redirect(INSTALLER_PATH),
                "/faults/404.exe": lambda: self.send_body(b"not here", 404, "text/plain"),
                "/faults/slow.exe": lambda: self.drip(service.installer),
                "/faults/paced.exe": lambda: self.paced(service.installer),
            }
            for name, body in service.lists.items():
                routes["/lists/%s%s" % (name, LIST_PATH)] = (lambda b: lambda: self.send_body(b, content_type="application/json"))(body)
            route = routes.get(self.path)
            if route is None:
                self.send_body(b"unknown route", 404, "text/plain")
            else:
                route()

        def do_POST(self):
            service.log(self)
            self.send_body(b"", 405, "text/plain")

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--signing-key", required=True)
    parser.add_argument("--download-host", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True, help="file written once the service listens")
    parser.add_argument("--lifetime", type=int, default=300, help="seconds until the service ends itself")
    args = parser.parse_args()

    # The hard lifetime: SIGALRM's default action ends the process.
    signal.signal(signal.SIGALRM, signal.SIG_DFL)
    signal.alarm(args.lifetime)

    service = Service(args)
    open(args.log, "w").close()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    httpd = ThreadingHTTPServer((args.address, args.port), make_handler(service))
    httpd.daemon_threads = True
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)

    with open(args.ready, "w") as f:
        f.write(json.dumps({"installer_size": len(service.installer),
                            "installer_sha256": hashlib.sha256(service.installer).hexdigest()}))

    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
