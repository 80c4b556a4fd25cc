#pragma once
// The floor the searches are measured against: a file read in blocks of 256
// records and the keyword looked for in its bytes.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/disc_record.h"

namespace bench {

// How often the keyword stands in the file's bytes; buf is the caller's, so
// repeated scans allocate nothing.
inline int PlainScan(int fd, const std::string& keyword, std::vector<char>& buf) {
    buf.resize(256 * kDiscRecordSize + keyword.size());
    int found = 0;
    std::size_t carry = 0;
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf.data() + carry, buf.size() - carry, offset);
        if (n <= 0) {
            break;
        }
        offset += n;
        const std::size_t have = carry + std::size_t(n);
        const char* p = buf.data();
        const char* end = buf.data() + have;
        while ((p = static_cast<const char*>(
                    ::memmem(p, std::size_t(end - p), keyword.data(), keyword.size())))) {
            ++found;
            p += keyword.size();
        }
        carry = std::min(have, keyword.size() - 1);
        std::memmove(buf.data(), end - carry, carry);
    }
    return found;
}

}  // namespace bench
