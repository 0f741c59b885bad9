"""The real OBS Studio application under an X server of its own (Xvfb, software OpenGL),
driven over obs-websocket with simpleobsws: a fresh settings folder with two picture
scenes and the Tube Off transition in its scene collection, the module either in the
per-user plug-in folder or where the system put it.

Used by the application test, the package check and the benchmark."""
import asyncio
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

import simpleobsws

OBS_VERSION_29_0_2 = (29 << 24) | (0 << 16) | 2
TRANSITION_ID = "tubeoff_transition"
TRANSITION_NAME = "Tube Off"


def isolate_network():
    """Runs this program again in a network namespace of its own with only the loopback
    interface up: OBS's modules try to fetch updates from the network on start, and none
    of that may leave the machine. The websocket runs on 127.0.0.1 inside it."""
    if os.environ.get("TUBEOFF_OBS_NETNS") == "1":
        return
    os.environ["TUBEOFF_OBS_NETNS"] = "1"
    os.execvp("unshare", ["unshare", "--net", "sh", "-c", 'ip link set lo up && exec "$@"', "sh",
                          sys.executable] + sys.argv)


def _end_with_parent():
    """In a child before exec: it is sent SIGTERM when this program ends, however it ends."""
    import ctypes

    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_picture(path, source, width, height):
    """A test picture from one of ffmpeg's pattern sources."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"{source}=size={width}x{height}",
                    "-frames:v", "1", path], check=True)


def _image(name, path):
    return {"id": "image_source", "versioned_id": "image_source", "name": name,
            "settings": {"file": path}, "enabled": True, "muted": False, "volume": 1.0}


def _scene(name, picture):
    item = {"name": picture, "visible": True, "locked": False, "pos": {"x": 0.0, "y": 0.0},
            "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0, "align": 5, "bounds_type": 0,
            "bounds": {"x": 0.0, "y": 0.0}, "bounds_align": 0, "id": 1}
    return {"id": "scene", "versioned_id": "scene", "name": name,
            "settings": {"items": [item], "id_counter": 1, "custom_size": False}}


def write_settings(home, port, width, height, fps, record_dir, plugin=None, transition_settings=None):
    """OBS's settings for one run: no first-run wizard, the websocket server on `port`
    without authentication, a profile of the given canvas, simple recording to mkv, and a
    scene collection with scenes "A" (colour bars) and "B" (a test pattern), the fade and
    Tube Off transitions. `plugin`: a built tubeoff-obs.so to put in the per-user folder."""
    home = os.path.abspath(home)
    record_dir = os.path.abspath(record_dir)
    config = os.path.join(home, ".config", "obs-studio")
    os.makedirs(os.path.join(config, "basic", "profiles", "Bench"), exist_ok=True)
    os.makedirs(os.path.join(config, "basic", "scenes"), exist_ok=True)
    os.makedirs(record_dir, exist_ok=True)
    if plugin:
        folder = os.path.join(config, "plugins", "tubeoff-obs", "bin", "64bit")
        os.makedirs(folder, exist_ok=True)
        os.symlink(os.path.abspath(plugin), os.path.join(folder, "tubeoff-obs.so"))
    with open(os.path.join(config, "global.ini"), "w") as f:
        f.write(f"""[General]
FirstRun=true
LastVersion={OBS_VERSION_29_0_2}
EnableAutoUpdates=false

[Basic]
Profile=Bench
ProfileDir=Bench
SceneCollection=Bench
SceneCollectionFile=Bench
ConfigOnNewProfile=false

[BasicWindow]
WarnBeforeStartingStream=false
WarnBeforeStoppingRecord=false
SysTrayEnabled=false
ShowTransitions=true

[OBSWebSocket]
ServerEnabled=true
ServerPort={port}
AuthRequired=false
FirstLoad=false
AlertsEnabled=false
""")
    with open(os.path.join(config, "basic", "profiles", "Bench", "basic.ini"), "w") as f:
        f.write(f"""[General]
Name=Bench

[Video]
BaseCX={width}
BaseCY={height}
OutputCX={width & ~1}
OutputCY={height & ~1}
FPSType=1
FPSInt={fps}
ColorFormat=NV12
ColorSpace=709
ColorRange=Partial

[Output]
Mode=Simple

[SimpleOutput]
FilePath={record_dir}
RecFormat=mkv
RecQuality=Stream
StreamEncoder=x264
Preset=veryfast
VBitrate=4000
ABitrate=160
FileNameWithoutSpace=true

