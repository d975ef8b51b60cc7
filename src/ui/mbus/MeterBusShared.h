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
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"

namespace tessera::ui::network_editor {

inline constexpr int kCaption = 743;
inline constexpr int kTitle = 744;
inline constexpr int kOk = 745;
inline constexpr int kCancel = 746;
inline constexpr int kImportNetwork = 747;
inline constexpr int kNodesPage = 748;
inline constexpr int kVariablesPage = 749;
inline constexpr int kEnableNode = 750;
inline constexpr int kNodeDescription = 751;
inline constexpr int kPrimaryId = 752;
inline constexpr int kSecondaryId = 753;
inline constexpr int kNodeState = 754;
inline constexpr int kIdentNum = 755;
inline constexpr int kSwap = 756;
inline constexpr int kBcdIn = 757;
inline constexpr int kSendSndNke = 758;
inline constexpr int kResetApp = 759;
inline constexpr int kVarList = 760;
inline constexpr int kCutAfter = 761;
inline constexpr int kFrames = 762;
inline constexpr int kAddNode = 763;
inline constexpr int kModifyNode = 764;
inline constexpr int kEnableVariable = 765;
inline constexpr int kVarDescription = 766;
inline constexpr int kTypeOfData = 767;
inline constexpr int kVifAscii = 768;
inline constexpr int kFunctionField = 769;
inline constexpr int kDimension = 770;
inline constexpr int kLength = 771;
inline constexpr int kUnit = 772;
inline constexpr int kStorageNumber = 774;
inline constexpr int kTariff = 775;
inline constexpr int kVife = 776;
inline constexpr int kBcd = 777;
inline constexpr int kPosition = 780;
inline constexpr int kAddVariable = 781;
inline constexpr int kModifyVariable = 782;
inline constexpr int kDeleteAll = 790;
inline constexpr int kDeleteNode = 791;
inline constexpr int kDeleteVariable = 792;
inline constexpr int kSelectVariable = 793;
inline constexpr int kSelectVariableOfNode = 794;
inline constexpr int kSelectNode = 795;
inline constexpr int kCopyVariableFirst = 796;
inline constexpr int kSelectNodeForVariable = 797;
inline constexpr int kLeaveQuestion = 798;
inline constexpr int kBytesUsed = 800;
inline constexpr int kMBusType = 802;
inline constexpr int kManufacturerId = 803;
inline constexpr int kAddress = 804;
inline constexpr int kVersion = 805;
inline constexpr int kDeviceType = 806;
inline constexpr int kKeyEnable = 807;
inline constexpr int kKey1 = 808;
inline constexpr int kNodeStateW = 824;
inline constexpr int kIdentNumW = 825;
inline constexpr int kBcdInW = 826;
inline constexpr int kSwapW = 827;
inline constexpr int kVarListW = 828;
inline constexpr int kPostOperation = 920;
inline constexpr int kForceInt32 = 971;
inline constexpr int kImportRefused = 1181;
inline constexpr int kNotNetworkFirst = 1170; // "...its root element is <" root
inline constexpr int kNotNetworkLast = 1171;  // ">, ... Nothing was changed."
inline constexpr int kImportReplaces = 1172;  // N " nodes shown are replaced by the " M
inline constexpr int kImportReplacesLast = 1173;
inline constexpr int kPendingNode = 1174;
inline constexpr int kPendingVariable = 1175;
inline constexpr int kDeleteSelected = 1176; // N " selected items ..."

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

inline int index_of(const QComboBox* combo)
{
    return std::max(combo->currentIndex(), 0);
}

inline void set_index(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

inline std::string text_of(const QLineEdit* edit)
{
    return edit->text().toStdString();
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
