#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/ModelCatalogue.h"
#include "ui/common/AppState.h"
#include "ui/shell/VersionCheckRunner.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tessera::ui {

class HeaderBand;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFInspectBank;

// The program's home screen: the model's identity, the active configuration
// and the numbered work steps whose buttons open the section dialogs. It owns
// start-up (folders, settings, language, remembered project) and shut-down
// (settings written on close).
//
// Section dialogs are plugged in per button: add_section_dialog<TFParGen>(
// SectionButton::SetCommunication) creates the dialog once, keeps its texts
// in step with the language and opens it from the button while a project is
// open; set_section_action() plugs in any other action (compile and update,
// description files). A button with nothing plugged in does nothing.
class TFTesseraFirmWare final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFTesseraFirmWare)

public:
    static constexpr int kFirstUpdateCheckMs = 60'000;
    static constexpr int kUpdateCheckIntervalMs = 7'200'000;
    static constexpr int kStepCount = 8;

    // Runs the start-up sequence over `state` (whose paths, model and message
    // boxes are already set).
    explicit TFTesseraFirmWare(AppState& state, QWidget* parent = nullptr);
    ~TFTesseraFirmWare() override;

    ModelType model() const { return state_.model; }
    AppState& state() { return state_; }

    // Texts of this window from LangStrings.
    void Set_Lang();
    // Re-applies the texts of every window after a language change.
    void Change_Language();
    // Writes the settings document (failures are reported in an error box).
    void Save_Setting();

    // The click of a step button (the project test first, then its action).
    void Btn_Click(SectionButton button);
    void Btn_InfoClick();
    void Btn_OpzClick();
    void Btn_ScanDecodeClick();
    // The "Inspect bank file" link: the read-only bank file window.
    void Inspect_BankClick();
    void Create_New_Project();
    void Open_Project();

    using Action = std::function<void()>;
    void set_section_action(SectionButton button, Action action);
    // Scan & Decode: called after the project test and the overwrite question.
    void set_scan_decode_action(Action action) { scan_decode_action_ = std::move(action); }
    // `set_lang` runs on every language change.
    void add_language_listener(std::function<void()> set_lang);

    // Creates `Dialog(state, this)` once; its texts follow every language change.
    template <typename Dialog>
    Dialog& create_dialog()
    {
        auto* dialog = new Dialog(state_, this);
        add_language_listener([dialog] { dialog->Set_Lang(); });
        return *dialog;
    }
    // create_dialog, opened modally from `button`.
    template <typename Dialog>
    Dialog& add_section_dialog(SectionButton button)
    {
        Dialog& dialog = create_dialog<Dialog>();
        set_section_action(button, [this, &dialog] { show_modal(state_, dialog); });
        return dialog;
    }

    // For tests and the screenshot tool.
    QPushButton* section_button(SectionButton button) const;
    // Step row (1..8) of a shown button, 0 when the button is hidden.
    int step_of(SectionButton button) const;
    QLabel* step_label(int step) const;  // L_Step_1..L_Step_8
    QLabel* L_Name_Conf() const { return L_Name_Conf_; }
    QLabel* L_Name_Conf_L2() const { return L_Name_Conf_L2_; }
    QLabel* LL_Update() const { return LL_Update_; }
    QLabel* LL_Inspect() const { return LL_Inspect_; }
    TFInspectBank& inspect_dialog() const { return *inspect_; }
    QToolButton* Btn_ScanDecode() const { return Btn_ScanDecode_; }
    QTimer& Timer_Update() { return Timer_Update_; }
    TFNew_Project& new_project_dialog() const { return *new_project_; }
    TFOpenConf& open_dialog() const { return *open_conf_; }
    TFSoftOptions& options_dialog() const { return *options_; }

    // One tick of the update timer: the check runs on a worker thread; its
    // result comes back through version_check_finished on this thread.
    void Timer_UpdateTimer();
    // Shows or hides LL_Update, then restarts the two-hour cycle.
    void version_check_finished(bool newer);
    void show_update_link(bool newer);
    // Enables the update timer exactly when both internet settings are on.
    void update_timer_from_settings();

signals:
    // Emitted on the UI thread when a version check has been applied.
    void versionCheckApplied(bool newer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    void start_up();
    void show_project_labels();

    AppState& state_;
    HeaderBand* header_ = nullptr;
    QLabel* L_Begin_ = nullptr;
    QLabel* L_Name_Conf_ = nullptr;
    QLabel* L_Name_Conf_L2_ = nullptr;
    QLabel* LL_Update_ = nullptr;
    QLabel* LL_Inspect_ = nullptr;
    QToolButton* Btn_Info_ = nullptr;
    QToolButton* Btn_Opz_ = nullptr;
    QToolButton* Btn_Close_ = nullptr;
    QToolButton* Btn_ScanDecode_ = nullptr;
    QPushButton* Btn_CAN_Rec_Info_ = nullptr;   // never shown, no action
    QPushButton* Btn_CAN_Send_Info_ = nullptr;  // never shown, no action
    std::vector<QLabel*> step_labels_;
    std::map<SectionButton, QPushButton*> buttons_;
    std::map<SectionButton, int> button_step_;
    std::map<SectionButton, Action> section_actions_;
    Action scan_decode_action_;
    std::vector<std::function<void()>> language_listeners_;

    TFNew_Project* new_project_ = nullptr;
    TFOpenConf* open_conf_ = nullptr;
    TFAbout* about_ = nullptr;
    TFSoftOptions* options_ = nullptr;
    TFInspectBank* inspect_ = nullptr;

    QTimer Timer_Update_;
    VersionCheckRunner version_check_;
};

}  // namespace tessera::ui
