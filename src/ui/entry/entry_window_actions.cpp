// The entry window's record actions: cover validation, hold, save, check, the close query,
// navigation and the checks on page changes.
#include "entry/entry_window.h"

#include "common/failure_text.h"
#include "entry/cover_rules.h"
#include "entry/edit_journal_keeper.h"
#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "entry/entry_region_picker.h"
#include "entry/entry_verifier.h"
#include "entry/processor_stamp.h"
#include "entry/record_history_dialog.h"
#include "history/history_table.h"
#include "history/recorded_write.h"
#include "list/record_list_view.h"
#include "settings/registry.h"
#include "widgets/code_popup.h"
#include "widgets/message_box.h"
#include "widgets/running_operation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <exception>

namespace tallwick::ui {
namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// An engine or file failure said in the user's language; the database is the working one.
std::string Described(const std::exception& error, const SQLite::Database& db) {
    const std::filesystem::path file = db.getFilename();
    return FailureText(error, file, file);
}

class WindowCoverLookup : public entry::CoverLookup {
  public:
    WindowCoverLookup(SQLite::Database& db, const entry::CodeList& levels,
                      const entry::CodeList& states)
        : db_(db), levels_(levels), states_(states) {}
    std::string RegionName(std::int64_t code) const override {
        return entry::RegionName(db_, code);
    }
    std::string LevelName(int code) const override { return entry::CodeName(levels_, code); }
    std::string StateName(int code) const override { return entry::CodeName(states_, code); }
    bool CodeIsStored(double code) const override { return entry::CodeIsStored(db_, code); }

  private:
    SQLite::Database& db_;
    const entry::CodeList& levels_;
    const entry::CodeList& states_;
};

double CurrentCode(RecordListView& list) {
    const int row = list.CurrentRow();
    return row >= 0 ? list.Model().CodeAt(row) : 0;
}

// After a write the list shows the record as stored at once and returns to the bookmark; a record
// under a new code (added or renumbered) needs the whole list re-read, a changed one only its row.
void ShowStored(RecordListView& list, double storedCode, double bookmark) {
    if (!list.Model().RefreshRecord(storedCode)) list.RequeryKeepingRow();
    list.ReturnToCode(bookmark);
}

}  // namespace

// Builds the cover from the boxes' texts and values and asks ValidateCover to judge it against the
// loaded code and the adding flag; returns true when there is no failure. On failure the message
// is shown, the cover page is brought up and the named field gets the focus. An engine exception
// while judging is turned into a failure, so the user sees it the same way.
bool EntryWindow::ValidateCoverPage() {
    entry::CoverFields cover;
    cover.code = Utf8(form_.code->text());
    cover.unionName = Utf8(form_.unionName->text());
    cover.region = static_cast<std::int64_t>(form_.region->value());
    cover.level = static_cast<int>(form_.level->value());
    cover.state = static_cast<int>(form_.state->value());
    cover.filler = Utf8(form_.filler->text());
    cover.telephone = Utf8(form_.telephone->text());
    // The lookup holds references to the database and the code lists, so it lives only for this
    // call.
    const WindowCoverLookup lookup(Db(), levels_, states_);
    // What the boxes would not take but the user left as stored goes to the error list instead;
    // the rest of the cover is judged as always.
    for (const check::LogicError& error : CoverOutOfLimitsKept()) {
        cover.keptAsStored.insert(error.focus);
    }
    std::optional<entry::CoverFailure> failure;
    try {
        failure = entry::ValidateCover(cover, loadedCode_, adding_, lookup);
    } catch (const std::exception& e) {
        failure = entry::CoverFailure{
            "c903", "运行中发生错误：" + Described(e, Db()) + ",请与系统管理员或软件发行者联系。"};
    }
    if (!failure) return true;
    inExitHandler_ = true;  // the message and the focus move are not the user leaving a field
    ShowMessage(Text(failure->message), this);
    // A duplicate failure turns off both write buttons, so neither Hold nor CloseQuery can write
    // this record as it stands.
    if (failure->duplicate) {
        hold_->setEnabled(false);
        save_->setEnabled(false);
    }
    // ShowPage rather than a plain tab switch: it sets programPageSwitch_, so PageChanged does not
    // validate the cover a second time while this failure is being reported.
    ShowPage(0);
    if (QWidget* field = Field(Text(failure->field))) field->setFocus(Qt::OtherFocusReason);
    inExitHandler_ = false;
    return false;
}