[Audio]
SampleRate=48000
ChannelSetup=Stereo
""")
    pictures = os.path.join(home, "pictures")
    os.makedirs(pictures, exist_ok=True)
    a, b = os.path.join(pictures, "a.png"), os.path.join(pictures, "b.png")
    make_picture(a, "smptehdbars", width, height)
    make_picture(b, "testsrc2", width, height)
    collection = {
        "name": "Bench",
        "current_scene": "A",
        "current_program_scene": "A",
        "scene_order": [{"name": "A"}, {"name": "B"}],
        "sources": [_image("picture A", a), _image("picture B", b), _scene("A", "picture A"), _scene("B", "picture B")],
        "transitions": [{"id": TRANSITION_ID, "name": TRANSITION_NAME, "settings": transition_settings or {}}],
        "current_transition": TRANSITION_NAME,
        "transition_duration": 2000,
        "groups": [],
        "quick_transitions": [],
        "modules": {},
    }
    with open(os.path.join(config, "basic", "scenes", "Bench.json"), "w") as f:
        json.dump(collection, f)


class XServer:
    """Xvfb on a display it picks itself."""

    def __init__(self, size="1280x800x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
                                        pass_fds=(write,), stderr=subprocess.DEVNULL,
                                        preexec_fn=_end_with_parent)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def screenshot(self, path):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-i", self.display, "-frames:v", "1", path],
                       check=True)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Obs:
    """The obs program running on the X server with settings in `home`."""

    def __init__(self, home, display, port):
        home = os.path.abspath(home)
        self.home = home
        env = dict(os.environ, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        self.log = open(os.path.join(home, "obs-stdout.log"), "w")
        self.process = subprocess.Popen(["obs", "--multi", "--disable-missing-files-check", "--collection", "Bench",
                                         "--profile", "Bench"], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        cwd=home, start_new_session=True, preexec_fn=_end_with_parent)
        self.port = port
        self.client = None

    async def connect(self, timeout=90):
        deadline = time.monotonic() + timeout
        while True:
            if self.process.poll() is not None:
                raise RuntimeError(f"obs exited with {self.process.returncode}; see {self.log.name}")
            try:
                client = simpleobsws.WebSocketClient(url=f"ws://127.0.0.1:{self.port}", password="")
                await client.connect()
                if await client.wait_until_identified(timeout=10):
                    self.client = client
                    return
                await client.disconnect()
            except (OSError, simpleobsws.NotIdentifiedError, asyncio.TimeoutError):
                pass
            if time.monotonic() > deadline:
                raise RuntimeError(f"obs-websocket did not answer within {timeout} s")
            await asyncio.sleep(1)

    async def call(self, request, data=None):
        response = await self.client.call(simpleobsws.Request(request, data or {}))
        if not response.ok():
            raise RuntimeError(f"{request} failed: {response.requestStatus.comment}")
        return response.responseData or {}

    def log_text(self):
        """OBS's own log of this run."""
        logs = sorted(glob.glob(os.path.join(self.home, ".config", "obs-studio", "logs", "*.txt")))
        return open(logs[-1], errors="replace").read() if logs else ""

    async def stop(self):
        if self.client:
            await self.client.disconnect()
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()


async def wait_until_recorded(obs, timeout=30):
    deadline = time.monotonic() + timeout
    while (await obs.call("GetRecordStatus"))["outputActive"]:
        if time.monotonic() > deadline:
            raise RuntimeError("the recording did not stop")
        await asyncio.sleep(0.2)


async def _list_transitions(work):
    """Starts OBS with fresh settings in `work` (no plug-in of the user's) and prints the
    transition kinds it lists; exits non-zero when Tube Off is not among them."""
    home = os.path.join(work, "home")
    port = free_port()
    write_settings(home, port, 640, 360, 30, os.path.join(work, "recordings"))
    x = XServer()
    obs = Obs(home, x.display, port)
    try:
        await obs.connect()
        kinds = (await obs.call("GetTransitionKindList"))["transitionKinds"]
    finally:
        await obs.stop()
        x.stop()
    print(" ".join(kinds))
    return 0 if TRANSITION_ID in kinds else 1


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "list-transitions":
        sys.exit("usage: obs_application.py list-transitions WORK_DIR")
    isolate_network()
    sys.exit(asyncio.run(_list_transitions(sys.argv[2])))
