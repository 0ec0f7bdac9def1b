#!/usr/bin/env python3
"""Whole-process time of `tesmo-cli decode FILE` against `ZXingReader -formats QRCode FILE`.

Both report every code of the file. Over the first images of each category of the generated
corpus (manifest.tsv) and of the sample folders qrcode-1 ... qrcode-7, each pair of commands runs
in turn (A B A B ...) after a warm-up; per image the median wall time of each, then per category
and in all the median and 95th percentile of those, their ratios, and how many files each read.
WebP samples, which ZXingReader's loader does not take, are given to both as PNG (ImageMagick,
in a temporary folder).
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def percentile(values, fraction):
    """Nearest rank, as the corpus runner."""
    ordered = sorted(values)
    rank = min(len(ordered), max(1, int(math.ceil(fraction * len(ordered)))))
    return ordered[rank - 1]


def corpus_images(root, per_category):
    picked = {}
    order = []
    with open(os.path.join(root, "manifest.tsv"), encoding="utf-8") as manifest:
        for line in manifest:
            category, path = line.rstrip("\n").split("\t")[:2]
            if category not in picked:
                picked[category] = []
                order.append(category)
            if len(picked[category]) < per_category:
                picked[category].append(os.path.join(root, path))
    return [(c, picked[c]) for c in order]


def sample_images(root, per_category, scratch):
    groups = []
    for folder in range(1, 8):
        directory = os.path.join(root, "qrcode-%d" % folder)
        if not os.path.isdir(directory):
            continue
        names = sorted(n for n in os.listdir(directory) if n.lower().endswith((".png", ".jpg", ".jpeg", ".gif", ".webp")))
        files = []
        for name in names[:per_category]:
            path = os.path.join(directory, name)
            if name.lower().endswith(".webp"):
                png = os.path.join(scratch, "zx%d-%s.png" % (folder, os.path.splitext(name)[0]))
                subprocess.run(["convert", path, png], check=True)
                path = png
            files.append(path)
        groups.append(("zx%d" % folder, files))
    return groups


def run_once(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--corpus", help="generated corpus folder (with manifest.tsv)")
    parser.add_argument("--samples", help="folder holding qrcode-1 ... qrcode-7")
    parser.add_argument("--tesmo", required=True, help="path of tesmo-cli")
    parser.add_argument("--zxing", required=True, help="path of ZXingReader")
    parser.add_argument("--per-category", type=int, default=5, help="images of each category (5)")
    parser.add_argument("--runs", type=int, default=10, help="counted runs of each command per image (10)")
    parser.add_argument("--cpu", type=int, help="run both on this processor")
    args = parser.parse_args()
    if args.cpu is not None:
        # Inherited by the children.
        os.sched_setaffinity(0, {args.cpu})

    scratch = tempfile.mkdtemp(prefix="process_compare.")
    try:
        groups = []
        if args.corpus:
            groups += corpus_images(args.corpus, args.per_category)
        if args.samples:
            groups += sample_images(args.samples, args.per_category, scratch)
        if not groups:
            parser.error("give --corpus, --samples or both")

        print("%-10s %4s | %-24s | %-24s | %-13s | %s" % ("category", "n", "tesmo-cli ms   med    p95",
                                                          "ZXingReader ms med    p95", "ratio med  p95", "read tesmo/zxing"))
        every = {"tesmo": [], "zxing": []}
        reads = {"tesmo": 0, "zxing": 0}
        pair_ratios = []
        for category, files in groups:
            times = {"tesmo": [], "zxing": []}
            read = {"tesmo": 0, "zxing": 0}
            for path in files:
                commands = {"tesmo": [args.tesmo, "decode", path], "zxing": [args.zxing, "-formats", "QRCode", path]}
                runs = {"tesmo": [], "zxing": []}
                for k in range(args.runs + 1):
                    for side in ("tesmo", "zxing"):
                        seconds, result = run_once(commands[side])
                        if k == 0:
                            # The warm-up also tells whether the command found a code.
                            found = result.returncode == 0 if side == "tesmo" else b"Text:" in result.stdout
                            read[side] += 1 if found else 0
                        else:
                            runs[side].append(seconds * 1000)
                for side in runs:
                    times[side].append(statistics.median(runs[side]))
                pair_ratios.append(times["tesmo"][-1] / times["zxing"][-1])
            line = "%-10s %4d |" % (category, len(files))
            for side in ("tesmo", "zxing"):
                line += "          %6.2f %6.2f |" % (statistics.median(times[side]), percentile(times[side], 0.95))
                every[side] += times[side]
                reads[side] += read[side]
            line += "    %5.2f %5.2f | %d/%d" % (statistics.median(times["tesmo"]) / statistics.median(times["zxing"]),
                                                percentile(times["tesmo"], 0.95) / percentile(times["zxing"], 0.95),
                                                read["tesmo"], read["zxing"])
            print(line, flush=True)
        line = "%-10s %4d |" % ("all", len(every["tesmo"]))
        for side in ("tesmo", "zxing"):
            line += "          %6.2f %6.2f |" % (statistics.median(every[side]), percentile(every[side], 0.95))
        line += "    %5.2f %5.2f | %d/%d" % (statistics.median(every["tesmo"]) / statistics.median(every["zxing"]),
                                            percentile(every["tesmo"], 0.95) / percentile(every["zxing"], 0.95),
                                            reads["tesmo"], reads["zxing"])
        print("-" * len(line))
        print(line)
        print("per image: median of %d runs each, the two commands in turn; ratio tesmo/zxing of the medians and of the "
              "95th percentiles; median of the per-image ratios %.2f" % (args.runs, statistics.median(pair_ratios)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