// Runs before every write and whole-record check. Empty boxes are skipped, so they stay empty
// rather than becoming the minimum.
void EntryWindow::LimitEditedBoxes() {
    // On screen as in the table: a yes/no answer pasted as 7 is 2. A box left as stored is not
    // touched, whatever it holds.
    for (const auto& [name, control] : form_.fields) {
        auto* box = qobject_cast<EntryNumberBox*>(control);
        if (box == nullptr || box->text().isEmpty() || KeptAsStored(box)) continue;
        // With a minimum of 1 and a maximum of 2, a value of 7 becomes 2 and a value of 0 becomes
        // 1. The value is only set when it changed, so untouched boxes emit no edits.
        const double limited = std::clamp(box->value(), box->minimum(), box->maximum());
        if (limited != box->value()) box->setValue(limited);
    }
}

// recordState is 0 for a hold, and 1 or 2 for a save without or with logic errors. The field
// source gives no value for a missing control, for a box kept as stored (the code excepted) or for
// a control that is neither a number box nor a line edit.
bool EntryWindow::Write(int recordState) {
    LimitEditedBoxes();
    const entry::FieldSource values =
        [this](const std::string& name) -> std::optional<entry::FieldValue> {
        QWidget* control = Field(Text(name));
        // The code addresses both rows, so it is always given.
        if (control == nullptr || (control != form_.code && KeptAsStored(control)))
            return std::nullopt;
        if (auto* box = qobject_cast<EntryNumberBox*>(control)) return box->value();
        if (auto* text = qobject_cast<QLineEdit*>(control)) return Utf8(text->text());
        return std::nullopt;
    };
    entry::RecordWrite write;
    // When editing, or when adding a record that has already been held, the write addresses the
    // stored row under loadedCode_. Only the first write of a new record goes without it.
    if (!adding_ || writtenSinceOpened_) write.existingCode = loadedCode_;
    write.recordState = recordState;
    write.processorStamp = entry::ProcessorStamp();
    try {
        // loadedCode_ takes the code the record is stored under now, which is what ShowStored and
        // later writes use.
        loadedCode_ = history::WriteRecordWithHistory(
            Db(), *catalogue_, values, write,
            recordState == 0 ? history::kEntryHold : history::kEntrySave);
        // After a write the screen is the stored state. Every box's text becomes its stored text,
        // so KeptAsStored is true for each until it is edited again.
        baseline_ = FieldTexts();
        storedTexts_.clear();
        for (const auto& [name, text] : baseline_)
            storedTexts_[QString::fromStdString(name)] = QString::fromStdString(text);
        journal_->Clear();
        return true;
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("保存过程中遇到错误：") + Text(Described(e, Db())) +
                        QStringLiteral("数据没有被保存。"),
                    this);
        return false;
    }
}

// forLogicErrors only chooses the message. The record is written with state 0 whether or not it
// has errors.
bool EntryWindow::Hold(bool forLogicErrors) {
    if (RefuseWhileOperationRuns(this)) return false;
    if (verifier_) {
        ShowMessage(QStringLiteral("校验录入中不能临时保存，请录完这条记录或退出校验。"), this);
        return false;
    }
    if (!ValidateCoverPage()) return false;
    // Taken before the write, because ShowStored may re-read the list and move its current row.
    const double before = CurrentCode(*list_);
    if (!Write(0)) return false;
    // While adding, the list stays where it was; a modified record stays current.
    ShowStored(*list_, loadedCode_, adding_ ? before : loadedCode_);
    UpdatePosition();
    writtenSinceOpened_ = true;
    hold_->setEnabled(false);
    ShowMessage(forLogicErrors ? QStringLiteral("有逻辑错误，已临时保存")
                               : QStringLiteral("数据已经被临时保存。"),
                this);
    return true;
}

