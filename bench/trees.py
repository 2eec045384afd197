"""Deterministic benchmark trees, made once under a work folder and reused.

Every tree is a pure function of its name and scale: names, sizes, contents
and modification times come from fixed seeds (SHAKE-256 for bytes, SplitMix64
for choices), so two machines build byte-identical trees and a run can be
compared with a later one.

    small    100,000 files of 1-8 KiB in about 2,000 folders, up to 4 deep
    big      one 1 GiB file
    mixed    10,000 files of mixed sizes (1 KiB to 8 MiB, about 550 MiB) in
             200 folders
    million  1,000,000 empty files whose paths below the root are about 40
             bytes, plus an up-to-date copy of it (for the memory figure)
    large    20 files of 20 MiB in one folder (for bench/nas)

A tree lives in WORK/<name>-<count or size>/; a marker file WORK/.<dir>.json
written after the last byte says it is complete. A tree without its marker
(an interrupted generation) is removed and made again.

Used by bench/run; other benchmarks import it too:

    import trees
    src = trees.ensure(work, "small", scale=1.0)    # pathlib.Path of the tree

or from a shell:  python3 bench/trees.py WORK [--scale S] [small big million]
"""

import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys

FORMAT = 1  # bump when the layout of any tree changes

SMALL_FILES = 100_000
SMALL_FOLDERS = 2_000
SMALL_MAX_DEPTH = 4
SMALL_MIN_SIZE = 1024
SMALL_MAX_SIZE = 8192
BIG_SIZE = 1 << 30
MIXED_FILES = 10_000
MIXED_FOLDERS = 200
MILLION_FILES = 1_000_000
MILLION_FANOUT = 100  # 100 top folders x 100 sub-folders x 100 files
LARGE_FILES = 20
LARGE_SIZE = 20 << 20

# A fixed base for modification times (2023-01-01 UTC), spread over a year
# with nanoseconds, so that every tool must carry real sub-second stamps.
MTIME_BASE_NS = 1_672_531_200 * 10**9
MTIME_SPREAD_NS = 365 * 86_400 * 10**9

NAMES = ("small", "big", "mixed", "million", "large")


class SplitMix64:
    """A tiny, version-proof generator (Python's random may change between releases)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


def counts(scale):
    """The sizes of the trees at a scale (1.0 is the real benchmark)."""
    return {
        "small_files": max(10, round(SMALL_FILES * scale)),
        "small_folders": max(2, round(SMALL_FOLDERS * scale)),
        "big_size": max(1 << 20, round(BIG_SIZE * scale)),
        "million_files": max(100, round(MILLION_FILES * scale)),
        "mixed_files": max(20, round(MIXED_FILES * scale)),
        "mixed_folders": max(2, round(MIXED_FOLDERS * scale)),
        "large_files": LARGE_FILES,
        "large_size": max(1 << 20, round(LARGE_SIZE * scale)),
    }


def tree_dir_name(name, scale):
    c = counts(scale)
    if name == "small":
        return f"small-{c['small_files']}"
    if name == "big":
        return f"big-{c['big_size']}"
    if name == "million":
        return f"million-{c['million_files']}"
    if name == "mixed":
        return f"mixed-{c['mixed_files']}"
    if name == "large":
        return f"large-{c['large_files']}x{c['large_size']}"
    raise ValueError(f"unknown tree {name!r}; known: {', '.join(NAMES)}")


def tree_path(work, name, scale=1.0):
    """Where the tree lives, made or not."""
    return pathlib.Path(work) / tree_dir_name(name, scale)


def uptodate_path(work, name, scale=1.0):
    """Where an up-to-date copy of the tree lives (see ensure_uptodate_copy)."""
    return pathlib.Path(work) / (tree_dir_name(name, scale) + "-uptodate")


def _marker(path):
    return path.parent / f".{path.name}.json"


def _is_complete(path, params):
    try:
        return path.is_dir() and json.loads(_marker(path).read_text()) == params
    except (OSError, ValueError):
        return False


def _mark_complete(path, params):
    tmp = _marker(path).with_suffix(".tmp")
    tmp.write_text(json.dumps(params))
    os.replace(tmp, _marker(path))


def invalidate(path):
    """Drops a tree's marker, so that the next ensure makes it again."""
    try:
        _marker(pathlib.Path(path)).unlink()
    except FileNotFoundError:
        pass


