// The repair at open: the chains of a disc database file put right where an
// interrupted write or damage left them wrong. It reads every record's head
// once and, unless one walk along the chains finds them sound, plans every
// fix in memory in one pass over the records per step, and only then
// writes, record by record in the planned order, the header last. Each
// planned write is sound where the next is never made.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "model/disc_db_file.h"
#include "platform/core/folders.h"
#include "platform/core/kept_aside.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace {

// What the mend keeps of a record: the fields of its head that the chains
// are made of.
struct ChainHead {
    std::int32_t next;
    std::int32_t first;
    std::int32_t last;
    std::int32_t parent;
    WORD count;
    WORD track;
    BYTE type;
    bool selfWrong;  // its own index names another record

    bool IsLive() const { return type >= kRecDisc && type <= kRecFileTrack; }
    bool IsContainer() const { return type >= kRecDisc && type <= kRecFolder; }
};

// The header fields the mend changes as it goes.
struct HeaderLinks {
    std::int32_t allocated;
    std::int32_t firstTop;
    std::int32_t lastTop;
    std::int32_t freeHead;
    std::int32_t freeCount;
};

HeaderLinks LinksOf(const DiscDbHeader& h) {
    return {h.allocated, h.firstTop, h.lastTop, h.freeHead, h.freeCount};
}

void SetLinks(DiscDbHeader& h, const HeaderLinks& l) {
    h.allocated = l.allocated;
    h.firstTop = l.firstTop;
    h.lastTop = l.lastTop;
    h.freeHead = l.freeHead;
    h.freeCount = l.freeCount;
}

// Where a record stands during the mend: in the chain of a container (its
// index), the top level (kNoLink), the free list, or in none yet.
constexpr std::int32_t kOnFreeList = -2;
constexpr std::int32_t kInNoChain = -3;
// The home of a record whose parent field names no container it could be in.
constexpr std::int32_t kAnyHome = -4;

}  // namespace

// The plan of the mend: the records' heads as the fixes leave them, and the
// writes that make the file so, in the order they are to be made.
class CChainMend {
public:
    struct Write {
        std::int32_t index;
        ChainHead head;
        HeaderLinks header;  // the header as the writes before this one leave it
    };

    // Whether every step below would find nothing to do: the file is sound
    // as read. Conservative: what it cannot vouch for is left to the steps.
    bool IsSound() const;
    // The steps, in the order they run.
    void MendOwnIndexes();
    void MendFreeList();
    void WalkFromTop();
    void PlaceUnreached();
    void MendTrackNumbers();
    void MendCountsAndLastLinks();
    void MendHeader();

    std::vector<ChainHead> heads;
    DiscDbHeader header;
    std::vector<Write> writes;
    std::string finding;   // the first thing found wrong, for the log
    bool damaged = false;  // found what no interrupted write leaves

private:
    std::int32_t Size() const { return static_cast<std::int32_t>(heads.size()); }
    ChainHead& At(std::int32_t i) { return heads[std::size_t(i)]; }
    bool Valid(std::int32_t i) const { return i >= 0 && i < Size(); }
    void Found(const char* what, bool damage);
    void Put(std::int32_t i) { writes.push_back({i, At(i), LinksOf(header)}); }
    bool Fits(std::int32_t i, std::int32_t owner);
    bool MistypedTrack(std::int32_t i, std::int32_t owner);
    BYTE TrackType(std::int32_t owner);
    // A track placed under owner of the other kind of track takes owner's.
    bool MendTrackType(std::int32_t i, std::int32_t owner);
    std::int32_t Home(std::int32_t i);
    bool Takes(std::int32_t owner, std::int32_t i);
    void Place(std::int32_t i, std::int32_t owner);
    void Walk(std::int32_t owner);
    void WalkPlaced();
    bool TopOrphan(std::int32_t i);
    void AppendTopRun(std::int32_t start);
    void LinkIn(const std::int32_t* run, std::size_t size, std::int32_t p, std::int32_t prev,
                std::int32_t cur);
    void InsertUnreachedChildren(std::int32_t p);