bool EntryWindow::Save(bool fromCloseQuery) {
    if (RefuseWhileOperationRuns(this)) return false;
    // During a verification pass a save is the verifier's end of record; nothing is written here.
    if (verifier_) return verifier_->EndOfRecord();
    if (!ValidateCoverPage()) return false;
    // CloseQuery has already run CheckWholeRecord before calling Save(true), so it is not run
    // twice.
    if (!fromCloseQuery) CheckWholeRecord();
    const double before = CurrentCode(*list_);
    // Whether the error list is empty after the checks decides the stored state: 1 for no
    // messages, 2 otherwise.
    const bool clean = errorList_->HasNoMessages();
    if (!Write(clean ? 1 : 2)) return false;
    ShowStored(*list_, loadedCode_, adding_ ? before : loadedCode_);
    UpdatePosition();
    hold_->setEnabled(false);
    save_->setEnabled(false);
    writtenSinceOpened_ = false;
    // What is on screen is now stored: it may be printed, under the code it was saved with.
    if (!adding_) {
        printCode_ = loadedCode_;
        print_->setEnabled(true);
    }
    ShowMessage(clean ? QStringLiteral("数据保存成功，没有逻辑错误！")
                      : QStringLiteral("数据保存成功，有逻辑错误！"),
                this);
    // Values from the saved record are remembered for the next new record.
    try {
        registry_.WriteRegInteger(QStringLiteral("AppLastCity"),
                                  static_cast<int>(form_.region->value()),
                                  RegistryRoot::LocalMachine, kEnvSettingKey);
        registry_.WriteRegString(QStringLiteral("c905"), form_.filler->text(),
                                 RegistryRoot::LocalMachine, kDataKey);
        registry_.WriteRegString(QStringLiteral("c906"), form_.telephone->text(),
                                 RegistryRoot::LocalMachine, kDataKey);
    } catch (const RegistryWriteError&) {
        // Only the next new record's defaults are lost; the record itself is stored.
    }
    // While adding, LoadRecord runs after each successful save.
    if (adding_) LoadRecord();
    return true;
}

// Checks the cover and all pages, then adds the stored answers the boxes would not take. Only a
// list with messages is shown, and the first field is focused.
void EntryWindow::CheckRecord() {
    if (!ValidateCoverPage()) return;
    rules_->CheckAllPages();
    ListOutOfLimits();
    if (errorList_->HasNoMessages()) {
        ShowMessage(QStringLiteral("没有逻辑错误"), this);
        errorList_->hide();
    } else {
        errorList_->ShowList();
        FocusFirstField();
    }
}

void EntryWindow::ShowHistory() {
    // A record not stored yet may bring a code that the history knows (a deleted record's).
    const bool stored = !adding_ || writtenSinceOpened_;
    const double code = stored ? loadedCode_ : form_.code->value();
    try {
        RecordHistoryDialog dialog(Db(), code, form_.unionName->text(), this);
        dialog.exec();
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("运行中发生错误：") + Text(Described(e, Db())) +
                        QStringLiteral(",请与系统管理员或软件发行者联系。"),
                    this);
    }
}

// Returns true when the window may be left, for closing or for navigation. The user is asked only
// when both hold and save are enabled. Answering No drops the edits and the journal.
bool EntryWindow::CloseQuery() {
    if (verifier_) {
        if (!verifier_->MayClose()) return false;
        errorList_->hide();
        return true;
    }
    if (hold_->isEnabled() && save_->isEnabled() &&
        askToSave(QStringLiteral("对数据改动后尚未保存，准备保存这些改动吗？"))) {
        if (!ValidateCoverPage()) return false;
        CheckWholeRecord();
        errorList_->hide();
        // A record with logic errors is held, not saved. A failed write keeps the window and
        // the edits: the message has said why.
        return errorList_->HasNoMessages() ? Save(true) : Hold(true);
    }
    // Answered No, or nothing to ask: what is on screen is dropped on purpose.
    journal_->Clear();
    errorList_->hide();
    return true;
}

