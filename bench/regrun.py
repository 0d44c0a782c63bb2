"""Starting and stopping the program for the register benches (registers_years.sh,
registers_memory.sh): a real start on a data folder, its address and token, its resident memory."""
import http.client, json, os, signal, subprocess, sys, time


def start(bin, data, args, err=subprocess.DEVNULL):
    """Starts `bin` on `data` and waits for its first answered ping: (process, instance.json)."""
    try:
        os.remove(os.path.join(data, "instance.json"))
    except FileNotFoundError:
        pass
    p = subprocess.Popen([bin, "-nobrowser", "-data", data] + args,
                         stdout=subprocess.DEVNULL, stderr=err)
    end = time.time() + 120
    while time.time() < end:
        try:
            d = json.load(open(os.path.join(data, "instance.json")))
            c = http.client.HTTPConnection("127.0.0.1", d["port"], timeout=30)
            c.request("GET", "/api/ping", headers=hdr(d))
            if c.getresponse().status == 200:
                return p, d
        except Exception:
            time.sleep(0.05)
    p.kill()
    sys.exit(f"{bin} did not start on {data}")


def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(30)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def hdr(d):
    return {"X-BQX": d["token"], "Host": f"127.0.0.1:{d['port']}"}


def rss_mib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0