    std::vector<std::int32_t> m_in;         // the chain each record stands in
    std::vector<BYTE> m_refs;               // links onto each record, up to 2
    std::vector<bool> m_dirty;              // first-child link changed
    std::vector<std::int32_t> m_todo;       // placed containers whose chain is not walked yet
    std::vector<std::int32_t> m_placed;     // placed containers, in the order placed
    std::size_t m_nextPlaced = 0;           // the first whose unreached children wait
    std::vector<std::int32_t> m_homeStart;  // by home: where its unreached children start
    std::vector<std::int32_t> m_homed;      // unreached records, by home, in index order
    std::int32_t m_topTail = kNoLink;
    std::int32_t m_freeCount = 0;
    // Walking from the top: what a chain holds wrong there is damage. The
    // chains of records no chain reached may hold what an interrupted
    // delete left (links into the records it freed).
    bool m_fromTop = false;
};

void CChainMend::Found(const char* what, bool damage) {
    if (finding.empty()) {
        finding = what;
    }
    damaged = damaged || damage;
}

// Whether record i may stand in the chain of owner (kNoLink: the top level):
// discs, albums and folders at the top; a disc holds tracks only; an album or
// folder holds any. A track takes the kind its chain gives it (TrackType).
bool CChainMend::Fits(std::int32_t i, std::int32_t owner) {
    if (owner == kNoLink) {
        return At(i).IsContainer();
    }
    return At(owner).type != kRecDisc || !At(i).IsContainer();
}

// A container that holds nothing, in the chain of a disc whose parent field
// names that disc: one of its tracks whose type byte is damaged.
bool CChainMend::MistypedTrack(std::int32_t i, std::int32_t owner) {
    return owner != kNoLink && At(owner).type == kRecDisc && At(i).IsContainer() &&
           At(i).first == kNoLink && At(i).parent == owner;
}

BYTE CChainMend::TrackType(std::int32_t owner) {
    return At(owner).type == kRecDisc ? kRecDiscTrack : kRecFileTrack;
}

// The chain record i belongs in by its parent field.
std::int32_t CChainMend::Home(std::int32_t i) {
    const std::int32_t p = At(i).parent;
    if (p == kNoLink) {
        return At(i).IsContainer() ? kNoLink : kAnyHome;
    }
    return Valid(p) && p != i && At(p).IsContainer() && Fits(i, p) ? p : kAnyHome;
}

// A chain keeps a record it reaches that may stand in it and no other chain
// claims: one whose parent field names this chain or none, or that no other
// link reaches (its parent field is what is wrong then).
bool CChainMend::Takes(std::int32_t owner, std::int32_t i) {
    if (!Valid(i) || m_in[std::size_t(i)] != kInNoChain || !At(i).IsLive() ||
        !(Fits(i, owner) || MistypedTrack(i, owner))) {
        return false;
    }
    const std::int32_t home = Home(i);
    return home == owner || home == kAnyHome || m_refs[std::size_t(i)] <= 1;
}

// Also a track whose type byte reads a container (MistypedTrack): typed back
// where it stands rather than cut out of its disc.
bool CChainMend::MendTrackType(std::int32_t i, std::int32_t owner) {
    if (owner == kNoLink || (At(i).IsContainer() && !MistypedTrack(i, owner)) ||
        At(i).type == TrackType(owner)) {
        return false;
    }
    Found("the kind of a track", true);
    At(i).type = TrackType(owner);
    return true;
}

void CChainMend::Place(std::int32_t i, std::int32_t owner) {
    m_in[std::size_t(i)] = owner;
    bool changed = MendTrackType(i, owner);
    if (At(i).parent != owner) {
        Found("the parent field of a record", m_fromTop);
        At(i).parent = owner;
        changed = true;
    }
    if (changed) {
        Put(i);
    }
    if (At(i).IsContainer()) {
        m_todo.push_back(i);
        m_placed.push_back(i);
    }
}

