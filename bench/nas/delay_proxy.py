#!/usr/bin/env python3
"""A TCP proxy on the loopback that holds every chunk for a fixed delay each way.

    delay_proxy.py --to PORT [--listen PORT] [--delay-ms D] [--max-seconds S] [--sftp]

Every chunk read from one side is written to the other side D ms after it
arrived, in the order it arrived (per direction), so a round trip through the
proxy takes 2 x D more. TCP_NODELAY is set on both sides: Nagle's algorithm
against delayed acknowledgements would add about 40 ms to a small write that
follows another, which no real link shows.

A chunk's arrival is the kernel's receive time of it (SO_TIMESTAMPNS), so the
time this process takes to wake up counts as part of the delay, not on top of
it. asyncio's timers wake in 1 ms steps (epoll's timeout), so a chunk's writer
sleeps until 1.5 ms before the chunk is due and then spins through the event
loop (one non-blocking poll a turn, so chunks arriving meanwhile are still
read) until it is due. With D = 0 a chunk is written as soon as it is read.

The proxy prints "listening PORT" on stdout once it accepts connections, and
reads commands on stdin, one a line:

    stats   prints one JSON line with the figures since the last "stats" (or
            the start) and starts them afresh
    quit    stops the proxy

It stops at the end of stdin too (so it never outlives the process that
started it), and after --max-seconds in any case.

With --sftp both streams are read as SFTP packets (length, type, request id):
the figures then count the requests by type and add up the time from each
request's arrival from the client to the moment its reply is due to go back
to the client (its arrival from the server plus the delay); over a run's
length that sum gives the requests in flight on average, as the client sees
them.
"""

import argparse
import asyncio
import collections
import json
import socket
import struct
import sys
import time

SPIN_S = 0.0015           # spin the last 1.5 ms before a chunk is due
READ_SIZE = 256 << 10
HIGH_WATER = 16 << 20     # bytes held in one direction before its source is no longer read
LOW_WATER = 4 << 20
LATE_BUCKET_US = 10       # lateness histogram: 10 us steps
LATE_BUCKETS = 2000       # up to 20 ms; later chunks land in the last bucket
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)   # Linux's number
STAMP_SPACE = socket.CMSG_SPACE(16)

SFTP_TYPES = {
    1: "INIT", 3: "OPEN", 4: "CLOSE", 5: "READ", 6: "WRITE", 7: "LSTAT", 8: "FSTAT",
    9: "SETSTAT", 10: "FSETSTAT", 11: "OPENDIR", 12: "READDIR", 13: "REMOVE", 14: "MKDIR",
    15: "RMDIR", 16: "REALPATH", 17: "STAT", 18: "RENAME", 19: "READLINK", 20: "SYMLINK",
    200: "EXTENDED",
}

now = time.perf_counter


def arrival(ancillary):
    """The perf_counter time at which the kernel received the chunk just read
    (now, when the kernel gave no time)."""
    t = now()
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= 16:
            sec, nsec = struct.unpack("qq", data[:16])
            age = time.time() - (sec + nsec * 1e-9)
            if 0 < age < 1:
                t -= age
    return t


