// The entry window and the stored answers that its boxes would not take (an import, an older
// database): shown as stored, marked, listed as errors, and written back only when edited.
#include "entry/entry_window.h"

#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "widgets/code_popup.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>

namespace tallwick::ui {
namespace {

constexpr const char* kOutOfLimitsStyle =
    "QLineEdit { color: #c00000; background: #ffecec; border: 1px solid #d00000; }";

// Whether the box would take the text as typed: its validator and its length.
bool TakesText(const QLineEdit* box, const QString& text) {
    if (box->property("formMaxLength").isValid() &&
        text.size() > box->property("formMaxLength").toInt())
        return false;
    const QValidator* validator = box->validator();
    if (validator == nullptr) return true;
    QString copy = text;
    int position = 0;
    return validator->validate(copy, position) == QValidator::Acceptable;
}

}  // namespace

bool EntryWindow::KeptAsStored(const QWidget* control) const {
    const auto it = storedTexts_.find(control->objectName().toLower());
    if (it == storedTexts_.end()) return false;
    QString text = static_cast<const QLineEdit*>(control)->text();
    if (qobject_cast<const EntryNumberBox*>(control) != nullptr) text.remove(QLatin1Char(','));
    return text == it->second;
}

std::vector<check::LogicError> EntryWindow::CoverOutOfLimits() const {
    std::vector<check::LogicError> errors;
    const auto error = [&](const QWidget* box, const std::string& rule, const QString& shown) {
        const std::string name = box->objectName().toStdString();
        errors.push_back({"取值范围：" + name + rule,
                          hints_.Find(name).value_or(name) + "的值为" + shown.toStdString() +
                              "，超出了规定的取值范围",
                          0, name});
    };
    // A typed region is the cover check's to refuse; a stored one without a name was found so
    // when the record was read.
    if (!form_.region->text().isEmpty() && KeptAsStored(form_.region) &&
        form_.regionName->code() == CodePickerBox::kNoCode)
        error(form_.region, "应为代码表CT_CityName中的代码", form_.region->text());
    for (const QLineEdit* box : {form_.unionName, form_.filler, form_.telephone}) {
        if (!TakesText(box, box->text()))
            error(box, "含有录入框不接受的字符或超出长度", QStringLiteral("“%1”").arg(box->text()));
    }
    return errors;
}

std::vector<check::LogicError> EntryWindow::OutOfLimits() const {
    std::vector<check::LogicError> errors = CoverOutOfLimits();
    if (!bounds_ || !catalogue_) return errors;
    const auto answers = bounds_->Check([this](std::string_view name) -> std::optional<double> {
        const auto* box = qobject_cast<const EntryNumberBox*>(
            Field(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
        if (box == nullptr || box->text().isEmpty()) return std::nullopt;
        return box->value();
    });
    errors.insert(errors.end(), answers.begin(), answers.end());
    // In catalogue order, the cover's texts among its codes.
    const auto& rows = catalogue_->Rows();
    const auto order = [&rows](const check::LogicError& error) {
        return std::find_if(
                   rows.begin(), rows.end(),
                   [&](const entry::CatalogueRow& row) { return row.fieldName == error.focus; }) -
               rows.begin();
    };
    std::stable_sort(errors.begin(), errors.end(),
                     [&](const check::LogicError& a, const check::LogicError& b) {
                         return order(a) < order(b);
                     });
    return errors;
}

std::vector<check::LogicError> EntryWindow::CoverOutOfLimitsKept() const {
    std::vector<check::LogicError> kept;
    for (const check::LogicError& error : OutOfLimits()) {
        const QWidget* box = Field(QString::fromStdString(error.focus));
        if (error.page == 0 && box != nullptr && KeptAsStored(box)) kept.push_back(error);
    }
    return kept;
}

void EntryWindow::ListOutOfLimits() {
    const auto errors = OutOfLimits();
    for (const check::LogicError& error : errors) errorList_->AddMessage(error);
    if (!errors.empty()) errorList_->ShowList();
}

void EntryWindow::CheckWholeRecord() {
    // The record judged as it will be written.
    LimitEditedBoxes();
    if (form_.state->value() <= 2)
        rules_->CheckAllPages();
    else
        errorList_->ClearMessages();
    ListOutOfLimits();
}

void EntryWindow::MarkOutOfLimits() {
    std::vector<QWidget*> marking;
    std::vector<QString> why;
    // The pass colours the answers it asks for again; its blank answers are not the record's.
    if (!verifier_) {
        for (const check::LogicError& error : OutOfLimits()) {
            if (QWidget* box = Field(QString::fromStdString(error.focus))) {
                marking.push_back(box);
                why.push_back(QString::fromStdString(error.explanation));
            }
        }
    }
    for (QWidget* box : marked_) {
        if (std::find(marking.begin(), marking.end(), box) != marking.end()) continue;
        box->setStyleSheet(QString());
        box->setToolTip(box->property("formToolTip").toString());
    }
    for (std::size_t i = 0; i < marking.size(); ++i) {
        QWidget* box = marking[i];
        if (!box->property("formToolTip").isValid())
            box->setProperty("formToolTip", box->toolTip());
        box->setStyleSheet(QString::fromLatin1(kOutOfLimitsStyle));
        box->setToolTip(why[i]);
    }
    marked_ = std::move(marking);
    // Beside a code that no list names, its empty name box says so.
    const std::pair<QWidget*, CodePickerBox*> codes[] = {{form_.region, form_.regionName},
                                                         {form_.level, form_.levelName},
                                                         {form_.state, form_.stateName}};
    for (const auto& [box, name] : codes) {
        const bool unnamed = std::find(marked_.begin(), marked_.end(), box) != marked_.end();
        name->setPlaceholderText(unnamed ? QStringLiteral("代码表中没有这个代码") : QString());
    }
}

}  // namespace tallwick::ui