def remove_tree(path):
    """Removes a tree and its marker; rm is far faster than shutil.rmtree on big trees."""
    path = pathlib.Path(path)
    invalidate(path)
    if path.exists() or path.is_symlink():
        subprocess.run(["rm", "-rf", "--", str(path)], check=True)


def _mtime(rng):
    return MTIME_BASE_NS + rng.below(MTIME_SPREAD_NS)


def _write_file(path, data, mtime_ns):
    """Writes `data` (bytes, or an iterable of pieces of bytes) to `path`, then its time."""
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        for piece in [data] if isinstance(data, (bytes, bytearray)) else data:
            view = memoryview(piece)
            while view:
                view = view[os.write(fd, view):]
        os.utime(fd, ns=(mtime_ns, mtime_ns))
    finally:
        os.close(fd)


def _shake_pieces(size, seed):
    """`size` bytes in pieces of 1 MiB, piece n the SHAKE-256 output of seed(n)."""
    left, n = size, 0
    while left:
        data = hashlib.shake_256(seed(n)).digest(min(1 << 20, left))
        yield data
        left -= len(data)
        n += 1


def _make_small(path, c):
    rng = SplitMix64(0x5EED0001)
    nfolders = c["small_folders"]
    # A random recursive tree: each new folder hangs below the root or below
    # an earlier folder that is not yet at the maximum depth.
    folders = [("", 0)]  # (relative path, depth)
    open_parents = [0]
    for k in range(nfolders):
        parent_rel, parent_depth = folders[open_parents[rng.below(len(open_parents))]]
        rel = f"{parent_rel}/d{k:04d}" if parent_rel else f"d{k:04d}"
        folders.append((rel, parent_depth + 1))
        if parent_depth + 1 < SMALL_MAX_DEPTH:
            open_parents.append(len(folders) - 1)
    for rel, _ in folders[1:]:
        (path / rel).mkdir(parents=True, exist_ok=True)

    pool_size = 16 << 20
    pool = hashlib.shake_256(b"replivo-bench-small-content").digest(pool_size)
    files = []
    for i in range(c["small_files"]):
        folder = rng.below(len(folders))
        size = rng.between(SMALL_MIN_SIZE, SMALL_MAX_SIZE)
        offset = rng.below(pool_size - size)
        files.append((folder, i, size, offset, _mtime(rng)))
    files.sort()  # written folder by folder, as a real tree grows
    for folder, i, size, offset, mtime_ns in files:
        rel = folders[folder][0]
        name = f"f{i:06d}.dat"
        _write_file(os.path.join(path, rel, name) if rel else os.path.join(path, name),
                    pool[offset:offset + size], mtime_ns)
    for rel, _ in reversed(folders[1:]):
        os.utime(path / rel, ns=(MTIME_BASE_NS, MTIME_BASE_NS))


def _make_big(path, c):
    rng = SplitMix64(0x5EED0002)
    _write_file(path / "big.bin", _shake_pieces(c["big_size"], lambda n: b"replivo-bench-big-%d" % n), _mtime(rng))


def _mixed_size(rng):
    """95% small (1-32 KiB), 4.8% medium (256 KiB-1 MiB), 0.2% large (4-8 MiB):
    about 55 KiB a file on average."""
    roll = rng.below(1000)
    if roll < 950:
        return rng.between(1024, 32 << 10)
    if roll < 998:
        return rng.between(256 << 10, 1 << 20)
    return rng.between(4 << 20, 8 << 20)


