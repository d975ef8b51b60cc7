/*
 * Opens the general table dialog on a KNXAccess editor built from the model and row clipboard.
 */
#include "ui/KNXAccessDialog.h"

namespace tessera::ui {

TFKNXAccess::TFKNXAccess(AppState& state, QWidget* parent)
    : TableDialog(state, std::make_unique<KNXAccess>(state.model, state.RowClipboard), "TFKNXAccess", parent)
{
}

}  // namespace tessera::ui
