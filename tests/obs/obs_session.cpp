/*
 * Brings libobs up and down around a test program and supplies its pictures, scenes, segment
 * boundaries and work files. SetUp's order matters: the X server and its display come first, then
 * libobs with video and audio, then the modules. TearDown shuts libobs down before it closes the
 * display and ends the server that libobs draws on. Log lines can come from several libobs
 * threads, so one mutex guards the lists that moduleLog and TearDown read.
 */
#include "obs_session.h"

#include <X11/Xlib.h>
#include <obs-nix-platform.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>
#include <util/base.h>
#include <util/bmem.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "support/seeded_bytes.h"

namespace tubeoff::testing::obs {

namespace {

std::mutex logMutex;
std::vector<std::string> moduleLines;
std::vector<std::string> moduleErrors;
Display* display = nullptr;

void logLine(int level, const char* format, va_list args, void*)
{
    // Longer messages are cut to 4095 characters, so a module tag beyond that is not found.
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    const std::string text = line;
    if (text.find("[tubeoff-obs]") != std::string::npos) {
        std::lock_guard<std::mutex> lock(logMutex);
        moduleLines.push_back(text);
        // libobs's level numbers fall as severity rises, so this takes errors and anything graver.
        if (level <= LOG_ERROR) moduleErrors.push_back(text);
    }
    if (level <= LOG_WARNING || std::getenv("TUBEOFF_OBS_LOG")) std::fprintf(stderr, "libobs: %s\n", line);
}

// Starts Xvfb on a display number it chooses itself and points DISPLAY at it. The server
// ends with this program, however it ends (a crash or a test timeout included).
int startXServer()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const std::string fd = std::to_string(pipeFds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before the prctl call would trigger no signal, so the child checks
        // that it still has the same parent.
        if (getppid() != parent) _exit(1);
        close(pipeFds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stream buffers inherited
        // from the parent.
        _exit(127);
    }
    // With the parent's write end still open, the read below would never see end of file if Xvfb
    // quit without writing, and would block forever.
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (number.empty()) throw std::runtime_error("cannot start Xvfb (Debian package xvfb)");
    // Xvfb writes its number and a newline: "99" gives DISPLAY ":99", which XOpenDisplay(nullptr)
    // then reads.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

std::string systemModule(const std::string& name) { return std::string(TUBEOFF_OBS_SYSTEM_PLUGINS) + "/" + name + ".so"; }

}  // namespace

void ObsEnvironment::SetUp()
{
    xServer_ = startXServer();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open the X display " << std::getenv("DISPLAY");
    base_set_log_handler(logLine, nullptr);
    // Platform and display must be known before resetVideo creates the OpenGL device on them.
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    const std::string config = workFile("obs-config");
    std::filesystem::create_directories(config);
    ASSERT_TRUE(obs_startup("en-US", config.c_str(), nullptr));
    resetVideo({64, 64}, {64, 64}, VIDEO_FORMAT_RGBA, 30);
    const obs_audio_info audio{48000, SPEAKERS_STEREO};
    ASSERT_TRUE(obs_reset_audio(&audio));
    for (const std::string& name : modules_) {
        const bool ours = name == "tubeoff-obs";
        const std::string path = ours ? std::string(TUBEOFF_OBS_MODULE) : systemModule(name);
        const std::string data = ours ? std::string() : std::string(TUBEOFF_OBS_SYSTEM_DATA) + "/" + name;
        obs_module_t* module = nullptr;
        ASSERT_EQ(obs_open_module(&module, path.c_str(), data.c_str()), MODULE_SUCCESS) << path;
        ASSERT_TRUE(obs_init_module(module)) << path;
    }
    obs_post_load_modules();
}

void ObsEnvironment::TearDown()
{
    obs_shutdown();
    // Counted after shutdown, when a source or settings object that a test forgot to release still
    // shows up.
    EXPECT_EQ(bnum_allocs(), 0) << "memory libobs still holds after obs_shutdown";
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : moduleErrors) ADD_FAILURE() << line;
    }
    if (display) XCloseDisplay(display);
    // The pid is -1 until startXServer has returned, and kill with -1 would signal every process
    // this user may signal.
    if (xServer_ > 0) {
        kill(xServer_, SIGTERM);
        waitpid(xServer_, nullptr, 0);
    }
    if (!std::getenv("TUBEOFF_OBS_KEEP")) std::filesystem::remove_all(workFolder());
}

