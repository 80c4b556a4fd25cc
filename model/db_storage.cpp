/*
 * Moves bytes at explicit offsets to and from a file descriptor or a shared vector. No file
 * position is kept, so reads and writes may come in any order. A read that reaches the end
 * succeeds with a smaller got, while a write past the end grows the storage.
 */
#include "model/db_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/folders.h"

namespace {

// Far beyond any database (a header and 2^31 records of 640 bytes): a
// damaged offset must not make the memory storage grow without bound.
constexpr std::int64_t kMaxMemorySize = std::int64_t(1) << 41;

}  // namespace

CFileStorage::~CFileStorage() {
    ::close(m_fd);
}

bool CFileStorage::Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, buf + got, size - got, offset + std::int64_t(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the end of the file, which is a success with got short: 40 bytes wanted at
        // offset 80 of a 100-byte file give got 20 and true.
        if (n <= 0) {
            return n == 0;
        }
        got += std::size_t(n);
    }
    return true;
}

bool CFileStorage::Write(const BYTE* data, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, offset + std::int64_t(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero fails too, since a write that makes no progress would repeat forever.
        if (n <= 0) {
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::int64_t CFileStorage::Size() {
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? std::int64_t(st.st_size) : -1;
}

bool CFileStorage::Clear() {
    return ::ftruncate(m_fd, 0) == 0;
}

std::unique_ptr<CDbStorage> CFileStorage::NewJournal() {
    // mkostemp fills in the X's within this buffer, so it must be writable. Once the name is
    // unlinked, the open descriptor alone keeps the file alive until the new storage closes it.
    std::string tmpl = (folders::TempFolder() / "journal-XXXXXX").string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    ::unlink(tmpl.c_str());
    return std::make_unique<CFileStorage>(fd);
}

bool CMemoryStorage::Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) {
    got = 0;
    if (offset < 0) {
        errno = EINVAL;
        return false;
    }
    if (offset < Size()) {
        got = std::min(size, m_bytes->size() - std::size_t(offset));
        std::memcpy(buf, m_bytes->data() + offset, got);
    }
    return true;
}

const BYTE* CMemoryStorage::Data(std::int64_t offset, std::size_t size) {
    const Bytes& bytes = *m_bytes;
    // offset is checked first so that the subtraction cannot wrap. With 100 bytes held, offset 90
    // passes with size 10 and gives nullptr with size 11.
    if (offset < 0 || std::uint64_t(offset) > bytes.size() ||
        size > bytes.size() - std::size_t(offset)) {
        return nullptr;
    }
    return bytes.data() + offset;
}

bool CMemoryStorage::Write(const BYTE* data, std::size_t size, std::int64_t offset) {
    if (offset < 0 || offset + std::int64_t(size) > kMaxMemorySize) {
        errno = EFBIG;
        return false;
    }
    const std::size_t end = std::size_t(offset) + size;
    // A gap is filled with zeros: 4 bytes at offset 10 of an empty buffer make it 14 long.
    if (end > m_bytes->size()) {
        m_bytes->resize(end, 0);
    }
    std::memcpy(m_bytes->data() + offset, data, size);
    return true;
}
