#pragma once
// The bytes of an input file, read in order as a decoder asks for them, never more than
// a limit the decoder sets from what the header declares. Works the same for regular
// files, devices, FIFOs and memory, so nothing is read whole before it is checked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tubeoff::pictures {

// Called before each read from the file and between rows of a picture; it may throw to
// stop the reading, and what it throws passes to the caller unchanged (a run's stop
// request, for one). Empty: the reading is never stopped.
using Checkpoint = std::function<void()>;

class ByteSource {
public:
    explicit ByteSource(std::string name, Checkpoint checkpoint = {})
        : name_(std::move(name)), checkpoint_(std::move(checkpoint))
    {
    }
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // The file's name, for messages.
    const std::string& name() const { return name_; }
    // Runs the checkpoint: decoders call it between rows.
    void checkpoint() const
    {
        if (checkpoint_) checkpoint_();
    }

    // Fills out with up to size bytes and returns how many it got: fewer only at the end
    // of the data. Throws PictureError when reading fails or would go past the limit, and
    // what the checkpoint throws.
    std::size_t read(std::uint8_t* out, std::size_t size);
    // Reads exactly size bytes; throws PictureError naming `what` when the data ends first.
    void readExactly(std::uint8_t* out, std::size_t size, const char* what);
    // Reads up to size bytes and keeps them to be read again: a look at the signature.
    std::size_t peek(std::uint8_t* out, std::size_t size);
    // Skips size bytes the same way.
    void skip(std::uint64_t size, const char* what);

    // At most this many bytes in all, counted from the start; a decoder raises it once
    // the header has told how large the picture is.
    void setLimit(std::uint64_t total, std::string reason);
    std::uint64_t position() const { return position_; }
    // The file's length when it is known in advance (a regular file), else 0.
    virtual std::uint64_t knownLength() const { return 0; }

protected:
    // Reads some bytes (0 at the end); the caller loops.
    virtual std::size_t readSome(std::uint8_t* out, std::size_t size) = 0;

private:
    std::string name_;
    Checkpoint checkpoint_;
    std::vector<std::uint8_t> peeked_;
    std::uint64_t position_ = 0;
    std::uint64_t limit_ = 0;
    std::string limitReason_;
    bool limited_ = false;
};

// An open file of any kind but a folder. Throws PictureError naming the path when it cannot
// be opened.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path, Checkpoint checkpoint = {});
    ~FileSource() override;
    std::uint64_t knownLength() const override { return length_; }

private:
    std::size_t readSome(std::uint8_t* out, std::size_t size) override;
    int fd_ = -1;
    std::uint64_t length_ = 0;
};

// Bytes already in memory (the fuzz target's input), of a known length as a regular
// file is.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size, std::string name)
        : ByteSource(std::move(name)), data_(data), size_(size)
    {
    }
    std::uint64_t knownLength() const override { return size_; }

private:
    std::size_t readSome(std::uint8_t* out, std::size_t size) override;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace tubeoff::pictures
