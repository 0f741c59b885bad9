"""OBS Studio's render thread at 1920x1080, 30 fps, on this machine's OpenGL (llvmpipe
here), with the built tubeoff-obs in the per-user plug-in folder: interleaved rounds of
no transition, OBS's own fade and Tube Off, each round switching scenes back and forth
so that its transition runs all the time. Per kind: the render thread's average frame
time (OBS's own figure, sampled once a second) and the frames it lagged; and how Tube
Off's frames split between readback, the core's render and upload (the module's log).

Usage: obs_bench.py --module BUILT/tubeoff-obs.so --work DIR [--rounds N]"""
import argparse
import asyncio
import os
import re
import shutil
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "obs"))
import obs_application as app  # noqa: E402

WIDTH, HEIGHT, FPS = 1920, 1080, 30
TRANSITION_MS = 3000
SWITCHES = 3  # transitions a round


async def round_of(obs, kind):
    """One round: returns the frame-time samples (ms) and the frames lagged."""
    before = await obs.call("GetStats")
    samples = []
    if kind != "none":
        await obs.call("SetCurrentSceneTransition", {"transitionName": kind})
        await obs.call("SetCurrentSceneTransitionDuration", {"transitionDuration": TRANSITION_MS})
    scene = (await obs.call("GetCurrentProgramScene"))["currentProgramSceneName"]
    for _ in range(SWITCHES):
        if kind != "none":
            scene = "B" if scene == "A" else "A"
            await obs.call("SetCurrentProgramScene", {"sceneName": scene})
        # Samples inside the transition: OBS averages its frame times over each second.
        await asyncio.sleep(1.1)
        for _ in range(2):
            samples.append((await obs.call("GetStats"))["averageFrameRenderTime"])
            await asyncio.sleep(1.0)
        await asyncio.sleep(TRANSITION_MS / 1000 - 3.1 + 0.4)
    after = await obs.call("GetStats")
    return samples, after["renderSkippedFrames"] - before["renderSkippedFrames"]


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    app.isolate_network()
    shutil.rmtree(args.work, ignore_errors=True)
    home = os.path.join(args.work, "home")
    port = app.free_port()
    app.write_settings(home, port, WIDTH, HEIGHT, FPS, os.path.join(args.work, "recordings"), plugin=args.module)
    kinds = ["none", "Fade", app.TRANSITION_NAME]
    times = {k: [] for k in kinds}
    lagged = {k: 0 for k in kinds}
    x = app.XServer()
    obs = app.Obs(home, x.display, port)
    try:
        await obs.connect()
        await asyncio.sleep(3)  # past the start-up frames
        for r in range(args.rounds):
            for kind in kinds:
                samples, lost = await round_of(obs, kind)
                times[kind] += samples
                lagged[kind] += lost
                print(f"round {r + 1} {kind:8}: {statistics.mean(samples):6.2f} ms a frame, {lost} lagged", flush=True)
        log = obs.log_text()
    finally:
        await obs.stop()
        x.stop()

    print(f"\nOBS render thread at {WIDTH}x{HEIGHT} {FPS} fps, {args.rounds} interleaved rounds of "
          f"{SWITCHES} transitions of {TRANSITION_MS} ms")
    for kind in kinds:
        print(f"  {kind:8}: {statistics.mean(times[kind]):6.2f} ms a frame (samples {len(times[kind])}), "
              f"{lagged[kind]} lagged frames")
    fade, tube = statistics.mean(times["Fade"]), statistics.mean(times[app.TRANSITION_NAME])
    print(f"  Tube Off / fade: {tube / fade:.2f}")
    split = [tuple(map(float, m)) + (int(n),) for n, *m in
             re.findall(r"\[tubeoff-obs\] (\d+) frames, ms a frame: readback ([\d.]+), render ([\d.]+), upload ([\d.]+)", log)]
    if split:
        frames = sum(s[3] for s in split)
        mean = [sum(s[i] * s[3] for s in split) / frames for i in range(3)]
        print(f"  Tube Off's own work a frame ({frames} frames): readback {mean[0]:.2f} ms, render {mean[1]:.2f} ms, "
              f"upload {mean[2]:.2f} ms")


asyncio.run(main())
