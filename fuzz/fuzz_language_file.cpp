// Language files come from users and translators: whatever their bytes, the
// loader must not crash, must stay inside the table, and must leave only
// well-formed UTF-8 in it; the translators' check reads them without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lang/LangStrings.h"
#include "lang/LanguageCheck.h"
#include "lang/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once; after each input only the entries it changed are reset, so
    // an iteration costs little more than the loader itself.
    static tessera::LangStrings strings;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tessera::apply_language_bytes(strings, bytes);
    // The translators' check and the coverage count read the same bytes.
    (void)tessera::check_language_bytes(bytes);
    (void)tessera::language_coverage(bytes);
    for (int i = 0; i < tessera::LangStrings::kCount; ++i) {
        const std::string_view english = tessera::english_default(i);
        if (strings[i] == english)
            continue;
        if (!tessera::is_valid_utf8(strings[i]))
            std::abort();
        strings.set(i, std::string(english));
    }
    return 0;
}
