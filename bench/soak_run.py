#!/usr/bin/env python3
# The driver of bench/soak (which builds the programs and starts it inside a
# private D-Bus session with an unlocked keyring). Runs the real agent
# against tpv-sim and virtual printers on loopback, with random faults on the
# server's endpoints and random misbehaviour of the printers, queues tickets
# steadily, kills the agent (SIGKILL) at random moments and starts it again,
# then stops the faults, lets the last agent drain the queue and counts.
#
# Every ticket starts with its own tag ("SOAK-000042"), so that what a
# printer kept can be told apart job by job, whole or cut off.
import argparse
import base64
import json
import os
import random
import re
import signal
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

ENDPOINTS = ["poll", "start", "result", "config", "templates", "settings", "printers"]
FAULT_KINDS = ["error", "delay", "drop", "not_json"]
PRINTER_MODES = ["normal", "normal", "refuse", "stall", "reset", "slow"]
# Everything on one loopback address: the agent reaches the server on port
# 8443 whatever the origin says, and the printers take ports of their own
# so that no test's printer on 9100 ever answers for them.
SIM_PORT = 8443
SIM_ADMIN_PORT = 18470
PRINTER_PORT = 19101
PRINTER_ADMIN_PORT = 19201
CLAIM_TTL_MS = 30000
TAG = re.compile(rb"SOAK-(\d{6})")


def log(message):
    print(message, flush=True)