def _make_mixed(path, c):
    rng = SplitMix64(0x5EED0004)
    folders = [f"m{k:03d}" if k % 4 == 0 else f"m{k - k % 4:03d}/s{k:03d}" for k in range(c["mixed_folders"])]
    for rel in folders:
        (path / rel).mkdir(parents=True, exist_ok=True)
    pool_size = 16 << 20
    pool = hashlib.shake_256(b"replivo-bench-mixed-content").digest(pool_size)
    for i in range(c["mixed_files"]):
        rel = folders[rng.below(len(folders))]
        size = _mixed_size(rng)
        offset = rng.below(pool_size - min(size, pool_size - 1))
        data = pool[offset:offset + size]
        while len(data) < size:
            data += pool[:size - len(data)]
        _write_file(os.path.join(path, rel, f"x{i:05d}.bin"), data, _mtime(rng))


def _make_large(path, c):
    rng = SplitMix64(0x5EED0005)
    folder = path / "large"
    folder.mkdir()
    for k in range(c["large_files"]):
        pieces = _shake_pieces(c["large_size"], lambda n: b"replivo-bench-large-%d-%d" % (k, n))
        _write_file(folder / f"l{k:02d}.bin", pieces, _mtime(rng))
    os.utime(folder, ns=(MTIME_BASE_NS, MTIME_BASE_NS))


def million_relpath(i, tag):
    """dir-042/sub-017/file-0421733-1a2b3c4d.dat: 41 bytes below the root."""
    top = i // (MILLION_FANOUT * MILLION_FANOUT) % MILLION_FANOUT
    sub = i // MILLION_FANOUT % MILLION_FANOUT
    return f"dir-{top:03d}/sub-{sub:03d}/file-{i:07d}-{tag:08x}.dat"


def _make_million(path, c):
    rng = SplitMix64(0x5EED0003)
    made = set()
    for i in range(c["million_files"]):
        rel = million_relpath(i, rng.next() & 0xFFFFFFFF)
        folder = rel.rsplit("/", 1)[0]
        if folder not in made:
            (path / folder).mkdir(parents=True, exist_ok=True)
            made.add(folder)
        full = os.path.join(path, rel)
        os.mknod(full, 0o644 | 0o100000)  # an empty regular file in one call
        mtime_ns = _mtime(rng)
        os.utime(full, ns=(mtime_ns, mtime_ns))


_MAKERS = {"small": _make_small, "big": _make_big, "mixed": _make_mixed, "million": _make_million,
           "large": _make_large}


def _params(name, scale):
    c = counts(scale)
    keys = {"small": ("small_files", "small_folders"), "big": ("big_size",),
            "mixed": ("mixed_files", "mixed_folders"),
            "million": ("million_files",), "large": ("large_files", "large_size")}[name]
    return {"format": FORMAT, "tree": name, **{k: c[k] for k in keys}}


def ensure(work, name, scale=1.0, log=print):
    """Returns the path of the tree, making it first when it is missing or incomplete."""
    path = tree_path(work, name, scale)
    params = _params(name, scale)
    if _is_complete(path, params):
        return path
    remove_tree(path)
    path.mkdir(parents=True)
    log(f"making tree {path} ...")
    _MAKERS[name](path, counts(scale))
    os.utime(path, ns=(MTIME_BASE_NS, MTIME_BASE_NS))
    _mark_complete(path, params)
    return path


def ensure_uptodate_copy(work, name, scale=1.0, fresh=False, log=print):
    """Returns a copy of the tree made by cp -a (times to the nanosecond), which
    every tool of the benchmark sees as up to date. fresh=True remakes it."""
    src = ensure(work, name, scale, log)
    dst = uptodate_path(work, name, scale)
    params = dict(_params(name, scale), copy_of=src.name)
    if not fresh and _is_complete(dst, params):
        return dst
    remove_tree(dst)
    log(f"making up-to-date copy {dst} ...")
    subprocess.run(["cp", "-a", "--", f"{src}/.", str(dst)], check=True)
    _mark_complete(dst, params)
    return dst


