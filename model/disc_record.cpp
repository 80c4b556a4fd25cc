#include "model/disc_record.h"

#include <cstring>

namespace {

// Little-endian field writers and readers over a byte buffer, with the same
// calls, so that one list of fields serves both directions. They are always
// inlined, and the numbers at the head of a record go through a buffer of
// the codec's own on the stack: every offset is then fixed, and a checked
// build (sanitizers, the fuzzer's coverage) decodes a head as straight-line
// code rather than testing a moving pointer at every byte. Chain walks
// decode many heads.

class Writer {
public:
    explicit Writer(BYTE* p) : m_p(p) {}
    [[gnu::always_inline]] inline void U8(BYTE v) { *m_p++ = v; }
    [[gnu::always_inline]] inline void U16(WORD v) {
        U8(BYTE(v));
        U8(BYTE(v >> 8));
    }
    [[gnu::always_inline]] inline void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        U8(BYTE(u));
        U8(BYTE(u >> 8));
        U8(BYTE(u >> 16));
        U8(BYTE(u >> 24));
    }
    [[gnu::always_inline]] inline void Bytes(const void* src, std::size_t n) {
        std::memcpy(m_p, src, n);
        m_p += n;
    }

private:
    BYTE* m_p;
};

class Reader {
public:
    explicit Reader(const BYTE* p) : m_p(p) {}
    [[gnu::always_inline]] inline void U8(BYTE& v) { v = *m_p++; }
    [[gnu::always_inline]] inline void U16(WORD& v) {
        v = WORD(m_p[0] | (WORD(m_p[1]) << 8));
        m_p += 2;
    }
    [[gnu::always_inline]] inline void I32(std::int32_t& v) {
        v = static_cast<std::int32_t>(std::uint32_t(m_p[0]) | (std::uint32_t(m_p[1]) << 8) |
                                      (std::uint32_t(m_p[2]) << 16) |
                                      (std::uint32_t(m_p[3]) << 24));
        m_p += 4;
    }
    [[gnu::always_inline]] inline void Bytes(void* dst, std::size_t n) {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }

private:
    const BYTE* m_p;
};

// The header's fields in file order; Header is const for writing.
template <class Io, class Header>
[[gnu::always_inline]] inline void HeaderFields(Io& io, Header& h) {
    io.Bytes(h.magic, sizeof h.magic);
    io.I32(h.headerSize);
    io.I32(h.version);
    io.I32(h.created);
    io.I32(h.allocated);
    io.U16(h.kind);
    io.U16(h.reserved22);
    io.I32(h.firstTop);
    io.I32(h.lastTop);
    io.I32(h.freeHead);
    io.I32(h.inTransit);
    io.Bytes(h.reserved40, sizeof h.reserved40);
    io.I32(h.freeCount);
    io.I32(h.reserved124);
}

// The record's fixed fields in file order, up to the key: its type, links,
// count, number and length. Record is const for writing.
template <class Io, class Record>
[[gnu::always_inline]] inline void RecordHeadFields(Io& io, Record& rec) {
    io.U8(rec.type);
    io.U8(rec.reserved1);
    io.U8(rec.trackFlag);
    io.U8(rec.reserved3);
    io.I32(rec.self);
    io.I32(rec.next);
    io.I32(rec.firstChild);
    io.I32(rec.lastChild);
    io.I32(rec.parent);
    io.U8(rec.genre);
    io.U8(rec.attrB);
    io.U8(rec.attrC);
    io.U8(rec.reserved27);
    io.U16(rec.childCount);
    io.U16(rec.trackNumber);
    io.U16(rec.length);
}

// The rest in file order, from the key: byte fields, copied as they stand.
template <class Io, class Record>
[[gnu::always_inline]] inline void RecordBodyFields(Io& io, Record& rec) {
    io.Bytes(rec.key.bytes, sizeof rec.key.bytes);
    io.Bytes(rec.textA, sizeof rec.textA);
    io.Bytes(rec.textB, sizeof rec.textB);
    io.Bytes(rec.textC, sizeof rec.textC);
    io.Bytes(rec.textD, sizeof rec.textD);
    io.Bytes(rec.jacketSam, sizeof rec.jacketSam);
    io.Bytes(rec.jacketOrg, sizeof rec.jacketOrg);
    io.Bytes(rec.url, sizeof rec.url);
    io.Bytes(rec.reserved628, sizeof rec.reserved628);
}

}  // namespace

DiscDbHeader::DiscDbHeader() {
    std::memset(reserved40, 0xFF, sizeof reserved40);
}

void EncodeHeader(const DiscDbHeader& h, BYTE out[kDiscDbHeaderSize]) {
    Writer w(out);
    HeaderFields(w, h);
}

void DecodeHeader(const BYTE in[kDiscDbHeaderSize], DiscDbHeader& h) {
    Reader r(in);
    HeaderFields(r, h);
}

void EncodeRecord(const DiscRecord& rec, BYTE out[kDiscRecordSize]) {
    BYTE head[kRecOffKey];
    Writer w(head);
    RecordHeadFields(w, rec);
    std::memcpy(out, head, sizeof head);
    Writer body(out + kRecOffKey);
    RecordBodyFields(body, rec);
}

void DecodeRecord(const BYTE in[kDiscRecordSize], DiscRecord& rec) {
    DecodeRecordHead(in, rec);
    Reader body(in + kRecOffKey);
    RecordBodyFields(body, rec);
}

void DecodeRecordHead(const BYTE in[kDiscRecordSize], DiscRecord& rec) {
    BYTE head[kRecOffKey];
    std::memcpy(head, in, sizeof head);
    Reader r(head);
    RecordHeadFields(r, rec);
}
