"""An emulated network share on the loopback, for bench/nas/run.

    sshfs -f -o directport=P1 127.0.0.1:SRV MNT
        -> delay_proxy.py (listens on P1, holds each chunk D ms each way)
        -> socat TCP-LISTEN:P2,bind=127.0.0.1,reuseaddr,fork,nodelay EXEC:sftp-server

Nothing listens beyond 127.0.0.1. Every process started here runs in a
session of its own and gets SIGTERM when this process dies (PR_SET_PDEATHSIG);
the proxy also stops at the end of its stdin. Share.close() unmounts and ends
them all, and is safe to call more than once and from a signal's unwinding.
"""

import ctypes
import json
import os
import pathlib
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
SFTP_SERVER = "/usr/lib/openssh/sftp-server"

# What the share needs: (program or file, Debian package).
NEEDS = (("sshfs", "sshfs"), ("socat", "socat"), (SFTP_SERVER, "openssh-sftp-server"),
         ("fusermount3", "fuse3"), ("rsync", "rsync"))


def missing():
    """The Debian packages of what is missing, and a word on /dev/fuse."""
    pkgs = [pkg for prog, pkg in NEEDS
            if not (os.access(prog, os.X_OK) if prog.startswith("/") else shutil.which(prog))]
    notes = []
    if not os.path.exists("/dev/fuse"):
        notes.append("/dev/fuse is missing (a container needs --device /dev/fuse)")
    return pkgs, notes


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child between fork and exec.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """True when something listens on 127.0.0.1:port (from /proc/net/tcp)."""
    want = f"0100007F:{port:04X}"
    try:
        with open("/proc/net/tcp") as f:
            next(f)
            for line in f:
                cols = line.split()
                if cols[1] == want and cols[3] == "0A":
                    return True
    except OSError:
        pass
    return False


def mounted(path):
    path = os.path.realpath(path)
    try:
        with open("/proc/self/mountinfo") as f:
            return any(line.split()[4].replace("\\040", " ") == path for line in f)
    except OSError:
        return False


def unmount(path, log=None):
    """Unmounts a FUSE mount (lazily when it is busy or its server is gone)."""
    for args in (["-u"], ["-uz"]):
        if not mounted(path):
            return True
        r = subprocess.run(["fusermount3", *args, str(path)], capture_output=True, text=True,
                           timeout=60)
        if r.returncode and log:
            log(f"fusermount3 {' '.join(args)} {path}: {r.stderr.strip()}")
    return not mounted(path)


def _stop(proc, grace=5.0):
    """Ends a child started in a session of its own, with all of that session."""
    if proc is None or proc.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            pass


def build_fuse_threads(work):
    """Builds fuse_threads.c (sshfs's FUSE thread limit) into WORK; returns the library."""
    src = HERE / "fuse_threads.c"
    lib = pathlib.Path(work) / "fuse_threads.so"
    if not lib.exists() or lib.stat().st_mtime < src.stat().st_mtime:
        cc = shutil.which("cc") or shutil.which("gcc")
        if cc is None:
            raise RuntimeError("--fuse-threads needs a C compiler (apt-get install gcc)")
        subprocess.run([cc, "-shared", "-fPIC", "-O2", "-o", str(lib), str(src), "-ldl"],
                       check=True)
    return lib


