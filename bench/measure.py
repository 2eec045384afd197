"""Timing, memory and machine facts for the benchmarks in bench/.

A timed command runs with stdin from /dev/null and stdout and stderr into a
log file (never a terminal, so replivo-update prints no live progress line),
started by posix_spawn; peak memory is measured apart (peak_rss).
"""

import glob
import os
import pathlib
import platform
import re
import shutil
import subprocess
import sys
import time

REPO = pathlib.Path(__file__).resolve().parent.parent


class Run:
    def __init__(self, seconds, exit_code):
        self.seconds = seconds
        self.exit_code = exit_code


def run_timed(cmd, log_path):
    """Runs cmd (a list) and returns a Run; output is appended to log_path."""
    with open(log_path, "ab") as log:
        log.write(("\n$ " + " ".join(cmd) + "\n").encode())
        log.flush()
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_DUP2, log.fileno(), 1),
                   (os.POSIX_SPAWN_DUP2, log.fileno(), 2)]
        start = time.perf_counter()
        pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        seconds = time.perf_counter() - start
    return Run(seconds, os.waitstatus_to_exitcode(status))


def gnu_time():
    """/usr/bin/time when it is GNU time (it has -v), else None."""
    path = "/usr/bin/time"
    if not os.access(path, os.X_OK):
        return None
    probe = subprocess.run([path, "-v", "true"], capture_output=True, text=True)
    return path if "Maximum resident set size" in probe.stderr else None


# Measures from a small process of its own: a child's ru_maxrss also counts
# the memory of the process that spawned it (exec records the old image's
# high-water mark), and the benchmark's Python holds large manifests.
_RSS_HELPER = r"""
import os, sys
out, cmd = sys.argv[1], sys.argv[2:]
pid = os.fork()
if pid == 0:
    try:
        os.execvp(cmd[0], cmd)
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
with open(out, "w") as f:
    f.write(str(usage.ru_maxrss))
code = os.waitstatus_to_exitcode(status)
sys.exit(code if code >= 0 else 128 - code)
"""


def peak_rss(cmd, log_path, work, use_gnu_time=True):
    """Runs cmd once and returns (Run, peak RSS in KiB, how it was measured).

    GNU time's "Maximum resident set size" when /usr/bin/time exists;
    otherwise ru_maxrss of the command as a small Python helper sees it from
    wait4, which carries the helper's own size (about 7 MB) as a floor.
    Either figure covers the processes the command itself waited for.
    """
    report = pathlib.Path(work) / "logs" / "peak-rss.txt"
    time_bin = gnu_time() if use_gnu_time else None
    if time_bin:
        run = run_timed([time_bin, "-v", "-o", str(report), *cmd], log_path)
        text = report.read_text(errors="replace")
        with open(log_path, "a") as log:
            log.write(text)
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        if m:
            return run, int(m.group(1)), "/usr/bin/time -v"
    run = run_timed([sys.executable, "-I", "-S", "-c", _RSS_HELPER, str(report), *cmd], log_path)
    kb = int(report.read_text().strip() or 0)
    return run, kb, "ru_maxrss via wait4 from a small helper (floor about 7 MB)"


def cpu_list(text):
    """The CPU numbers of a taskset list such as "0-7" or "0,1"."""
    cpus = set()
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        lo, _, hi = part.partition("-")
        cpus.update(range(int(lo), int(hi or lo) + 1))
    return sorted(cpus)


def sync():
    os.sync()


def remove(path):
    if os.path.lexists(path):
        subprocess.run(["rm", "-rf", "--", str(path)], check=True)


def _build_info(binary):
    """(build type, sanitizer) from the CMakeCache.txt of the binary's build folder."""
    cache = pathlib.Path(binary).resolve().parent.parent / "CMakeCache.txt"
    try:
        text = cache.read_text(errors="replace")
    except OSError:
        return None, None
    kind = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", text, re.M)
    san = re.search(r"^REPLIVO_SANITIZE:\w+=(.*)$", text, re.M)
    return (kind.group(1).strip() if kind else ""), (san.group(1).strip() if san else "")


def describe_build(binary):
    kind, san = _build_info(binary)
    if kind is None:
        return "build type unknown (no CMakeCache.txt beside bin/)"
    text = f"build type {kind or '(none)'}"
    if san:
        text += f", sanitizer {san}"
    return text


def build_warning(binary):
    kind, san = _build_info(binary)
    if kind is None:
        return None
    if san:
        return f"WARNING: {binary} is a {san}-sanitizer build; figures are meaningless"
    if kind not in ("Release", "RelWithDebInfo", "MinSizeRel"):
        return f"WARNING: {binary} is not an optimised build ({kind or 'no build type'})"
    return None


def find_replivo():
    """The replivo-update to measure: build/bin, then build/release/bin (where
    scripts/run puts it), then any other build folder of the repository,
    optimised unsanitised builds first, newest first."""
    fixed = [REPO / "build" / "bin" / "replivo-update",
             REPO / "build" / "release" / "bin" / "replivo-update"]
    for path in fixed:
        if os.access(path, os.X_OK):
            return path
    found = [pathlib.Path(p) for p in
             glob.glob(str(REPO / "build" / "*" / "bin" / "replivo-update")) +
             glob.glob(str(REPO / "build-*" / "bin" / "replivo-update"))
             if os.access(p, os.X_OK)]
    found.sort(key=lambda p: (build_warning(p) is not None, -p.stat().st_mtime))
    return found[0] if found else None


def first_line(cmd):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=10).stdout
        return out.splitlines()[0].strip() if out else "?"
    except (OSError, subprocess.SubprocessError):
        return "?"


def fs_type(path):
    """The mounted file-system type holding path, from /proc/self/mountinfo."""
    path = os.path.realpath(path)
    best, kind = "", "?"
    try:
        with open("/proc/self/mountinfo") as f:
            for line in f:
                left, right = line.split(" - ", 1)
                mount = left.split()[4].replace("\\040", " ")
                if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) >= len(best):
                    best, kind = mount, right.split()[0]
    except OSError:
        pass
    return kind


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "?"


def mem_total_gb():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) / 1024 / 1024
    except OSError:
        pass
    return 0.0


def load_average():
    return os.getloadavg()


def have(tool):
    return shutil.which(tool) is not None
