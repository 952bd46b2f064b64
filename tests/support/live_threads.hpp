#ifndef EA_TESTS_LIVE_THREADS_HPP
#define EA_TESTS_LIVE_THREADS_HPP

#include <dirent.h>

#include <fstream>
#include <string>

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
