"""The real OBS Studio application with tubeoff-obs in the per-user plug-in folder, driven
over obs-websocket: OBS lists the transition kind, a scene switch with Tube Off is
recorded, and the recording's frames show scene A, the collapse, the dark pause, the
warm-up and scene B in that order.

Usage: obs_application_test.py --module BUILT/tubeoff-obs.so --work DIR [--screenshot PNG]"""
import argparse
import asyncio
import os
import shutil
import subprocess
import sys

import obs_application as app

WIDTH, HEIGHT, FPS = 640, 360, 30
TRANSITION_SECONDS = 2.0
# The black of the collapse's end and the dark pause, in progress.
BLACK_FROM, BLACK_TO = 0.23375, 0.725


def frames_of(path):
    """The recording's frames as 32x18 grey pictures."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-vf",
                          "scale=32:18,format=gray", "-f", "rawvideo", "-"], check=True, capture_output=True).stdout
    size = 32 * 18
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def kind_of(frame, first, last):
    distance = lambda a, b: sum(abs(x - y) for x, y in zip(a, b)) / len(a)
    if distance(frame, first) < 3:
        return "A"
    if distance(frame, last) < 3:
        return "B"
    if sum(frame) / len(frame) < 24:
        return "dark"
    return "changing"


def runs(kinds):
    out = []
    for kind in kinds:
        if out and out[-1][0] == kind:
            out[-1][1] += 1
        else:
            out.append([kind, 1])
    return out


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    app.isolate_network()
    shutil.rmtree(args.work, ignore_errors=True)
    home = os.path.join(args.work, "home")
    recordings = os.path.join(args.work, "recordings")
    port = app.free_port()
    app.write_settings(home, port, WIDTH, HEIGHT, FPS, recordings, plugin=args.module)
    failures = []

    def check(ok, what):
        print(("ok: " if ok else "FAILED: ") + what)
        if not ok:
            failures.append(what)

    x = app.XServer()
    obs = app.Obs(home, x.display, port)
    try:
        await obs.connect()
        version = await obs.call("GetVersion")
        print(f"obs {version['obsVersion']}, obs-websocket {version['obsWebSocketVersion']}")
        kinds = (await obs.call("GetTransitionKindList"))["transitionKinds"]
        check(app.TRANSITION_ID in kinds, f"GetTransitionKindList lists {app.TRANSITION_ID}: {kinds}")
        transitions = await obs.call("GetSceneTransitionList")
        names = {t["transitionName"]: t["transitionKind"] for t in transitions["transitions"]}
        check(names.get(app.TRANSITION_NAME) == app.TRANSITION_ID, f"the scene collection's transitions: {names}")

        await obs.call("SetCurrentSceneTransition", {"transitionName": app.TRANSITION_NAME})
        await obs.call("SetCurrentSceneTransitionDuration", {"transitionDuration": int(TRANSITION_SECONDS * 1000)})
        await obs.call("StartRecord")
        await asyncio.sleep(1.5)
        await obs.call("SetCurrentProgramScene", {"sceneName": "B"})
        if args.screenshot:
            await asyncio.sleep(0.2)
            x.screenshot(args.screenshot)
        await asyncio.sleep(TRANSITION_SECONDS + 1.5)
        recording = (await obs.call("StopRecord"))["outputPath"]
        await app.wait_until_recorded(obs)
        check((await obs.call("GetCurrentProgramScene"))["currentProgramSceneName"] == "B", "scene B is on air")
        log = obs.log_text()
        check(os.path.join(".config", "obs-studio", "plugins", "tubeoff-obs") in log or "tubeoff-obs.so" in log,
              "OBS's log names the module")
        timing = [line for line in log.splitlines() if "[tubeoff-obs]" in line]
        check(bool(timing), "the transition logged its frame times: " + (timing[-1].strip() if timing else "none"))
    finally:
        await obs.stop()
        x.stop()

    frames = frames_of(recording)
    kinds = [kind_of(f, frames[0], frames[-1]) for f in frames]
    # The flaring band of the late collapse may be dim enough to count as dark for a frame.
    sequence = [[("changing" if k == "dark" and n < 5 else k), n] for k, n in runs(kinds)]
    sequence = runs([k for k, n in sequence for _ in range(n)])
    print("recording:", len(frames), "frames:", " ".join(f"{k}x{n}" for k, n in sequence))
    order = [k for k, _ in sequence]
    check(order == ["A", "changing", "dark", "changing", "B"],
          "scene A, the collapse, the dark pause, the warm-up, scene B, in that order")
    dark = max((n for k, n in sequence if k == "dark"), default=0)
    expected = (BLACK_TO - BLACK_FROM) * TRANSITION_SECONDS * FPS
    check(abs(dark - expected) <= 3, f"the dark pause lasts {dark} frames ({expected:.1f} expected)")
    print(f"{len(failures)} checks failed" if failures else "all checks pass")
    return 1 if failures else 0


sys.exit(asyncio.run(main()))
