/*
 * Runs the modal editing sessions of the entry window on the record list. The constructor wires
 * the error list, the edit journal keeper and the suggestion timer, and BuildWindow lays out the
 * pages, the notes, the buttons, the key shortcuts and the per-field signals. OpenForAdding and
 * OpenForModifying call Begin, run the modal loop, and always end with EndSession. Begin reads the
 * catalogue, rule table, code lists and answer bounds, and starts a fresh SuggestionWorker before
 * LoadRecord fills the form. LoadRecord fills the form either as a new record or from the stored
 * one, then applies the level rules and resets the buttons. After that, MarkChanged follows every
 * edit; Value answers the rule checks from the boxes on screen.
 */
#include "entry/entry_window.h"

#include "entry/edit_journal_keeper.h"
#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "entry/entry_suggestion.h"
#include "entry/level_rule.h"
#include "entry/rtf_notes.h"
#include "list/record_list_view.h"
#include "locate/locate_fields.h"
#include "settings/registry.h"
#include "widgets/code_popup.h"
#include "widgets/message_box.h"
#include "widgets/running_operation.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tallwick::ui {
namespace {

// Upper limit that SetLimitsByCatalogue gives integer and decimal answers whose catalogue id is
// above 6; their lower limit is 0.
constexpr double kCatalogueMaximum = 99999999999999.0;
// Level a new record starts with; its shown name comes from levels_, and is empty when the list
// lacks it.
constexpr int kNewRecordLevel = 10;

// Converts a UTF-8 std::string using its explicit size, so the whole byte range is converted, not
// just up to a terminating zero.
QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lets the rule table report messages through the window's message box; the parent widget is only
// pointed to, not owned.
class MessageBoxNotifier : public check::UserNotifier {
  public:
    explicit MessageBoxNotifier(QWidget* parent) : parent_(parent) {}
    void ShowMessage(const std::string& text) override { ui::ShowMessage(Text(text), parent_); }

  private:
    QWidget* parent_;
};

// Buttons never take the focus and are not auto-default, so Enter in a field is never turned into
// a click; the key shortcuts reach them instead.
QPushButton* ToolButton(const QString& name, const QString& text, const QString& hint,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

EntryWindow::EntryWindow(DatabaseSource database, Registry& registry, QString programFolder,
                         QWidget* parent)
    : QDialog(parent),
      database_(std::move(database)),
      registry_(registry),
      programFolder_(std::move(programFolder)) {
    // Default close question: any answer other than Yes, including closing the box, counts as No.
    askToSave = [this](const QString& text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), text,
                        QMessageBox::Yes | QMessageBox::No, this);
        return box.exec() == QMessageBox::Yes;
    };
    notifier_ = std::make_unique<MessageBoxNotifier>(this);
    errorList_ = new ErrorListWindow(this);
    // A double click on an error line moves the form to that page and field.
    errorList_->SetNavigator([this](int page, const QString& field) { GoToError(page, field); });
    errorList_->SetPlacement([this](QSize size) { return ErrorListPlace(size); });
    // Beside the working database, whichever folder the program reads its notes from.
    journal_ = new EditJournalKeeper(
        [this] { return JournalSnapshot(); },
        [this] { return std::filesystem::path(Db().getFilename()).parent_path(); }, this);
    // The red note stays shown from a failed journal write until the next successful one hides it.
    connect(journal_, &EditJournalKeeper::WriteFailed, this, [this] {
        journalNote_->setText(
            QStringLiteral("无法写入编辑日志，程序意外退出时未保存的修改将无法恢复，请及时保存"));
        journalNote_->show();
    });
    connect(journal_, &EditJournalKeeper::Written, this, [this] { journalNote_->hide(); });
    // Each time the error list appears, a repair search is scheduled and the list is moved off the
    // boxes it names.
    errorList_->SetOnShown([this] {
        ScheduleSuggestion();
        KeepErrorListOffNamedBoxes();
    });
    errorList_->SetApplier([this](int index) { ApplySuggestion(index); });
    errorList_->SetOnClicked([this] { ReturnToForm(); });
    // Fires once, 50 ms after a search request, to show the searching line only when no answer
    // arrived that fast.
    searching_ = new QTimer(this);
    searching_->setSingleShot(true);
    searching_->setInterval(50);
    connect(searching_, &QTimer::timeout, this, [this] {
        // Shows the searching line only while the request is still for the listed errors (same
        // generation), no answer has come for it, and there are messages to repair.
        if (requestedTicket_ == errorList_->Generation() && answeredTicket_ != requestedTicket_ &&
            !errorList_->HasNoMessages())
            errorList_->ShowSearching();
    });
    BuildWindow();
}

