// Stands in for a converter's update program in tests. Driven by its
// environment:
//   TESSERA_STUB_FDS_FILE    first, writes the numbers of the descriptors
//                            above 2 that it was started with, one per line;
//   TESSERA_STUB_IGNORE_TERM "1": ignores SIGTERM (a program that will not stop);
//   TESSERA_STUB_ARGS_FILE   writes its argument vector, argv[0] first, one
//                            argument per line;
//   TESSERA_STUB_SLEEP_MS    then sleeps that many milliseconds;
//   TESSERA_STUB_EXIT_CODE   then exits with it (default 0).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long env_number(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end ? fallback : value;
}

const char* env_text(const char* name)
{
    const char* text = std::getenv(name);
    return text && *text ? text : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* file = env_text("TESSERA_STUB_FDS_FILE")) {
        // Looked at before this program opens anything itself.
        std::vector<int> inherited;
        for (int fd = 3; fd < 1024; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                inherited.push_back(fd);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const int fd : inherited)
            out << fd << '\n';
        if (!out.flush())
            return 121;
    }
    if (env_number("TESSERA_STUB_IGNORE_TERM", 0) == 1)
        std::signal(SIGTERM, SIG_IGN);
    if (const char* file = env_text("TESSERA_STUB_ARGS_FILE")) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\n';
        out.flush();
        if (!out)
            return 120;
    }
    if (const long sleep_ms = env_number("TESSERA_STUB_SLEEP_MS", 0); sleep_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
    return static_cast<int>(env_number("TESSERA_STUB_EXIT_CODE", 0));
}
