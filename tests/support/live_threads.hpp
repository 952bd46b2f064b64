#ifndef EA_TESTS_LIVE_THREADS_HPP
#define EA_TESTS_LIVE_THREADS_HPP

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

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

// The count once it has stayed the same for five looks a millisecond apart (at most about two
// seconds): a thread that was just joined may still be listed for a moment.
inline int settled_live_threads() {
    int last = live_threads();
    int same = 0;
    for (int look = 0; look < 2000 && same < 5; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = live_threads();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// Whether the count falls to `count` or below within five seconds.
inline bool live_threads_fall_to(int count) {
    for (int look = 0; look < 5000; ++look) {
        if (live_threads() <= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Their ids and names, for the message of a test that finds one too many.
inline std::string live_thread_names() {
    std::string names;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            names += std::string(entry->d_name) + ":" + name + " ";
        }
        closedir(dir);
    }
    return names;
}

}  // namespace ea_test

#endif
