/*
 * Deletes records from the dt_data table in one of three ways: the rows chosen in the list, every
 * record, or a range of unit codes keyed into two boxes. The constructor lays out the radio
 * buttons, with "selected" checked first, the range boxes and two buttons. Delete runs
 * DeleteChosen and back rejects the dialog. DeleteChosen passes the work to the store's deletion
 * functions, shows any exception as a message, and calls the refresh callback only when it neither
 * failed nor was declined.
 */
#include "list/delete_dialog.h"

#include "common/user_error.h"
#include "store/code_range.h"
#include "store/record_deletion.h"
#include "widgets/code_box.h"
#include "widgets/error_display.h"
#include "widgets/message_box.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tallwick::ui {
namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DeleteDialog::DeleteDialog(SQLite::Database& db, DeletableList list, Asker ask,
                           std::function<void()> refreshList, QWidget* parent)
    : QDialog(parent),
      db_(db),
      list_(std::move(list)),
      ask_(std::move(ask)),
      refreshList_(std::move(refreshList)),
      selected_(new QRadioButton(QStringLiteral("选中的数据"))),
      all_(new QRadioButton(QStringLiteral("所有的数据"))),
      range_(new QRadioButton(QStringLiteral("指定单位编号的范围"))),
      low_(NewCodeBox(kCodeRangeBoxLength)),
      high_(NewCodeBox(kCodeRangeBoxLength)) {
    setWindowTitle(QStringLiteral("选择删除的方式"));
    selected_->setChecked(true);

    auto* group = new QGroupBox(QStringLiteral("删除的内容"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(selected_, 0, 0, 1, 4);
    grid->addWidget(all_, 1, 0, 1, 4);
    grid->addWidget(range_, 2, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("从")), 3, 0);
    grid->addWidget(low_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("到")), 3, 2);
    grid->addWidget(high_, 3, 3);

    auto* remove = new QPushButton(QStringLiteral("删  除"));
    remove->setObjectName(QStringLiteral("tbDelete"));
    auto* back = new QPushButton(QStringLiteral("返  回"));
    back->setObjectName(QStringLiteral("tbReturn"));
    connect(remove, &QPushButton::clicked, this, &DeleteDialog::DeleteChosen);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(remove);
    buttons->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The height comes from the layout's size hint, and the width is at least 380 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

void DeleteDialog::DeleteChosen() {
    try {
        if (selected_->isChecked()) {
            DeleteSelectedRecords(list_, db_, ask_);
        } else if (all_->isChecked()) {
            const std::int64_t total = db_.execAndGet("select count(*) from dt_data").getInt64();
            // For all records the total is passed as both counts, and the last argument is always
            // true.
            if (!ConfirmWarning(Text(DeletionQuestion("全部", total, total, true)), this)) return;
            DeleteAllRecords(db_);
        } else {
            // Empty range boxes are filled with "0" before parsing, so the user sees the same text
            // that is parsed.
            if (low_->text().isEmpty()) low_->setText(QStringLiteral("0"));
            if (high_->text().isEmpty()) high_->setText(QStringLiteral("0"));
            const CodeRange range = ParseCodeRange(
                low_->text().toStdString(), high_->text().toStdString(), kDeleteRangeMissing);
            // The high box is rewritten with the text the parsed range uses, so the question below
            // names the bound that will actually be deleted.
            high_->setText(QString::fromStdString(range.highText));
            const std::int64_t inRange = CountRecordRange(db_, range.low, range.high);
            const std::int64_t total = db_.execAndGet("select count(*) from dt_data").getInt64();
            // Built from the box texts after they are adjusted: boxes holding 100 and 200 give
            // "编号从100到200的".
            const std::string what =
                "编号从" + low_->text().toStdString() + "到" + high_->text().toStdString() + "的";
            // A single record goes without a safety copy, as a row deleted from the list does.
            if (!ConfirmWarning(Text(DeletionQuestion(what, inRange, total, inRange > 1)), this))
                return;
            DeleteRecordRange(db_, range.low, range.high);
        }
    } catch (const std::exception& error) {
        // Parse errors, count queries and deletions all end here, and the list is not refreshed.
        ShowMessage(UncaughtErrorText(error), this);
        return;
    }
    if (refreshList_) refreshList_();
}

}  // namespace tallwick::ui