EntryWindow::~EntryWindow() = default;

void EntryWindow::BuildWindow() {
    setObjectName(QStringLiteral("dlgSurveyDataForm"));
    setWindowTitle(QStringLiteral("基层以上单位数据"));
    auto* layout = new QVBoxLayout(this);
    form_ = BuildEntryForm(this);
    // Stretch 1 gives the pages all height left over after the fixed 100 px notes and the button
    // bar.
    layout->addWidget(form_.pages, 1);

    notes_ = new QTextBrowser(this);
    notes_->setObjectName(QStringLiteral("rtfNotes"));
    notes_->setFocusPolicy(Qt::NoFocus);
    notes_->setFixedHeight(100);
    notes_->document()->setDefaultStyleSheet(
        QStringLiteral("p { margin-top: 0; margin-bottom: 2px; }"));
    notes_->setStyleSheet(QStringLiteral("QTextBrowser { background: #ffffe1; }"));
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(notes_);

    auto* bar = new QHBoxLayout;
    hold_ = ToolButton(QStringLiteral("tbHold"), QStringLiteral("临时保存"),
                       QStringLiteral("临时保存输入的数据（Ctrl+S）"), this);
    hold_->setWhatsThis(
        QStringLiteral("临时保存已经输入的数据，不检查数据的逻辑关系，保存后可继续编辑，"
                       "临时保存的数据不能被导出或上报"));
    save_ = ToolButton(QStringLiteral("tbSave"), QStringLiteral("保存记录 F2"),
                       QStringLiteral("正式保存输入的数据（F2）"), this);
    // add_ and save_ share text and tooltip; LoadRecord shows only one of them, and F2 picks
    // between them by adding_.
    add_ = ToolButton(QStringLiteral("tbAdd"), QStringLiteral("保存记录 F2"),
                      QStringLiteral("正式保存输入的数据（F2）"), this);
    check_ = ToolButton(QStringLiteral("tbCheck"), QStringLiteral("检查逻辑"),
                        QStringLiteral("检查这条记录的逻辑（F3）"), this);
    print_ = ToolButton(QStringLiteral("tbPrint"), QStringLiteral("打  印"),
                        QStringLiteral("打印当前的报表（Ctrl+P）"), this);
    return_ = ToolButton(QStringLiteral("tbReturn"), QStringLiteral("返  回"),
                         QStringLiteral("关闭窗口（Esc）"), this);
    history_ = ToolButton(QStringLiteral("tbHistory"), QStringLiteral("修改记录"),
                          QStringLiteral("查看这条记录的修改记录（Ctrl+H）"), this);
    for (QPushButton* button : {hold_, save_, add_, check_, print_, history_, return_})
        bar->addWidget(button);
    bar->addSpacing(20);

    navBar_ = new QWidget(this);
    navBar_->setObjectName(QStringLiteral("NavBar"));
    auto* nav = new QHBoxLayout(navBar_);
    nav->setContentsMargins(0, 0, 0, 0);
    const QString navTexts[] = {QStringLiteral("第一条"), QStringLiteral("上一条"),
                                QStringLiteral("下一条"), QStringLiteral("最后一条")};
    const QString navNames[] = {QStringLiteral("actFirst"), QStringLiteral("actPrev"),
                                QStringLiteral("actNext"), QStringLiteral("actLast")};
    // Index i is 0 to 3 for first, previous, next and last; Navigate receives the same index.
    for (int i = 0; i < 4; ++i) {
        navActions_[i] = new QAction(navTexts[i], this);
        navActions_[i]->setObjectName(navNames[i]);
        auto* button = new QToolButton(navBar_);
        button->setDefaultAction(navActions_[i]);
        button->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(button);
        connect(navActions_[i], &QAction::triggered, this, [this, i] { Navigate(i); });
    }
    bar->addWidget(navBar_);
    itemNo_ = new QLabel(this);
    itemNo_->setObjectName(QStringLiteral("ItemNo"));
    itemNo_->setAlignment(Qt::AlignCenter);
    itemNo_->setMinimumWidth(140);
    bar->addWidget(itemNo_, 1);
    journalNote_ = new QLabel(this);
    journalNote_->setObjectName(QStringLiteral("JournalNote"));
    journalNote_->setStyleSheet(QStringLiteral("color: #b00000"));
    journalNote_->hide();
    bar->addWidget(journalNote_);
    verificationHint_ = new QLabel(this);
    verificationHint_->setObjectName(QStringLiteral("VerificationHint"));
    verificationHint_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    verificationHint_->hide();
    bar->addWidget(verificationHint_);
    layout->addLayout(bar);

    connect(hold_, &QPushButton::clicked, this, [this] { Hold(); });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(add_, &QPushButton::clicked, this, [this] { Save(); });
    connect(check_, &QPushButton::clicked, this, &EntryWindow::CheckRecord);
    connect(history_, &QPushButton::clicked, this, &EntryWindow::ShowHistory);
    connect(print_, &QPushButton::clicked, this, [this] {
        if (printRecord) printRecord(printCode_);
    });
    connect(return_, &QPushButton::clicked, this, [this] {
        save_->setEnabled(false);
        close();
    });
    // Ctrl+S calls Hold directly and F4 applies the next suggestion; neither goes through the
    // button helper below.
    auto* holdKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    holdKey->setContext(Qt::WindowShortcut);
    connect(holdKey, &QShortcut::activated, this, [this] { Hold(); });
    auto* applyKey = new QShortcut(QKeySequence(Qt::Key_F4), this);
    applyKey->setContext(Qt::WindowShortcut);
    connect(applyKey, &QShortcut::activated, this, &EntryWindow::ApplyNextSuggestion);
    // The buttons take no focus, so that Enter and the arrows keep moving between the fields;
    // these keys reach them from any field. A disabled button stays out of reach.
    const auto key = [this](const QKeySequence& sequence, std::function<QPushButton*()> button) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button = std::move(button)] {
            QPushButton* target = button();
            if (target->isVisibleTo(this) && target->isEnabled()) target->click();
        });
    };
    key(QKeySequence(Qt::Key_F2), [this] { return adding_ ? add_ : save_; });
    key(QKeySequence(Qt::Key_F3), [this] { return check_; });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { return print_; });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { return history_; });

    // Every field control is connected as a line edit; the event filter handles the moving keys,
    // and any text change marks the record changed.
    for (const auto& [name, control] : form_.fields) {
        control->installEventFilter(this);
        connect(static_cast<QLineEdit*>(control), &QLineEdit::textChanged, this,
                &EntryWindow::MarkChanged);
    }
    // The three code pickers show names and count as edits too.
    for (CodePickerBox* picker : {form_.regionName, form_.levelName, form_.stateName}) {
        connect(picker, &QLineEdit::textChanged, this, &EntryWindow::MarkChanged);
    }
    connect(form_.regionName, &CodePickerBox::dropDownRequested, this, &EntryWindow::ChooseRegion);
    // The level menu is built from levels_ each time it opens; picking a code applies that level's
    // rules at once.
    connect(form_.levelName, &CodePickerBox::dropDownRequested, this, [this] {
        TMenuItemDataArray codes;
        for (const entry::CodeItem& item : levels_) codes.push_back({item.code, Text(item.name)});
        ShowCodeMenu(form_.levelName, codes, [this](int code) { ApplyLevelRules(code); });
    });
    connect(form_.stateName, &CodePickerBox::dropDownRequested, this, [this] {
        TMenuItemDataArray codes;
        for (const entry::CodeItem& item : states_) codes.push_back({item.code, Text(item.name)});
        ShowCodeMenu(form_.stateName, codes, [this](int code) { ApplyReportingState(code); });
    });
    connect(form_.pages, &QTabWidget::currentChanged, this, &EntryWindow::PageChanged);
    // On a page without a field to type in the tab bar holds the focus, so Enter and Down go on.
    form_.pages->tabBar()->installEventFilter(this);
    setFixedSize(1180, 860);
}

