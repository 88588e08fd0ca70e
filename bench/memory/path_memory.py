#!/usr/bin/env python3
"""Resident memory of `zintra --headless` over a learner's path and over round trips.

Starts a fresh `zintra-server` (port 0, its own database) and plays a script in zintra with a
fresh data folder: the introduction, the sign-in, the level, the course, theme and lesson
lists, the first lesson's details, video and first training, then ROUNDS round trips between
the lesson list and that lesson's trainings (the lesson, "Начать урок", "Тренироваться", back
to the video, back to the list). zintra logs each script step as it starts it; at the first
step of every round the script reads the app's VmRSS from /proc, and at its last step VmHWM.

    bench/memory/path_memory.py [--build build/release] [--rounds 100] [--device phone] [--series]

Prints the peak over the path (VmHWM at the end of the first round trip), the peak over the
whole run, and VmRSS on the lesson list after the first and after the last round trip.
Linux only (it reads /proc).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ENTRY = '''wait "Как заниматься?"
tap "Начать заниматься"
wait 1
tap "Вход"
wait 1
tap "E-mail"
type "demo@example.com"
tap "Пароль"
type "demo"
tap "Войти"
wait "Начинающий"
tap "Начинающий"
wait 1
tap "Начать заниматься"
wait "Знакомство"
tap "Знакомство"
'''

ROUND = '''wait "Привет и пока"
wait 1
tap "Привет и пока"
wait "Начать урок"
tap "Начать урок"
wait "Тренироваться"
wait 2
tap "Тренироваться"
wait "Вопрос 1 из 6"
wait 1
back
wait 1
back
'''

END = 'wait "Привет и пока"\nwait 1\n'


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for {pid}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--device", default="phone")
    parser.add_argument("--series", action="store_true",
                        help="also print VmRSS on the lesson list after every round trip")
    args = parser.parse_args()

    app = os.path.join(args.build, "apps/desktop/zintra")
    server_bin = os.path.join(args.build, "server/zintra-server")
    with tempfile.TemporaryDirectory() as folder:
        server = subprocess.Popen(
            [server_bin, "--port", "0", "--db", os.path.join(folder, "server.sqlite")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            ready = server.stdout.readline().strip()
            if not ready.startswith("listening on "):
                sys.exit(f"zintra-server did not start: {ready!r}")
            url = ready[len("listening on "):].rstrip("/")

            entry_lines = ENTRY.count("\n")
            round_lines = ROUND.count("\n")
            # 1-based script line of each round's first step, and of the last step.
            round_starts = [entry_lines + 1 + i * round_lines for i in range(args.rounds + 1)]
            last_line = entry_lines + args.rounds * round_lines + END.count("\n")
            steps = os.path.join(folder, "steps.txt")
            with open(steps, "w") as out:
                out.write(ENTRY + ROUND * args.rounds + END)

            zintra = subprocess.Popen(
                [app, "--headless", "--device", args.device, "--data-dir",
                 os.path.join(folder, "data"), "--server", url, "--script", steps],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            rss = {}
            path_peak = None
            run_peak = None
            step = re.compile(r"^Script: line (\d+): ")
            for line in zintra.stdout:
                match = step.match(line)
                if not match:
                    continue
                number = int(match.group(1))
                if number in round_starts:
                    index = round_starts.index(number)
                    rss[index] = status_kib(zintra.pid, "VmRSS")
                    if index == 1:
                        path_peak = status_kib(zintra.pid, "VmHWM")
                if number == last_line:
                    rss[args.rounds] = status_kib(zintra.pid, "VmRSS")
                    run_peak = status_kib(zintra.pid, "VmHWM")
            code = zintra.wait()
            if code != 0 or run_peak is None or 1 not in rss:
                sys.exit(f"the script did not pass (exit {code})")
        finally:
            server.terminate()
            server.wait()

    mib = 1024.0
    print(f"peak over the path (introduction to the first training): {path_peak / mib:.1f} MiB")
    print(f"peak over the whole run ({args.rounds} round trips): {run_peak / mib:.1f} MiB")
    print(f"lesson list before the first round trip: {rss[0] / mib:.1f} MiB")
    print(f"lesson list after the first round trip: {rss[1] / mib:.1f} MiB")
    print(f"lesson list after round trip {args.rounds}: {rss[args.rounds] / mib:.1f} MiB")
    if args.series:
        print("series (MiB):", " ".join(f"{rss[i] / mib:.0f}" for i in sorted(rss)))
    print(f"growth from round trip 1 to {args.rounds}: {(rss[args.rounds] - rss[1]) / mib:.2f} MiB")


if __name__ == "__main__":
    main()
