#include "model/disc_record.h"

#include <cstring>

namespace {

// Little-endian field writers and readers over a byte buffer.
class Writer {
public:
    explicit Writer(BYTE* p) : m_p(p) {}
    void U8(BYTE v) { *m_p++ = v; }
    void U16(WORD v) {
        U8(BYTE(v));
        U8(BYTE(v >> 8));
    }
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            U8(BYTE(u >> (8 * i)));
        }
    }
    void Bytes(const void* src, std::size_t n) {
        std::memcpy(m_p, src, n);
        m_p += n;
    }

private:
    BYTE* m_p;
};

class Reader {
public:
    explicit Reader(const BYTE* p) : m_p(p) {}
    BYTE U8() { return *m_p++; }
    WORD U16() {
        WORD lo = U8();
        return WORD(lo | (WORD(U8()) << 8));
    }
    std::int32_t I32() {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            u |= std::uint32_t(U8()) << (8 * i);
        }
        return static_cast<std::int32_t>(u);
    }
    void Bytes(void* dst, std::size_t n) {
        std::memcpy(dst, m_p, n);
        m_p += n;
    }

private:
    const BYTE* m_p;
};

}  // namespace

DiscDbHeader::DiscDbHeader() {
    std::memset(reserved40, 0xFF, sizeof reserved40);
}

void EncodeHeader(const DiscDbHeader& h, BYTE out[kDiscDbHeaderSize]) {
    Writer w(out);
    w.Bytes(h.magic, 4);
    w.I32(h.headerSize);
    w.I32(h.version);
    w.I32(h.created);
    w.I32(h.allocated);
    w.U16(h.kind);
    w.U16(h.reserved22);
    w.I32(h.firstTop);
    w.I32(h.lastTop);
    w.I32(h.freeHead);
    w.I32(h.inTransit);
    w.Bytes(h.reserved40, sizeof h.reserved40);
    w.I32(h.freeCount);
    w.I32(h.reserved124);
}

void DecodeHeader(const BYTE in[kDiscDbHeaderSize], DiscDbHeader& h) {
    Reader r(in);
    r.Bytes(h.magic, 4);
    h.headerSize = r.I32();
    h.version = r.I32();
    h.created = r.I32();
    h.allocated = r.I32();
    h.kind = r.U16();
    h.reserved22 = r.U16();
    h.firstTop = r.I32();
    h.lastTop = r.I32();
    h.freeHead = r.I32();
    h.inTransit = r.I32();
    r.Bytes(h.reserved40, sizeof h.reserved40);
    h.freeCount = r.I32();
    h.reserved124 = r.I32();
}

void EncodeRecord(const DiscRecord& rec, BYTE out[kDiscRecordSize]) {
    Writer w(out);
    w.U8(rec.type);
    w.U8(rec.reserved1);
    w.U8(rec.trackFlag);
    w.U8(rec.reserved3);
    w.I32(rec.self);
    w.I32(rec.next);
    w.I32(rec.firstChild);
    w.I32(rec.lastChild);
    w.I32(rec.parent);
    w.U8(rec.genre);
    w.U8(rec.attrB);
    w.U8(rec.attrC);
    w.U8(rec.reserved27);
    w.U16(rec.childCount);
    w.U16(rec.trackNumber);
    w.U16(rec.length);
    w.Bytes(rec.key.bytes, sizeof rec.key.bytes);
    w.Bytes(rec.textA, sizeof rec.textA);
    w.Bytes(rec.textB, sizeof rec.textB);
    w.Bytes(rec.textC, sizeof rec.textC);
    w.Bytes(rec.textD, sizeof rec.textD);
    w.Bytes(rec.jacketSam, sizeof rec.jacketSam);
    w.Bytes(rec.jacketOrg, sizeof rec.jacketOrg);
    w.Bytes(rec.url, sizeof rec.url);
    w.Bytes(rec.reserved628, sizeof rec.reserved628);
}

void DecodeRecord(const BYTE in[kDiscRecordSize], DiscRecord& rec) {
    Reader r(in);
    rec.type = r.U8();
    rec.reserved1 = r.U8();
    rec.trackFlag = r.U8();
    rec.reserved3 = r.U8();
    rec.self = r.I32();
    rec.next = r.I32();
    rec.firstChild = r.I32();
    rec.lastChild = r.I32();
    rec.parent = r.I32();
    rec.genre = r.U8();
    rec.attrB = r.U8();
    rec.attrC = r.U8();
    rec.reserved27 = r.U8();
    rec.childCount = r.U16();
    rec.trackNumber = r.U16();
    rec.length = r.U16();
    r.Bytes(rec.key.bytes, sizeof rec.key.bytes);
    r.Bytes(rec.textA, sizeof rec.textA);
    r.Bytes(rec.textB, sizeof rec.textB);
    r.Bytes(rec.textC, sizeof rec.textC);
    r.Bytes(rec.textD, sizeof rec.textD);
    r.Bytes(rec.jacketSam, sizeof rec.jacketSam);
    r.Bytes(rec.jacketOrg, sizeof rec.jacketOrg);
    r.Bytes(rec.url, sizeof rec.url);
    r.Bytes(rec.reserved628, sizeof rec.reserved628);
}