// Walks the chain of owner (kNoLink: the top level) and cuts it before the
// first record it cannot keep.
void CChainMend::Walk(std::int32_t owner) {
    const bool top = owner == kNoLink;
    std::int32_t prev = kNoLink;
    for (std::int32_t cur = top ? header.firstTop : At(owner).first; cur != kNoLink;) {
        if (!Takes(owner, cur)) {
            Found(top ? "the top-level chain" : "a child chain", m_fromTop);
            if (prev != kNoLink) {
                At(prev).next = kNoLink;
                Put(prev);
            } else if (top) {
                header.firstTop = kNoLink;
            } else {
                At(owner).first = kNoLink;
                m_dirty[std::size_t(owner)] = true;
            }
            break;
        }
        Place(cur, owner);
        prev = cur;
        cur = At(cur).next;
    }
    if (top) {
        m_topTail = prev;
    }
}

void CChainMend::WalkPlaced() {
    while (!m_todo.empty()) {
        const std::int32_t c = m_todo.back();
        m_todo.pop_back();
        Walk(c);
    }
}

// One walk along the free list and the chains from the top level, checking
// each record against what the steps would make of it: its own index, its
// chain's kind and parent, the track numbers 1 to n, each container's count
// and last link, the header's links, every live record reached once and
// every free one on the free list. A sound file, what nearly every start
// opens, so needs no plan.
bool CChainMend::IsSound() const {
    if (damaged || header.reserved22 != 0) {
        return false;
    }
    const std::int32_t n = Size();
    std::int32_t live = 0;
    std::int32_t free = 0;
    for (const ChainHead& h : heads) {
        if (h.selfWrong && (h.IsLive() || h.type == kRecFree)) {
            return false;
        }
        live += h.IsLive() ? 1 : 0;
        free += h.type == kRecFree ? 1 : 0;
    }
    std::vector<bool> seen(std::size_t(n), false);
    std::int32_t onList = 0;
    for (std::int32_t cur = header.freeHead; cur != kNoLink; cur = heads[std::size_t(cur)].next) {
        if (!Valid(cur) || seen[std::size_t(cur)] || heads[std::size_t(cur)].type != kRecFree) {
            return false;
        }
        seen[std::size_t(cur)] = true;
        ++onList;
    }
    if (onList != free || header.freeCount != free) {
        return false;
    }
    // Containers reached whose chains are still to be walked.
    std::vector<std::int32_t> todo;
    std::int32_t reached = 0;
    // Walks the chain of owner (kNoLink: the top level) from first; false
    // where the steps would change anything in it.
    auto walk = [&](std::int32_t owner, std::int32_t first, std::int32_t last, WORD count) {
        const BYTE holds = owner == kNoLink ? BYTE(kRecFree) : heads[std::size_t(owner)].type;
        std::int32_t length = 0;
        std::int32_t tracks = 0;
        std::int32_t tail = kNoLink;
        for (std::int32_t cur = first; cur != kNoLink; cur = heads[std::size_t(cur)].next) {
            if (!Valid(cur) || seen[std::size_t(cur)]) {
                return false;
            }
            const ChainHead& h = heads[std::size_t(cur)];
            seen[std::size_t(cur)] = true;
            if (h.parent != owner) {
                return false;
            }
            if (h.IsContainer()) {
                if (holds == kRecDisc) {
                    return false;
                }
                todo.push_back(cur);
            } else if (owner == kNoLink ||
                       h.type != (holds == kRecDisc ? kRecDiscTrack : kRecFileTrack) ||
                       h.track != ++tracks) {
                return false;
            }
            ++length;
            tail = cur;
        }
        reached += length;
        return tail == last && (owner == kNoLink || count == std::min(length, 0xFFFF));
    };
    if (!walk(kNoLink, header.firstTop, header.lastTop, 0)) {
        return false;
    }
    while (!todo.empty()) {
        const std::int32_t c = todo.back();
        todo.pop_back();
        const ChainHead& h = heads[std::size_t(c)];
        if (!walk(c, h.first, h.last, h.count)) {
            return false;
        }
    }
    return reached == live;
}

