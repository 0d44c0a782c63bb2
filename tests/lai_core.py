#!/usr/bin/env python3
"""A stand-in for the local inference server in tests: the same command line and HTTP routes.

It takes exactly the engine's arguments for a chat ("a") or embeddings ("b") server and writes
them, with its process id, to $LAI_CORE_DIR/<kind>.json. /health answers 503 once, then 200
($LAI_CORE_HANG: always 503; $LAI_CORE_EXIT: the process exits at once). /v1/ routes need the
run's key as a bearer token. Each embeddings request is appended to emb.log. Embeddings are unit vectors of hashed trigrams; an input holding
"#novec" leaves out the last vector. The chat streams $LAI_CORE_ANSWER (or a fixed answer) in
"data: " chunks with comment and blank lines and "[DONE]"; a question holding "#nodone" leaves
out "[DONE]", "#break" breaks the stream, "#500" answers 500, "#hang" stops after one chunk.
"""

import hashlib
import json
import math
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

A_ARGS = ["-c", "6144", "--jinja", "--temp", "0.2"]
B_ARGS = ["--embedding", "--pooling", "last", "-c", "2048", "-b", "2048", "-ub", "2048"]
DIM = 64


def parse(argv):
    """(kind, port, threads, key) of an exact command line, else None."""
    if len(argv) < 2 or argv[0] != "-m":
        return None
    kind = {"bxx-a.bin": "a", "bxx-b.bin": "b"}.get(os.path.basename(argv[1]))
    if kind is None:
        return None
    own = B_ARGS if kind == "b" else A_ARGS
    rest = argv[2:]
    if rest[: len(own)] != own:
        return None
    rest = rest[len(own):]
    if len(rest) != 12 or rest[0:3] != ["--host", "127.0.0.1", "--port"] or rest[4] != "-t":
        return None
    if rest[6:11] != ["--no-webui", "-np", "1", "--log-disable", "--api-key"]:
        return None
    if not rest[3].isdigit() or not rest[5].isdigit() or len(rest[11]) < 32:
        return None
    return kind, int(rest[3]), int(rest[5]), rest[11]


def vector(text):
    v = [0.0] * DIM
    t = text.lower()
    for i in range(max(1, len(t) - 2)):
        h = hashlib.sha256(t[i:i + 3].encode()).digest()
        v[h[0] % DIM] += 1.0 if h[1] & 1 else -1.0
    n = math.sqrt(sum(x * x for x in v)) or 1.0
    return [x / n for x in v]


def main():
    args = sys.argv[1:]
    got = parse(args)
    if got is None:
        sys.stderr.write("lai_core: unexpected arguments: %r\n" % (args,))
        sys.exit(2)
    kind, port, threads, key = got
    out = os.environ.get("LAI_CORE_DIR", "")
    if out:
        with open(os.path.join(out, kind + ".json"), "w") as f:
            json.dump({"pid": os.getpid(), "args": args}, f)
    if os.environ.get("LAI_CORE_EXIT"):
        sys.exit(1)
    state = {"health": 0}

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def reply(self, status, body):
            data = json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            if self.path != "/health":
                return self.reply(404, {"error": "not found"})
            state["health"] += 1
            if os.environ.get("LAI_CORE_HANG") or state["health"] == 1:
                return self.reply(503, {"status": "loading model"})
            return self.reply(200, {"status": "ok"})

        def chunk(self, text):
            data = text.encode()
            self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            self.wfile.flush()

        def do_POST(self):
            n = int(self.headers.get("Content-Length", "0"))
            body = json.loads(self.rfile.read(n) or b"{}")
            if self.headers.get("Authorization") != "Bearer " + key:
                return self.reply(401, {"error": "unauthorized"})
            if self.path == "/v1/embeddings" and kind == "b":
                texts = body.get("input", [])
                if out:
                    with open(os.path.join(out, "emb.log"), "a") as f:
                        f.write(json.dumps(body) + "\n")
                data = [{"index": i, "embedding": vector(t)} for i, t in enumerate(texts)]
                if any("#novec" in t for t in texts):
                    data = data[:-1]
                return self.reply(200, {"data": data, "model": body.get("model")})
            if self.path != "/v1/chat/completions" or kind != "a":
                return self.reply(404, {"error": "not found"})
            if out:
                with open(os.path.join(out, "chat.json"), "w") as f:
                    json.dump(body, f)
            q = body["messages"][-1]["content"]
            if "#500" in q:
                return self.reply(500, {"error": "model failed"})
            answer = os.environ.get("LAI_CORE_ANSWER", "<think>\nweighing it\n</think>The limit is 15 ppm [1].")
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.chunk(": keep-alive\n\n")
            pieces = [answer[i:i + 7] for i in range(0, len(answer), 7)]
            for i, p in enumerate(pieces):
                self.chunk("data: " + json.dumps({"choices": [{"delta": {"content": p}}]}) + "\n\n")
                if "#hang" in q:
                    while True:
                        time.sleep(1)
                if "#break" in q and i == 1:
                    self.wfile.flush()
                    self.connection.shutdown(2)
                    return
            self.chunk("data: {\"choices\": []}\n\n")
            if "#nodone" not in q:
                self.chunk("data: [DONE]\n\n")
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

    srv = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    srv.daemon_threads = True
    srv.serve_forever()


if __name__ == "__main__":
    main()
