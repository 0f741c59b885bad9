/*
 * Reads bytes forward from a file or from memory, with limits and error messages shared by both.
 * Requests go through ByteSource::read, which first hands out bytes put back by peek and then
 * calls the subclass's readSome until the request is met or the data ends. position_ counts the
 * bytes handed out, and the limit from setLimit is measured against it. The checkpoint runs before
 * each readSome in that loop and after interrupted system calls, and can end the work by throwing.
 */
#include "tubeoff/pictures/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tubeoff/pictures/picture_error.h"

namespace tubeoff::pictures {

std::size_t ByteSource::read(std::uint8_t* out, std::size_t size)
{
    // With 10 bytes left to the limit, a request for 20 reads 10 and then probes for one more: a
    // byte there means the data is too long and throws, while the end of the data returns 10.
    if (limited_ && size > limit_ - position_) {
        // One byte past the limit tells whether the data really goes on.
        const std::size_t allowed = static_cast<std::size_t>(limit_ - position_);
        std::size_t got = read(out, allowed);
        if (got < allowed) return got;
        std::uint8_t probe = 0;
        limited_ = false;
        const std::size_t more = readSome(&probe, 1);
        limited_ = true;
        if (more != 0) throw PictureError(name_ + ": " + limitReason_);
        return got;
    }
    std::size_t done = 0;
    if (!peeked_.empty()) {
        done = size < peeked_.size() ? size : peeked_.size();
        std::memcpy(out, peeked_.data(), done);
        peeked_.erase(peeked_.begin(), peeked_.begin() + static_cast<std::ptrdiff_t>(done));
    }
    while (done < size) {
        checkpoint();
        const std::size_t n = readSome(out + done, size - done);
        if (n == 0) break;
        done += n;
    }
    position_ += done;
    return done;
}

void ByteSource::readExactly(std::uint8_t* out, std::size_t size, const char* what)
{
    if (read(out, size) != size) throw PictureError(name_ + ": " + what);
}

// Reads normally, then puts the bytes back in front and lowers position_, so the next read sees
// them again. Returns fewer than size when the data ends first.
std::size_t ByteSource::peek(std::uint8_t* out, std::size_t size)
{
    const std::size_t got = read(out, size);
    peeked_.insert(peeked_.begin(), out, out + got);
    position_ -= got;
    return got;
}

void ByteSource::skip(std::uint64_t size, const char* what)
{
    std::uint8_t buffer[1 << 14];
    while (size > 0) {
        const std::size_t step = size < sizeof buffer ? static_cast<std::size_t>(size) : sizeof buffer;
        readExactly(buffer, step, what);
        size -= step;
    }
}

void ByteSource::setLimit(std::uint64_t total, std::string reason)
{
    // Kept at or above position_, or the unsigned limit_ - position_ in read would wrap.
    limit_ = total < position_ ? position_ : total;
    limitReason_ = std::move(reason);
    limited_ = true;
}

FileSource::FileSource(const std::string& path, Checkpoint checkpoint) : ByteSource(path, std::move(checkpoint))
{
    // O_NONBLOCK is left out: opening a FIFO waits for its writer, as reading any stream
    // does; a stop request ends the wait (the handlers do not restart calls).
    for (;;) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0) break;
        if (errno == EINTR) {
            checkpoint();
            continue;
        }
        throw PictureError(path + ": cannot open: " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // Saved because close may change errno. The descriptor is closed by hand here and below,
        // as an object's destructor does not run when its constructor throws.
        const int error = errno;
        ::close(fd_);
        throw PictureError(path + ": cannot read: " + std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd_);
        throw PictureError(path + ": cannot read: it is a folder, not a picture");
    }
    if (S_ISREG(info.st_mode)) length_ = static_cast<std::uint64_t>(info.st_size);
}

FileSource::~FileSource()
{
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::readSome(std::uint8_t* out, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, out, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) {
            checkpoint();
            continue;
        }
        throw PictureError(name() + ": cannot read: " + std::strerror(errno));
    }
}

// Returns 0 once at_ reaches size_, which read takes as the end of the data.
std::size_t MemorySource::readSome(std::uint8_t* out, std::size_t size)
{
    const std::size_t n = size < size_ - at_ ? size : size_ - at_;
    if (n > 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
}

}  // namespace tubeoff::pictures