// A record's own index is its position: one that says otherwise is written
// so, as other readers of the file take it.
void CChainMend::MendOwnIndexes() {
    for (std::int32_t i = 0; i < Size(); ++i) {
        if (At(i).selfWrong && (At(i).IsLive() || At(i).type == kRecFree)) {
            Found("the own index of a record", true);
            Put(i);
        }
    }
}

// The free list, as far as it runs over free records; then the free records
// off it (a write cut between a record freed or taken and the header) go back
// on it, each ahead of the list before the header names it.
void CChainMend::MendFreeList() {
    const std::int32_t n = Size();
    m_in.assign(std::size_t(n), kInNoChain);
    m_dirty.assign(std::size_t(n), false);
    m_freeCount = 0;
    for (std::int32_t prev = kNoLink, cur = header.freeHead; cur != kNoLink;) {
        if (!Valid(cur) || m_in[std::size_t(cur)] != kInNoChain || At(cur).type != kRecFree) {
            // An undo cut short leaves the records it gave back on the list.
            Found("the free list", !Valid(cur) || m_in[std::size_t(cur)] != kInNoChain);
            if (prev == kNoLink) {
                header.freeHead = kNoLink;
            } else {
                At(prev).next = kNoLink;
                Put(prev);
            }
            break;
        }
        m_in[std::size_t(cur)] = kOnFreeList;
        ++m_freeCount;
        prev = cur;
        cur = At(cur).next;
    }
    header.freeCount = m_freeCount;
    for (std::int32_t i = 0; i < n; ++i) {
        if (At(i).type == kRecFree && m_in[std::size_t(i)] == kInNoChain) {
            At(i).next = header.freeHead;
            Put(i);
            m_in[std::size_t(i)] = kOnFreeList;
            header.freeHead = i;
            header.freeCount = ++m_freeCount;
        }
    }
}

// Every chain from the top level down, each container's as it is placed.
void CChainMend::WalkFromTop() {
    const std::int32_t n = Size();
    m_refs.assign(std::size_t(n), 0);
    auto ref = [&](std::int32_t to) {
        if (Valid(to) && m_refs[std::size_t(to)] < 2) {
            ++m_refs[std::size_t(to)];
        }
    };
    ref(header.firstTop);
    for (std::int32_t i = 0; i < n; ++i) {
        if (At(i).IsLive()) {
            ref(At(i).next);
        }
        if (At(i).IsContainer()) {
            ref(At(i).first);
        }
    }
    m_fromTop = true;
    Walk(kNoLink);
    WalkPlaced();
    m_fromTop = false;
}

bool CChainMend::TopOrphan(std::int32_t i) {
    if (m_in[std::size_t(i)] != kInNoChain || !At(i).IsContainer()) {
        return false;
    }
    const std::int32_t home = Home(i);
    return home == kNoLink || home == kAnyHome;
}

// Appends the run of top-level records in no chain from start, in the order
// their own links keep, at the end of the top level.
void CChainMend::AppendTopRun(std::int32_t start) {
    std::vector<std::int32_t> run;
    for (std::int32_t cur = start; Valid(cur) && TopOrphan(cur);) {
        run.push_back(cur);
        m_in[std::size_t(cur)] = kNoLink;  // taken, so that a loop ends
        cur = At(cur).next;
    }
    const std::int32_t end = run.back();
    if (At(end).next != kNoLink) {
        At(end).next = kNoLink;
        Put(end);
    }
    for (std::int32_t i : run) {
        m_in[std::size_t(i)] = kInNoChain;
        Place(i, kNoLink);
    }
    if (m_topTail == kNoLink) {
        header.firstTop = run.front();
    } else {
        At(m_topTail).next = run.front();
        Put(m_topTail);
    }
    m_topTail = end;
}

