#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/AppState.h"
#include "ui/shell/VersionCheckRunner.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tessera::ui {

class ClickableLabel;
class HeaderBand;

// Software options: the language (six flags per page) and, for the maker's
// own models, the internet connection and update-check settings. OK stores
// the choices in state.settings; the caller writes them.
class TFSoftOptions final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSoftOptions)

public:
    static constexpr int kSlotsPerPage = 6;

    // `change_language` re-applies the texts of every window (the main
    // window's Change_Language).
    TFSoftOptions(AppState& state, std::function<void()> change_language, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();

    // Shows page p (1-based) of the language list.
    void Show_Page(int page);
    // A click on slot 0..5 of the current page: asks, then switches language.
    void SlotClick(int slot);
    void Btn_PrevClick();
    void Btn_NextClick();
    void Btn_Check_UpdateClick();
    void Btn_OKClick();

    const std::string& Language_In_Use() const { return Language_In_Use_; }
    const std::vector<std::string>& SL_Languages() const { return SL_Languages_; }
    int page() const { return page_; }
    int page_count() const;
    bool has_connection_page() const;

signals:
    // The update check of Btn_Check_Update has been shown.
    void updateCheckShown(bool newer);

private:
    void apply_connection_rules();
    void show_selected_language();
    void show_check_result();
    void check_finished(bool newer);

    AppState& state_;
    std::function<void()> change_language_;
    HeaderBand* header_;
    QTabWidget* PageControl_;
    QWidget* TS_Language_;
    QWidget* TS_Connection_;
    QLabel* L_Sel_Lang_;
    QLabel* L_Page_Lang_;
    std::array<ClickableLabel*, kSlotsPerPage> I_L_{};
    std::array<ClickableLabel*, kSlotsPerPage> L_L_{};
    QPushButton* Btn_Prev_;
    QPushButton* Btn_Next_;
    QCheckBox* CB_En_Con_;
    QCheckBox* CB_Update_;
    QPushButton* Btn_Check_Update_;
    QLabel* LL_Check_Update_;
    QPushButton* Btn_OK_;
    QPushButton* Btn_Cancel_;

    std::string Language_In_Use_;
    std::vector<std::string> SL_Languages_;
    int page_ = 1;
    std::optional<bool> check_result_;
    VersionCheckRunner check_runner_;
};

}  // namespace tessera::ui
