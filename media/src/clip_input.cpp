#include "clip_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tubeoff::media {

namespace {

// Only local files: a clip that is a playlist or a reference file reaches no network.
constexpr const char* kProtocols = "file";

InputPtr opened(AVFormatContext* raw, const char* url, const std::string& name)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    const int status = avformat_open_input(&raw, url, nullptr, &options);
    av_dict_free(&options);
    // Errors here, out of memory among them, come from what the file declares: they are
    // the clip's.
    if (status < 0) throw MediaError(name + ": cannot open: " + errorText(status));
    InputPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw MediaError(name + ": cannot read its streams: " + errorText(found));
    return input;
}

}  // namespace

InputPtr openClipFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw MediaError(path + ": cannot open: " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) throw MediaError(path + ": a folder, not a clip");
    if (!S_ISREG(info.st_mode)) {
        throw MediaError(path + ": not a regular file (a FIFO, device or socket); a clip is read more than once, " +
                         "so save it to a file first");
    }
    return opened(nullptr, ("file:" + path).c_str(), path);
}

InputPtr openClipStream(AVIOContext* io, const std::string& name)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    return opened(raw, "", name);
}

}  // namespace tubeoff::media
