// Stands in for a converter's update program in tests. It writes its argument
// vector, argv[0] first, one argument per line, to the file named by
// TESSERA_STUB_ARGS_FILE; then sleeps TESSERA_STUB_SLEEP_MS milliseconds if
// set; then exits with TESSERA_STUB_EXIT_CODE (default 0).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace

int main(int argc, char** argv)
{
    if (const char* file = std::getenv("TESSERA_STUB_ARGS_FILE"); file && *file) {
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
