/*
 * Writes three built-in data blocks as files into a folder, but only when none of the three exists
 * there yet; false means that one was present or that a write failed.
 */
#include "model/station_seed.h"

#include <string>
#include <system_error>

#include "platform/core/folders.h"

namespace stationdata {
extern const unsigned char kData0[], kData1[], kData2[];
extern const std::size_t kSize0, kSize1, kSize2;
extern const char kName0[], kName1[], kName2[];
}  // namespace stationdata

bool SeedStationFiles(const std::filesystem::path& folder) {
    using namespace stationdata;
    struct File {
        const char* name;
        const unsigned char* data;
        std::size_t size;
    };
    const File files[] = {
        {kName0, kData0, kSize0}, {kName1, kData1, kSize1}, {kName2, kData2, kSize2}};
    std::error_code ec;
    for (const File& f : files) {
        if (std::filesystem::exists(folder / f.name, ec)) {
            return false;
        }
    }
    bool all = true;
    for (const File& f : files) {
        // The write stands before "&& all", so one failed file does not keep the later ones from
        // being written.
        all = folders::WriteFileAtomic(
                  folder / f.name, std::string(reinterpret_cast<const char*>(f.data), f.size)) &&
              all;
    }
    return all;
}
