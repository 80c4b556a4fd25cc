#pragma once
// The tracks registered for one disc slot of MD deck A, in their future MD
// order: four word columns (source disc, track word, length, 256), two text
// columns (PC title, device title) and a flag column. The text and flag
// columns hold the MD disc itself at index 0, so a track's text entry lies
// one place after its word entry.
#include <array>
#include <string>
#include <vector>

#include "platform/core/types.h"

class CRegTrackList {
public:
    // Word columns.
    static constexpr int kColSourceDisc = 0;
    static constexpr int kColTrackWord = 1;
    static constexpr int kColLength = 2;
    static constexpr int kColConstant = 3;
    static constexpr int kWordColumns = 4;

    // Track word of every entry of a whole disc registered in CD synchro
    // mode: low byte 0xAC, high byte the source disc's track count.
    static constexpr WORD kWholeDiscLow = 0xAC;
    static WORD WholeDiscMarker(int trackCount) {
        return static_cast<WORD>(kWholeDiscLow + trackCount * 256);
    }
    static bool IsWholeDiscMarker(WORD word) { return (word & 0xFF) == kWholeDiscLow; }

    explicit CRegTrackList(int firstTrackOffset);

    // The value goes in at the track's index when an entry is there, else at
    // the end; column 0 counts a new entry, so it is written first.
    void InsertWord(int column, int trackNo, WORD value);
    // 0 for a track below 1 or outside the registered range.
    WORD GetWord(int column, int trackNo) const;
    // 0xFFFF when the column is empty.
    WORD GetWordAtCursor(int column) const;
    void AdvanceCursor();
    // Registered tracks only; other numbers are ignored.
    void RemoveTrack(int trackNo);
    // Words and texts travel; the flag column keeps its order.
    void MoveTrack(int from, int to);

    // Text and flag entries by index: 0 the disc, k the k-th registered track.
    void AppendEntry(const std::string& text0, const std::string& text1, WORD flag);
    const std::string& GetTextAt(int column, int index) const;
    void SetTextAt(int column, int index, const std::string& text);
    WORD GetFlagAt(int index) const;
    void SetFlagAt(int index, WORD flag);
    int TextCount() const { return static_cast<int>(m_flags.size()); }

    // TRUE when MD track trackNo is one of the registered tracks.
    bool HasTrack(int trackNo) const {
        return trackNo > m_offset && trackNo <= m_offset + m_entryCount;
    }
    int IndexOf(int trackNo) const { return trackNo - m_offset; }

    int GetEntryCount() const { return m_entryCount; }
    int GetOffset() const { return m_offset; }
    int GetCursor() const { return m_cursor; }
    int GetStepCount() const { return m_stepCount; }
    void SetStepCount(int count) { m_stepCount = count; }
    int IsWholeDisc() const { return m_wholeDisc; }
    void SetWholeDisc(int on) { m_wholeDisc = on; }

private:
    int m_stepCount = 0;
    std::array<std::vector<std::string>, 2> m_texts;
    std::vector<WORD> m_flags;
    std::array<std::vector<WORD>, kWordColumns> m_words;
    int m_entryCount = 0;
    int m_cursor = 0;
    int m_offset;
    int m_wholeDisc = 0;
};
