// The entry window's side of what to type: asking for it after a check, the searching line,
// applying a suggested value, and the error list kept off the box it points at and out of the
// keyboard's way.
#include "entry/entry_window.h"

#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "entry/error_list_aside.h"
#include "locate/locate_fields.h"

#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include <stdexcept>

namespace tallwick::ui {
namespace {

QRect OnScreen(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

}  // namespace

void EntryWindow::ScheduleSuggestion() {
    // After the list is on screen and the save has finished: the solver never delays either.
    if (suggestionScheduled_ || suggestions_ == nullptr) return;
    suggestionScheduled_ = true;
    searching_->start();
    QTimer::singleShot(0, this, [this] {
        suggestionScheduled_ = false;
        RequestSuggestion();
    });
}

void EntryWindow::RequestSuggestion() {
    if (suggestions_ == nullptr || errorList_->HasNoMessages()) return;
    check::RecordValues values;
    for (int f = 0; f < locate::kLocateFieldCount; ++f) {
        const auto name = locate::LocateFields()[static_cast<std::size_t>(f)].name;
        if (name == "c901") continue;  // a text box; no rule reads the code
        try {
            if (const auto value = Value(name)) locate::SetFieldValue(values, f, *value);
        } catch (const std::invalid_argument&) {
        }
    }
    requestedTicket_ = errorList_->Generation();
    suggestions_->Request(values, requestedTicket_);
}

void EntryWindow::ApplySuggestion(int index) {
    const SuggestedAnswer* answer = errorList_->Answer(index);
    if (answer == nullptr) return;
    auto* box = qobject_cast<EntryNumberBox*>(Field(answer->field));
    if (box == nullptr) return;
    // Off the cover only with a valid cover, however the page is left.
    if (answer->page != currentPage_ && currentPage_ == 0 && !ValidateCoverPage()) return;
    const double value = answer->value;
    const bool missing = answer->missing;
    errorList_->MarkApplied(index);
    // A switch by the program: the page checks would replace the whole record's errors, and the
    // rest of the repair with them, by two pages' errors. The save checks every page.
    if (answer->page != currentPage_) ShowPage(answer->page);
    // An answer never keyed is the paper form's to give: the box waits for it.
    if (!missing) box->setValue(value);
    if (box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
    KeepErrorListOff(box);
    ReturnToForm();
    // What was put in is selected, so that typing replaces it.
    box->SelectAllWhenFocused();
}

void EntryWindow::ApplyNextSuggestion() {
    if (errorList_->isVisible()) ApplySuggestion(errorList_->NextUnapplied());
}

void EntryWindow::KeepErrorListOff(const QWidget* box) {
    if (box->isVisible()) KeepErrorListOff(QList<QRect>{OnScreen(box)});
}

void EntryWindow::KeepErrorListOffNamedBoxes() {
    // Every box a listed rule names on the page on screen (the page being switched to while a
    // page change checks it), the first error's focus box first.
    static const QRegularExpression fieldName(QStringLiteral("\\b[a-zA-Z]\\d{3}\\b"));
    const int page = form_.pages->currentIndex();
    QList<QRect> boxes;
    QList<const QWidget*> seen;
    const auto add = [&](const QString& name) {
        const QWidget* box = Field(name);
        if (box == nullptr || seen.contains(box) || !box->isVisible()) return;
        seen.push_back(box);
        boxes.push_back(OnScreen(box));
    };
    const auto targets = errorList_->Targets();
    for (const ErrorListWindow::Target& target : targets) {
        if (target.page == page) add(target.field);
    }
    for (const ErrorListWindow::Target& target : targets) {
        if (target.page != page) continue;
        for (const auto& match : fieldName.globalMatch(target.rule)) add(match.captured());
    }
    KeepErrorListOff(boxes);
}

void EntryWindow::KeepErrorListOff(const QList<QRect>& boxes) {
    if (!errorList_->isVisible() || boxes.isEmpty()) return;
    const QRect window = frameGeometry();
    const QScreen* screen = this->screen();
    const QRect bounds = screen != nullptr ? screen->availableGeometry().united(window) : window;
    const QPoint aside = AsideOf(errorList_->frameGeometry(), boxes, bounds,
                                 {OnScreen(form_.pages->tabBar()), OnScreen(notes_)});
    if (aside != errorList_->frameGeometry().topLeft()) errorList_->MoveAside(aside);
}

void EntryWindow::ReturnToForm() {
    if (!isVisible()) return;
    activateWindow();
    if (QWidget* field = focusWidget(); field != nullptr && field != this)
        field->setFocus(Qt::OtherFocusReason);
    else
        FocusFirstField();
}

}  // namespace tallwick::ui
