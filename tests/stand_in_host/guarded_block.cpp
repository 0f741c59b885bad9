/*
 * Allocates whole pages with an inaccessible page on each side and places the block against one of
 * them. A failed system call ends the process with exit code 2.
 */
#include "guarded_block.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace tubeoff::host {

namespace {
// Zero bytes are skipped because an empty block has no data pages to protect.
void protect(void* at, std::size_t bytes, DWORD protection)
{
    DWORD old = 0;
    if (bytes != 0 && !VirtualProtect(at, bytes, protection, &old)) {
        std::printf("FAIL VirtualProtect: error %lu\n", static_cast<unsigned long>(GetLastError()));
        std::exit(2);
    }
}
}  // namespace

GuardedBlock::GuardedBlock(std::size_t size, Flush flush) : size_(size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages take 8192.
    dataPagesBytes_ = (size + pageSize_ - 1) / pageSize_ * pageSize_;
    const std::size_t total = dataPagesBytes_ + 2 * pageSize_;
    base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) {
        std::printf("FAIL VirtualAlloc of %lu bytes: error %lu\n", static_cast<unsigned long>(total),
                    static_cast<unsigned long>(GetLastError()));
        std::exit(2);
    }
    protect(base_, pageSize_, PAGE_NOACCESS);
    protect(base_ + pageSize_ + dataPagesBytes_, pageSize_, PAGE_NOACCESS);
    std::uint8_t* dataPages = base_ + pageSize_;
    // With End, those 5000 bytes start 3192 into the data pages, so `data_` need not be aligned.
    data_ = flush == Flush::End ? dataPages + (dataPagesBytes_ - size) : dataPages;
}

GuardedBlock::~GuardedBlock()
{
    // MEM_RELEASE requires size 0 and the address VirtualAlloc returned, not `data_`.
    VirtualFree(base_, 0, MEM_RELEASE);
}

void GuardedBlock::setReadOnly(bool readOnly)
{
    protect(base_ + pageSize_, dataPagesBytes_, readOnly ? PAGE_READONLY : PAGE_READWRITE);
}

std::uint32_t addressOf(const void* p)
{
    static_assert(sizeof(void*) == 4, "a 32-bit host");
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

}  // namespace tubeoff::host
