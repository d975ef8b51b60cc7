#include "ui/mbus/ScanDecodeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <string>
#include <system_error>

#include "editors/MeterBus.h"
#include "editors/ParGen.h"
#include "mbus/ScanSave.h"
#include "mbus/ScanTexts.h"
#include "mbus/WirelessTelegram.h"
#include "platform/SerialPorts.h"
#include "ui/common/Header.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/mbus/ScanDecodeDelegates.h"
#include "ui/mbus/ScanDecodeShared.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/mbus/WirelessGridModel.h"

namespace tessera::ui {

using namespace scan_window;

namespace {

QLabel* heading(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TFScanDecode::TFScanDecode(AppState& state, QWidget* parent, std::unique_ptr<UdpTransport> transport)
    : QDialog(parent), state_(state),
      transport_(transport ? std::move(transport) : std::make_unique<UdpSocket>()),
      bridge_(new ScanReportBridge(this)),
      TR_ScanDecode_(std::make_unique<mbus::TMBusScanDecode>(clock_, *transport_)),
      header_(new HeaderBand(this)), L_ScanMethod_(new QLabel(this)), CB_ScanMethod_(new QComboBox(this)),
      L_ScanBy_(new QLabel(this)), CB_ScanBy_(new QComboBox(this)), L_HardwareType_(new QLabel(this)),
      CB_HardwareType_(new QComboBox(this)), L_IP_(new QLabel(this)), ip_row_(new QWidget(this)),
      L_ComPort_(new QLabel(this)), CB_ComPort_(new QComboBox(this)), Btn_ComPort_(new QToolButton(this)),
      com_row_(new QWidget(this)), L_Comm_(heading(this)), L_Baud_(new QLabel(this)),
      CB_MBus_Baud_(new QComboBox(this)), L_Parity_(new QLabel(this)), CB_MBus_Parity_(new QComboBox(this)),
      L_Options_(heading(this)), CB_Opt_App_Reset_(new QCheckBox(this)), CB_Opt_SND_NKE_(new QCheckBox(this)),
      CB_Opt_Probe_(new QCheckBox(this)), L_Cut_After_(new QLabel(this)),
      E_Opt_Cut_After_(new QLineEdit(QStringLiteral("3"), this)),
      wired_box_(new QWidget(this)), L_Port_(new QLabel(this)),
      E_Port_(new QLineEdit(QString::number(mbus::kDefaultWirelessPort), this)), port_row_(new QWidget(this)),
      L_Comm_W_(heading(this)), L_Mode_(new QLabel(this)), CB_wMBus_Mode_(new QComboBox(this)),
      L_Channel_(new QLabel(this)), CB_wMBus_Radio_Channel_(new QComboBox(this)),
      wireless_box_(new QWidget(this)), settings_box_(new QWidget(this)), method_row_(new QWidget(this)),
      scan_by_row_(new QWidget(this)), Btn_StartScan_(new QPushButton(this)),
      Btn_StopScan_(new QPushButton(this)), Btn_AbortScan_(new QPushButton(this)),
      Btn_NewScan_(new QPushButton(this)), Btn_SaveConf_(new QPushButton(this)), L_ListDevice_(heading(this)),
      L_InProgress_(new QLabel(this)), LB_Devices_(new QListWidget(this)), L_NumSlaves_(heading(this)),
      L_NumSlavesValue_(heading(this)), L_Progress_(new QLabel(this)), L_StopAbort_(new QLabel(this)),
      L_Receiving_(heading(this)), L_LocalPort_(new QLabel(this)), Btn_EnterKey_(new QPushButton(this)),
      TR_Results_(new QTreeWidget(this)), results_box_(new QWidget(this)),
      grid_model_(new WirelessGridModel(this)), ASG_Wireless_(new QTableView(this)),
      VST_Wireless_(new QTreeWidget(this)), wireless_results_(new QWidget(this)),
      key_dialog_(new TFInsertKeyWireless(state, this)), T_InScan_(new QTimer(this))
{
    setObjectName(QStringLiteral("TFScanDecode"));
    header_->L_SW_Code()->setText(qtext(model_code(state.model)));

    const std::pair<QWidget*, const char*> names[] = {
        {CB_ScanMethod_, "CB_ScanMethod"},     {CB_ScanBy_, "CB_ScanBy"},
        {CB_HardwareType_, "CB_HardwareType"}, {CB_ComPort_, "CB_ComPort"},
        {Btn_ComPort_, "Btn_ComPort"},         {CB_MBus_Baud_, "CB_MBus_Baud"},
        {CB_MBus_Parity_, "CB_MBus_Parity"},   {CB_Opt_App_Reset_, "CB_Opt_App_Reset"},
        {CB_Opt_SND_NKE_, "CB_Opt_SND_NKE"},   {E_Opt_Cut_After_, "E_Opt_Cut_After"},
        {CB_Opt_Probe_, "CB_Opt_Probe"},
        {Btn_StartScan_, "Btn_StartScan"},     {Btn_StopScan_, "Btn_StopScan"},
        {Btn_AbortScan_, "Btn_AbortScan"},     {Btn_NewScan_, "Btn_NewScan"},
        {Btn_SaveConf_, "Btn_SaveConf"},       {L_InProgress_, "L_InProgress"},
        {L_ListDevice_, "L_ListDevice"},       {LB_Devices_, "LB_Devices"},
        {L_NumSlaves_, "L_NumSlaves"},         {L_NumSlavesValue_, "L_NumSlavesValue"},
        {TR_Results_, "TR_Results"},           {E_Port_, "E_Port"},
        {CB_wMBus_Mode_, "CB_wMBus_Mode"},     {CB_wMBus_Radio_Channel_, "CB_wMBus_Radio_Channel"},
        {ASG_Wireless_, "ASG_Wireless"},       {VST_Wireless_, "VST_Wireless"},
        {L_Progress_, "L_Progress"},           {L_StopAbort_, "L_StopAbort"},
        {L_Receiving_, "L_Receiving"},         {L_LocalPort_, "L_LocalPort"},
        {Btn_EnterKey_, "Btn_EnterKey"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));

    // Settings column.
    auto form_row = [](QWidget* holder, QLabel* label, QWidget* field) {
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        label->setMinimumWidth(
            label->fontMetrics().horizontalAdvance(QStringLiteral("Select Hardware Type ")));
        h->addWidget(label);
        h->addWidget(field, 1);
    };
    form_row(method_row_, L_ScanMethod_, CB_ScanMethod_);
    form_row(scan_by_row_, L_ScanBy_, CB_ScanBy_);
    auto* hardware_row = new QWidget(this);
    form_row(hardware_row, L_HardwareType_, CB_HardwareType_);

    auto* ip = new QHBoxLayout(ip_row_);
    ip->setContentsMargins(0, 0, 0, 0);
    L_IP_->setMinimumWidth(L_IP_->fontMetrics().horizontalAdvance(QStringLiteral("Select Hardware Type ")));
    ip->addWidget(L_IP_);
    for (std::size_t i = 0; i < E_IP_.size(); ++i) {
        auto* field = new QLineEdit(QStringLiteral("0"), ip_row_);
        field->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        E_IP_[i] = field;
        if (i > 0)
            ip->addWidget(new QLabel(QStringLiteral("."), ip_row_));
        ip->addWidget(field);
    }
    ip->addStretch(1);

    auto* com = new QHBoxLayout(com_row_);
    com->setContentsMargins(0, 0, 0, 0);
    com->addWidget(L_ComPort_);
    com->addWidget(CB_ComPort_, 1);
    com->addWidget(Btn_ComPort_);
    Btn_ComPort_->setText(QStringLiteral("\u21BB"));
    // A port not in the list (a lasting name under /dev/serial/by-id/) can be typed.
    CB_ComPort_->setEditable(true);
    L_ComPort_->setMinimumWidth(L_IP_->minimumWidth());

    for (const char* baud : kBaudRates)
        CB_MBus_Baud_->addItem(QString::fromLatin1(baud));
    CB_MBus_Baud_->setCurrentIndex(3);
    for (const char* parity : kParities)
        CB_MBus_Parity_->addItem(QString::fromLatin1(parity));
    CB_MBus_Parity_->setCurrentIndex(1);
    E_Opt_Cut_After_->setFixedWidth(
        E_Opt_Cut_After_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

    auto* wired = new QGridLayout(wired_box_);
    wired->setContentsMargins(0, 8, 0, 0);
    // The labels line up with the rows above.
    L_Baud_->setMinimumWidth(L_IP_->minimumWidth());
    wired->addWidget(L_Comm_, 0, 0, 1, 2);
    wired->addWidget(L_Baud_, 1, 0);
    wired->addWidget(CB_MBus_Baud_, 1, 1);
    wired->addWidget(L_Parity_, 2, 0);
    wired->addWidget(CB_MBus_Parity_, 2, 1);
    wired->addWidget(L_Options_, 3, 0, 1, 2);
    wired->addWidget(CB_Opt_App_Reset_, 4, 0, 1, 2);
    wired->addWidget(CB_Opt_SND_NKE_, 5, 0, 1, 2);
    wired->addWidget(CB_Opt_Probe_, 6, 0, 1, 2);
    wired->addWidget(L_Cut_After_, 7, 0);
    auto* cut = new QHBoxLayout;
    cut->addWidget(E_Opt_Cut_After_);
    cut->addStretch(1);
    wired->addLayout(cut, 7, 1);
    wired->setColumnStretch(1, 1);

    // Wireless: the converter's port, the radio mode and channel.
    auto* port = new QHBoxLayout(port_row_);
    port->setContentsMargins(0, 0, 0, 0);
    L_Port_->setMinimumWidth(L_IP_->minimumWidth());
    port->addWidget(L_Port_);
    E_Port_->setMaxLength(6);
    E_Port_->setFixedWidth(E_Port_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    port->addWidget(E_Port_);
    port->addWidget(L_LocalPort_);
    port->addStretch(1);
    connect(E_Port_, &QLineEdit::textChanged, this, &TFScanDecode::update_local_port);
    for (const std::string_view mode : mbus::kWirelessModeNames)
        CB_wMBus_Mode_->addItem(qtext(mode));
    for (const std::string_view channel : mbus::kRadioChannelNames)
        CB_wMBus_Radio_Channel_->addItem(qtext(channel));
    auto* radio = new QGridLayout(wireless_box_);
    radio->setContentsMargins(0, 8, 0, 0);
    L_Mode_->setMinimumWidth(L_IP_->minimumWidth());
    radio->addWidget(L_Comm_W_, 0, 0, 1, 2);
    radio->addWidget(L_Mode_, 1, 0);
    radio->addWidget(CB_wMBus_Mode_, 1, 1);
    radio->addWidget(L_Channel_, 2, 0);
    radio->addWidget(CB_wMBus_Radio_Channel_, 2, 1);
    radio->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b :
         {Btn_StartScan_, Btn_StopScan_, Btn_AbortScan_, Btn_NewScan_, Btn_SaveConf_, Btn_EnterKey_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    L_StopAbort_->setWordWrap(true);

    auto* settings = new QVBoxLayout(settings_box_);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->addWidget(method_row_);
    settings->addWidget(scan_by_row_);
    settings->addWidget(hardware_row);
    settings->addWidget(ip_row_);
    settings->addWidget(port_row_);
    settings->addWidget(com_row_);
    settings->addWidget(wired_box_);
    settings->addWidget(wireless_box_);
    settings->addStretch(1);

    // Results column: the device list while scanning, the result tree after.
    LB_Devices_->setItemDelegate(new DeviceLineDelegate(LB_Devices_));
    LB_Devices_->setUniformItemSizes(true);
    TR_Results_->setHeaderHidden(true);
    TR_Results_->setColumnCount(1);
    TR_Results_->setUniformRowHeights(true);
    // Long slave lines scroll sideways rather than being cut short.
    TR_Results_->setTextElideMode(Qt::ElideNone);
    TR_Results_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TR_Results_->header()->setStretchLastSection(false);
    auto* results = new QVBoxLayout(results_box_);
    results->setContentsMargins(0, 0, 0, 0);
    auto* list_head = new QHBoxLayout;
    list_head->addWidget(L_ListDevice_);
    list_head->addStretch(1);
    list_head->addWidget(L_InProgress_);
    results->addLayout(list_head);
    results->addWidget(L_Progress_);
    results->addWidget(LB_Devices_, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(L_NumSlaves_);
    count->addWidget(L_NumSlavesValue_);
    count->addStretch(1);
    results->addLayout(count);
    results->addWidget(TR_Results_, 1);
    // Small minimums: the window fits the screen at large scales; it opens larger where there is room.
    results_box_->setMinimumSize(360, 200);

    // Wireless results: the grid of meters heard over the tree of the chosen one.
    ASG_Wireless_->setModel(grid_model_);
    ASG_Wireless_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ASG_Wireless_->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_Wireless_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ASG_Wireless_->verticalHeader()->hide();
    // Columns as wide as their texts, at every scale.
    ASG_Wireless_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ASG_Wireless_->setMinimumHeight(ASG_Wireless_->fontMetrics().height() * 5);
    ASG_Wireless_->setItemDelegate(new KeepColourDelegate(ASG_Wireless_));
    ASG_Wireless_->setContextMenuPolicy(Qt::CustomContextMenu);
    VST_Wireless_->setHeaderHidden(true);
    VST_Wireless_->setColumnCount(1);
    VST_Wireless_->setUniformRowHeights(true);
    VST_Wireless_->setTextElideMode(Qt::ElideNone);
    VST_Wireless_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    VST_Wireless_->header()->setStretchLastSection(false);
    auto* wireless_results = new QVBoxLayout(wireless_results_);
    wireless_results->setContentsMargins(0, 0, 0, 0);
    wireless_results->addWidget(L_Receiving_);
    wireless_results->addWidget(ASG_Wireless_, 1);
    wireless_results->addWidget(VST_Wireless_, 1);
    wireless_results_->setMinimumSize(360, 200);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 12, 16, 0);
    body->setSpacing(16);
    // The settings scroll rather than push the window past a small screen.
    auto* settings_scroll = new QScrollArea(this);
    settings_scroll->setObjectName(QStringLiteral("SB_Settings"));
    settings_scroll->setWidgetResizable(true);
    settings_scroll->setFrameShape(QFrame::NoFrame);
    settings_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settings_scroll->setWidget(settings_box_);
    settings_scroll_ = settings_scroll;
    body->addWidget(settings_scroll);
    body->addWidget(results_box_, 1);
    body->addWidget(wireless_results_, 1);
    buttons->setContentsMargins(16, 8, 16, 12);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header_);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    L_StopAbort_->setContentsMargins(16, 0, 16, 8);
    layout->addWidget(L_StopAbort_);

    connect(Btn_EnterKey_, &QPushButton::clicked, this, &TFScanDecode::enter_key_for_selection);
    auto* grid_menu = new QMenu(this);
    grid_menu->setObjectName(QStringLiteral("PM_Wireless"));
    enter_key_action_ = grid_menu->addAction(QString());
    connect(ASG_Wireless_, &QWidget::customContextMenuRequested, this, [this, grid_menu](const QPoint& at) {
        const QModelIndex index = ASG_Wireless_->indexAt(at);
        if (!index.isValid())
            return;
        ASG_Wireless_->selectRow(index.row());
        enter_key_action_->setEnabled(grid_model_->encrypted(index.row()));
        grid_menu->popup(ASG_Wireless_->viewport()->mapToGlobal(at));
    });
    connect(enter_key_action_, &QAction::triggered, this, &TFScanDecode::enter_key_for_selection);

    for (QPushButton* b : {Btn_StartScan_, Btn_StopScan_, Btn_AbortScan_, Btn_NewScan_, Btn_SaveConf_})
        connect(b, &QPushButton::clicked, this, [this, b] { BtnClick(b); });
    connect(CB_ScanMethod_, &QComboBox::currentIndexChanged, this, &TFScanDecode::layout_settings);
    connect(CB_HardwareType_, &QComboBox::currentIndexChanged, this, &TFScanDecode::layout_settings);
    connect(CB_ScanBy_, &QComboBox::currentIndexChanged, this, &TFScanDecode::layout_settings);
    connect(Btn_ComPort_, &QToolButton::clicked, this, [this] {
        const QString chosen = CB_ComPort_->currentText();
        CB_ComPort_->clear();
        for (const std::string& port : serial_ports())
            CB_ComPort_->addItem(qtext(port));
        if (!chosen.isEmpty())
            CB_ComPort_->setCurrentText(chosen);
    });
    connect(bridge_, &ScanReportBridge::report, this, &TFScanDecode::add_report, Qt::QueuedConnection);
    connect(bridge_, &ScanReportBridge::ended, this, &TFScanDecode::poll_scan, Qt::QueuedConnection);
    connect(TR_Results_, &QTreeWidget::itemChanged, this, [this] { store_ticks(); });
    connect(bridge_, &ScanReportBridge::wirelessSlave, this, &TFScanDecode::update_wireless,
            Qt::QueuedConnection);
    connect(ASG_Wireless_, &QTableView::clicked, this,
            [this](const QModelIndex& i) { show_wireless_tree(i.row()); });
    connect(ASG_Wireless_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { insert_key(i.row()); });
    connect(VST_Wireless_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { store_wireless_tick(item); });
    T_InScan_->setInterval(kPollMs);
    connect(T_InScan_, &QTimer::timeout, this, &TFScanDecode::poll_scan);

    Set_Lang();
    set_state(1);
}

TFScanDecode::~TFScanDecode()
{
    // The engine aborts a running scan and finishes its ending steps before
    // the transport and the bridge go away.
    TR_ScanDecode_.reset();
}

void TFScanDecode::Set_Lang()
{
    const auto t = [this](int entry) { return qtext(state_.text(entry)); };
    setWindowTitle(t(kEntryCaption));
    header_->L_SW_Desc()->setText(t(kEntryTitle).replace(QStringLiteral("&&"), QStringLiteral("&")));
    L_ScanMethod_->setText(t(kEntryMethod));
    L_ScanBy_->setText(t(kEntryScanBy));
    L_HardwareType_->setText(t(kEntryHardware));
    L_IP_->setText(t(kEntryIp));
    L_ComPort_->setText(t(kEntryComPort));
    Btn_ComPort_->setToolTip(t(kEntryComRefresh));
    L_Comm_->setText(t(kEntryCommParams));
    L_Baud_->setText(t(kEntryBaud));
    L_Parity_->setText(t(kEntryParity));
    L_Options_->setText(t(kEntryOptions));
    CB_Opt_App_Reset_->setText(qcaption(state_.text(kEntryAppReset)));
    CB_Opt_SND_NKE_->setText(qcaption(state_.text(kEntrySndNke)));
    CB_Opt_Probe_->setText(qcaption(state_.text(kEntryProbe)));
    CB_Opt_Probe_->setToolTip(t(kEntryProbeHint));
    CB_ComPort_->setToolTip(t(kEntryComPortHint));
    L_Cut_After_->setText(t(kEntryCutAfter));
    L_Port_->setText(t(kEntryPort));
    L_Comm_W_->setText(t(kEntryCommParams));
    L_Mode_->setText(t(kEntryMode));
    L_Channel_->setText(t(kEntryChannel));
    key_dialog_->Set_Lang();
    L_InProgress_->setText(t(kEntryInProgress));
    L_ListDevice_->setText(t(kEntryListDevice));
    L_NumSlaves_->setText(t(kEntryNumSlaves));
    Btn_StartScan_->setText(qcaption(state_.text(kEntryStart)));
    Btn_StopScan_->setText(qcaption(state_.text(kEntryStop)));
    Btn_AbortScan_->setText(qcaption(state_.text(kEntryAbort)));
    Btn_NewScan_->setText(qcaption(state_.text(kEntryNew)));
    Btn_SaveConf_->setText(qcaption(state_.text(kEntrySave)));
    Btn_EnterKey_->setText(qcaption(state_.text(kEntryEnterKey)));
    enter_key_action_->setText(qcaption(state_.text(kEntryEnterKey)));
    L_StopAbort_->setText(t(kEntryStopAbort));
    Btn_StopScan_->setToolTip(t(kEntryStopAbort));
    Btn_AbortScan_->setToolTip(t(kEntryStopAbort));
    update_local_port();

    // The lists are refilled from the texts and start at their first item.
    const QSignalBlocker b1(CB_ScanMethod_), b2(CB_ScanBy_), b3(CB_HardwareType_);
    CB_ScanMethod_->clear();
    CB_ScanMethod_->addItems({t(kEntryWired), t(kEntryWireless)});
    CB_ScanMethod_->setCurrentIndex(0);
    CB_ScanBy_->clear();
    CB_ScanBy_->addItems({t(kEntryPrimary), t(kEntrySecondary)});
    CB_ScanBy_->setCurrentIndex(0);
    CB_HardwareType_->clear();
    CB_HardwareType_->addItems({t(kEntryEthernet), t(kEntrySerialMaster)});
    CB_HardwareType_->setCurrentIndex(0);
    layout_settings();
}

void TFScanDecode::FormShow()
{
    Btn_ComPort_->click(); // refill the COM port list
    if (state_.project.is_open()) {
        const ParGenDocument pargen = load_pargen_document(state_.project.file(SectionFile::ParGen));
        for (std::size_t i = 0; i < E_IP_.size(); ++i)
            if (const auto text = pargen.text("Modbus_TCP_Slave_IP" + std::to_string(i + 1)))
                E_IP_[i]->setText(qtext(*text));
    }
    scanning_ = false;
    aborting_ = false;
    if (discard_pending_ && !TR_ScanDecode_->InScan()) {
        clear_results();
        discard_pending_ = false;
    }
    // The results of the last scan (finished or stopped) are shown again.
    if (discard_pending_) {
        set_state(1);
    } else if (!state_.scan_lists.wireless.snapshot().empty()) {
        CB_ScanMethod_->setCurrentIndex(1);
        show_wireless_results();
    } else if (!state_.scan_lists.wired.empty()) {
        show_results();
    } else {
        set_state(1);
    }
    if (!state_restored_) {
        state_restored_ = true;
        if (!state_.paths.ProgramDir.empty()) {
            const WindowState saved =
                read_window_state(window_state_file(state_.paths.ProgramDir), objectName());
            if (!saved.geometry.isEmpty())
                restoreGeometry(saved.geometry);
        }
        fit_to_screen(*this);
    }
}

void TFScanDecode::layout_settings()
{
    method_row_->setVisible(Form_Type == 1);
    const bool wired = CB_ScanMethod_->currentIndex() != 1;
    scan_by_row_->setVisible(wired);
    // Wireless reception goes through the converter's radio module only.
    if (!wired && CB_HardwareType_->currentIndex() != 0) {
        const QSignalBlocker block(CB_HardwareType_);
        CB_HardwareType_->setCurrentIndex(0);
    }
    CB_HardwareType_->setEnabled(wired && state_number_ != 2);
    // The probe belongs to the primary scan.
    CB_Opt_Probe_->setEnabled(CB_ScanBy_->currentIndex() == 0);
    const bool ethernet = CB_HardwareType_->currentIndex() != 1;
    // A serial master's line is always 8E1, as the bus defines it.
    CB_MBus_Parity_->setEnabled(ethernet);
    ip_row_->setVisible(ethernet);
    port_row_->setVisible(ethernet && !wired);
    com_row_->setVisible(!ethernet);
    wired_box_->setVisible(wired);
    wireless_box_->setVisible(!wired);
}

bool TFScanDecode::wireless_method() const
{
    return CB_ScanMethod_->currentIndex() == 1;
}

void TFScanDecode::set_state(int state)
{
    state_number_ = state;
    layout_settings();
    const bool running = state == 2 || state == 4;
    const bool wireless = state == 4 || state == 5;
    for (QWidget* w : {static_cast<QWidget*>(method_row_), static_cast<QWidget*>(scan_by_row_), ip_row_,
                       com_row_, static_cast<QWidget*>(wired_box_), port_row_, wireless_box_})
        w->setEnabled(!running);
    // The wireless grid needs the width: the settings give way to it.
    settings_scroll_->setVisible(!wireless);
    Btn_StartScan_->setVisible(state == 1);
    Btn_StopScan_->setVisible(running);
    Btn_AbortScan_->setVisible(running);
    Btn_NewScan_->setVisible(state == 3 || state == 5);
    Btn_SaveConf_->setVisible(state == 3 || state == 5);
    results_box_->setVisible(state == 2 || state == 3);
    wireless_results_->setVisible(wireless);
    L_ListDevice_->setVisible(running);
    L_InProgress_->setVisible(running);
    LB_Devices_->setVisible(running);
    L_NumSlaves_->setVisible(state == 3);
    L_NumSlavesValue_->setVisible(state == 3);
    TR_Results_->setVisible(state == 3);
    L_Progress_->setVisible(state == 2);
    L_StopAbort_->setVisible(running);
    L_Receiving_->setVisible(state == 4);
    Btn_EnterKey_->setVisible(wireless);
    update_progress();
    fit_window();
}

// The size the step needs (larger for results, back to the settings' size on
// the settings), within the screen's available area.
void TFScanDecode::fit_window()
{
    // The layout takes the step's shown and hidden parts into account first.
    layout()->invalidate();
    layout()->activate();
    QSize wanted = sizeHint();
    if (state_number_ == 2 || state_number_ == 3)
        wanted = wanted.expandedTo(QSize(900, 560)).expandedTo(size());
    else if (state_number_ == 4 || state_number_ == 5)
        wanted = wanted.expandedTo(QSize(1100, 640)).expandedTo(size());
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QMargins frame(8, 32, 8, 8);
        if (isVisible())
            frame = QMargins(
                geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
        wanted = clamp_to_screen(wanted, screen->availableGeometry(), frame);
    }
    resize(wanted.expandedTo(minimumSizeHint()));
    fit_to_screen(*this);
}

void TFScanDecode::update_progress()
{
    QString text;
    if (state_number_ == 2 && CB_ScanBy_->currentIndex() == 0 && last_address_ >= 0)
        text = qtext(state_.text(kEntryAddress)) + QString::number(last_address_) +
               qtext(state_.text(kEntryOf250)) + QStringLiteral(" - ");
    if (state_number_ == 2 && CB_ScanBy_->currentIndex() != 0 && TR_ScanDecode_) {
        const std::string mask = TR_ScanDecode_->secondary_mask();
        if (!mask.empty())
            text = qtext(state_.text(kEntryMask)) + QString::fromStdString(mask) + QStringLiteral(" - ");
    }
    text += qtext(state_.text(kEntryFound)) + QString::number(found_);
    if (elapsed_.isValid())
        text +=
            QStringLiteral(" - ") + qtext(state_.text(kEntryElapsed)) + minutes_seconds(elapsed_.elapsed());
    L_Progress_->setText(text);
    std::size_t heard = 0;
    {
        auto guard = state_.scan_lists.wireless.lock();
        heard = state_.scan_lists.wireless.list().size();
    }
    L_Receiving_->setText(qtext(state_.text(kEntryReceiving)) + QString::number(heard) +
                          (elapsed_.isValid() ? QStringLiteral(" - ") + qtext(state_.text(kEntryElapsed)) +
                                                    minutes_seconds(elapsed_.elapsed())
                                              : QString()));
    if (state_number_ == 4 || state_number_ == 5) {
        const QModelIndex current = ASG_Wireless_->currentIndex();
        Btn_EnterKey_->setEnabled(current.isValid() && grid_model_->encrypted(current.row()));
    }
}

std::optional<std::uint16_t> TFScanDecode::wireless_local_port() const
{
    // The settings' local port is an override only when it was changed.
    if (state_.settings.MBusLocalPort != mbus::kDefaultLocalPort)
        return state_.settings.MBusLocalPort;
    return std::nullopt;
}

void TFScanDecode::update_local_port()
{
    QString port;
    if (scanning_ && wireless_ && TR_ScanDecode_->local_port() != 0)
        port = QString::number(TR_ScanDecode_->local_port());
    else if (const auto local = wireless_local_port())
        port = *local == 0 ? QStringLiteral("0 (any)") : QString::number(*local);
    else
        port = E_Port_->text().trimmed();
    L_LocalPort_->setText(qtext(state_.text(kEntryLocalPort)) + port);
}

void TFScanDecode::reject()
{
    if (TR_ScanDecode_->InScan() &&
        !state_.boxes.ask(this, MsgIcon::Warning, state_.text(kEntryCloseRunning)))
        return;
    QDialog::reject();
}

void TFScanDecode::BtnClick(QPushButton* button)
{
    if (button == Btn_StartScan_)
        Start_Scan();
    else if (button == Btn_StopScan_ && TR_ScanDecode_->InScan())
        TR_ScanDecode_->Stop_Scan();
    else if (button == Btn_AbortScan_ && TR_ScanDecode_->InScan()) {
        aborting_ = true;
        TR_ScanDecode_->Abort_Scan();
    } else if (button == Btn_NewScan_)
        New_Scan();
    else if (button == Btn_SaveConf_)
        Save_Conf();
}

bool TFScanDecode::scan_started(mbus::TMBusScanDecode::StartResult result, int transport_entry,
                                int bad_settings_entry, const std::string& address)
{
    using StartResult = mbus::TMBusScanDecode::StartResult;
    if (result == StartResult::Started)
        return true;
    if (result == StartResult::Busy)
        state_.boxes.error(this, state_.text(kEntryBusy));
    else if (result == StartResult::TransportFailed)
        state_.boxes.error(this, state_.text(transport_entry) + TR_ScanDecode_->start_error());
    else if (result == StartResult::BadSettings && bad_settings_entry != 0)
        state_.boxes.error(this, state_.text(bad_settings_entry));
    else
        state_.boxes.error(this, state_.text(kEntryBadAddress) + address);
    return false;
}

void TFScanDecode::begin_scan(bool wireless, int state)
{
    scanning_ = true;
    wireless_ = wireless;
    aborting_ = false;
    found_ = 0;
    elapsed_.start();
    set_state(state);
}

void TFScanDecode::clear_results()
{
    {
        const QSignalBlocker block(TR_Results_);
        TR_Results_->clear();
    }
    state_.scan_lists.wired.clear();
    {
        const QSignalBlocker block(VST_Wireless_);
        VST_Wireless_->clear();
    }
    grid_model_->clear();
    state_.scan_lists.wireless.clear();
    local_keys_.clear();
}

void TFScanDecode::New_Scan()
{
    clear_results();
    set_state(1);
}

void TFScanDecode::done(int result)
{
    // Closing aborts a running scan; the engine leaves analyzer mode on its
    // own thread. What it found is discarded once the engine has let go of
    // the lists (at the next opening).
    if (TR_ScanDecode_->InScan()) {
        TR_ScanDecode_->Abort_Scan();
        discard_pending_ = true;
    }
    if (isVisible() && !state_.paths.ProgramDir.empty()) {
        WindowState now;
        now.geometry = saveGeometry();
        write_window_state(window_state_file(state_.paths.ProgramDir), objectName(), now);
    }
    T_InScan_->stop();
    scanning_ = false;
    local_keys_.clear();
    QDialog::done(result);
}

} // namespace tessera::ui