// Finds one of the seven bar buttons by object name; nullptr when none matches.
QPushButton* EntryWindow::Button(const QString& objectName) const {
    for (QPushButton* button : {hold_, save_, add_, check_, print_, history_, return_}) {
        if (button->objectName() == objectName) return button;
    }
    return nullptr;
}

// The list's current code is kept before the session, so that after the list is re-read it can
// return to that record; an empty list gives code 0.
void EntryWindow::OpenForAdding(RecordListView& list) {
    if (RefuseWhileOperationRuns(parentWidget())) return;
    const int row = list.CurrentRow();
    const double bookmark = row >= 0 ? list.Model().CodeAt(row) : 0;
    try {
        // The guard lives inside the try, so EndSession runs before the catch re-reads the list
        // and rethrows.
        const auto ending = qScopeGuard([this] { EndSession(); });
        Begin(true, list);
        exec();
    } catch (...) {
        list.RequeryKeepingRow();
        list.ReturnToCode(bookmark);
        throw;
    }
    list.RequeryKeepingRow();
    list.ReturnToCode(bookmark);
}

void EntryWindow::OpenForModifying(RecordListView& list) {
    // An empty list opens nothing, as does a refusal while another operation runs.
    if (list.Model().RowCount() == 0 || RefuseWhileOperationRuns(parentWidget())) return;
    const auto ending = qScopeGuard([this] { EndSession(); });
    Begin(false, list);
    exec();
}