class Stats:
    """Figures of every connection since the last snapshot."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.chunks = [0, 0]      # client to server, server to client
        self.bytes = [0, 0]
        self.late = [0] * LATE_BUCKETS
        self.late_max = 0.0
        self.requests = collections.Counter()
        self.replies = 0
        self.request_seconds = 0.0
        self.connections = 0
        self.since = now()

    def note_late(self, seconds):
        seconds = max(0.0, seconds)
        self.late[min(LATE_BUCKETS - 1, int(seconds * 1e6) // LATE_BUCKET_US)] += 1
        self.late_max = max(self.late_max, seconds)

    def _late_quantile(self, q):
        total = sum(self.late)
        if not total:
            return 0
        rank, seen = q * total, 0
        for i, n in enumerate(self.late):
            seen += n
            if seen >= rank:
                return (i + 1) * LATE_BUCKET_US  # upper edge of the bucket, us
        return LATE_BUCKETS * LATE_BUCKET_US

    def snapshot(self):
        out = {
            "seconds": now() - self.since,
            "connections": self.connections,
            "chunks_up": self.chunks[0], "chunks_down": self.chunks[1],
            "bytes_up": self.bytes[0], "bytes_down": self.bytes[1],
            "late_p50_us": self._late_quantile(0.5), "late_p99_us": self._late_quantile(0.99),
            "late_max_us": round(self.late_max * 1e6, 1),
            "requests": dict(self.requests), "replies": self.replies,
            "request_seconds": self.request_seconds,
        }
        self.reset()
        return out


class SftpReader:
    """Reads an SFTP stream incrementally, calling on_packet(type, id, head,
    stamp) for each packet with at most its first 80 bytes (the payload is
    skipped without copying) and the arrival time of the chunk that
    completed that head."""

    HEAD = 80

    def __init__(self, on_packet):
        self.on_packet = on_packet
        self.head = bytearray()
        self.want = 4      # bytes of head to collect before the next step
        self.rest = 0      # bytes of the packet past its head
        self.skip = 0      # bytes of the last packet still to pass over

    def feed(self, data, stamp):
        i, n = 0, len(data)
        while i < n:
            if self.skip:
                k = min(self.skip, n - i)
                self.skip -= k
                i += k
                continue
            k = min(self.want - len(self.head), n - i)
            self.head += data[i:i + k]
            i += k
            if len(self.head) < self.want:
                return
            if len(self.head) == 4 and self.want == 4 and not self.rest:
                total = 4 + struct.unpack(">I", self.head)[0]
                self.want = min(total, self.HEAD)
                self.rest = total - self.want
                if self.want > 4:
                    continue
            head = bytes(self.head)
            self.head.clear()
            self.want = 4
            self.skip, self.rest = self.rest, 0
            if len(head) >= 5:
                ptype = head[4]
                pid = struct.unpack(">I", head[5:9])[0] if len(head) >= 9 and ptype != 1 else None
                self.on_packet(ptype, pid, head, stamp)


class Pipe:
    """One direction of one connection: chunks in arrival order, each written
    `delay` seconds after it arrived."""

    def __init__(self, conn, direction, src, dst):
        self.conn = conn
        self.proxy = conn.proxy
        self.loop = asyncio.get_running_loop()
        self.direction = direction    # 0: client to server, 1: server to client
        self.src = src                # the socket read from
        self.dst = dst                # the socket written to
        self.queue = collections.deque()   # (due, data); data None is the end
        self.held = 0
        self.reading = False
        self.ended = False            # the end is queued
        self.done = False             # the end is passed on
        self.unsent = b""
        self.flushed = asyncio.Event()
        self.flushed.set()
        self.wake = asyncio.Event()
        self.on_data = None           # an observer of the bytes read (SFTP counting)
        self.task = None

    def start(self):
        self.resume()
        self.task = self.loop.create_task(self.pump())

    def resume(self):
        if not self.reading and not self.ended:
            self.reading = True
            self.loop.add_reader(self.src, self.readable)

    def pause(self):
        if self.reading:
            self.reading = False
            self.loop.remove_reader(self.src)

    def readable(self):
        try:
            data, ancillary, _, _ = self.src.recvmsg(READ_SIZE, STAMP_SPACE)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data, ancillary = b"", []
        stamp = arrival(ancillary)
        if not data:
            self.pause()
            self.ended = True
            self.queue.append((stamp + self.proxy.delay, None))
            self.wake.set()
            return
        stats = self.proxy.stats
        stats.chunks[self.direction] += 1
        stats.bytes[self.direction] += len(data)
        if self.on_data:
            self.on_data(data, stamp)
        if self.proxy.delay == 0 and not self.queue and not self.unsent:
            stats.note_late(now() - stamp)
            self.send(data)
            return
        self.queue.append((stamp + self.proxy.delay, data))
        self.held += len(data)
        if self.held > HIGH_WATER:
            self.pause()
        self.wake.set()

    def send(self, data):
        """Writes now what the socket takes; the rest when it can take more."""
        if self.unsent:
            self.unsent += data
            return
        try:
            n = self.dst.send(data)
        except (BlockingIOError, InterruptedError):
            n = 0
        except OSError:
            self.conn.close()
            return
        if n < len(data):
            self.unsent = data[n:]
            self.flushed.clear()
            self.loop.add_writer(self.dst, self.writable)

    def writable(self):
        try:
            n = self.dst.send(self.unsent)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.conn.close()
            return
        self.unsent = self.unsent[n:]
        if not self.unsent:
            self.loop.remove_writer(self.dst)
            self.flushed.set()

    async def pump(self):
        stats = self.proxy.stats
        while True:
            while not self.queue and not self.conn.closed:
                self.wake.clear()
                await self.wake.wait()
            if self.conn.closed:
                return
            due = self.queue[0][0]
            left = due - now()
            if left > SPIN_S:
                await asyncio.sleep(left - SPIN_S)
            while now() < due:
                await asyncio.sleep(0)   # one turn of the loop: reads go on meanwhile
            if not self.flushed.is_set():
                await self.flushed.wait()
            # Everything due by now goes out in one write, in order.
            t = now()
            parts = []
            end = False
            while self.queue and self.queue[0][0] <= t:
                chunk_due, data = self.queue.popleft()
                if data is None:
                    end = True
                    break
                parts.append(data)
                stats.note_late(t - chunk_due)
            if parts:
                blob = b"".join(parts)
                self.held -= len(blob)
                self.send(blob)
                if self.held < LOW_WATER:
                    self.resume()
            if end:
                await self.flushed.wait()
                try:
                    self.dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                self.done = True
                self.conn.pipe_done()
                return


class Connection:
    def __init__(self, proxy, client):
        self.proxy = proxy
        self.client = client
        self.server = None
        self.pipes = []
        self.closed = False
        self.pending = {}   # SFTP request id -> arrival time

    async def open(self):
        loop = asyncio.get_running_loop()
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setblocking(False)
        try:
            await loop.sock_connect(server, ("127.0.0.1", self.proxy.upstream))
        except OSError as e:
            print(f"delay_proxy: cannot reach 127.0.0.1:{self.proxy.upstream}: {e}",
                  file=sys.stderr, flush=True)
            server.close()
            self.close()
            return
        self.server = server
        for sock in (self.client, server):
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self.pipes = [Pipe(self, 0, self.client, server), Pipe(self, 1, server, self.client)]
        if self.proxy.sftp:
            self.pipes[0].on_data = SftpReader(self.request_seen).feed
            self.pipes[1].on_data = SftpReader(self.reply_seen).feed
        self.proxy.stats.connections += 1
        for pipe in self.pipes:
            pipe.start()

    def request_seen(self, ptype, pid, head, stamp):
        stats = self.proxy.stats
        name = SFTP_TYPES.get(ptype, str(ptype))
        if ptype == 200 and len(head) >= 13:
            n = struct.unpack(">I", head[9:13])[0]
            name = head[13:13 + n].decode("ascii", "replace")
        stats.requests[name] += 1
        if pid is not None:
            self.pending[pid] = stamp

    def reply_seen(self, ptype, pid, head, stamp):
        if pid is None or ptype == 2:   # VERSION answers INIT
            return
        start = self.pending.pop(pid, None)
        if start is not None:
            stats = self.proxy.stats
            stats.replies += 1
            # The client has its reply once the proxy has held it too: the
            # request's whole wait is the two delays and the server's time.
            stats.request_seconds += stamp + self.proxy.delay - start

    def pipe_done(self):
        if all(p.done for p in self.pipes):
            self.close()

    def close(self):
        if self.closed:
            return
        self.closed = True
        loop = asyncio.get_running_loop()
        for pipe in self.pipes:
            pipe.pause()
            if pipe.unsent:
                loop.remove_writer(pipe.dst)
            pipe.wake.set()
            pipe.flushed.set()
        for sock in (self.client, self.server):
            if sock is not None:
                sock.close()
        self.proxy.connections.discard(self)


class Proxy:
    def __init__(self, upstream, delay, sftp):
        self.upstream = upstream
        self.delay = delay
        self.sftp = sftp
        self.stats = Stats()
        self.connections = set()

    def accept(self, listener):
        try:
            client, _ = listener.accept()
        except (BlockingIOError, InterruptedError):
            return
        client.setblocking(False)
        conn = Connection(self, client)
        self.connections.add(conn)
        asyncio.get_running_loop().create_task(conn.open())


async def control(proxy, stop):
    """Commands on stdin; its end stops the proxy."""
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            break
        cmd = line.decode(errors="replace").strip()
        if cmd == "stats":
            print(json.dumps(proxy.stats.snapshot()), flush=True)
        elif cmd == "quit":
            break
        elif cmd:
            print(json.dumps({"error": f"unknown command {cmd!r}"}), flush=True)
    stop.set()


async def main_async(args):
    proxy = Proxy(args.to, args.delay_ms / 1000.0, args.sftp)
    loop = asyncio.get_running_loop()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.listen))
    listener.listen(16)
    listener.setblocking(False)
    loop.add_reader(listener, proxy.accept, listener)
    print(f"listening {listener.getsockname()[1]}", flush=True)
    stop = asyncio.Event()
    loop.call_later(args.max_seconds, stop.set)
    ctl = loop.create_task(control(proxy, stop))
    await stop.wait()
    ctl.cancel()
    loop.remove_reader(listener)
    listener.close()
    for conn in list(proxy.connections):
        conn.close()


def main():
    ap = argparse.ArgumentParser(description="Delay every chunk of a TCP stream on the loopback.")
    ap.add_argument("--to", type=int, required=True, help="port on 127.0.0.1 to forward to")
    ap.add_argument("--listen", type=int, default=0,
                    help="port on 127.0.0.1 to listen on (default: any free one)")
    ap.add_argument("--delay-ms", type=float, default=0.0, help="delay each way in ms (default 0)")
    ap.add_argument("--max-seconds", type=float, default=6 * 3600,
                    help="stop after this long in any case (default 6 hours)")
    ap.add_argument("--sftp", action="store_true",
                    help="count SFTP requests and the time each one waits for its reply")
    args = ap.parse_args()
    if args.delay_ms < 0:
        ap.error("--delay-ms must not be negative")
    asyncio.run(main_async(args))


if __name__ == "__main__":
    main()
