#pragma once

// What the network editor's files share: the text-table entries of the window
// and its small widget helpers. Internal to the window.

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/common/AppState.h"
#include "ui/common/PageFields.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui::network_editor {

enum : int {
    kCaption = 743,
    kTitle,
    kOk,
    kCancel,
    kImportNetwork,
    kNodesPage,
    kVariablesPage,
    kEnableNode,
    kNodeDescription,
    kPrimaryId,
    kSecondaryId,
    kNodeState,
    kIdentNum,
    kSwap,
    kBcdIn,
    kSendSndNke,
    kResetApp,
    kVarList,
    kCutAfter,
    kFrames,
    kAddNode,
    kModifyNode,
    kEnableVariable,
    kVarDescription,
    kTypeOfData,
    kVifAscii,
    kFunctionField,
    kDimension,
    kLength,
    kUnit,
    kStorageNumber = 774,
    kTariff,
    kVife,
    kBcd,
    kPosition = 780,
    kAddVariable,
    kModifyVariable,
    kDeleteAll = 790,
    kDeleteNode,
    kDeleteVariable,
    kSelectVariable,
    kSelectVariableOfNode,
    kSelectNode,
    kCopyVariableFirst,
    kSelectNodeForVariable,
    kLeaveQuestion,
    kBytesUsed = 800,
    kMBusType = 802,
    kManufacturerId,
    kAddress,
    kVersion,
    kDeviceType,
    kKeyEnable,
    kKey1,
    kNodeStateW = 824,
    kIdentNumW,
    kBcdInW,
    kSwapW,
    kVarListW,
    kPostOperation = 920,
    kForceInt32 = 971,
    kImportRefused = 1181,
    kNotNetworkFirst = 1170, // "...its root element is <" root
    kNotNetworkLast,         // ">, ... Nothing was changed."
    kImportReplaces,         // N " nodes shown are replaced by the " M
    kImportReplacesLast,
    kPendingNode,
    kPendingVariable,
    kDeleteSelected, // N " selected items ..."
};

// Texts the window keeps whatever the language.
inline constexpr std::string_view kRootText = "M-Bus Network";
inline constexpr std::string_view kConvFloatText = "Convert in Float";
inline constexpr std::array<std::string_view, 5> kMenuTexts = {"Copy Variable", "Paste Variable", "Copy Node",
                                                        "Paste Node", "Delete Items"};
inline constexpr std::string_view kImportFilter = "XML File (*.xml)";

template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <std::size_t N> void fill(QComboBox* combo, const std::string_view (&items)[N])
{
    for (std::string_view item : items)
        combo->addItem(qtext(item));
}

inline void restore_window_state(QWidget& window, const AppState& state)
{
    if (state.paths.ProgramDir.empty())
        return;
    const WindowState saved =
        read_window_state(window_state_file(state.paths.ProgramDir), window.objectName());
    if (!saved.geometry.isEmpty())
        window.restoreGeometry(saved.geometry);
}

inline void save_window_state(const QWidget& window, const AppState& state)
{
    if (state.paths.ProgramDir.empty())
        return;
    WindowState now;
    now.geometry = window.saveGeometry();
    write_window_state(window_state_file(state.paths.ProgramDir), window.objectName(), now);
}

} // namespace tessera::ui::network_editor