void EntryWindow::EndSession() {
    // The rule table's prepared statements would keep the database from closing (compaction,
    // backup, the end of the program) while the window waits for its next session.
    rules_.reset();
}

// Order matters: catalogue_, rules_, levels_ and states_ must be set before LoadRecord, which
// fills fields by catalogue rows and applies the level rules.
void EntryWindow::Begin(bool adding, RecordListView& list) {
    adding_ = adding;
    list_ = &list;
    const int row = list.CurrentRow();
    printCode_ = row >= 0 ? list.Model().CodeAt(row) : 0;
    catalogue_ = entry::EntryCatalogue::Read(Db());
    rules_ = std::make_unique<check::RuleTable>(Db(), *this, *errorList_, *notifier_);
    // The previous session's worker is dropped along with its Ready connection; per
    // SuggestionWorker, a search still running is not waited for and its answer is lost.
    delete suggestions_;
    // The user waits for the line: a search that runs out says what it found by then.
    locate::LocateOptions options;
    // Registry value in milliseconds, default kEntryBudget, raised to at least 1; for example a
    // stored 0 or -5 gives 1 ms.
    options.budget = std::chrono::milliseconds(
        std::max(1, registry_.ReadRegInteger(QStringLiteral("LocateBudget"),
                                             static_cast<int>(locate::kEntryBudget.count()),
                                             RegistryRoot::LocalMachine, kEnvSettingKey)));
    // The localiser is built once per session and held by shared pointer to const, so every copy
    // of the search function uses the same one.
    SuggestionSearch search =
        [localiser = std::make_shared<const locate::ErrorLocaliser>(
             locate::LocateCatalogue::Read(Db()), locate::LocateRules::Delivered()),
         options](const check::RecordValues& values) { return localiser->Locate(values, options); };
    // Tests can wrap the search to hold it back before the worker gets it.
    if (wrapSuggestionSearch) search = wrapSuggestionSearch(std::move(search));
    hints_ = check::FieldHints::Load(Db());
    suggestions_ = new SuggestionWorker(std::move(search), hints_, this);
    connect(suggestions_, &SuggestionWorker::Ready, this,
            [this](int ticket, const RepairSuggestion& suggestion) {
                // An answer for errors no longer listed would name the wrong answers.
                if (ticket != errorList_->Generation() || errorList_->HasNoMessages()) return;
                // Recording the answered ticket keeps the pending searching timer from replacing
                // this suggestion with the searching line.
                answeredTicket_ = ticket;
                searching_->stop();
                errorList_->SetSuggestion(suggestion);
            });
    levels_ = entry::LoadCodeList(Db(), "CT_LevelCode");
    states_ = entry::LoadCodeList(Db(), "CT_state");
    bounds_ = std::make_unique<check::AnswerBounds>(Db());
    // The previous session's errors are cleared before the first record is loaded.
    errorList_->ClearMessages();
    LoadRecord();
    // While adding there is no stored record to print; printCode_ holds the code of the list row
    // the session opened on.
    print_->setEnabled(!adding_);
}

