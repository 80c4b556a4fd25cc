/*
 * Keeps parallel vectors in step while tracks are added, read, moved and removed. A track number
 * becomes a word index by subtracting m_offset and 1, and its text and flag entries lie one
 * further on. Words come in through InsertWord one column at a time, texts and flags together
 * through AppendEntry, and m_entryCount follows the source disc column alone. Lookups outside the
 * range give a default value instead of failing.
 */
#include "model/reg_track_list.h"

#include <algorithm>
#include <cstddef>

namespace {

template <class T>
void InsertAt(std::vector<T>& v, int index, T value) {
    // An index past the end is cut to the size, so a column still shorter than the others takes
    // the value as its last element.
    const std::size_t at = std::min(static_cast<std::size_t>(index), v.size());
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

// Columns can differ in length, so an index that a column does not reach leaves it unchanged and
// gives false.
template <class T>
bool EraseAt(std::vector<T>& v, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) {
        return false;
    }
    v.erase(v.begin() + index);
    return true;
}

// GetTextAt returns a reference, so its empty result needs an object that outlives the call.
const std::string kEmpty;

}  // namespace

CRegTrackList::CRegTrackList(int firstTrackOffset) : m_offset(firstTrackOffset) {}

void CRegTrackList::InsertWord(int column, int trackNo, WORD value) {
    if (column < 0 || column >= kWordColumns) {
        return;
    }
    // With m_offset 5, track 6 gives index 0 and track 5 gives -1.
    const int i = trackNo - m_offset - 1;
    if (i < 0) {
        return;  // a recorded track has no entry to take a word
    }
    std::vector<WORD>& words = m_words[static_cast<std::size_t>(column)];
    if (i < m_entryCount) {
        InsertAt(words, i, value);
    } else {
        words.push_back(value);
    }
    if (column == kColSourceDisc) {
        ++m_entryCount;
    }
}

WORD CRegTrackList::GetWord(int column, int trackNo) const {
    if (column < 0 || column >= kWordColumns || trackNo < 1 || !HasTrack(trackNo)) {
        return 0;
    }
    const std::vector<WORD>& words = m_words[static_cast<std::size_t>(column)];
    const std::size_t i = static_cast<std::size_t>(trackNo - m_offset - 1);
    // A column may hold fewer words than m_entryCount until its own InsertWord call has been made.
    return i < words.size() ? words[i] : 0;
}

WORD CRegTrackList::GetWordAtCursor(int column) const {
    if (column < 0 || column >= kWordColumns) {
        return 0xFFFF;
    }
    const std::vector<WORD>& words = m_words[static_cast<std::size_t>(column)];
    if (words.empty()) {
        return 0xFFFF;
    }
    const std::size_t i = static_cast<std::size_t>(m_cursor);
    return i < words.size() ? words[i] : 0xFFFF;
}

void CRegTrackList::AdvanceCursor() {
    // With no entries the incremented 1 is not below 0, so the cursor returns to 0.
    if (++m_cursor >= m_entryCount) {
        m_cursor = 0;
    }
}

void CRegTrackList::RemoveTrack(int trackNo) {
    const int i = trackNo - m_offset - 1;
    if (i < 0 || i >= m_entryCount) {
        return;
    }
    for (std::vector<WORD>& words : m_words) {
        EraseAt(words, i);
    }
    for (std::vector<std::string>& texts : m_texts) {
        EraseAt(texts, i + 1);
    }
    SetFlagAt(i + 1, 0);
    EraseAt(m_flags, i + 1);
    --m_entryCount;
}

void CRegTrackList::MoveTrack(int from, int to) {
    const int i = from - m_offset - 1;
    const int j = to - m_offset - 1;
    if (i < 0 || i >= m_entryCount || j < 0 || j >= m_entryCount || i == j) {
        return;
    }
    for (std::vector<WORD>& words : m_words) {
        if (static_cast<std::size_t>(i) < words.size()) {
            const WORD w = words[static_cast<std::size_t>(i)];
            // j is the final position in both directions, as the erase comes first: A B C D with i
            // 0 and j 2 becomes B C D, then B C A D.
            EraseAt(words, i);
            InsertAt(words, j, w);
        }
    }
    for (std::vector<std::string>& texts : m_texts) {
        if (static_cast<std::size_t>(i + 1) < texts.size()) {
            std::string t = std::move(texts[static_cast<std::size_t>(i + 1)]);
            EraseAt(texts, i + 1);
            InsertAt(texts, j + 1, std::move(t));
        }
    }
}

void CRegTrackList::AppendEntry(const std::string& text0, const std::string& text1, WORD flag) {
    // All three vectors grow together, which lets TextCount measure the flags alone.
    m_texts[0].push_back(text0);
    m_texts[1].push_back(text1);
    m_flags.push_back(flag);
}

const std::string& CRegTrackList::GetTextAt(int column, int index) const {
    const std::vector<std::string>& texts = m_texts[column == 0 ? 0 : 1];
    if (index < 0 || static_cast<std::size_t>(index) >= texts.size()) {
        return kEmpty;
    }
    return texts[static_cast<std::size_t>(index)];
}

void CRegTrackList::SetTextAt(int column, int index, const std::string& text) {
    std::vector<std::string>& texts = m_texts[column == 0 ? 0 : 1];
    if (index >= 0 && static_cast<std::size_t>(index) < texts.size()) {
        texts[static_cast<std::size_t>(index)] = text;
    }
}

WORD CRegTrackList::GetFlagAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_flags.size()) {
        return 0;
    }
    return m_flags[static_cast<std::size_t>(index)];
}

void CRegTrackList::SetFlagAt(int index, WORD flag) {
    if (index >= 0 && static_cast<std::size_t>(index) < m_flags.size()) {
        m_flags[static_cast<std::size_t>(index)] = flag;
    }
}
