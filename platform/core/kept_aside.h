#pragma once
// Files that could not be read and were renamed aside so that an empty one
// could take their place (a damaged disc database or settings hive), files
// mended where they are, and files that could not be mended and take no
// writes until the next start. Whoever finds one notes it here; the
// start-up tells the owner of them once.
#include <filesystem>
#include <vector>

namespace keptaside {

struct Entry {
    std::filesystem::path file;   // where it was, and where the empty one is now
    std::filesystem::path aside;  // where it is kept
    // The file was mended where it is, and aside is a copy of it as it was:
    // what lay past its damage is not shown.
    bool mended = false;
    // The mend of the file failed part way: nothing is stored in it until it
    // is opened again at the next start. aside: its copy, or empty.
    bool unmended = false;
};

void Note(const std::filesystem::path& file, const std::filesystem::path& aside,
          bool mended = false);
// The mend of file failed: an entry noted for it says so, else one is added
// without a copy. Once a file, however often its mend fails.
void NoteNotMended(const std::filesystem::path& file);
// What was noted since the last Take or Clear, oldest first; the list is
// emptied.
std::vector<Entry> Take();
void Clear();

}  // namespace keptaside