void EntryWindow::showEvent(QShowEvent* event) {
    // Each show puts the window at the same screen position.
    move(10, 2);
    QDialog::showEvent(event);
}

void EntryWindow::EnableSurveyFields() {
    for (EntryNumberBox* box : form_.surveyFields) box->setEnabled(true);
    check_->setEnabled(true);
}

// Example: window right edge at 1190, screen right edge at 1919, list width 400: 729 ≥ 400 puts
// the list at (1191, window top). Failing both sides, it goes inside the window's right edge, its
// bottom one pixel above the higher of the tab bar and notes, never above the window top.
QPoint EntryWindow::ErrorListPlace(QSize size) const {
    // Beside the form where the screen has room, else just above the page tabs and the notes
    // (both below the form): never over them, the user needs them while mending the errors.
    const QRect window = frameGeometry();
    const QScreen* screen = this->screen();
    // Without a screen the window's own rect is used, so both side tests fail for any positive
    // width and the list goes above the tabs.
    const QRect free = screen != nullptr ? screen->availableGeometry() : window;
    if (free.right() - window.right() >= size.width()) return {window.right() + 1, window.top()};
    if (window.left() - free.left() >= size.width())
        return {window.left() - size.width(), window.top()};
    const QWidget* tabs = form_.pages->tabBar();
    const int top =
        std::min(tabs->mapToGlobal(QPoint(0, 0)).y(), notes_->mapToGlobal(QPoint(0, 0)).y());
    return {window.right() - size.width(), std::max(window.top(), top - size.height() - 1)};
}

// loaded_ is false while filling, so the filling's textChanged signals neither journal nor mark
// limits; they still enable hold_ and save_, which is why both are disabled again below.
void EntryWindow::LoadRecord() {
    loaded_ = false;
    // Another record's errors are no help on this one.
    errorList_->ClearMessages();
    const int row = list_->CurrentRow();
    const double code = row >= 0 ? list_->Model().CodeAt(row) : 0;
    // A record shown before may have left fields disabled by its state.
    EnableSurveyFields();
    // A new record starts with nothing written and code 0.
    if (adding_) {
        writtenSinceOpened_ = false;
        loadedCode_ = 0;
        FillForNewRecord();
    } else {
        // A list with no current row reads code 0.
        const entry::StoredRecord record = entry::ReadRecord(Db(), code);
        loadedCode_ = code;
        // Codes that the exit handlers do not find must not show the previous record's names.
        for (CodePickerBox* picker : {form_.regionName, form_.levelName, form_.stateName}) {
            picker->clear();
            picker->setCode(CodePickerBox::kNoCode);
        }
        FillFromRecord(record);
        // With byUser false, the exit handlers fill the pickers' names from the codes just loaded.
        RegionExit(false);
        LevelExit(false);
        StateExit(false);
    }
    // Level rules run after storedTexts_ was taken, so boxes they clear still differ from the
    // stored text and get written.
    ApplyLevelRules(static_cast<int>(form_.level->value()));
    hold_->setEnabled(false);
    save_->setEnabled(false);
    ShowPage(0);
    form_.code->setFocus(Qt::OtherFocusReason);
    UpdatePosition();
    add_->setVisible(adding_);
    save_->setVisible(!adding_);
    // The baseline is taken after the level rules, so the journal only keeps what the user changes
    // from the form as shown.
    baseline_ = FieldTexts();
    if (verifier_) BlankForVerifying();
    MarkOutOfLimits();
    // Only from here on do edits count as the user's.
    loaded_ = true;
}

