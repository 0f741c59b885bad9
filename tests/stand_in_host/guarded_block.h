#pragma once
// A block of memory between two inaccessible pages, placed flush against one of them:
// touching the byte after the block (End) or before it (Start) faults at once.
#include <cstddef>
#include <cstdint>

namespace tubeoff::host {

class GuardedBlock {
public:
    enum class Flush { End, Start };

    explicit GuardedBlock(std::size_t size, Flush flush = Flush::End);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Read-only blocks fault on any write.
    void setReadOnly(bool readOnly);

private:
    std::uint8_t* base_ = nullptr;
    std::size_t pageSize_ = 0;
    std::size_t dataPagesBytes_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The 32-bit address of a byte, as the host's records hold it.
std::uint32_t addressOf(const void* p);

}  // namespace tubeoff::host