// Links the records run (in that order) into p's chain between prev and
// cur: the last first, complete with its link onward, then each one before
// it, then the link to the first. One write each and one for the link.
void CChainMend::LinkIn(const std::int32_t* run, std::size_t size, std::int32_t p,
                        std::int32_t prev, std::int32_t cur) {
    for (std::size_t k = size; k-- > 0;) {
        const std::int32_t i = run[k];
        At(i).next = k + 1 < size ? run[k + 1] : cur;
        At(i).parent = p;
        MendTrackType(i, p);
        Put(i);
        m_in[std::size_t(i)] = p;
        if (At(i).IsContainer()) {
            m_todo.push_back(i);
            m_placed.push_back(i);
        }
    }
    if (prev == kNoLink) {
        At(p).first = run[0];
        m_dirty[std::size_t(p)] = true;
    } else {
        At(prev).next = run[0];
        Put(prev);
    }
}

// The records no chain reached and whose parent field names p go into p's
// chain: tracks by number, in one walk along it after one sort, those that
// go in at one place in one run; albums and folders at its end.
void CChainMend::InsertUnreachedChildren(std::int32_t p) {
    std::vector<std::int32_t> tracks;
    std::vector<std::int32_t> containers;
    for (std::int32_t k = m_homeStart[std::size_t(p)]; k < m_homeStart[std::size_t(p) + 1]; ++k) {
        const std::int32_t i = m_homed[std::size_t(k)];
        if (m_in[std::size_t(i)] == kInNoChain) {
            (At(i).IsContainer() ? containers : tracks).push_back(i);
        }
    }
    if (tracks.empty() && containers.empty()) {
        return;
    }
    Found("a record in no chain", false);
    // An equal number goes in front of the one already there.
    std::sort(tracks.begin(), tracks.end(), [this](std::int32_t a, std::int32_t b) {
        return At(a).track != At(b).track ? At(a).track < At(b).track : a < b;
    });
    std::int32_t prev = kNoLink;
    std::int32_t cur = At(p).first;
    auto before = [&](std::int32_t i) { return cur == kNoLink || At(cur).track >= At(i).track; };
    for (std::size_t k = 0; k < tracks.size();) {
        while (!before(tracks[k])) {
            prev = cur;
            cur = At(cur).next;
        }
        std::size_t end = k + 1;
        while (end < tracks.size() && before(tracks[end])) {
            ++end;
        }
        LinkIn(tracks.data() + k, end - k, p, prev, cur);
        prev = tracks[end - 1];
        k = end;
    }
    if (!containers.empty()) {
        while (cur != kNoLink) {
            prev = cur;
            cur = At(cur).next;
        }
        LinkIn(containers.data(), containers.size(), p, prev, kNoLink);
    }
}

