#!/usr/bin/env python3
"""A stand-in for the maker's AI relay and both AI providers on a loopback port.

Usage: ai_stub.py <port file>. Writes its port and a line end to the file (a FIFO will do; "-"
for the standard output) once it listens.

  /brinmar-ai.php?register=1   POST: {"sig": 40 hex}
  /brinmar-ai.php?status=1     GET:  an unpaid ship with 42 of 50 requests left
  /brinmar-ai.php?model=<id>   POST: a Gemini-format answer, header X-Brinmar-Left
  /v1/messages                 POST: an Anthropic Messages answer
  /v1beta/models/<id>:generateContent  POST: a Gemini answer
  /ctl   POST {"queue": [{"status": n, "body": text}, ...]}: replies for the next requests
         (any of the above), in order; {"clear": true} forgets the log
  /log   GET: every request so far (method, path, query, headers, body)
"""
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

lock = threading.Lock()
log = []
queue = []

GEMINI = {
    "candidates": [{"content": {"parts": [{"text": "Wind SW force 6."}]}, "finishReason": "STOP"}],
    "usageMetadata": {"promptTokenCount": 120, "candidatesTokenCount": 8},
}
ANTHROPIC = {
    "content": [{"type": "text", "text": "Wind SW force 6."}],
    "usage": {"input_tokens": 120, "output_tokens": 8},
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # headers and body leave at once on a kept-alive connection

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n).decode("utf-8", "replace") if n else ""
        u = urlsplit(self.path)
        if u.path == "/log":
            with lock:
                return self.reply(200, json.dumps(log))
        if u.path == "/ctl":
            cmd = json.loads(body or "{}")
            with lock:
                queue.extend(cmd.get("queue", []))
                if cmd.get("clear"):
                    log.clear()
            return self.reply(200, "{}")
        with lock:
            log.append({"method": method, "path": u.path, "query": u.query,
                        "headers": {k: v for k, v in self.headers.items()}, "body": body})
            scripted = queue.pop(0) if queue else None
        if scripted:
            return self.reply(scripted.get("status", 200), scripted.get("body", ""))
        if u.path.endswith("brinmar-ai.php"):
            if u.query == "register=1":
                return self.reply(200, json.dumps({"sig": "5" * 40}))
            if u.query == "status=1":
                return self.reply(200, json.dumps({"ok": True, "paid": False, "left": 42, "perShip": 50}))
            if u.query.startswith("model="):
                return self.reply(200, json.dumps(GEMINI), [("X-Brinmar-Left", "41")])
        if u.path == "/v1/messages":
            return self.reply(200, json.dumps(ANTHROPIC))
        if u.path.startswith("/v1beta/models/"):
            return self.reply(200, json.dumps(GEMINI))
        return self.reply(404, json.dumps({"error": {"code": 404, "message": "no such path"}}))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    srv = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    line = "%d\n" % srv.server_address[1]
    if sys.argv[1] == "-":
        sys.stdout.write(line)
        sys.stdout.flush()
    else:
        with open(sys.argv[1], "w") as f:
            f.write(line)
    srv.serve_forever()


if __name__ == "__main__":
    main()
