"""Whole-process benchmark of mouserec's stream path at 8,000 Hz: a pipe fed
in real time with 8,000 reports a second for 4 s (32,000 reports of
REL_X, REL_Y and SYN_REPORT, as the kernel writes them), and the same
reports as a dump read at once. Gives the reports fed and recorded and the
CPU time (user + system, from the kernel's accounting of the process) per
report, beside `cat` reading the same pipe into /dev/null as the cost of
the reads alone.

    python3 bench/record_process.py [--build build/bench] [--runs 5] [--merge] [--no-reports]

--merge records with --merge, as an 8,000 Hz mouse is recorded;
--no-reports leaves out the reports file that mouserec writes beside the log.
"""

import argparse
import os
import statistics
import struct
import subprocess
import tempfile
import threading
import time

REPORTS = 32000
RATE = 8000


def report_bytes(i):
    t = 900_000_000 + i * 1_000_000 // RATE
    event = lambda type_, code, value: struct.pack("<qqHHi", t // 1_000_000, t % 1_000_000,
                                                  type_, code, value)
    return event(2, 0, 1 + i % 3) + event(2, 1, -1 - i % 5) + event(0, 0, 0)


def feed_in_real_time(write_end, chunks, per_chunk):
    begin = time.monotonic()
    for n, chunk in enumerate(chunks):
        os.write(write_end, chunk)
        delay = begin + (n + 1) * per_chunk / RATE - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    os.close(write_end)


def cpu_seconds(command, cwd, paced_chunks=None, per_chunk=0):
    """Runs command, feeding its standard input in real time when
    paced_chunks is given; returns its user + system CPU seconds and its
    standard output."""
    read_end, write_end = os.pipe() if paced_chunks is not None else (None, None)
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen(command, cwd=cwd, stdin=read_end, stdout=out,
                                   stderr=subprocess.DEVNULL)
        writer = None
        if paced_chunks is not None:
            os.close(read_end)
            writer = threading.Thread(target=feed_in_real_time,
                                      args=(write_end, paced_chunks, per_chunk))
            writer.start()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        if writer:
            writer.join()
        out.seek(0)
        text = out.read().decode()
    if process.returncode != 0:
        raise RuntimeError("%s failed with %d" % (command[0], process.returncode))
    return usage.ru_utime + usage.ru_stime, text


def field(summary, label):
    for line in summary.splitlines():
        if line.startswith(label + ":"):
            return line[len(label) + 1:].strip()
    return "?"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--merge", action="store_true")
    parser.add_argument("--no-reports", action="store_true")
    args = parser.parse_args()
    # Beside mousewav at the top of the build folder.
    recorder = os.path.join(os.path.abspath(args.build), "mouserec")
    options = (["--merge"] if args.merge else []) + (["--no-reports"] if args.no_reports else [])
    data = [report_bytes(i) for i in range(REPORTS)]
    per_chunk = 8  # a write a millisecond, as a USB host controller completes them
    chunks = [b"".join(data[i:i + per_chunk]) for i in range(0, REPORTS, per_chunk)]

    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "in.dump")
        with open(dump, "wb") as f:
            f.write(b"".join(data))
        paced, baseline, whole = [], [], []
        summary = ""
        for _ in range(args.runs):
            seconds, summary = cpu_seconds([recorder, "--device", "/dev/stdin", "--force", *options],
                                           folder, chunks, per_chunk)
            paced.append(seconds)
            baseline.append(cpu_seconds(["sh", "-c", "exec cat > /dev/null"], folder,
                                        chunks, per_chunk)[0])
            whole.append(cpu_seconds([recorder, "--device", dump, "--force", *options], folder)[0])
        recorded = field(summary, "records written")

    per_report = lambda seconds: statistics.median(seconds) / REPORTS * 1e9
    print("%d reports fed at %d a second (%d s), in writes of %d, options %s; records written: %s; "
          "stopped: %s; reports file: %s"
          % (REPORTS, RATE, REPORTS // RATE, per_chunk, " ".join(options) or "none", recorded,
             field(summary, "stopped"), field(summary, "reports file")))
    print("median of %d runs, CPU time (user + system) per report:" % args.runs)
    print("  mouserec on the paced pipe:      %7.0f ns" % per_report(paced))
    print("  cat on the same pipe, baseline:  %7.0f ns" % per_report(baseline))
    print("  mouserec on the dump at once:    %7.0f ns" % per_report(whole))
    print("  mouserec's CPU share of one core while recording at 8,000 Hz: %.2f %%"
          % (statistics.median(paced) / (REPORTS / RATE) * 100))


if __name__ == "__main__":
    main()