// Records in no chain: a write cut between a record and the link to it, or
// a link lost to damage. Albums, folders and discs whose parent field names
// no home go at the end of the top level; the others into the chain their
// parent field names once that is walked. A track whose parent field names
// no container stays out: nothing tells where it belongs.
void CChainMend::PlaceUnreached() {
    const std::int32_t n = Size();
    // The unreached records by home, each home's in index order.
    m_homeStart.assign(std::size_t(n) + 1, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        if (m_in[std::size_t(i)] == kInNoChain && At(i).IsLive()) {
            const std::int32_t home = Home(i);
            if (Valid(home)) {
                ++m_homeStart[std::size_t(home) + 1];
            } else if (home == kAnyHome && !At(i).IsContainer()) {
                damaged = true;
            }
        }
    }
    for (std::int32_t p = 0; p < n; ++p) {
        m_homeStart[std::size_t(p) + 1] += m_homeStart[std::size_t(p)];
    }
    m_homed.assign(std::size_t(m_homeStart[std::size_t(n)]), kNoLink);
    {
        std::vector<std::int32_t> fill(m_homeStart.begin(), m_homeStart.end() - 1);
        for (std::int32_t i = 0; i < n; ++i) {
            if (m_in[std::size_t(i)] == kInNoChain && At(i).IsLive()) {
                const std::int32_t home = Home(i);
                if (Valid(home)) {
                    m_homed[std::size_t(fill[std::size_t(home)]++)] = i;
                }
            }
        }
    }
    // Top-level ones: each run from its head, then whatever a loop holds.
    std::vector<bool> named(std::size_t(n), false);
    bool any = false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (TopOrphan(i)) {
            any = true;
            const std::int32_t t = At(i).next;
            if (Valid(t) && t != i && TopOrphan(t)) {
                named[std::size_t(t)] = true;
            }
        }
    }
    if (any) {
        Found("a disc, album or folder in no chain", false);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::int32_t i = 0; i < n; ++i) {
                if (TopOrphan(i) && (pass == 1 || !named[std::size_t(i)])) {
                    AppendTopRun(i);
                }
            }
        }
    }
    // Each container placed has its chain walked, then takes in its
    // unreached children; containers whose parents form a loop, none
    // placed, go to the top level, the lowest first, and the rest follow.
    for (std::int32_t scan = 0;;) {
        WalkPlaced();
        if (m_nextPlaced < m_placed.size()) {
            InsertUnreachedChildren(m_placed[m_nextPlaced++]);
            continue;
        }
        while (scan < n && !(m_in[std::size_t(scan)] == kInNoChain && At(scan).IsContainer())) {
            ++scan;
        }
        if (scan == n) {
            break;
        }
        Found("a record in no chain", true);
        At(scan).parent = kNoLink;
        Put(scan);
        AppendTopRun(scan);
    }
}

// A record's tracks are numbered 1 to n in chain order. An edit that
// renumbers them one write at a time and is cut short leaves two of them
// under one number, or a number left out (a track deleted or moved out
// before the ones behind it were renumbered): those tracks are numbered 1 to
// n in the order of their chain, as the edit would have left them.
void CChainMend::MendTrackNumbers() {
    const std::int32_t n = Size();
    for (std::int32_t c = 0; c < n; ++c) {
        if (!At(c).IsContainer() || m_in[std::size_t(c)] == kInNoChain) {
            continue;
        }
        std::int32_t tracks = 0;
        bool numbered = true;
        for (std::int32_t cur = At(c).first; cur != kNoLink; cur = At(cur).next) {
            if (!At(cur).IsContainer()) {
                ++tracks;
                numbered = numbered && At(cur).track == tracks;
            }
        }
        if (numbered || tracks > 0xFFFF) {
            continue;
        }
        Found("the track numbers of a record", false);
        WORD number = 0;
        for (std::int32_t cur = At(c).first; cur != kNoLink; cur = At(cur).next) {
            if (!At(cur).IsContainer() && At(cur).track != ++number) {
                At(cur).track = number;
                Put(cur);
            }
        }
    }
}

// Each container's child count and last link, in one write each.
void CChainMend::MendCountsAndLastLinks() {
    const std::int32_t n = Size();
    for (std::int32_t c = 0; c < n; ++c) {
        ChainHead& h = At(c);
        if (!h.IsContainer() || m_in[std::size_t(c)] == kInNoChain) {
            continue;
        }
        std::int32_t length = 0;
        std::int32_t tail = kNoLink;
        for (std::int32_t cur = h.first; cur != kNoLink && length < n; cur = At(cur).next) {
            ++length;
            tail = cur;
        }
        const auto count = static_cast<WORD>(std::min<std::int32_t>(length, 0xFFFF));
        if (m_dirty[std::size_t(c)] || h.count != count || h.last != tail) {
            h.count = count;
            h.last = tail;
            Put(c);
        }
    }
}

