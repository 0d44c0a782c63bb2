# A weather service of the tests: point forecasts at the position asked for, a run of 3-hourly
# steps to 240 h from 2026-03-10T00:00Z, and fields covering the box asked for (little-endian
# int16 planes, X-Grid header). GET /ctl?nj=N&short=1&status=S changes the replies that follow;
# every other query is appended to the log file given as the first argument. The port is
# printed on the first line.
import http.server
import json
import struct
import sys
import urllib.parse

T0 = 1773100800000
VALUES = {"u": 5, "v": 0, "gust": 8, "hs": 1.5, "cu": 0.5, "cv": 0, "swh": 1, "swd": 90}
state = {"nj": None, "short": False, "status": 200}


class H(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        u = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(u.query))
        if u.path == "/ctl":
            state["nj"] = int(q["nj"]) if "nj" in q else None
            state["short"] = q.get("short") == "1"
            state["status"] = int(q.get("status", "200"))
            return self.reply(200, b"ok")
        with open(sys.argv[1], "a") as f:
            f.write(u.path + " " + u.query + "\n")
        if state["status"] != 200:
            return self.reply(state["status"])
        if u.path == "/api/wx/run":
            body = {"run": "fake-run", "t0": T0, "steps": list(range(0, 241, 3))}
            return self.reply(200, json.dumps(body).encode(), [("Content-Type", "application/json")])
        if u.path == "/api/wx/point":
            t = [T0 + h * 3600000 for h in range(0, 121, 3)]
            body = {"run": "fake-run", "t": t, "lat": float(q["lat"]), "lon": float(q["lon"]),
                    "v": {"u": [5] * len(t), "v": [0] * len(t), "hs": [1.5] * len(t)}}
            return self.reply(200, json.dumps(body).encode(), [("Content-Type", "application/json")])
        if u.path == "/api/wx/field":
            names = q["n"].split(",")
            d = 0.5 * int(q["k"])
            n0, s0, w0, e0 = (float(q[k]) for k in ("n0", "s0", "w0", "e0"))
            nj = state["nj"] if state["nj"] is not None else int((n0 - s0) // d) + 1
            ni = int((e0 - w0) // d) + 1
            body = b"".join(struct.pack("<h", round(VALUES.get(n, 0) * 100)) * (max(nj, 0) * ni)
                            for n in names)
            if state["short"]:
                body = body[:-1]
            hdr = {"la1": n0, "lo1": w0, "d": d, "nj": nj, "ni": ni, "names": names,
                   "scale": [100] * len(names), "missing": -32768, "t": 0, "run": "fake-run"}
            return self.reply(200, body, [("X-Grid", json.dumps(hdr)),
                                          ("Content-Type", "application/octet-stream")])
        self.reply(404)

    def log_message(self, *a):
        pass


s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