// Two-valued answers are limited to 0–2, except cover rows (id ≤ 6) of a stored record; integer
// and decimal answers past id 6 get 0 to kCatalogueMaximum; other rows and non-number controls
// keep their limits.
void EntryWindow::SetLimitsByCatalogue(const entry::CatalogueRow& row, QWidget* control,
                                       bool newRecord) {
    auto* box = qobject_cast<EntryNumberBox*>(control);
    if (box == nullptr) return;
    if (row.queryType == entry::kTwoValued && (row.id > 6 || newRecord)) {
        box->setLimits(0, 2, 1);
    } else if ((row.queryType == entry::kInteger || row.queryType == entry::kDecimal) &&
               row.id > 6) {
        box->setLimits(0, kCatalogueMaximum, 0);
    }
}

// storedTexts_ is emptied so that every box of a new record counts as changed when written.
void EntryWindow::FillForNewRecord() {
    storedTexts_.clear();
    for (const entry::CatalogueRow& row : catalogue_->Rows()) {
        QWidget* control = Field(Text(row.fieldName));
        if (control == nullptr) continue;
        SetLimitsByCatalogue(row, control, true);
        if (auto* box = qobject_cast<EntryNumberBox*>(control)) {
            // Only two-valued answers and rows past id 6 are zeroed; other number boxes keep what
            // they showed.
            if (row.queryType == entry::kTwoValued || row.id > 6) box->setValue(0);
        } else if (auto* text = qobject_cast<QLineEdit*>(control)) {
            text->clear();
            // Restores the typing limit that FillFromRecord may have widened for a longer stored
            // text.
            if (text->property("formMaxLength").isValid())
                text->setMaxLength(text->property("formMaxLength").toInt());
        }
    }
    form_.code->setText(Text(entry::CodeText(entry::ProposeNewCode(Db()))));
    // The last region used, read from the registry; 0 when none is stored.
    const int city = registry_.ReadRegInteger(QStringLiteral("AppLastCity"), 0,
                                              RegistryRoot::LocalMachine, kEnvSettingKey);
    form_.region->setValue(city);
    form_.regionName->setCode(city);
    form_.regionName->setText(Text(entry::RegionName(Db(), city)));
    form_.level->setValue(kNewRecordLevel);
    form_.levelName->setCode(kNewRecordLevel);
    form_.levelName->setText(Text(entry::CodeName(levels_, kNewRecordLevel)));
    form_.state->setValue(0);
    form_.stateName->setCode(0);
    form_.stateName->clear();
    // Filler and telephone default to the last values kept under registry keys c905 and c906.
    form_.filler->setText(registry_.ReadRegString(QStringLiteral("c905"), QString(),
                                                  RegistryRoot::LocalMachine, kDataKey));
    form_.telephone->setText(registry_.ReadRegString(QStringLiteral("c906"), QString(),
                                                     RegistryRoot::LocalMachine, kDataKey));
}

// Row index i is passed along with the catalogue so the stored record can return that row's value.
void EntryWindow::FillFromRecord(const entry::StoredRecord& record) {
    const auto& rows = catalogue_->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QWidget* control = Field(Text(rows[i].fieldName));
        if (control == nullptr) continue;
        SetLimitsByCatalogue(rows[i], control, false);
        const entry::FieldValue value = record.ValueOf(*catalogue_, i);
        if (auto* box = qobject_cast<EntryNumberBox*>(control)) {
            box->setValue(entry::AsNumber(value));
        } else if (auto* text = qobject_cast<QLineEdit*>(control)) {
            // A longer stored text is shown whole, not cut to what may be typed.
            if (!text->property("formMaxLength").isValid())
                text->setProperty("formMaxLength", text->maxLength());
            const QString stored = Text(entry::AsText(value));
            text->setMaxLength(
                std::max(text->property("formMaxLength").toInt(), static_cast<int>(stored.size())));
            text->setText(stored);
        }
    }
    form_.code->setText(Text(entry::CodeText(loadedCode_)));
    // Before the level rules: a box they clear is written as the rules want it.
    storedTexts_.clear();
    // Keyed by field name, with the texts as FieldTexts shows them.
    for (const auto& [name, text] : FieldTexts())
        storedTexts_[QString::fromStdString(name)] = QString::fromStdString(text);
}

