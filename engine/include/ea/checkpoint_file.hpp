#ifndef EA_CHECKPOINT_FILE_HPP
#define EA_CHECKPOINT_FILE_HPP

// The file of a checkpoint, apart from what its lines mean: written beside the old one under a
// temporary name (through a symbolic link: beside the file it leads to), flushed to the disk and
// renamed over it, so that a crash while writing leaves the previous checkpoint as it was; read
// back one bounded line at a time, with the checksum of every byte taken on the way, and only
// when it is a regular file.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#define EA_CHECKPOINT_POSIX 1
#endif

namespace EA {

// How long a line of a checkpoint may be. Every line but a member's holds the values that its
// field announces, at most checkpoint_value_max_bytes each (the engine writes 25 at most; the
// rest is room for numbers typed in decimal by hand). What write_member writes cannot be
// foreseen, so a member's whole line has a bound of its own, which save_checkpoint enforces
// too. The loader reads one bounded line at a time: a file that holds more than its counts
// allow is refused where it passes them, before it is read whole.
inline constexpr std::size_t checkpoint_value_max_bytes = 64;
inline constexpr std::size_t checkpoint_member_line_max_bytes = std::size_t(64) << 20;

namespace checkpoint_detail {

inline constexpr std::uint64_t fnv1a64_basis = 0xcbf29ce484222325ull;

// FNV-1a continued over more bytes, so that a file read in parts gets the checksum of the whole.
inline std::uint64_t fnv1a64_continue(std::uint64_t hash, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

inline std::uint64_t fnv1a64(const char* data, std::size_t size) { return fnv1a64_continue(fnv1a64_basis, data, size); }

inline std::string hex64(std::uint64_t value) {
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xfu];
    return text;
}

// A text fit for an error message: short, one line.
inline std::string excerpt(const std::string& text) {
    std::string shown = text.substr(0, 40);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
    return shown + (text.size() > 40 ? "..." : "");
}

// ---- writing the file ----------------------------------------------------------------------

[[noreturn]] inline void raise_write_error(const std::string& path, const std::string& what, int error) {
    throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path + "': " + what + " (" +
                             std::strerror(error) + ")");
}

inline std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef EA_CHECKPOINT_POSIX
    const long process = static_cast<long>(::getpid());
#else
    const long process = 0;
#endif
    return path + ".tmp-" + std::to_string(process) + "-" + std::to_string(ticks) + "-" +
           std::to_string(counter.fetch_add(1));
}

#ifdef EA_CHECKPOINT_POSIX
inline void write_and_sync(const std::string& path, const std::string& temporary, const std::string& text) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) raise_write_error(path, "cannot create '" + temporary + "'", errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ::ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            std::remove(temporary.c_str());
            raise_write_error(path, "writing '" + temporary + "' failed", error);
        }
        written += static_cast<std::size_t>(n);
    }
    // Closed also when the sync fails: a long run that saves often must not run out of descriptors.
    const int sync_error = ::fsync(fd) != 0 ? errno : 0;
    const int close_error = ::close(fd) != 0 ? errno : 0;
    if (sync_error != 0 || close_error != 0) {
        const int error = sync_error != 0 ? sync_error : close_error;
        std::remove(temporary.c_str());
        raise_write_error(path, "flushing '" + temporary + "' to the disk failed", error);
    }
}

// The rename itself is made durable by syncing the folder that holds the entry.
inline void sync_folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#else
inline void write_and_sync(const std::string& path, const std::string& temporary, const std::string& text) {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) raise_write_error(path, "cannot create '" + temporary + "'", errno);
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int error = errno;
    if (std::fclose(file) != 0 || !ok) {
        std::remove(temporary.c_str());
        raise_write_error(path, "writing '" + temporary + "' failed", error);
    }
}

inline void sync_folder(const std::string&) {}
#endif

// The file to replace: the path itself, or, where the path is a symbolic link, the file that
// the link leads to. A link is where its owner wants the checkpoints kept (another disk, a
// shared folder); renaming over the link would put the file beside the link instead and leave
// the link's file behind, out of date. A link that leads nowhere (dangling, or a loop) is an
// error rather than a file made somewhere the link does not say.
#ifdef EA_CHECKPOINT_POSIX
inline std::string file_to_replace(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path +
                                 "': it is a symbolic link that leads to no file (" + std::strerror(errno) +
                                 "); make the link lead to a file, or remove it");
    std::string target(resolved);
    std::free(resolved);
    return target;
}
#else
inline std::string file_to_replace(const std::string& path) { return path; }
#endif

// The temporary file lies beside the file it replaces, on the same file system, so that the
// rename is atomic.
inline void replace_file(const std::string& path, const std::string& text) {
    const std::string target = file_to_replace(path);
    const std::string temporary = temporary_name(target);
    write_and_sync(path, temporary, text);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw std::runtime_error("save_checkpoint: cannot write the checkpoint '" + path + "': renaming '" +
                                 temporary + "' over " + (target == path ? "it" : "'" + target + "'") + " failed (" +
                                 std::strerror(error) + ")");
    }
    sync_folder(target);
}

// ---- reading the file ----------------------------------------------------------------------

// How long the line of a field may grow: its label and `values` values; where the value at
// position `count_at` (after the label) is a count, as many values more as it says. Member
// lines have a bound in bytes instead.
struct LineBound {
    static constexpr std::size_t no_count = static_cast<std::size_t>(-1);
    std::size_t values = 1;
    std::size_t count_at = no_count;
    std::size_t bytes = 0;