// The header's links as the chains now stand, and its reserved field as a
// new file has it.
void CChainMend::MendHeader() {
    header.lastTop = m_topTail;
    header.freeCount = m_freeCount;
    header.reserved22 = 0;
}

bool CDiscDbFile::ReadChainHeads(CChainMend& mend, std::int64_t slots) {
    const std::int32_t stored = m_header.allocated;
    const auto whole = static_cast<std::int32_t>(std::min<std::int64_t>(slots, INT32_MAX));
    std::vector<ChainHead>& heads = mend.heads;
    heads.resize(std::size_t(whole));
    // Every whole record the file holds, in blocks: a file that is sound
    // costs one read of its bytes and no write.
    constexpr int kBlock = 256;
    std::vector<BYTE> buf(std::size_t(kBlock) * kDiscRecordSize);
    m_header.allocated = whole;
    DiscRecord r;
    for (std::int32_t first = 0; first < whole; first += kBlock) {
        const int want = std::min(kBlock, whole - first);
        if (ReadRawRecords(first, want, buf.data()) != want) {
            m_header.allocated = stored;
            return false;
        }
        for (int k = 0; k < want; ++k) {
            DecodeRecordHead(buf.data() + std::size_t(k) * kDiscRecordSize, r);
            heads[std::size_t(first + k)] = {r.next,   r.firstChild,       r.lastChild,
                                             r.parent, r.childCount,       r.trackNumber,
                                             r.type,   r.self != first + k};
        }
    }
    m_header.allocated = stored;
    mend.header = m_header;
    // No write links a slot before the header counts it, and no more than
    // the one slot being added lies past the count: a count lower than that
    // is damage, and the records past it are the file's own.
    auto past = [&](std::int32_t link) { return link >= stored && link < whole; };
    bool low = stored < whole - 1 || past(m_header.firstTop) || past(m_header.freeHead);
    for (std::int32_t i = 0; i < stored && !low; ++i) {
        const ChainHead& h = heads[std::size_t(i)];
        low = h.IsLive() && (past(h.next) || (h.IsContainer() && past(h.first)));
    }
    if (low) {
        ReportDamage("the record count " + std::to_string(stored), true);
        mend.damaged = true;
        mend.header.allocated = whole;
    }
    heads.resize(std::size_t(mend.header.allocated));
    return true;
}

bool CDiscDbFile::MendChains(std::int64_t slots, const BYTE (&header)[kDiscDbHeaderSize]) {
    CChainMend mend;
    try {
        if (!ReadChainHeads(mend, slots)) {
            return false;
        }
        // Sound: the header as read, the chains as the steps would leave
        // them.
        BYTE now[kDiscDbHeaderSize];
        EncodeHeader(mend.header, now);
        if (std::memcmp(now, header, sizeof now) == 0 && mend.IsSound()) {
            m_header = mend.header;
            return true;
        }
        mend.MendOwnIndexes();
        mend.MendFreeList();
        mend.WalkFromTop();
        mend.PlaceUnreached();
        mend.MendTrackNumbers();
        mend.MendCountsAndLastLinks();
        mend.MendHeader();
    } catch (const std::bad_alloc&) {
        return false;  // the file as it stands: the walks after it stay bounded
    }
    WriteMend(mend, header);
    return true;
}

