// Entry point of the window tests: one QApplication for the whole program
// (CTest sets QT_QPA_PLATFORM=offscreen), then every GoogleTest test.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder; CI and test shells often have none,
    // and Qt would then warn on every run. A private one lives as long as the run.
    std::string runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessera-ui-tests-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {  // created with mode 0700
            runtime = pattern;
            qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtime.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtime, ec);
    }
    return result;
}