    std::size_t limit(const std::string& label, const std::string& prefix) const {
        if (bytes != 0) return bytes;
        const std::size_t base = label.size() + 1 + (values + 1) * checkpoint_value_max_bytes;
        if (count_at == no_count) return base;
        // The count is known once the token after it has begun: until then the base bound holds.
        std::size_t start = label.size() + 1;
        for (std::size_t k = 0; k < count_at && start != std::string::npos; ++k) {
            start = prefix.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        const std::size_t stop = start == std::string::npos ? start : prefix.find(' ', start);
        if (stop == std::string::npos) return base;
        std::size_t count = 0;
        const auto parsed = std::from_chars(prefix.data() + start, prefix.data() + stop, count);
        if (parsed.ec != std::errc() || parsed.ptr != prefix.data() + stop) return base;
        const std::size_t most = (std::numeric_limits<std::size_t>::max() - base) / checkpoint_value_max_bytes;
        return base + std::min(count, most) * checkpoint_value_max_bytes;
    }
};

inline LineBound values(std::size_t count) { return {count, LineBound::no_count, 0}; }
inline LineBound counted_values(std::size_t count_at) { return {count_at + 1, count_at, 0}; }
inline LineBound member_line() { return {0, LineBound::no_count, checkpoint_member_line_max_bytes}; }

// The file, read in blocks and handed out one bounded line at a time; every byte handed out
// goes into the checksum. Only a regular file is read: a FIFO would block, a device such as
// /dev/zero never ends, and a directory has no text.
class CheckpointSource {
public:
    enum class Line { complete, unterminated, too_long, none };

    explicit CheckpointSource(const std::string& file_path) : path(file_path), buffer(1 << 16) { open(); }
    ~CheckpointSource() { close(); }
    CheckpointSource(const CheckpointSource&) = delete;
    CheckpointSource& operator=(const CheckpointSource&) = delete;

    // The next line without its line break, read while it stays within limit_of(the text read
    // so far), which is asked again each time the text reaches the last limit. none: the file
    // had ended; unterminated: it ended inside the line; too_long: the line was cut at its limit.
    template <class LimitOf>
    Line next(std::string& line, LimitOf limit_of) {
        line.clear();
        hash_before_line = hash;
        std::size_t limit = limit_of(line);
        bool begun = false;
        for (;;) {
            if (position == filled && !fill()) {
                if (!begun) return Line::none;
                ++line_count;
                return Line::unterminated;
            }
            begun = true;
            const char* start = buffer.data() + position;
            const std::size_t available = filled - position;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
            const std::size_t text = end ? static_cast<std::size_t>(end - start) : available;
            if (line.size() + text > limit) {
                consume(line, start, limit - line.size());
                const std::size_t wider = limit_of(line);
                if (wider <= limit) {
                    ++line_count;
                    return Line::too_long;
                }
                limit = wider;
                continue;
            }
            consume(line, start, text);
            if (end) {
                consume_line_break();
                ++line_count;
                return Line::complete;
            }
        }
    }

    // The number of the last line handed out (0 before the first).
    std::size_t line_number() const { return line_count; }
    // FNV-1a of every byte before the last line handed out.
    std::uint64_t checksum_before_line() const { return hash_before_line; }
    // The bytes not yet handed out, by the size the file had when it was opened.
    std::uint64_t bytes_left() const { return size > consumed ? size - consumed : 0; }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("load_checkpoint: " + what);
    }

    void consume(std::string& line, const char* start, std::size_t count) {
        hash = fnv1a64_continue(hash, start, count);
        line.append(start, count);
        position += count;
        consumed += count;
    }

    void consume_line_break() {
        hash = fnv1a64_continue(hash, "\n", 1);
        ++position;
        ++consumed;
    }

#ifdef EA_CHECKPOINT_POSIX
    void open() {
        // Not blocking, so that a FIFO without a writer is refused instead of waited for.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            fail("cannot open the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            close();
            fail("cannot open the checkpoint '" + path + "' (" + std::strerror(error) + ")");
        }
        if (!S_ISREG(info.st_mode)) {
            close();
            fail("'" + path + "' is " + kind_of(info.st_mode) + ", not a regular file; a checkpoint is the file that "
                 "save_checkpoint wrote");
        }
        size = static_cast<std::uint64_t>(info.st_size);
    }

    static const char* kind_of(mode_t mode) {
        if (S_ISDIR(mode)) return "a directory";
        if (S_ISFIFO(mode)) return "a FIFO";
        if (S_ISCHR(mode)) return "a character device";
        if (S_ISBLK(mode)) return "a block device";
        if (S_ISSOCK(mode)) return "a socket";
        return "a special file";
    }

    bool fill() {
        for (;;) {
            const ::ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail("cannot read the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
            position = 0;
            filled = static_cast<std::size_t>(n);
            return n > 0;
        }
    }

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    int fd = -1;
#else
    // Without POSIX the kind of file is not asked: what cannot be read fails on reading.
    void open() {
        file = std::fopen(path.c_str(), "rb");
        if (!file) fail("cannot open the checkpoint '" + path + "' (" + std::strerror(errno) + ")");
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
        std::rewind(file);
    }

    bool fill() {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n == 0 && std::ferror(file)) fail("cannot read the checkpoint '" + path + "'");
        position = 0;
        filled = n;
        return n > 0;
    }

    void close() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    std::FILE* file = nullptr;
#endif

    std::string path;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    std::uint64_t size = 0;
    std::uint64_t consumed = 0;
    std::uint64_t hash = fnv1a64_basis;
    std::uint64_t hash_before_line = hash;
    std::size_t line_count = 0;
};


}  // namespace checkpoint_detail

}  // namespace EA

#endif