// The planned writes in their order, the header last. Before the first one a
// damaged file is copied aside. A write that fails ends the mend: the header
// in memory is then the one the writes made so far go with, and nothing more
// is written in this run.
void CDiscDbFile::WriteMend(const CChainMend& mend, const BYTE (&header)[kDiscDbHeaderSize]) {
    if (!mend.finding.empty()) {
        ReportDamage(mend.finding, true);
    }
    BYTE now[kDiscDbHeaderSize];
    EncodeHeader(mend.header, now);
    const bool headerChanged = std::memcmp(now, header, sizeof now) != 0;
    if (mend.writes.empty() && !headerChanged) {
        m_header = mend.header;
        return;
    }
    if (mend.damaged || m_openDamaged) {
        m_copyBeforeWrite = true;
    }
    DiscDbHeader at = mend.header;
    for (const CChainMend::Write& w : mend.writes) {
        SetLinks(at, w.header);
        m_header = at;
        DiscRecord rec;
        if (ReadRecord(w.index, rec) != 0) {
            RefuseWritesAfterMend();
            return;
        }
        rec.next = w.head.next;
        rec.firstChild = w.head.first;
        rec.lastChild = w.head.last;
        rec.parent = w.head.parent;
        rec.childCount = w.head.count;
        rec.trackNumber = w.head.track;
        rec.type = w.head.type;
        if (WriteRaw(w.index, rec) != 0) {
            RefuseWritesAfterMend();
            return;
        }
    }
    m_header = mend.header;
    if (headerChanged && WriteHeaderRaw() != 0) {
        RefuseWritesAfterMend();
    }
}

// Half mended, the file may still link what the mend was cutting off, and a
// record written now could land in such a chain: this run only reads it, and
// the next open finishes the mend. The owner is told, in place of the file
// being mended, so that a disc read in unstored is no surprise.
void CDiscDbFile::RefuseWritesAfterMend() {
    if (!m_copyFailed) {
        logs::Write("Disc database " + m_path.string() +
                    " cannot be mended now; it is read as it stands and not written until it "
                    "is opened again.");
        if (m_file->IsFile()) {
            keptaside::NoteNotMended(m_path);
        }
    }
    m_mendFailed = true;
}

bool CDiscDbFile::KeepDamagedCopy() {
    if (!m_file->IsFile()) {
        return true;  // bytes in memory are the caller's own
    }
    const fs::path aside = FreeAsideName(m_path);
    const fs::path temp = m_path.parent_path() / (folders::TemporaryPrefix(m_path) + "copy");
    int err = EEXIST;
    bool ok = !aside.empty();
    if (ok) {
        // Made whole under another name, so that a copy cut short is never
        // taken for the file as it was.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        ok = fd >= 0;
        const std::int64_t size = ok ? m_file->Size() : -1;
        ok = ok && size >= 0;
        static constexpr std::size_t kCopyBlock = std::size_t(1) << 16;
        std::unique_ptr<BYTE[]> buf(ok ? new (std::nothrow) BYTE[kCopyBlock] : nullptr);
        if (ok && !buf) {
            ok = false;
            errno = ENOMEM;
        }
        for (std::int64_t off = 0; ok && off < size;) {
            std::size_t got = 0;
            const auto want =
                std::size_t(std::min<std::int64_t>(std::int64_t(kCopyBlock), size - off));
            ok = m_file->Read(buf.get(), want, off, got) && got == want;
            for (std::size_t done = 0; ok && done < got;) {
                const ssize_t w = ::write(fd, buf.get() + done, got - done);
                if (w < 0 && errno == EINTR) {
                    continue;
                }
                ok = w > 0;
                done += ok ? std::size_t(w) : 0;
            }
            off += std::int64_t(got);
        }
        ok = ok && ::fsync(fd) == 0;
        err = errno;
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            ok = false;
            err = errno;
        }
        if (ok && ::rename(temp.c_str(), aside.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok && fd >= 0) {
            ::unlink(temp.c_str());
        }
    }
    if (!ok) {
        m_openErrno = err != 0 ? err : EIO;
        logs::Write("Disc database " + m_path.string() +
                    " is damaged and no copy of it can be kept (" + std::strerror(m_openErrno) +
                    "); it is left as it is and not mended.");
        return false;
    }
    logs::Write("Disc database " + m_path.string() + " is damaged; it is kept as " +
                aside.string() + " before it is mended.");
    keptaside::Note(m_path, aside, true);
    return true;
}
