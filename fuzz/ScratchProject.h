#pragma once

// The project folder a harness writes its inputs to, one per process
// (<temp>/tessera-fuzz-<name>-<pid>, with its bin folder). It is removed when
// the run ends, so repeated runs leave no folders behind. Also what the
// compiling harnesses share: a document put into the folder, and the checks
// of a compiled image.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "compiler/ByteOrder.h"
#include "compiler/ImageBuilder.h"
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

// One document of the input: `text` written to `file`, or no file at all when
// `text` is empty (the document is absent from the project).
inline void put_document(const std::filesystem::path& file, std::string_view text)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!text.empty())
        std::ofstream(file, std::ios::binary) << text;
}

// Stops the run unless the compiled image has the length of `model` and its
// `length` bytes from `from` are followed by their sum, 32 bits little-endian,
// as the image's checksums are kept.
inline void require_length_and_sum(const tessera::compiler::ImageBuilder& builder, tessera::ModelType model,
                                   std::size_t from, std::size_t length)
{
    if (builder.ImageLength != tessera::compiler::image_length_of(model))
        std::abort();
    const std::span<const std::uint8_t> image = builder.image();
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += image[from + i];
    if (tessera::compiler::get_u32le(image, from + length) != sum)
        std::abort();
}
