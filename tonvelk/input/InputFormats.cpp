/*
 * Asks libsndfile for its major formats by index and collects their names.
 */
#include "input/InputFormats.h"

#include <sndfile.h>

namespace tonvelk {

std::vector<std::string> ReadableFormats()
{
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The call replaces this index with the format's code, which the test against
        // SF_FORMAT_RAW relies on.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.format != SF_FORMAT_RAW &&
            info.name != nullptr) {
            names.emplace_back(info.name);
        }
    }
    return names;
}

}  // namespace tonvelk
