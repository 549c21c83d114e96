#!/usr/bin/env python3
"""Keeps what a failed CI run left in its clone before the clone is removed.

.ci/time runs the CI in a fresh clone and removes the clone at the end. When
the run failed, this copies into a folder of its own the CI's output, each
build folder's CTest logs (Testing/Temporary/LastTest*.log and
LastTestsFailed*.log) and test reports (test-results/*.xml), and writes
failed.txt there: every program that failed, with the build folder it ran in
and the last lines of its output (of each attempt, where the test command ran
it twice). A run that failed before any program did (a build error) gets the
last lines of the CI's output instead. Prints failed.txt and where it all is.
Python 3 standard library only.
"""

import argparse
import glob
import os
import re
import shutil
import sys

# A program's part of LastTest.log: from "N/M Testing: name" to "<end of
# output>", then "Test Passed." or "Test Failed." a few lines on.
START_RE = re.compile(r"^\d+/\d+ Testing: (\S+)$")
FAILED_LINE_RE = re.compile(r"^\d+:(\S+)$")


def build_folders(clone):
    """The clone's build folders that ran CTest, by name."""
    found = []
    for entry in sorted(os.listdir(clone)):
        if os.path.isdir(os.path.join(clone, entry, "Testing", "Temporary")):
            found.append(entry)
    return found


def failed_programs(folder):
    """Names in the folder's LastTestsFailed*.log files, in their order."""
    names = []
    for path in sorted(glob.glob(os.path.join(folder, "Testing", "Temporary", "LastTestsFailed*.log"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = FAILED_LINE_RE.match(line.strip())
                if m and m.group(1) not in names:
                    names.append(m.group(1))
    return names


def outputs(folder):
    """{name: [(output lines, passed)]} of every program's part of the LastTest*.log files."""
    parts = {}
    for path in sorted(glob.glob(os.path.join(folder, "Testing", "Temporary", "LastTest*.log"))):
        if os.path.basename(path).startswith("LastTestsFailed"):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        i = 0
        while i < len(lines):
            m = START_RE.match(lines[i])
            if not m:
                i += 1
                continue
            name = m.group(1)
            while i < len(lines) and lines[i] != "Output:":
                i += 1
            i += 2  # "Output:" and its rule
            body = []
            while i < len(lines) and lines[i] != "<end of output>":
                body.append(lines[i])
                i += 1
            verdict = lines[i:i + 5]
            parts.setdefault(name, []).append((body, "Test Passed." in verdict))
    return parts


def keep(clone, log, dest, last_lines):
    """Copies the logs and reports into dest and writes dest/failed.txt; returns its text."""
    os.makedirs(dest, exist_ok=True)
    if os.path.isfile(log):
        shutil.copy2(log, os.path.join(dest, os.path.basename(log)))
    report = []
    for name in build_folders(clone):
        folder = os.path.join(clone, name)
        for path in glob.glob(os.path.join(folder, "Testing", "Temporary", "Last*.log")):
            os.makedirs(os.path.join(dest, name), exist_ok=True)
            shutil.copy2(path, os.path.join(dest, name, os.path.basename(path)))
        results = os.path.join(folder, "test-results")
        if os.path.isdir(results):
            shutil.copytree(results, os.path.join(dest, name, "test-results"), dirs_exist_ok=True)
        parts = outputs(folder)
        for program in failed_programs(folder):
            report.append(f"== {program} (in {name}) failed")
            attempts = [body for body, passed in parts.get(program, []) if not passed]
            if not attempts:
                report.append("   (no output in the CTest log)")
            for n, body in enumerate(attempts, 1):
                if len(attempts) > 1:
                    report.append(f"-- attempt {n}")
                report.extend(body[-last_lines:])
    if not report:
        report.append("No test program failed; the last lines of the CI's output:")
        if os.path.isfile(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                report.extend(f.read().splitlines()[-last_lines:])
    text = "\n".join(report) + "\n"
    with open(os.path.join(dest, "failed.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clone", required=True, help="the CI's clone")
    parser.add_argument("--log", required=True, help="the CI's output")
    parser.add_argument("--dest", required=True, help="the folder to keep it all in")
    parser.add_argument("--lines", type=int, default=40, help="last lines of each failed program's output")
    args = parser.parse_args()
    text = keep(args.clone, args.log, args.dest, max(1, args.lines))
    sys.stdout.write(text)
    print(f"The failed run's output is kept in {args.dest} (failed.txt, the CI output, each build folder's "
          "CTest logs and test-results)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