// Example: 5 rows, current row 0 shows 第1条/共5条, with first and previous disabled and next and last
// enabled. Fewer than 2 rows hide the navigation, and adding hides both the count and the
// navigation.
void EntryWindow::UpdatePosition() {
    const int count = list_->Model().RowCount();
    const int row = list_->CurrentRow();
    if (count < 2) {
        itemNo_->setText(QStringLiteral("第1条/共1条"));
        navBar_->setVisible(false);
    } else {
        itemNo_->setText(QStringLiteral("第%1条/共%2条").arg(row + 1).arg(count));
        navBar_->setVisible(!adding_);
    }
    itemNo_->setVisible(!adding_);
    navActions_[0]->setEnabled(row > 0);
    navActions_[1]->setEnabled(row > 0);
    navActions_[2]->setEnabled(row < count - 1);
    navActions_[3]->setEnabled(row < count - 1);
}

// Buttons change even during loading; the journal and the limit marks wait until loaded_, and the
// journal is not kept while verifying. Printing is off because the screen no longer matches what
// is stored.
void EntryWindow::MarkChanged() {
    if (loaded_ && !verifier_) journal_->Changed();
    if (loaded_) MarkOutOfLimits();
    hold_->setEnabled(true);
    save_->setEnabled(true);
    print_->setEnabled(false);
}

// The level box is set even when the rules are skipped.
void EntryWindow::ApplyLevelRules(int level) {
    form_.level->setValue(level);
    // A stored level outside its list asks for no particular answers: none are cleared.
    if (form_.state->value() > 2 || !catalogue_ || entry::CodeName(levels_, level).empty()) return;
    for (const entry::CatalogueRow& row : catalogue_->Rows()) {
        if (row.rule.empty()) continue;
        QWidget* control = Field(Text(row.fieldName));
        if (control == nullptr) continue;
        // Only rows with a rule are touched: a box outside the level is disabled and zeroed or
        // cleared, and that clearing triggers MarkChanged like any edit.
        const bool applies = entry::EvaluateLevelRule(level, row.rule);
        control->setEnabled(applies);
        if (applies) continue;
        if (auto* box = qobject_cast<EntryNumberBox*>(control))
            box->setValue(0);
        else if (auto* text = qobject_cast<QLineEdit*>(control))
            text->clear();
    }
}

// States below 3 report data: every survey box is enabled, then the level rules disable the ones
// outside the level. From 3 up, all survey boxes are zeroed and disabled, the error list is
// cleared and checking and holding are turned off.
void EntryWindow::ApplyReportingState(int state) {
    form_.state->setValue(state);
    if (state < 3) {
        EnableSurveyFields();
        hold_->setEnabled(true);
        ApplyLevelRules(static_cast<int>(form_.level->value()));
        return;
    }
    errorList_->ClearMessages();
    for (EntryNumberBox* box : form_.surveyFields) {
        box->setValue(0);
        box->setEnabled(false);
    }
    check_->setEnabled(false);
    hold_->setEnabled(false);
}

// Unknown names give nullopt, a text control throws invalid_argument, and an empty number box
// counts as 0.0.
std::optional<double> EntryWindow::Value(std::string_view name) const {
    QWidget* control = Field(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (control == nullptr) return std::nullopt;
    const auto* box = qobject_cast<const EntryNumberBox*>(control);
    if (box == nullptr) throw std::invalid_argument(std::string(name) + " is not a numeric field");
    return box->text().isEmpty() ? 0.0 : box->value();
}

}  // namespace tallwick::ui
