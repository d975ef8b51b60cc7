#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "shell/ProjectStore.h"

namespace tessera::test {

// A fresh project folder (with its "bin" folder) that is removed afterwards.
class ScratchProject {
public:
    ScratchProject()
    {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("tessera-compiler-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "bin");
        project_ = Project::at(dir_);
    }
    ~ScratchProject()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchProject(const ScratchProject&) = delete;
    ScratchProject& operator=(const ScratchProject&) = delete;

    const Project& project() const { return project_; }
    const std::filesystem::path& dir() const { return dir_; }

    void write(SectionFile which, std::string_view text) const
    {
        std::ofstream out(project_.file(which), std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::filesystem::path dir_;
    Project project_;
};

}  // namespace tessera::test