// loaded_ is cleared before the dialog closes, so FieldExit and PageChanged skip their checks
// while the window goes away.
void EntryWindow::reject() {
    if (CloseQuery()) {
        loaded_ = false;
        QDialog::reject();
    }
}

// which is 0 for first, 1 for previous and 2 for next; any other value means last. For example,
// previous on row 0 gives -1 and nothing moves. An empty list gives -1 for last. CloseQuery has
// already run even when the target is out of range.
void EntryWindow::Navigate(int which) {
    if (RefuseWhileOperationRuns(this)) return;
    if (!CloseQuery()) return;
    const int count = list_->Model().RowCount();
    const int row = list_->CurrentRow();
    const int target = which == 0 ? 0 : which == 1 ? row - 1 : which == 2 ? row + 1 : count - 1;
    if (target < 0 || target >= count) return;
    list_->GoToRow(target);
    LoadRecord();
}

// fromErrorList_ is set only around the tab switch, so that PageChanged, when leaving the cover,
// also runs the page rules. If the cover is refused, ShowPage(0) puts the cover back, the index
// differs and no field is focused.
void EntryWindow::GoToError(int page, const QString& field) {
    if (page < 0 || page >= form_.pages->count()) return;
    fromErrorList_ = true;
    form_.pages->setCurrentIndex(page);
    fromErrorList_ = false;
    if (form_.pages->currentIndex() != page) return;
    QWidget* control = Field(field);
    if (control == nullptr) return;
    if (control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
    KeepErrorListOff(control);
}

// programPageSwitch_ keeps PageChanged from checking anything. That is why currentPage_ and the
// notes are brought up to date here instead.
void EntryWindow::ShowPage(int index) {
    programPageSwitch_ = true;
    form_.pages->setCurrentIndex(index);
    programPageSwitch_ = false;
    currentPage_ = index;
    LoadNotes(index);
}

// Checks run only for a loaded record whose state is at most 2. When leaving the cover, a refused
// cover returns early and the cover is shown again through ShowPage. Otherwise the page rules run
// only when the switch came from the error list.
void EntryWindow::PageChanged(int index) {
    if (programPageSwitch_) return;
    const int left = currentPage_;
    if (loaded_ && form_.state->value() <= 2) {
        errorList_->ClearMessages();
        bool checkRules = true;
        if (left == 0) {
            currentPage_ = index;  // a refusal switches back through ShowPage
            if (!ValidateCoverPage()) return;
            checkRules = fromErrorList_;
        }
        if (checkRules) {
            rules_->CheckPageRules(index, true);
            if (left != 0) rules_->CheckPageRules(left, false);
        }
    }
    currentPage_ = index;
    LoadNotes(index);
    // If the page has no field to focus, the tab bar takes the focus.
    if (!FocusFirstField()) form_.pages->tabBar()->setFocus(Qt::OtherFocusReason);
}

// The journal learns of every exit, even those that inExitHandler_ then ignores. The flag keeps
// the messages and focus moves made below from re-entering here.
void EntryWindow::FieldExit(QWidget* field) {
    journal_->FieldLeft();
    if (inExitHandler_) return;
    // During verification, a survey box's exit belongs to the verifier. returningToBox_ keeps the
    // return to the box from starting another check.
    if (verifier_ && loaded_ && IsSurveyBox(field)) {
        if (!returningToBox_ && verifier_->AnswerLeft(field)) ReturnToBox(field);
        return;
    }
    inExitHandler_ = true;
    // Leaving the whole cover: the page change validates it, one message rather than two; the
    // names and the rules that follow from the codes are brought up to date all the same.
    if (loaded_ && !field->isVisible() && form_.state->value() <= 2) {
        if (field == form_.region)
            RegionExit(false);
        else if (field == form_.level)
            LevelExit(false);
        else if (field == form_.state)
            StateExit(false);
        inExitHandler_ = false;
        return;
    }
    std::optional<std::string> message;
    if (field == form_.code) {
        message = entry::CodeExitMessage(Utf8(form_.code->text()));
    } else if (loaded_ && field == form_.unionName) {
        // The name is cut to its maximum length before its message is asked for, so an over-long
        // paste is shortened rather than refused.
        form_.unionName->setText(
            form_.unionName->text().left(static_cast<int>(entry::kUnionNameMaxLength)));
        message = entry::UnionNameExitMessage(Utf8(form_.unionName->text()));
    } else if (loaded_ && field == form_.filler) {
        message = entry::FillerExitMessage(Utf8(form_.filler->text()));
    } else if (loaded_ && field == form_.telephone) {
        message = entry::TelephoneExitMessage(Utf8(form_.telephone->text()));
    } else if (loaded_ && field == form_.region) {
        RegionExit(true);
    } else if (loaded_ && field == form_.level) {
        LevelExit(true);
    } else if (loaded_ && field == form_.state) {
        StateExit(true);
    }
    if (message) {
        ShowMessage(Text(*message), this);
        // The focus goes back to the field that gave the message.
        FocusLater(field);
    }
    inExitHandler_ = false;
}

// byUser false clears a name silently, as on a page change. An engine error is shown and then
// handled as an unknown code: the name box is cleared and set to kNoCode.
void EntryWindow::RegionExit(bool byUser) {
    const auto code = static_cast<std::int64_t>(form_.region->value());
    std::string name;
    try {
        name = entry::RegionName(Db(), code);
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("运行中发生错误：") + Text(Described(e, Db())) +
                        QStringLiteral(",请与系统管理员或软件发行者联系。"),
                    this);
    }
    if (!name.empty()) {
        form_.regionName->setText(Text(name));
        form_.regionName->setCode(static_cast<int>(code));
        return;
    }
    form_.regionName->clear();
    form_.regionName->setCode(CodePickerBox::kNoCode);
    if (byUser) {
        ShowMessage(QString::fromUtf8(entry::kBadRegionMessage), this);
        FocusLater(form_.region);
    }
}

