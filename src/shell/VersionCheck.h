#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/ModelCatalogue.h"

namespace tessera {

// The maker's web host (home page, download page, version service).
inline constexpr std::string_view kMakerWebHost = "http://www.velmora.example";

// Fetches a URL with HTTP GET: the body as text, or nothing on any failure
// (no network, error status, no answer). Injected so that tests need no
// network and windows can run the request off the UI thread.
using HttpGetFunction = std::function<std::optional<std::string>(const std::string& url)>;

// Version service query for the model; empty for partner editions and unknown models.
std::string version_query_url(ModelType model);
// The page that announces a new version, ending with the model's download anchor.
std::string download_page_url(ModelType model);
// The maker's home page with the model's query; empty for partner editions.
std::string home_page_url(ModelType model);

// A version text "d.ddd" (after the first blank, trimmed) as the number of its
// four digits, e.g. "VER. 1.300" -> 1300; -1 when they are not a number.
int Conv_Version(std::string_view Ver_str);

// Whether an answer of the version service announces a version newer than
// `local_version`.
bool is_newer_version(std::string_view answer, std::string_view local_version);

// Asks the version service (through `get`) whether a newer version of the
// model's software exists. Partner editions never ask and get false; any
// failure of the request counts as no newer version.
bool Check_Version(ModelType model, const HttpGetFunction& get);

}  // namespace tessera