class Share:
    def __init__(self, work, log_path, log=print, sshfs_options=(), fuse_threads=None):
        self.work = pathlib.Path(work)
        self.srv = self.work / "srv"        # the share's folder, as the server sees it
        self.mnt = self.work / "mnt"        # its mount point
        self.log_path = log_path
        self.log = log
        self.sshfs_options = list(sshfs_options)
        self.fuse_threads = fuse_threads
        self._preload = build_fuse_threads(self.work) if fuse_threads else None
        self.socat = self.proxy = self.sshfs = None
        self.socat_port = None
        self.proxy_port = None
        self.delay_ms = None
        self._logf = open(log_path, "ab")
        self.srv.mkdir(parents=True, exist_ok=True)
        self.mnt.mkdir(parents=True, exist_ok=True)
        if mounted(self.mnt):   # left by a run that was killed outright
            unmount(self.mnt, log)
        self.start_server()

    def _popen(self, argv, **kw):
        self._logf.write(("\n$ " + " ".join(argv) + "\n").encode())
        self._logf.flush()
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("stdout", self._logf)
        return subprocess.Popen(argv, stderr=self._logf, start_new_session=True,
                                preexec_fn=_die_with_parent, **kw)

    def start_server(self):
        for _ in range(5):
            port = free_port()
            self.socat = self._popen(
                ["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork,nodelay",
                 f"EXEC:{SFTP_SERVER}"])
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and self.socat.poll() is None:
                if listening(port):
                    self.socat_port = port
                    return
                time.sleep(0.02)
            _stop(self.socat)   # the port was taken meanwhile: try another
        raise RuntimeError(f"socat did not start listening (see {self.log_path})")

    def start_proxy(self, delay_ms):
        """Starts the proxy with this delay each way (ending any earlier one)."""
        self.stop_proxy()
        self.proxy = self._popen(
            [sys.executable, str(HERE / "delay_proxy.py"), "--to", str(self.socat_port),
             "--delay-ms", str(delay_ms), "--sftp", "--max-seconds", str(12 * 3600)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self._proxy_line(10)
        if not line.startswith("listening "):
            raise RuntimeError(f"the proxy did not start: {line!r} (see {self.log_path})")
        self.proxy_port = int(line.split()[1])
        self.delay_ms = delay_ms

    def _proxy_line(self, timeout):
        ready, _, _ = select.select([self.proxy.stdout], [], [], timeout)
        if not ready:
            raise RuntimeError(f"no answer from the proxy in {timeout} s")
        return self.proxy.stdout.readline().decode(errors="replace").strip()

    def proxy_stats(self):
        """The proxy's figures since the last call (and it starts them afresh)."""
        self.proxy.stdin.write(b"stats\n")
        self.proxy.stdin.flush()
        return json.loads(self._proxy_line(30))

    def stop_proxy(self):
        if self.proxy is not None:
            try:
                self.proxy.stdin.close()
            except OSError:
                pass
            _stop(self.proxy)
            self.proxy = None

    def mount(self, direct=False):
        """Mounts the share through the proxy (direct: straight to socat)."""
        self.unmount()
        port = self.socat_port if direct else self.proxy_port
        argv = ["sshfs", "-f", "-o", f"directport={port}", *self.sshfs_options,
                f"127.0.0.1:{self.srv}", str(self.mnt)]
        env = None
        if self._preload:
            env = dict(os.environ, LD_PRELOAD=str(self._preload),
                       REPLIVO_BENCH_FUSE_THREADS=str(self.fuse_threads))
            log_size = self.log_path.stat().st_size
        self.sshfs = self._popen(argv, env=env)
        deadline = time.monotonic() + 30
        while not mounted(self.mnt):
            if self.sshfs.poll() is not None:
                raise RuntimeError(f"sshfs exited {self.sshfs.returncode} (see {self.log_path})")
            if time.monotonic() > deadline:
                raise RuntimeError(f"sshfs did not mount {self.mnt} in 30 s")
            time.sleep(0.01)
        os.stat(self.mnt)   # the mount answers
        if self._preload:
            self._wait_for_fuse_threads(log_size, deadline)

    def _wait_for_fuse_threads(self, log_size, deadline):
        """The preload reports in the log when sshfs's loop takes its limit."""
        while True:
            with open(self.log_path, "rb") as f:
                f.seek(log_size)
                if b"fuse_threads.so: FUSE loop of at most" in f.read():
                    return
            if time.monotonic() > deadline:
                raise RuntimeError("sshfs did not take the FUSE thread limit of "
                                   f"fuse_threads.so (see {self.log_path})")
            time.sleep(0.01)

    def unmount(self):
        if self.sshfs is not None or mounted(self.mnt):
            unmount(self.mnt, self.log)
        if self.sshfs is not None:
            try:
                self.sshfs.wait(timeout=30)
            except subprocess.TimeoutExpired:
                _stop(self.sshfs)
            self.sshfs = None

    def probe(self, count=200, warmup=20):
        """Seconds of a stat of a missing name through the mount: (median, p10, p90).
        Each name is new, so no cache answers it."""
        base = f".nas-probe-{os.getpid()}-{time.monotonic_ns()}-"
        times = []
        for i in range(warmup + count):
            path = os.path.join(self.mnt, f"{base}{i}")
            t = time.perf_counter()
            try:
                os.stat(path)
            except FileNotFoundError:
                pass
            else:
                raise RuntimeError(f"{path} exists")
            if i >= warmup:
                times.append(time.perf_counter() - t)
        q = statistics.quantiles(times, n=10)
        return statistics.median(times), q[0], q[-1]

    def close(self):
        try:
            self.unmount()
        finally:
            self.stop_proxy()
            _stop(self.socat)
            self.socat = None
            if not self._logf.closed:
                self._logf.close()
