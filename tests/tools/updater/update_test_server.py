#!/usr/bin/env python3
"""A small update server for the updater's tests: serves the files of a
folder over https (or plain http), writes each requested path to a log,
answers 404 for anything missing, sends the files under /slow/ in small
pieces with pauses and those under /trickle/ at 640 bytes a second. The port it listens on goes to --port-file."""
import argparse
import http.server
import os
import ssl
import sys
import time
import urllib.parse

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()
root = os.path.realpath(args.root)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *unused):
        pass

    def do_GET(self):
        with open(args.log, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        path = urllib.parse.unquote(self.path)
        slow = path.startswith("/slow/")
        trickle = path.startswith("/trickle/")
        if slow:
            path = path[len("/slow"):]
        if trickle:
            path = path[len("/trickle"):]
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(full, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            if slow:
                for i in range(0, len(data), 1024):
                    self.wfile.write(data[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(0.05)
            elif trickle:
                for i in range(0, len(data), 64):
                    self.wfile.write(data[i:i + 64])
                    self.wfile.flush()
                    time.sleep(0.1)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
temp = args.port_file + ".tmp"
with open(temp, "w", encoding="ascii") as f:
    f.write(str(server.server_address[1]))
os.rename(temp, args.port_file)
sys.stdout.flush()
server.serve_forever()