def warm_read(root):
    """Reads every file of a tree once (untimed), so that timed runs start with a warm cache."""
    buf = bytearray(1 << 20)
    files = 0
    for dirpath, _, filenames in os.walk(root):
        for name in filenames:
            with open(os.path.join(dirpath, name), "rb", buffering=0) as f:
                while f.readinto(buf):
                    pass
            files += 1
    return files


def manifest(root):
    """{relative path: (size, whole-second mtime)} of every file below root."""
    out = {}
    root = str(root)
    cut = len(root) + 1
    for dirpath, _, filenames in os.walk(root):
        for name in filenames:
            full = os.path.join(dirpath, name)
            st = os.lstat(full)
            out[full[cut:]] = (st.st_size, st.st_mtime_ns // 10**9)
    return out


def disk_needed(work, names, scale):
    """A rough (bytes, inodes) need of the trees still to make and of the
    destinations the benchmark writes, for a check up front."""
    c = counts(scale)
    small = (c["small_files"] * 6_700 + c["small_folders"] * 4096,
             c["small_files"] + c["small_folders"])
    big = (c["big_size"], 2)
    million = (c["million_files"] * 64 + c["million_files"] // 100 * 4096,
               c["million_files"] + c["million_files"] // 100 + 200)
    # (size of one copy, copies: the source, made only when missing, and the others)
    mixed = (c["mixed_files"] * 57_000, c["mixed_files"] + c["mixed_folders"])
    large = (c["large_files"] * c["large_size"], c["large_files"] + 1)
    plan = {"small": (small, 2), "big": (big, 1), "mixed": (mixed, 1), "million": (million, 0),
            "large": (large, 1)}
    need_bytes = need_inodes = 0
    for name in names:
        (nbytes, ninodes), others = plan[name]
        copies = others + (0 if _is_complete(tree_path(work, name, scale), _params(name, scale)) else 1)
        if name == "million" and not _is_complete(uptodate_path(work, name, scale),
                                                  dict(_params(name, scale),
                                                       copy_of=tree_dir_name(name, scale))):
            copies += 1
        need_bytes += copies * nbytes
        need_inodes += copies * ninodes
    return need_bytes, need_inodes


def check_space(work, names, scale):
    """Raises SystemExit with a clear message when the work folder's file system is too small."""
    need_bytes, need_inodes = disk_needed(work, names, scale)
    st = os.statvfs(work)
    free_bytes, free_inodes = st.f_bavail * st.f_frsize, st.f_favail
    if free_bytes < need_bytes or (st.f_files and free_inodes < need_inodes):
        raise SystemExit(
            f"{work}: needs about {need_bytes / 1e9:.1f} GB and {need_inodes:,} inodes more, "
            f"has {free_bytes / 1e9:.1f} GB and {free_inodes:,} inodes free")


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(description="Make the deterministic benchmark trees.")
    ap.add_argument("work", help="work folder (made when missing)")
    ap.add_argument("trees", nargs="*", metavar="TREE",
                    help=f"which trees ({', '.join(NAMES)}; default all)")
    ap.add_argument("--scale", type=float, default=1.0, help="size factor (default 1)")
    args = ap.parse_intermixed_args(argv)
    args.trees = args.trees or list(NAMES)
    for name in args.trees:
        if name not in NAMES:
            ap.error(f"unknown tree {name!r}; known: {', '.join(NAMES)}")
    work = pathlib.Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    check_space(work, args.trees, args.scale)
    for name in args.trees:
        print(ensure(work, name, args.scale, log=lambda m: print(m, file=sys.stderr)))
        if name == "million":
            print(ensure_uptodate_copy(work, name, args.scale,
                                       log=lambda m: print(m, file=sys.stderr)))


if __name__ == "__main__":
    main(sys.argv[1:])
