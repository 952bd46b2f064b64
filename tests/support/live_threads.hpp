#ifndef EA_TESTS_LIVE_THREADS_HPP
#define EA_TESTS_LIVE_THREADS_HPP

#include <dirent.h>

namespace ea_test {

// The threads of this process now, as the kernel lists them.
inline int live_threads() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace ea_test

#endif