void resetVideo(Canvas base, Canvas output, video_format format, std::uint32_t fps)
{
    obs_video_info video{};
    video.graphics_module = "libobs-opengl";
    video.fps_num = fps;
    video.fps_den = 1;
    video.base_width = base.width;
    video.base_height = base.height;
    video.output_width = output.width;
    video.output_height = output.height;
    video.output_format = format;
    video.gpu_conversion = true;
    video.colorspace = VIDEO_CS_SRGB;
    video.range = VIDEO_RANGE_FULL;
    video.scale_type = OBS_SCALE_BICUBIC;
    // libobs refuses a reset while video is in use, so outputs must have stopped before this call.
    const int result = obs_reset_video(&video);
    ASSERT_EQ(result, OBS_VIDEO_SUCCESS) << "obs_reset_video " << base.width << "x" << base.height;
}

Picture scenePicture(std::uint64_t seed, Canvas canvas)
{
    const auto width = static_cast<std::int32_t>(canvas.width);
    const auto height = static_cast<std::int32_t>(canvas.height);
    Picture picture{width, height, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    SeededBytes noise(seed);
    for (std::int32_t line = 0; line < height; ++line) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* rgba = picture.bytes.data() + picture.offset(x, line);
            // Red and green wrap at 256: with seed 1, x 100 gives 370, stored as 114. The seed
            // shifts red, so two scenes differ there as well as in the noise.
            rgba[0] = static_cast<std::uint8_t>(x * 3 + static_cast<std::int32_t>(seed) * 70);
            rgba[1] = static_cast<std::uint8_t>(line * 5);
            // One byte is drawn per pixel in line order, so the same seed and size repeat the same
            // picture.
            rgba[2] = noise.nextByte();
            rgba[3] = 255;
        }
    }
    return picture;
}

void writePng(const Picture& picture, const std::string& path)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.bytes.size() / 4 * 3);
    // The end pointer is exclusive, so bytes i to i + 2 are copied and alpha is dropped; 8 RGBA
    // bytes become 6.
    for (std::size_t i = 0; i < picture.bytes.size(); i += 4) rgb.insert(rgb.end(), &picture.bytes[i], &picture.bytes[i + 3]);
    ASSERT_NE(stbi_write_png(path.c_str(), picture.width, picture.height, 3, rgb.data(), picture.width * 3), 0) << path;
}

obs_source_t* imageScene(const std::string& name, const std::string& file)
{
    obs_data_t* settings = obs_data_create();
    obs_data_set_string(settings, "file", file.c_str());
    obs_source_t* image = obs_source_create("image_source", (name + " picture").c_str(), settings, nullptr);
    obs_data_release(settings);
    obs_scene_t* scene = obs_scene_create_private(name.c_str());
    obs_scene_add(scene, image);
    // The scene holds its own reference to the image, so this one can go. The caller owns the
    // returned scene source and must release it.
    obs_source_release(image);
    return obs_scene_get_source(scene);
}

namespace {
// Ranks follow the order of the timeline, because firstProgressOf compares them; a new segment
// needs its place here.
int segmentRank(Segment segment)
{
    switch (segment) {
    case Segment::Start: return 0;
    case Segment::Collapse1: return 1;
    case Segment::Collapse2: return 2;
    case Segment::Collapse3: return 3;
    case Segment::Collapse4: return 4;
    case Segment::Dark: return 5;
    case Segment::Warmup: return 6;
    case Segment::End: return 7;
    }
    return -1;
}

float floatOfBits(std::uint32_t bits)
{
    // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
    // would.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
}  // namespace

// Bisects over bit patterns instead of values: for floats from 0 up, larger bits mean a larger
// number, and adjacent integers are adjacent floats. About 30 halvings thus end on the exact first
// float of the segment. This relies on ranks never falling as progress grows.
float firstProgressOf(Segment segment)
{
    std::uint32_t low = 0;            // 0.0f, before every segment but the start
    std::uint32_t high = 0x3f800000;  // 1.0f, the end
    while (high - low > 1) {
        // The first middle is 0x1fc00000, about 8e-20: halving the bits mostly halves the
        // exponent, not the value.
        const std::uint32_t middle = low + (high - low) / 2;
        (segmentRank(classify(floatOfBits(middle)).segment) >= segmentRank(segment) ? high : low) = middle;
    }
    return floatOfBits(high);
}

std::vector<std::string> moduleLog()
{
    // The copy is made under the lock, so the caller can read it while libobs goes on logging.
    std::lock_guard<std::mutex> lock(logMutex);
    return moduleLines;
}

std::string workFolder()
{
    // The process id keeps test programs running side by side apart; the name is built once, while
    // the folder is created again if it is gone.
    static const std::string folder = std::string(TUBEOFF_TEST_WORK_DIR) + "/work-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    return folder;
}

std::string workFile(const std::string& name) { return workFolder() + "/" + name; }

}  // namespace tubeoff::testing::obs
