#pragma once

// The project folder a harness writes its inputs to, one per process
// (<temp>/tessera-fuzz-<name>-<pid>, with its bin folder). It is removed when
// the run ends, so repeated runs leave no folders behind.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/ProjectStore.h"

struct ScratchProject {
    explicit ScratchProject(std::string_view name)
    {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("tessera-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
        fs::create_directories(dir / "bin");
        project = tessera::Project::at(dir);
    }
    ~ScratchProject()
    {
        std::error_code ec;
        std::filesystem::remove_all(project.ProjectDir, ec);
    }
    ScratchProject(const ScratchProject&) = delete;
    ScratchProject& operator=(const ScratchProject&) = delete;
    tessera::Project project;
};