def request(method, url, body=None, timeout=10):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=timeout) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def wait_for_port(host, port, seconds=10):
    import socket
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with socket.create_connection((host, port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def proc_figures(pid):
    """Resident memory (kB), open file descriptors and threads of a live process."""
    try:
        with open(f"/proc/{pid}/status") as f:
            status = f.read()
        rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
        threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        return {"rss_kb": rss, "fds": fds, "threads": threads}
    except (OSError, AttributeError):
        return None


def ticket(number, printer_id, large):
    """ESC/POS bytes: the tag first (so that a ticket cut off early still names
    its job), some lines, a cut. A large ticket is long enough that a slow or
    stalled printer holds the sender up."""
    lines = [f"SOAK-{number:06d} impresora {printer_id}", "Bar La Placa", "1 x Cafe con leche      1,60",
             "2 x Croissant           3,00", "TOTAL                   4,60"]
    if large:
        lines += [f"linea de relleno {i:05d} " + "x" * 40 for i in range(600)]
    body = "\n".join(lines).encode() + b"\n\n\n"
    return b"\x1b@" + body + b"\x1dV\x00"


class Agent:
    """One run of the agent program, from its start to its kill or stop."""

    def __init__(self, program, number, workdir):
        self.number = number
        self.log_path = os.path.join(workdir, f"agent-run-{number:02d}.log")
        self.logfile = open(self.log_path, "wb")
        self.proc = subprocess.Popen([program, "--report-startup"], stdout=subprocess.PIPE,
                                     stderr=self.logfile, start_new_session=True)
        self.ready = threading.Event()
        self.started_at = time.monotonic()
        self.ready_after = None
        self.first = None
        self.last = None
        self.samples = []
        self.ended = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.logfile.write(line)
            self.logfile.flush()
            if line.strip() == b"startup: ready" and not self.ready.is_set():
                self.ready_after = time.monotonic() - self.started_at
                self.ready.set()

    def alive(self):
        return self.proc.poll() is None

    def settled_sample(self):
        """The run's first figures, taken once it has been ready for 3 s (its
        first poll and status questions done). A run that faults keep from
        getting ready has none."""
        if self.first is None and self.ready.is_set() and time.monotonic() >= self.started_at + self.ready_after + 3:
            self.first = self.sample()

    def sample(self):
        figures = proc_figures(self.proc.pid) if self.alive() else None
        if figures:
            figures["t"] = time.monotonic() - self.started_at
            self.samples.append(figures)
            self.last = figures
        return figures

    def end(self, how):
        if self.alive():
            self.sample()
            self.proc.send_signal(signal.SIGKILL if how == "SIGKILL" else signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                how += " (then SIGKILL)"
        else:
            how = f"exited by itself (code {self.proc.returncode})"
        self.ended = how
        self.logfile.close()


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.sim_host = args.loopback
        self.printers = range(args.printers)
        self.admin = f"http://{self.sim_host}:{SIM_ADMIN_PORT}/admin"
        self.workdir = args.workdir
        self.children = []
        self.agents = []
        self.queued = {}  # tag number -> {"id", "printer", "bytes"}
        self.faults_set = 0
        self.mode_changes = 0
        self.lock = threading.Lock()
        # What the soak did and when, to read next to the agent's log.
        self.events = open(os.path.join(self.workdir, "events.log"), "w")

    # ---- the world around the agent ----
    def start_world(self):
        fixture = json.load(open(os.path.join(self.args.root, "tools/tpv-sim/fixtures/demo.json")))
        fixture["config"]["printers"] = [
            {"id": i + 1, "center_id": 1, "name": f"Soak {i + 1}", "function": "cocina", "host": self.sim_host,
             "port": PRINTER_PORT + i, "width_mm": 80, "columns": 48, "drawer_enabled": False, "cut_enabled": True,
             "profile": "solo_texto", "default_copies": 1, "paused_at": None, "active": True}
            for i in self.printers]
        path = os.path.join(self.workdir, "fixture.json")
        json.dump(fixture, open(path, "w"))
        build = self.args.build
        self.spawn([f"{build}/tools/tpv-sim/tpv-sim", "--host", self.sim_host, "--port", str(SIM_PORT),
                    "--admin-port", str(SIM_ADMIN_PORT), "--fixture", path, "--keep-alive", "30"], "tpv-sim.log")
        for i in self.printers:
            folder = os.path.join(self.workdir, f"printer-{i + 1}")
            os.makedirs(folder, exist_ok=True)
            self.spawn([f"{build}/tools/tpv-sim/virtual-printer", "--host", self.sim_host, "--port",
                        str(PRINTER_PORT + i), "--dir", folder, "--admin-port", str(PRINTER_ADMIN_PORT + i)],
                       f"printer-{i + 1}.log")
        for port in [SIM_PORT, SIM_ADMIN_PORT] + [PRINTER_ADMIN_PORT + i for i in self.printers]:
            if not wait_for_port(self.sim_host, port):
                sys.exit(f"soak: nada escucha en {self.sim_host}:{port}")
        request("POST", f"{self.admin}/settings", {"claim_ttl_ms": CLAIM_TTL_MS})

    def spawn(self, argv, logname):
        out = open(os.path.join(self.workdir, logname), "wb")
        self.children.append(subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT))

    def stop_world(self):
        for child in self.children:
            child.terminate()
        for child in self.children:
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()

    def set_mode(self, index, mode):
        self.events.write(f"{time.strftime('%H:%M:%S')} printer {index + 1} mode {mode}\n")
        self.events.flush()
        request("POST", f"http://{self.sim_host}:{PRINTER_ADMIN_PORT + index}/admin/mode", {"mode": mode})

    # ---- what happens during the soak ----
    def enqueue(self):
        number = len(self.queued) + 1
        printer = self.rng.randint(1, len(self.printers))
        large = self.rng.random() < 0.15
        data = ticket(number, printer, large)
        answer = request("POST", f"{self.admin}/jobs",
                         {"printer_id": printer, "bytes_b64": base64.b64encode(data).decode()})
        with self.lock:
            self.queued[number] = {"id": answer["id"], "printer": printer, "bytes": data}

    def random_fault(self):
        endpoint = self.rng.choice(ENDPOINTS)
        kind = self.rng.choice(FAULT_KINDS)
        fault = {"endpoint": endpoint, "kind": kind, "times": self.rng.randint(1, 5)}
        if kind == "delay":
            # Some beyond the agent's 20-s wait for an answer.
            fault["delay_ms"] = self.rng.choice([300, 1500, 5000, 12000, 25000])
        elif kind in ("error", "not_json"):
            fault["status"] = self.rng.choice([500, 502, 503, 504])
        request("POST", f"{self.admin}/faults", fault)
        self.events.write(f"{time.strftime('%H:%M:%S')} fault {json.dumps(fault)}\n")
        self.events.flush()
        self.faults_set += 1

    def random_printer_mode(self):
        index = self.rng.randrange(len(self.printers))
        self.set_mode(index, self.rng.choice(PRINTER_MODES))
        self.mode_changes += 1

    def start_agent(self):
        agent = Agent(f"{self.args.build}/src/vireo-agent", len(self.agents) + 1, self.workdir)
        self.agents.append(agent)
        return agent

    def run(self):
        args = self.args
        end_at = time.monotonic() + args.minutes * 60
        agent = self.start_agent()
        next_job = time.monotonic()
        next_fault = time.monotonic() + self.rng.uniform(3, 15)
        next_mode = time.monotonic() + self.rng.uniform(5, 30)
        next_kill = time.monotonic() + self.rng.uniform(15, 120)
        next_sample = time.monotonic() + 60
        while time.monotonic() < end_at:
            now = time.monotonic()
            if now >= next_job:
                self.enqueue()
                next_job = now + self.rng.uniform(0.5, 3.5)
            if now >= next_fault:
                self.random_fault()
                next_fault = now + self.rng.uniform(2, 8)
            if now >= next_mode:
                self.random_printer_mode()
                next_mode = now + self.rng.uniform(4, 15)
            agent.settled_sample()
            if now >= next_sample and agent.first is not None:
                agent.sample()
                next_sample = now + 60
            if not agent.alive():
                log(f"soak: la ejecución {agent.number} del agente terminó sola (código {agent.proc.returncode})")
                agent.end("")
                agent = self.start_agent()
            elif not args.no_restarts and now >= next_kill:
                agent.end("SIGKILL")
                time.sleep(self.rng.uniform(0, 3))
                agent = self.start_agent()
                next_kill = time.monotonic() + self.rng.uniform(15, 120)
            time.sleep(0.1)
        return agent

    def drain(self, agent):
        """No more faults, printers behave, no new jobs: the last agent runs
        until every job is finished, or nothing has changed for a while."""
        request("DELETE", f"{self.admin}/faults")
        for index in self.printers:
            self.set_mode(index, "normal")
        quiet_needed = CLAIM_TTL_MS / 1000 + 30
        last_change = time.monotonic()
        last_view = None
        give_up = time.monotonic() + self.args.drain_minutes * 60
        while time.monotonic() < give_up:
            states = [job["state"] for job in request("GET", f"{self.admin}/jobs")]
            files = sum(len(os.listdir(os.path.join(self.workdir, f"printer-{i + 1}")))
                        for i in self.printers)
            view = (tuple(states), files)
            if view != last_view:
                last_view = view
                last_change = time.monotonic()
            if all(s == "finished" for s in states) and time.monotonic() - last_change > 10:
                break
            if time.monotonic() - last_change > quiet_needed:
                break
            if not agent.alive():
                agent.end("")
                agent = self.start_agent()
            agent.settled_sample()
            time.sleep(1)
        return agent

    # ---- counting ----
    def printed(self):
        """tag number -> list of (printer, whole) for each connection that carried it."""
        seen = {}
        for i in self.printers:
            folder = os.path.join(self.workdir, f"printer-{i + 1}")
            for name in sorted(os.listdir(folder)):
                data = open(os.path.join(folder, name), "rb").read()
                for match in TAG.finditer(data):
                    number = int(match.group(1))
                    whole = number in self.queued and data == self.queued[number]["bytes"]
                    seen.setdefault(number, []).append((i + 1, whole, name))
        return seen

    def report(self, agent_final):
        jobs = {job["id"]: job for job in request("GET", f"{self.admin}/jobs")}
        results = request("GET", f"{self.admin}/results")
        starts = request("GET", f"{self.admin}/starts")
        counted = {r["job_id"]: r["body"]["status"] for r in results if r.get("counted")}
        started_ids = {s["job_id"] for s in starts if s.get("accepted")}
        seen = self.printed()
        by_id = {entry["id"]: number for number, entry in self.queued.items()}

        status_count = {"sent": 0, "failed": 0, "uncertain": 0}
        for status in counted.values():
            status_count[status] += 1
        printed_whole = sum(1 for n in seen if any(whole for _, whole, _ in seen[n]))
        printed_partly = sum(1 for n in seen if not any(whole for _, whole, _ in seen[n]))
        doubles = {n: seen[n] for n in seen if len(seen[n]) > 1}
        unreported = []
        for job_id, number in by_id.items():
            began = job_id in started_ids or number in seen or jobs[job_id]["state"] == "started"
            if began and job_id not in counted:
                unreported.append((number, job_id, jobs[job_id]["state"], number in seen))
        left = [job_id for job_id, job in jobs.items() if job["state"] in ("queued", "claimed")]
        # The agent must never print again a job it reported uncertain, nor one it reported sent.
        mismatch_sent_partial = sum(1 for jid, s in counted.items() if s == "sent" and by_id.get(jid) in seen
                                    and not any(w for _, w, _ in seen[by_id[jid]]))
        uncertain_whole = sum(1 for jid, s in counted.items() if s == "uncertain" and by_id.get(jid) in seen
                              and any(w for _, w, _ in seen[by_id[jid]]))
        uncertain_unprinted = sum(1 for jid, s in counted.items() if s == "uncertain" and by_id.get(jid) not in seen)
        failed_printed = sum(1 for jid, s in counted.items() if s == "failed" and by_id.get(jid) in seen)

        log("")
        log(f"seed {self.args.seed}, {self.args.minutes:g} min, "
            f"{'sin reinicios' if self.args.no_restarts else 'con reinicios'}, ficheros en {self.workdir}")
        log(f"faults set on the server: {self.faults_set}; printer mode changes: {self.mode_changes}; "
            f"agent runs: {len(self.agents)} ({sum(1 for a in self.agents if a.ended == 'SIGKILL')} killed)")
        log(f"jobs queued:                      {len(self.queued)}")
        log(f"printed (tag seen on a printer):  {len(seen)}  (whole {printed_whole}, cut off {printed_partly})")
        log(f"reported (counted by tpv-sim):    {len(counted)}  (sent {status_count['sent']}, failed "
            f"{status_count['failed']}, uncertain {status_count['uncertain']})")
        log(f"  sent but cut off on paper:      {mismatch_sent_partial}")
        log(f"  uncertain, printed whole:       {uncertain_whole}")
        log(f"  uncertain, nothing on paper:    {uncertain_unprinted}")
        log(f"  failed but on paper:            {failed_printed}")
        log(f"not handed out by the end:        {len(left)}")
        log(f"double prints:                    {len(doubles)}  (target 0)")
        for number, where in sorted(doubles.items())[:20]:
            log(f"  SOAK-{number:06d} ({self.queued[number]['id']}): " +
                ", ".join(f"printer {p} {name} {'whole' if w else 'cut off'}" for p, w, name in where))
        log(f"started, never reported:          {len(unreported)}  (target 0)")
        for number, job_id, state, on_paper in unreported[:20]:
            log(f"  SOAK-{number:06d} ({job_id}): server state {state}, "
                f"{'on paper' if on_paper else 'nothing on paper'}")
        log("")
        log("| run | ready after (s) | lived (s) | ended by | start RSS MB | end RSS MB | start fds | end fds | "
            "start threads | end threads |")
        log("|----:|----------------:|----------:|----------|------------:|-----------:|----------:|--------:|"
            "--------------:|------------:|")
        def figure(sample, key, scale=1):
            return "-" if sample is None else f"{sample[key] / scale:.1f}" if scale != 1 else str(sample[key])
        for a in self.agents:
            ready = f"{a.ready_after:.1f}" if a.ready_after is not None else "never"
            lived = a.last["t"] if a.last else 0
            log(f"| {a.number} | {ready} | {lived:.0f} | {a.ended} | "
                f"{figure(a.first, 'rss_kb', 1024)} | {figure(a.last, 'rss_kb', 1024)} | "
                f"{figure(a.first, 'fds')} | {figure(a.last, 'fds')} | "
                f"{figure(a.first, 'threads')} | {figure(a.last, 'threads')} |")
        if self.args.no_restarts and agent_final.samples:
            log("")
            log("one life, sampled every minute (min: RSS MB / fds / threads):")
            step = max(1, len(agent_final.samples) // 12)
            picked = agent_final.samples[::step]
            if picked[-1] is not agent_final.samples[-1]:
                picked.append(agent_final.samples[-1])
            log("  " + "  ".join(f"{s['t'] / 60:.0f}: {s['rss_kb'] / 1024:.1f}/{s['fds']}/{s['threads']}"
                                 for s in picked))
        return 1 if doubles or unreported else 0


def main():
    parser = argparse.ArgumentParser(prog="bench/soak")
    parser.add_argument("--minutes", type=float, default=3)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--no-restarts", action="store_true")
    parser.add_argument("--printers", type=int, default=3)
    parser.add_argument("--loopback", default="127.0.0.78",
                        help="the address of tpv-sim and the printers (a free one: tests use others)")
    parser.add_argument("--drain-minutes", type=float, default=6)
    parser.add_argument("--root", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--workdir", required=True)
    args = parser.parse_args()
    if args.seed is None:
        args.seed = int.from_bytes(os.urandom(4), "big")
    log(f"soak: seed {args.seed} (bench/soak --seed {args.seed} repeats the same choices)")

    soak = Soak(args)
    soak.start_world()
    code = 1
    final = None
    try:
        subprocess.run([f"{args.build}/bench/store_credential", f"http://{soak.sim_host}", "demo-agent-token"],
                       check=True)
        final = soak.run()
        final = soak.drain(final)
        final.end("SIGTERM at the end")
        code = soak.report(final)
    finally:
        for agent in soak.agents:
            if agent.alive():
                agent.proc.kill()
        soak.stop_world()
    sys.exit(code)


if __name__ == "__main__":
    main()
