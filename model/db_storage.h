#pragma once
// The bytes under a disc database or its undo journal: a file on disk, or a
// buffer in memory (what the fuzz target feeds, so that no input waits on a
// system call). Offsets and sizes are in bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/types.h"

class CDbStorage {
public:
    virtual ~CDbStorage() = default;
    // Reads up to size bytes, fewer at the end; false on an error (errno set).
    virtual bool Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) = 0;
    // The bytes [offset, offset + size) where the storage holds them in
    // memory, valid until the next write or clear; nullptr where they must
    // be read (a file) or are not all there.
    virtual const BYTE* Data(std::int64_t /*offset*/, std::size_t /*size*/) { return nullptr; }
    // Writes all of it; false on an error.
    virtual bool Write(const BYTE* data, std::size_t size, std::int64_t offset) = 0;
    // The size, or -1 on an error (errno set).
    virtual std::int64_t Size() = 0;
    // Empties it; false on an error.
    virtual bool Clear() = 0;
    // An empty storage of the same sort for the undo journal; nullptr when
    // none can be made.
    virtual std::unique_ptr<CDbStorage> NewJournal() = 0;
    // A file on disk, which a copy kept aside can stand beside.
    virtual bool IsFile() const { return false; }
};

// A file through its descriptor, which it owns.
class CFileStorage final : public CDbStorage {
public:
    explicit CFileStorage(int fd) : m_fd(fd) {}
    ~CFileStorage() override;
    CFileStorage(const CFileStorage&) = delete;
    CFileStorage& operator=(const CFileStorage&) = delete;
    bool Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) override;
    bool Write(const BYTE* data, std::size_t size, std::int64_t offset) override;
    std::int64_t Size() override;
    bool Clear() override;
    // An unnamed file in the temporary folder: it goes away with the
    // process, however it ends.
    std::unique_ptr<CDbStorage> NewJournal() override;
    bool IsFile() const override { return true; }

private:
    int m_fd;
};

// Bytes in memory, which the caller may share to look at them or to open
// them again after a close.
class CMemoryStorage final : public CDbStorage {
public:
    using Bytes = std::vector<BYTE>;
    explicit CMemoryStorage(std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>())
        : m_bytes(std::move(bytes)) {}
    bool Read(BYTE* buf, std::size_t size, std::int64_t offset, std::size_t& got) override;
    const BYTE* Data(std::int64_t offset, std::size_t size) override;
    bool Write(const BYTE* data, std::size_t size, std::int64_t offset) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(m_bytes->size()); }
    bool Clear() override {
        m_bytes->clear();
        return true;
    }
    std::unique_ptr<CDbStorage> NewJournal() override { return std::make_unique<CMemoryStorage>(); }

private:
    std::shared_ptr<Bytes> m_bytes;
};
