// "ParGen.xml" is a file in the user's project folder and may hold anything:
// reading it for any model must not crash, the check must run on whatever was
// read, and what the writer makes of those values must read back as the same
// values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editors/ParGen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto& models = tessera::all_model_types();
    const tessera::ModelType model = models[data[0] % models.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const tessera::ParGenDocument document = tessera::parse_pargen_document(bytes);
    const tessera::ParGenValues values = tessera::pargen_values(document, model);
    (void)tessera::Controllo_Dati(values);
    (void)tessera::pargen_visible_groups(values);

    const std::string written = tessera::pargen_document_text(values);
    const tessera::ParGenDocument reread = tessera::parse_pargen_document(written);
    if (!reread.exists())
        std::abort();
    // Texts with line ends or bytes XML cannot carry may change on the way;
    // choices and check boxes never do.
    const tessera::ParGenValues again = tessera::pargen_values(reread, model);
    for (const auto& [field, value] : values.entries()) {
        if (field->kind == tessera::ParGenKind::Choice && again.choice(field->element) != values.choice(field->element))
            std::abort();
        if (field->kind == tessera::ParGenKind::Check && again.checked(field->element) != values.checked(field->element))
            std::abort();
    }
    return 0;
}
