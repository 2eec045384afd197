#!/usr/bin/env python3
"""Peak resident memory of replivo-update over 1,000,000 + 1,000,000 files.

Makes (once) a source tree of 1,000,000 empty files with names of about 25
bytes, 1,000 to a folder in 1,000 folders, and an up-to-date copy of it,
then runs `replivo-update SRC DST` over them (nothing to copy: the
inventory of both trees and a pass of looks) and prints its peak resident
memory against the target of 40 MB.

    bench/inventory_memory.py WORK [--files N] [--replivo PATH] [--runs R]

WORK should be on a local disk (not tmpfs); the trees take about 2,000,000
inodes and are kept for later runs (WORK/.inventory-<N>.done marks them
complete); delete WORK when done.
"""

import argparse
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import measure  # noqa: E402

TARGET_MB = 40
PER_FOLDER = 1000


def mb(kib):
    return kib * 1024 / 1e6


def name_of(folder, index):
    # 25 bytes: "report-0123-004567-v2.dat"
    return f"report-{folder:04d}-{index:06d}-v2.dat"


def make_tree(root, files):
    folders = (files + PER_FOLDER - 1) // PER_FOLDER
    made = 0
    for folder in range(folders):
        path = root / f"folder-{folder:04d}"
        path.mkdir(parents=True, exist_ok=True)
        dirfd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for index in range(min(PER_FOLDER, files - made)):
                os.close(os.open(name_of(folder, index), os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=dirfd))
        finally:
            os.close(dirfd)
        made += PER_FOLDER
        if folder % 100 == 99:
            print(f"  {root.name}: {min(made, files):,} files", file=sys.stderr)


def ensure_trees(work, files):
    src = work / f"inventory-{files}-src"
    dst = work / f"inventory-{files}-dst"
    marker = work / f".inventory-{files}.done"
    if marker.exists():
        return src, dst
    for tree in (src, dst):
        measure.remove(tree)
    print(f"making {files:,} + {files:,} files under {work} ...", file=sys.stderr)
    make_tree(src, files)
    # Made after the source, so every copy is newer than its original.
    make_tree(dst, files)
    marker.write_text("complete\n")
    return src, dst


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("work", type=pathlib.Path)
    parser.add_argument("--files", type=int, default=1_000_000)
    parser.add_argument("--replivo", type=pathlib.Path)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    work = args.work.resolve()
    (work / "logs").mkdir(parents=True, exist_ok=True)
    binary = args.replivo or measure.find_replivo()
    if binary is None:
        sys.exit("no replivo-update found; build one (scripts/run) or pass --replivo")
    src, dst = ensure_trees(work, args.files)
    log = work / "logs" / "inventory-memory.log"

    print(f"binary: {binary} ({measure.describe_build(binary)})")
    warning = measure.build_warning(binary)
    if warning:
        print(f"WARNING: {warning}")
    print(f"trees:  {args.files:,} + {args.files:,} files, names of 25 bytes, {PER_FOLDER} to a folder")
    peaks = []
    for _ in range(args.runs):
        run, kib, how = measure.peak_rss([str(binary), str(src), str(dst)], log, work)
        if run.exit_code != 0:
            print(f"PROBLEM: exit code {run.exit_code} (see {log})")
        peaks.append(kib)
        print(f"  run: {run.seconds:.2f} s, peak {mb(kib):.1f} MB")
    peak = max(peaks)
    print(f"peak resident memory: {mb(peak):.1f} MB (most of {len(peaks)} runs; {how}; MB = 10^6 bytes)")
    print(f"target <= {TARGET_MB} MB: {'met' if mb(peak) <= TARGET_MB else 'MISSED'}")


if __name__ == "__main__":
    main()