// The level rules are applied only for a code that the level list names.
void EntryWindow::LevelExit(bool byUser) {
    const int code = static_cast<int>(form_.level->value());
    const std::string name = entry::CodeName(levels_, code);
    if (!name.empty()) {
        form_.levelName->setCode(code);
        form_.levelName->setText(Text(name));
        ApplyLevelRules(code);
        return;
    }
    form_.levelName->clear();
    form_.levelName->setCode(CodePickerBox::kNoCode);
    if (byUser) {
        ShowMessage(QString::fromUtf8(entry::kBadLevelMessage), this);
        FocusLater(form_.level);
    }
}

// The reporting state is applied only for a code that the state list names.
void EntryWindow::StateExit(bool byUser) {
    const int code = static_cast<int>(form_.state->value());
    const std::string name = entry::CodeName(states_, code);
    if (!name.empty()) {
        form_.stateName->setCode(code);
        form_.stateName->setText(Text(name));
        ApplyReportingState(code);
        return;
    }
    form_.stateName->clear();
    form_.stateName->setCode(CodePickerBox::kNoCode);
    if (byUser) {
        ShowMessage(QString::fromUtf8(entry::kBadStateExitMessage), this);
        FocusLater(form_.state);
    }
}

// The picker starts at the current code only when the name box holds a positive code. The region
// box, the name box and its code are set directly from the picker's result.
void EntryWindow::ChooseRegion() {
    RegionPicker picker(Db(), this);
    if (form_.regionName->code() > 0) picker.SetStartCode(form_.regionName->code());
    if (picker.exec() != QDialog::Accepted) return;
    form_.region->setValue(static_cast<double>(picker.ResultCode()));
    form_.regionName->setCode(static_cast<int>(picker.ResultCode()));
    form_.regionName->setText(picker.ResultName());
}

}  // namespace tallwick::ui
