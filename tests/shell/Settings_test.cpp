#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/Settings.h"
#include "shell/VersionCheck.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using namespace tessera;

namespace {

using tessera::test::read_file;

class SettingsFile : public ::testing::Test {
protected:
    tessera::test::ScratchDir dir_{"tessera-settings"};
    fs::path file_ = settings_file(dir_.path());
};

TEST(Settings, Defaults)
{
    const Settings s;
    EXPECT_EQ(s.ProjectName, "");
    EXPECT_EQ(s.LastIPAddress, "192.168.2.205");
    EXPECT_EQ(s.LanguageName, "English");
    EXPECT_FALSE(s.InternetEnabled);
    EXPECT_FALSE(s.UpdateCheckEnabled);
}

TEST_F(SettingsFile, WritesExactDocumentAndReadsItBack)
{
    Settings s;
    s.ProjectName = "Plant <1> & Co";
    s.LastIPAddress = "10.0.0.7";
    s.LanguageName = "Italiano";
    s.InternetEnabled = true;
    s.UpdateCheckEnabled = false;
    Save_Setting(s, file_);
    EXPECT_EQ(file_.filename(), "Tessera.xml");
    EXPECT_EQ(read_file(file_),
              "<Conf_Settings>"
              "<lastproj><projectname>Plant &lt;1&gt; &amp; Co</projectname></lastproj>"
              "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
              "<lastlang><language>Italiano</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>0</enable_update></lastinternet>"
              "</Conf_Settings>");
    EXPECT_EQ(read_settings(file_), s);

    // The document is rebuilt from scratch: a second write replaces everything.
    s.ProjectName.clear();
    s.UpdateCheckEnabled = true;
    Save_Setting(s, file_);
    EXPECT_EQ(read_settings(file_), s);
}

TEST_F(SettingsFile, MissingOrDamagedDocumentGivesDefaults)
{
    EXPECT_EQ(read_settings(file_), Settings{});
    std::ofstream(file_) << "<Conf_Settings><lastproj><projectname>X</projectname>";
    EXPECT_EQ(read_settings(file_), Settings{});
    std::ofstream(file_, std::ios::trunc) << std::string("\0\xff\xfe binary", 10);
    EXPECT_EQ(read_settings(file_), Settings{});
    fs::remove(file_);
    fs::create_directory(file_);  // a folder in the place of the file
    EXPECT_EQ(read_settings(file_), Settings{});
}

TEST(Settings, EachValueDefaultedOnItsOwn)
{
    struct Case {
        const char* text;
        Settings expected;
    };
    Settings internet_only;
    internet_only.InternetEnabled = true;
    Settings name_only;
    name_only.ProjectName = "P";
    Settings lang_only;
    lang_only.LanguageName = "";
    Settings update_only;
    update_only.UpdateCheckEnabled = true;
    const Case cases[] = {
        {"<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
         "<enable_update>0</enable_update></lastinternet></Conf_Settings>",
         internet_only},
        // Any root name; wrappers in any order; unknown elements ignored.
        {"<Other><x/><lastproj><projectname>P</projectname></lastproj>"
         "<lastipadd><address>1.2.3.4</address></lastipadd></Other>",
         name_only},
        {"<Conf_Settings><lastlang><language/></lastlang></Conf_Settings>", lang_only},
        // A flag is on only for exactly "1".
        {"<Conf_Settings><lastinternet><enable_internet>true</enable_internet>"
         "<enable_update>1</enable_update></lastinternet></Conf_Settings>",
         update_only},
        {"<Conf_Settings><lastinternet><enable_internet> 1</enable_internet>"
         "</lastinternet></Conf_Settings>",
         Settings{}},
        {"", Settings{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_settings(c.text), c.expected) << c.text;
    EXPECT_TRUE(internet_only.InternetEnabled && !internet_only.update_timer_enabled());
}

TEST(VersionCheck, ConvVersion)
{
    const std::pair<const char*, int> cases[] = {
        {"1.200", 1200},     {"VER. 1.300", 1300}, {"ver. 1.300", 1300}, {"VER.   1.101  ", 1101}, {" VER. 1.101", -1},
        {"VER.1.300", -1},   {"1.20", -1},         {"", -1},             {"VER. ", -1},
        {"0.000", 0},        {"9.999", 9999},      {"a.bcd", -1},        {"1.2x0", -1},
        {"-.100", -1},       {"x FF.FF", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Conv_Version(text), value) << '"' << text << '"';
}

TEST(VersionCheck, AnswerAgainstLocalVersion)
{
    struct Case {
        const char* answer;
        const char* local;
        bool newer;
    };
    const Case cases[] = {
        {"ver. 1.300", "1.200", true},
        {"VER. 1.300\r\n", "1.200", true},
        {"VER. 1.200", "1.200", false},
        {"VER. 1.199", "1.200", false},
        {"VER. 0.000", "1.200", false},
        {"ver. 0.000", "0.000", false},
        {"VER.1.300", "1.200", false},
        {"", "1.200", false},
        {"   ", "1.200", false},
        {"<html>Not found</html>", "1.200", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer_version(c.answer, c.local), c.newer) << '"' << c.answer << '"';
}

TEST(VersionCheck, AsksTheServiceWithTheModelCode)
{
    std::vector<std::string> asked;
    const HttpGetFunction get = [&asked](const std::string& url) -> std::optional<std::string> {
        asked.push_back(url);
        return "VER. 9.000";
    };
    EXPECT_TRUE(Check_Version(5, get));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string(kMakerWebHost) + "/home/download/GetversionSW.asp?nomesw=SW24105");

    // Partner editions never ask.
    for (ModelType partner : {1001, 1003, 1010, 1011, 1012, 1014})
        EXPECT_FALSE(Check_Version(partner, get)) << partner;
    EXPECT_EQ(asked.size(), 1u);

    // Any failure is no newer version.
    EXPECT_FALSE(Check_Version(5, [](const std::string&) { return std::optional<std::string>(); }));
    EXPECT_FALSE(Check_Version(5, [](const std::string&) -> std::optional<std::string> {
        throw std::runtime_error("network down");
    }));
    EXPECT_FALSE(Check_Version(5, HttpGetFunction{}));
    // Model 1 has version 1.200: "1.200" is not newer.
    EXPECT_FALSE(Check_Version(1, [](const std::string&) { return std::optional<std::string>("VER. 1.200"); }));
}

TEST(VersionCheck, WebAddresses)
{
    EXPECT_EQ(download_page_url(5), std::string(kMakerWebHost) + "/Home/download/download.asp#HD24105");
    EXPECT_EQ(home_page_url(5), std::string(kMakerWebHost) + "/HOME/default.asp?frompg=SW24105");
    EXPECT_EQ(home_page_url(1010), "");
    EXPECT_TRUE(std::string(kMakerWebHost).ends_with(".example"));
}

}  // namespace

TEST(Settings, ScanPortsAreWrittenOnlyWhenChangedAndReadWithinRange)
{
    Settings s;
    EXPECT_EQ(s.MBusConverterPort, 10000);
    EXPECT_EQ(s.MBusLocalPort, 10000);
    EXPECT_EQ(settings_text(s).find("lastmbusscan"), std::string::npos);
    s.MBusLocalPort = 0;
    const std::string text = settings_text(s);
    EXPECT_NE(text.find("<lastmbusscan><converter_port>10000</converter_port><local_port>0</local_port>"
                        "</lastmbusscan></Conf_Settings>"),
              std::string::npos)
        << text;
    EXPECT_EQ(parse_settings(text), s);

    struct Case {
        const char* converter;
        const char* local;
        std::uint16_t want_converter, want_local;
    };
    for (const Case c : {Case{"502", "10001", 502, 10001}, Case{"0", "0", 10000, 0}, Case{"65536", "-1", 10000, 10000},
                         Case{"12x", " 7", 10000, 10000}}) {
        const Settings read = parse_settings(std::string("<Conf_Settings><lastmbusscan><converter_port>") +
                                             c.converter + "</converter_port><local_port>" + c.local +
                                             "</local_port></lastmbusscan></Conf_Settings>");
        EXPECT_EQ(read.MBusConverterPort, c.want_converter) << c.converter;
        EXPECT_EQ(read.MBusLocalPort, c.want_local) << c.local;
    }
}
