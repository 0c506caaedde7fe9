// The record entry window walked as a user walks it: adding, holding, saving, the close query,
// reporting states, level rules, navigation, the keyboard path and the error list.
#include "entry/entry_window.h"
#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "entry/entry_region_picker.h"
#include "entry_window_rig.h"
#include "list/record_list_model.h"
#include "list/record_list_view.h"
#include "record_generator.h"
#include "settings/registry.h"
#include "test_support.h"
#include "widgets/code_popup.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

using namespace tallwick::ui;

// Each slot drives the rig's entry window against the rig's database and its record list model and
// view. Modal prompts are replaced by recorders in init, so a slot checks what the user would have
// been told (messages) and asked (questions) without any box blocking the run, and picks the reply
// to the save question through answer.
class EntryWindowTest : public EntryWindowRig {
    Q_OBJECT

    QStringList messages;
    // Every text the window passes to askToSave, in order, so a slot can check that the question
    // came once, or never, as when only loading or moving.
    QStringList questions;
    // The reply askToSave gives. It is reset to true before each slot, so a slot that never sets
    // it answers yes to the save question.
    bool answer = true;

    // Reads the first column of the query's result as an int. It serves for row counts and for a
    // single stored column, such as RecordState of the only record.
    int Count(const std::string& sql) { return Db().execAndGet(sql).getInt(); }

    // A screenshot of the entry window and its error list where they stand on the screen.
    bool SaveTogether(ErrorListWindow& list, const char* fileName) {
        // Frame geometries include the window decorations, so the union covers both windows as
        // seen on screen. Any part covered by neither stays dark gray. Example: a window at (0,0)
        // 800×600 and a list at (820,100) 300×200 give a 1120×600 shot.
        const QRect both = window->frameGeometry().united(list.frameGeometry());
        QPixmap shot(both.size());
        shot.fill(Qt::darkGray);
        QPainter painter(&shot);
        // grab() paints only the client area. Offsetting geometry().topLeft() by the union's
        // origin puts each grab where that client area stands inside the shot.
        painter.drawPixmap(window->geometry().topLeft() - both.topLeft(), window->grab());
        painter.drawPixmap(list.geometry().topLeft() - both.topLeft(), list.grab());
        painter.end();
        // The directory is made first because QPixmap::save fails when the folder does not exist.
        // The result is returned so that the caller can QVERIFY it.
        QDir().mkpath(QStringLiteral(TALLWICK_BUILD_DIR "/screenshots"));
        return shot.save(QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/") +
                         QString::fromLatin1(fileName));
    }

    // qobject_cast gives null when the named field is not an EntryNumberBox, so the name must be
    // that of a number box.
    EntryNumberBox* Box(const char* name) {
        return qobject_cast<EntryNumberBox*>(window->Field(QString::fromLatin1(name)));
    }
    // As Box, for fields read and written as text, such as the code, name, filler and telephone.
    QLineEdit* Text(const char* name) {
        return qobject_cast<QLineEdit*>(window->Field(QString::fromLatin1(name)));
    }
    // Index 0 is the cover and the tables follow, which is the numbering that the page indexes in
    // the slots below rely on.
    QTabWidget* Pages() { return window->Form().pages; }

    // Only rule 1 (z002 <= z001) stays, so a record of zeros is clean and z002 > z001 is not.
    void KeepOnlyRuleOne() { Db().exec("DELETE FROM dt_logic WHERE id <> 1"); }

    // Fills the cover fields a save needs, with a 12-digit code and level 1 by default. Level and
    // reporting state go through ApplyLevelRules and ApplyReportingState, so the rules that
    // enable, disable and clear fields run as they would for a user's choice. State 1 leaves the
    // tables open to typing; state 3 would zero and disable them.
    void FillValidCover(const QString& code = QStringLiteral("100000000001"), int level = 1) {
        Text("c901")->setText(code);
        Text("c902")->setText(QStringLiteral("市总工会"));
        Box("c903")->setValue(110101);
        window->ApplyLevelRules(level);
        window->ApplyReportingState(1);
        Text("c905")->setText(QStringLiteral("张三"));
        Text("c906")->setText(QStringLiteral("010-12345678"));
    }

    // The model is reloaded first so that records stored by earlier steps are in the list.
    // MoveToFirst then makes row 0 the record that Begin loads when modifying, which is why
    // Open(false) shows the first stored code.
    void Open(bool adding) {
        model->Reload();
        view->MoveToFirst();
        window->Begin(adding, *view);
    }

    // Key clicks and focus changes reach only widgets of the active window, so every slot that
    // types or checks focusWidget calls this first. A failed QVERIFY here returns only from this
    // helper: the slot goes on, but it is already marked failed.
    void ShowActive() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

  private slots:
    // Runs before every slot, so each one starts from a fresh window with empty recorders and the
    // default yes reply.
    void init() {
        OpenEntryWindow();
        messages.clear();
        questions.clear();
        answer = true;
        Prompts().message = [this](const QString& text) { messages << text; };
        window->askToSave = [this](const QString& text) {
            questions << text;
            return answer;
        };
    }
    // Undoes init after every slot, so that no window or database state carries over into the next
    // one.
    void cleanup() { CloseEntryWindow(); }

    // On an empty database there is no previous code to follow, so "0" is proposed. The level box
    // starts at 10, and its name is shown. While adding, Add takes Save's place. Print and Hold
    // stay disabled, and navigation and the position text stay hidden because no stored record is
    // open.
    void addingIntoAnEmptyDatabaseProposesCodeZero() {
        Open(true);
        QCOMPARE(Text("c901")->text(), QStringLiteral("0"));
        QCOMPARE(Box("c904")->value(), 10.0);
        QCOMPARE(window->Form().levelName->text(), QStringLiteral("乡镇、街道工会"));
        QCOMPARE(window->Form().stateName->text(), QString());
        QVERIFY(window->Button(QStringLiteral("tbAdd"))->isVisibleTo(window.get()));
        QVERIFY(!window->Button(QStringLiteral("tbSave"))->isVisibleTo(window.get()));
        QVERIFY(!window->Button(QStringLiteral("tbPrint"))->isEnabled());
        QVERIFY(!window->Button(QStringLiteral("tbHold"))->isEnabled());
        QVERIFY(!window->NavBar()->isVisibleTo(window.get()));
        QVERIFY(!window->ItemNo()->isVisibleTo(window.get()));
        QVERIFY(!window->Notes()->toPlainText().isEmpty());
    }

    void holdThenSaveWhileAddingKeepsOnePairAndShowsTheNextCode() {
        // The held record is stored with RecordState 0. The later Save must update that same row
        // rather than insert a second one, so both tables keep a single row for the code and the
        // state becomes 1.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        QVERIFY(window->Button(QStringLiteral("tbHold"))->isEnabled());
        QVERIFY(window->Hold());
        QCOMPARE(messages.takeLast(), QStringLiteral("数据已经被临时保存。"));
        QCOMPARE(Count("SELECT RecordState FROM dt_data WHERE c901=100000000001"), 0);

        Box("z001")->setValue(4);
        QVERIFY(window->Save());  // the held record is edited, not a duplicate
        QCOMPARE(messages.takeLast(), QStringLiteral("数据保存成功，没有逻辑错误！"));
        QCOMPARE(Count("SELECT count(*) FROM dt_data"), 1);
        QCOMPARE(Count("SELECT count(*) FROM dt_data1 WHERE c901=100000000001"), 1);
        QCOMPARE(Count("SELECT RecordState FROM dt_data"), 1);
        QCOMPARE(Count("SELECT z001 FROM dt_data"), 4);
        QCOMPARE(Count("SELECT length(c900) FROM dt_data"), 32);
        // A blank record with the next code, filler and telephone remembered.
        QCOMPARE(Text("c901")->text(), QStringLiteral("100000000002"));
        QCOMPARE(Text("c902")->text(), QString());
        QCOMPARE(Box("z001")->value(), 0.0);
        QCOMPARE(Text("c905")->text(), QStringLiteral("张三"));
        QCOMPARE(Box("c903")->value(), 110101.0);
        // The list was reloaded by the save, so the new record shows at once.
        QCOMPARE(model->RowCount(), 1);
    }

    // F2 saves from any field, as the button and its tool tip say; the record just saved may be
    // printed again at once.
    void f2SavesFromAnyFieldAndPrintIsAvailableAgain() {
        // The record is stored first and then opened for modifying, so that Print can apply.
        // Editing c905 disables Print until the edit is saved. F2 is sent to the text field
        // itself, which shows that the key works wherever the focus is.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        QVERIFY(window->Save());
        Open(false);
        std::vector<double> printed;
        // Replaces printing with a recorder of the code passed. Ctrl+P must pass the saved
        // record's code as a double.
        window->printRecord = [&printed](double code) { printed.push_back(code); };
        QPushButton* save = window->Button(QStringLiteral("tbSave"));
        QPushButton* print = window->Button(QStringLiteral("tbPrint"));
        QVERIFY(save->text().contains(QStringLiteral("F2")));
        QVERIFY(save->toolTip().contains(QStringLiteral("F2")));
        ShowActive();
        Text("c905")->setFocus();
        Text("c905")->setText(QStringLiteral("李四"));
        QVERIFY(!print->isEnabled());
        QTest::keyClick(Text("c905"), Qt::Key_F2);
        QCOMPARE(messages.last(), QStringLiteral("数据保存成功，没有逻辑错误！"));
        QCOMPARE(Count("SELECT count(*) FROM dt_data WHERE c905 = '李四'"), 1);
        QVERIFY(print->isEnabled());
        QTest::keyClick(Text("c905"), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(printed, std::vector<double>{100000000001.0});
    }

    void saveWithLogicErrorsStoresStateTwo() {
        // With rule 1 alone, z002 = 5 over z001 = 3 breaks it. The record is still stored, but
        // with RecordState 2 rather than 1.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        Box("z001")->setValue(3);
        Box("z002")->setValue(5);
        QVERIFY(window->Save());
        QCOMPARE(messages.last(), QStringLiteral("数据保存成功，有逻辑错误！"));
        QCOMPARE(Count("SELECT RecordState FROM dt_data"), 2);
        // The next blank record starts without the saved record's errors.
        QVERIFY(window->ErrorList().HasNoMessages());
        QVERIFY(!window->ErrorList().isVisible());
    }

    void aRecordHeldOrSavedWhileAddingIsListedAtOnce() {
        KeepOnlyRuleOne();
        // One generated record is already listed, so holding the new one must raise the row count
        // to 2 without moving the view. Saving the held record keeps it at 2, and a further saved
        // record makes 3.
        tallwick::bench::GenerateRecords(Db(), 1);
        Open(true);
        FillValidCover(QStringLiteral("999999999991"));
        QVERIFY(window->Hold());
        QCOMPARE(model->RowCount(), 2);
        QCOMPARE(view->CurrentRow(), 0);  // the list stays where it was
        QVERIFY(window->Save());
        FillValidCover(QStringLiteral("999999999992"));
        QVERIFY(window->Save());
        QCOMPARE(model->RowCount(), 3);
    }

    // A write that fails from the close question or on the way to another record keeps the
    // window on the record with what was typed.
    void aFailedWriteKeepsTheRecordAndItsEdits_data() {
        // Both ways of leaving an edited record, closing or moving on, go through the same save
        // question.
        QTest::addColumn<bool>("byNavigation");
        QTest::newRow("close question") << false;
        QTest::newRow("next record") << true;
    }
    void aFailedWriteKeepsTheRecordAndItsEdits() {
        QFETCH(bool, byNavigation);
        // Two records are stored, and the first is then opened for modifying. The trigger aborts
        // every UPDATE on dt_data, so writing the edit fails while reads still work.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover(QStringLiteral("100000000001"));
        QVERIFY(window->Save());
        FillValidCover(QStringLiteral("100000000002"));
        QVERIFY(window->Save());
        window->EndSession();
        Open(false);
        Db().exec(
            "CREATE TRIGGER refuse BEFORE UPDATE ON dt_data BEGIN SELECT RAISE(ABORT, 'disk "
            "I/O error'); END");
        Text("c902")->setText(QStringLiteral("改过的名称"));
        messages.clear();
        if (byNavigation) {
            // With the write failed, the view must stay on row 0 rather than move on to the next
            // record.
            window->Navigate(2);
            QCOMPARE(view->CurrentRow(), 0);
        } else {
            QVERIFY(!window->CloseQuery());
        }
        // The question is asked once and answered yes by default. The failure is then reported,
        // and the typed name and the code stay in the boxes.
        QCOMPARE(questions.size(), 1);
        QVERIFY(messages.last().startsWith(QStringLiteral("保存过程中遇到错误：")));
        QCOMPARE(Text("c902")->text(), QStringLiteral("改过的名称"));
        QCOMPARE(Text("c901")->text(), QStringLiteral("100000000001"));
        // Save stays enabled because the edit is still unsaved.
        QVERIFY(window->Button(QStringLiteral("tbSave"))->isEnabled());
    }

    // The engine's failures reach the user in Chinese, naming the file and the remedy, whichever
    // of the window's steps meets them: another program holds the database, for writing only
    // (reads still work) or wholly.
    void engineFailuresAreSaidInChinese_data() {
        // step names the window action that meets the locked file. readsToo says whether the other
        // connection blocks reads as well as writes. lead is the prefix the message must start
        // with.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("readsToo");
        QTest::addColumn<QString>("lead");
        const QString run = QStringLiteral("运行中发生错误：");
        // With only writes blocked, the save gets as far as writing and reports with the save
        // prefix. With reads blocked too, it fails earlier, at the cover check, and reports with
        // the general prefix.
        QTest::newRow("save") << QStringLiteral("save") << false
                              << QStringLiteral("保存过程中遇到错误：");
        QTest::newRow("cover check") << QStringLiteral("save") << true << run;
        QTest::newRow("history") << QStringLiteral("history") << true << run;
        QTest::newRow("region name") << QStringLiteral("region") << true << run;
    }
    void engineFailuresAreSaidInChinese() {
        QFETCH(QString, step);
        QFETCH(bool, readsToo);
        QFETCH(QString, lead);
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        ShowActive();
        Box("c903")->setFocus();
        Db().setBusyTimeout(0);  // the program waits a while for the other one; the test need not
        // A second connection to the same database file copy. BEGIN IMMEDIATE takes the write lock
        // and leaves reads possible; BEGIN EXCLUSIVE takes the file wholly.
        SQLite::Database other(copy->FilePath().string(), SQLite::OPEN_READWRITE);
        other.exec(readsToo ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
        messages.clear();
        if (step == QStringLiteral("save")) {
            QVERIFY(!window->Save());
        } else if (step == QStringLiteral("history")) {
            window->ShowHistory();
        } else {
            // Moving the focus off c903, where the region code was focused above, runs the
            // region-name lookup that reads the database.
            Text("c905")->setFocus(Qt::TabFocusReason);  // leaves the region code
        }
        // The lock is released before the checks, so the Count that ends the slot can read. In
        // every case nothing must have been stored.
        other.exec("ROLLBACK");
        QVERIFY(!messages.isEmpty());
        const QString said = messages.first();
        QVERIFY2(said.startsWith(lead + QStringLiteral("无法使用数据库文件 ") +
                                 QString::fromStdString(copy->FilePath().string()) +
                                 QStringLiteral("，它正被另一个程序使用")),
                 qPrintable(said));
        QCOMPARE(Count("SELECT count(*) FROM dt_data"), 0);
    }

    // Leaving the cover by a page tab brings the names and the rules of the codes up to date,
    // without a second message.
    void leavingTheCoverByATabRunsTheCodeExitSteps() {
        // State 3 first disables the tables. The digit 1 is then typed into c907 by keys, so no
        // ApplyReportingState runs. Only the page tab's exit steps can then enable z001 and name
        // the state.
        Open(true);
        FillValidCover();
        window->ApplyReportingState(3);
        ShowActive();
        QTabBar* tabs = Pages()->tabBar();
        Box("c907")->setFocus();
        // Everything is selected so that the typed key replaces the old value instead of adding to
        // it.
        Box("c907")->selectAll();
        QTest::keyClicks(Box("c907"), "1");
        messages.clear();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(Pages()->currentIndex(), 1);
        QVERIFY(Box("z001")->isEnabled());
        QCOMPARE(window->Form().stateName->text(), QStringLiteral("正常填报"));

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        // The same for the level: 10 typed into c904 must, on leaving by tab 2, name the level and
        // apply its rules, so y012 is disabled. messages stays empty, so nothing is said twice.
        Box("c904")->setFocus();
        Box("c904")->selectAll();
        QTest::keyClicks(Box("c904"), "10");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(Pages()->currentIndex(), 2);
        QCOMPARE(window->Form().levelName->text(), QStringLiteral("乡镇、街道工会"));
        QVERIFY(!Box("y012")->isEnabled());
        QVERIFY(messages.isEmpty());
    }

    // With level 10 no page from 表9&表10 on has a field to type in: Enter passes over them and
    // saves, from the last field as from the tab bar of such a page.
    void enterPassesOverPagesWithoutAFieldToTypeIn() {
        // At level 10 the loop finds the last enabled field on any page after the cover. The
        // assertion shows that every page from index 10 on has none.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover(QStringLiteral("100000000001"), 10);
        ShowActive();
        int lastPage = 0;
        QWidget* lastField = nullptr;
        for (int page = 1; page < Pages()->count(); ++page) {
            // tabOrder is indexed by page, hence the cast to the vector's size type.
            for (QWidget* field : window->Form().tabOrder[static_cast<std::size_t>(page)]) {
                if (field->isEnabled()) {
                    lastPage = page;
                    lastField = field;
                }
            }
        }
        QVERIFY(lastPage < 10);
        Pages()->setCurrentIndex(lastPage);
        lastField->setFocus();
        // Enter in the last enabled field saves at once, counted by its success message appearing
        // exactly once.
        QTest::keyClick(lastField, Qt::Key_Return);
        QCOMPARE(messages.count(QStringLiteral("数据保存成功，没有逻辑错误！")), 1);

        FillValidCover(QStringLiteral("100000000002"), 10);
        QTabBar* tabs = Pages()->tabBar();
        // Tab 12 is one of the pages with no enabled field. Clicking the tab leaves the focus on
        // the tab bar, and Enter there must save the second record too.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(12).center());
        QCOMPARE(QApplication::focusWidget(), tabs);
        QTest::keyClick(tabs, Qt::Key_Return);
        QCOMPARE(messages.count(QStringLiteral("数据保存成功，没有逻辑错误！")), 2);
        QCOMPARE(Count("SELECT count(*) FROM dt_data"), 2);
    }

    // Moving through the fields of a stored record changes nothing.
    void movingThroughNumberBoxesIsNoEdit() {
        // A value of 1234 is stored and the record reopened. Up and Down move between the boxes
        // and must not step the value, which stays "1,234" with its separator. With no edit, Save
        // is disabled, Print is enabled and closing asks nothing.
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        Box("z001")->setValue(1234);
        QVERIFY(window->Save());
        window->EndSession();
        Open(false);
        ShowActive();
        Pages()->setCurrentIndex(1);
        Box("z001")->setFocus();
        QTest::keyClick(Box("z001"), Qt::Key_Down);
        QTest::keyClick(Box("z002"), Qt::Key_Up);
        QTest::keyClick(Box("z001"), Qt::Key_Down);
        QCOMPARE(Box("z001")->text(), QStringLiteral("1,234"));
        QVERIFY(!window->Button(QStringLiteral("tbSave"))->isEnabled());
        QVERIFY(window->Button(QStringLiteral("tbPrint"))->isEnabled());
        QVERIFY(window->CloseQuery());
        QVERIFY(questions.isEmpty());
    }

    void theErrorListLeavesThePageTabsAndTheNotesFree() {
        Open(true);
        FillValidCover();
        ShowActive();
        // A single hand-made message for z002 on page 1 is enough to open the list where it opens
        // by default.
        ErrorListWindow& list = window->ErrorList();
        list.AddMessage(
            {"z002<=z001", "本级工会专职工会干部人数应大于等于其中的女性人数", 1, "z002"});
        list.ShowList();
        const auto onScreen = [](const QWidget* widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        QVERIFY(!list.frameGeometry().intersects(onScreen(Pages()->tabBar())));
        QVERIFY(!list.frameGeometry().intersects(onScreen(window->Notes())));

        // The entry window with the list where it opens, as the user sees them together.
        QVERIFY(SaveTogether(list, "entry_error_list.png"));

        // Moved by the user, it comes back where they left it.
        const QPoint chosen = list.pos() + QPoint(-40, 30);
        // Hiding and showing again must not reposition a list the user moved.
        list.move(chosen);
        list.hide();
        list.ShowList();
        QCOMPARE(list.pos(), chosen);
    }

    // A rule on 表1 with its focus z001 just above z002, the other box it names, broken with the
    // list where the user left it, over the bottom of z001: however the list comes up again, by
    // a check on the page or by a change to the page, it clears both boxes.
    void theErrorListKeepsOffTheBoxesItsRuleNames_data() {
        QTest::addColumn<bool>("byPageChange");
        QTest::newRow("check on the page") << false;
        QTest::newRow("change to the page") << true;
    }
    void theErrorListKeepsOffTheBoxesItsRuleNames() {
        QFETCH(bool, byPageChange);
        // The rules are replaced by one that names z001 as focus and z002 in its text. With z001 =
        // 5 and z002 = 1 its expression holds, and the check lists it.
        Db().exec(
            "DELETE FROM dt_logic;"
            "INSERT INTO dt_logic (id, expression, rule, explain, focus, page_id) VALUES "
            "(1, 'z001 > z002', 'z001<=z002', 'z001[<=]z002', 'z001', 1)");
        Open(true);
        FillValidCover();
        ShowActive();
        Pages()->setCurrentIndex(1);
        Box("z001")->setValue(5);
        Box("z002")->setValue(1);
        window->CheckRecord();
        ErrorListWindow& list = window->ErrorList();
        QVERIFY(list.isVisible());
        const auto onScreen = [](const QWidget* widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        const QRect z001 = onScreen(Box("z001"));
        const QRect z002 = onScreen(Box("z002"));
        // This puts the list's top 5 pixels above z001's bottom edge and 40 pixels to its left, so
        // the list overlaps z001 as the assertion then confirms.
        list.move(z001.left() - 40, z001.bottom() - 5);
        QVERIFY(list.frameGeometry().intersects(z001));
        if (byPageChange) {
            // Going to page 2 and back to 1 is the page change that shows the list again.
            Pages()->setCurrentIndex(2);
            Pages()->setCurrentIndex(1);
        } else {
            window->CheckRecord();
        }
        QVERIFY(list.isVisible());
        QVERIFY(!list.frameGeometry().intersects(z001));
        QVERIFY(!list.frameGeometry().intersects(z002));
    }

    void closeQueryYesSavesACleanRecordAndHoldsOneWithErrors_data() {
        // With z001 left at 0, z002 = 0 passes rule 1 and the record is saved with state 1. z002 =
        // 9 breaks it, and the record is held with state 0.
        QTest::addColumn<int>("z002");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("told");
        QTest::newRow("clean") << 0 << 1 << QStringLiteral("数据保存成功，没有逻辑错误！");
        // Held, not saved: the user who answered 是 must learn why.
        QTest::newRow("logic error") << 9 << 0 << QStringLiteral("有逻辑错误，已临时保存");
    }
    void closeQueryYesSavesACleanRecordAndHoldsOneWithErrors() {
        QFETCH(int, z002);
        QFETCH(int, state);
        QFETCH(QString, told);
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        Box("z002")->setValue(z002);
        window->show();
        // close() goes through the window's close query, which asks the one recorded question. The
        // default yes reply leads to the write.
        window->close();
        QCOMPARE(questions,
                 QStringList{QStringLiteral("对数据改动后尚未保存，准备保存这些改动吗？")});
        QVERIFY(!window->isVisible());
        QCOMPARE(Count("SELECT RecordState FROM dt_data"), state);
        QCOMPARE(messages.last(), told);
        // Neither outcome leaves the error list on screen once the window is gone.
        QVERIFY(!window->ErrorList().isVisible());
    }

    void closeQueryRefusesWithAnInvalidCoverAndReturnDropsChanges() {
        // Without the union name the cover is invalid, so the close is refused and the window
        // stays open with the missing-field message. The Return button then leaves without asking
        // and without storing anything.
        Open(true);
        FillValidCover();
        Text("c902")->clear();
        window->show();
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(messages.last(), QStringLiteral("必须输入本级工会名称"));
        questions.clear();
        window->Button(QStringLiteral("tbReturn"))->click();
        QVERIFY(questions.isEmpty());
        QVERIFY(!window->isVisible());
        QCOMPARE(Count("SELECT count(*) FROM dt_data"), 0);
    }

    // State 3 zeroes the counts already typed, such as z001 = 12, and disables the table fields
    // and the check button. The record is still saved with RecordState 1, and its table values sum
    // to 0 across both tables.
    void reportingStateThreeZeroesAndDisablesAndSavesAsOne() {
        Open(true);
        FillValidCover();
        Box("z001")->setValue(12);
        window->ApplyReportingState(3);
        QCOMPARE(Box("z001")->value(), 0.0);
        QVERIFY(!Box("z001")->isEnabled());
        QVERIFY(!Box("y012")->isEnabled());
        QVERIFY(!window->Button(QStringLiteral("tbCheck"))->isEnabled());
        QVERIFY(window->Save());
        QCOMPARE(Count("SELECT RecordState FROM dt_data"), 1);
        QCOMPARE(Count("SELECT z001 + y012 FROM dt_data JOIN dt_data1 USING (c901)"), 0);
        // Back to a reporting state: fields enabled again, the level rules re-applied.
        FillValidCover(QStringLiteral("100000000002"), 10);
        QVERIFY(Box("z001")->isEnabled());
        QVERIFY(!Box("y012")->isEnabled());  // <=3
    }

    void choosingAStateFromItsPickerAppliesIt() {
        Open(true);
        FillValidCover();
        Box("z001")->setValue(5);
        CodePickerBox* picker = window->Form().stateName;
        // The drop-down request builds the popup menu named CodePopupMenu. Triggering the action
        // whose data is 4 stands in for the user's pick.
        emit picker->dropDownRequested();
        auto* menu = picker->findChild<QMenu*>(QStringLiteral("CodePopupMenu"));
        QVERIFY(menu != nullptr);
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == 4) action->trigger();
        }
        menu->close();
        // State 4 is written into c907 and named in the picker. Like state 3, it zeroes and
        // disables z001 and disables Hold.
        QCOMPARE(Box("c907")->value(), 4.0);
        QCOMPARE(picker->text(), QStringLiteral("已合并"));
        QVERIFY(!Box("z001")->isEnabled());
        QCOMPARE(Box("z001")->value(), 0.0);
        QVERIFY(!window->Button(QStringLiteral("tbHold"))->isEnabled());
    }

    // OpenForAdding runs a modal session and returns only when it ends. The steps inside it are
    // therefore queued with singleShot(0) to run once the session's event loop starts. Hold and
    // Return end the session.
    void modalSessionsReturnTheListToItsRow() {
        tallwick::bench::GenerateRecords(Db(), 3);
        model->Reload();
        view->GoToRow(1);
        const double code = model->CodeAt(1);
        QString proposed;
        QTimer::singleShot(0, window.get(), [this, &proposed] {
            proposed = Text("c901")->text();
            FillValidCover(proposed);
            window->Hold();
            window->Button(QStringLiteral("tbReturn"))->click();
        });
        window->OpenForAdding(*view);
        // The proposed code is the list's row-2 code plus one. The format 'f' with 0 decimals is
        // needed because the default 'g' format would print a 12-digit double as something like
        // 1e+11.
        QCOMPARE(proposed, QString::number(model->CodeAt(2) + 1, 'f', 0));
        QCOMPARE(model->RowCount(), 4);
        // With a fourth record added, rows may shift, so the view is checked by code: it must be
        // back on the record it showed before.
        QCOMPARE(model->CodeAt(view->CurrentRow()), code);

        // An empty model and view: there is no record to modify, so the session never shows the
        // window.
        RecordListModel emptyModel([this]() -> SQLite::Database& { return Db(); });
        RecordListView emptyView(&emptyModel);
        window->OpenForModifying(emptyView);  // nothing to modify: returns at once
        QVERIFY(!window->isVisible());
    }

    // The picker is modal, so the steps are queued as in the session above. If no picker is active
    // the lambda returns, county stays empty and the compare fails instead of crashing. The picker
    // must open on 120101's county, and choosing the first province gives 110100 in both the code
    // box and the region name.
    void regionPickerStartsAtTheRegionShownAndFillsTheCover() {
        Open(true);
        FillValidCover();
        window->Form().regionName->setCode(120101);
        QString county;
        QTimer::singleShot(0, window.get(), [&county] {
            auto* picker = qobject_cast<RegionPicker*>(QApplication::activeModalWidget());
            if (picker == nullptr) return;
            county = picker->Counties()->currentItem()->text();
            picker->ChooseProvince(0);  // 北京市: its first city, on the city's own row
            picker->Confirm();
        });
        window->ChooseRegion();
        QCOMPARE(county, QStringLiteral("和平区"));
        QCOMPARE(Box("c903")->value(), 110100.0);
        QCOMPARE(window->Form().regionName->code(), 110100);
        QCOMPARE(window->Form().regionName->text(), QStringLiteral("北京市"));
    }

    // Going from level 1 to 10 keeps x004, which is allowed for 1, 2, 3 and 10, and its value. It
    // disables j009 (≤ 3) and blanks it rather than writing 0. Level 4 then disables x004 and sets
    // it to 0. z001, under no rule, stays enabled throughout.
    void levelRulesEnableAndClearFields() {
        Open(true);
        FillValidCover(QStringLiteral("100000000001"), 1);
        Box("x004")->setValue(1);  // in [1,2,3,10]
        Box("j009")->setValue(5);  // <=3
        window->ApplyLevelRules(10);
        QVERIFY(Box("x004")->isEnabled());
        QCOMPARE(Box("x004")->value(), 1.0);
        QVERIFY(!Box("j009")->isEnabled());
        QCOMPARE(Box("j009")->text(), QString());
        window->ApplyLevelRules(4);
        QVERIFY(!Box("x004")->isEnabled());
        QCOMPARE(Box("x004")->value(), 0.0);
        QVERIFY(Box("z001")->isEnabled());  // no rule
    }

    void twoValuedCodeAboveTwoIsClampedOnScreenAndStored() {
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        // A value set directly past the box's typing limit must still be stored within its two
        // values: 7 becomes 2.
        Text("z009")->setText(QStringLiteral("7"));  // pasted past the typing limit
        QVERIFY(window->Save());
        QCOMPARE(Count("SELECT z009 FROM dt_data"), 2);
    }

    void positionTextAndNavigation() {
        // Positions are shown one-based, so row 2 of 25 reads as the 3rd. In NavAction, index 2
        // moves one record on and index 3 jumps to the last. On the last record, forward (2) is
        // disabled and back to the first (0) stays enabled.
        tallwick::bench::GenerateRecords(Db(), 25);
        model->Reload();
        view->GoToRow(2);
        window->Begin(false, *view);
        QCOMPARE(window->ItemNo()->text(), QStringLiteral("第3条/共25条"));
        QVERIFY(window->NavBar()->isVisibleTo(window.get()));
        QVERIFY(window->Button(QStringLiteral("tbPrint"))->isEnabled());
        QCOMPARE(Text("c901")->text(), QString::number(model->CodeAt(2), 'f', 0));
        QVERIFY(!window->Button(QStringLiteral("tbSave"))->isEnabled());

        window->NavAction(2)->trigger();
        QCOMPARE(window->ItemNo()->text(), QStringLiteral("第4条/共25条"));
        QVERIFY(!window->Button(QStringLiteral("tbPrint"))->isEnabled());
        window->NavAction(3)->trigger();
        QCOMPARE(window->ItemNo()->text(), QStringLiteral("第25条/共25条"));
        QVERIFY(!window->NavAction(2)->isEnabled());
        QVERIFY(window->NavAction(0)->isEnabled());
        QVERIFY(questions.isEmpty());  // loading is no change
    }

    void oneRecordShowsFirstOfOneWithoutNavigation() {
        // With a single record there is nowhere to move, so the navigation bar stays hidden while
        // the position still reads first of one.
        tallwick::bench::GenerateRecords(Db(), 1);
        Open(false);
        QCOMPARE(window->ItemNo()->text(), QStringLiteral("第1条/共1条"));
        QVERIFY(!window->NavBar()->isVisibleTo(window.get()));
    }

    void modifyingUnderAnotherStoredCodeIsRefused() {
        // The first of two generated records is open for modifying, and it is given the second
        // record's code. Hold must refuse, name that code in the message, and leave Hold disabled.
        tallwick::bench::GenerateRecords(Db(), 2);
        Open(false);
        const QString other = QString::number(model->CodeAt(1), 'f', 0);
        Text("c901")->setText(other);
        QVERIFY(!window->Hold());
        QCOMPARE(messages.last(), QStringLiteral("在修改数据时，将本级工会编码改为") + other +
                                      QStringLiteral("，该编码的数据已经存在，请改用其它编码。"));
        QVERIFY(!window->Button(QStringLiteral("tbHold"))->isEnabled());
    }

    // Up in the code box, the first field, wraps to the last field y012 on page 13. Enter there
    // saves the record.
    void enterInTheLastFieldSavesAndUpInTheCodeGoesToTheLastField() {
        KeepOnlyRuleOne();
        Open(true);
        FillValidCover();
        ShowActive();
        Text("c901")->setFocus();
        QTest::keyClick(Text("c901"), Qt::Key_Up);
        QCOMPARE(Pages()->currentIndex(), 13);
        QCOMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("y012")));

        QTest::keyClick(Text("y012"), Qt::Key_Return);
        QVERIFY(messages.contains(QStringLiteral("数据保存成功，没有逻辑错误！")));
        QCOMPARE(Count("SELECT count(*) FROM dt_data"), 1);
    }

    // Enter in the telephone box, the last cover field, moves to 表1's first box. Down then steps
    // to the next box. Two Ups walk back to the cover.
    void enterWalksTheFieldsAndTheNextPage() {
        Open(true);
        FillValidCover();
        ShowActive();
        Text("c906")->setFocus();
        QTest::keyClick(Text("c906"), Qt::Key_Return);  // the last cover field: on to 表1
        QCOMPARE(Pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("z001")));
        QTest::keyClick(Text("z001"), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("z002")));

        // With the telephone missing the cover is not left, and it is said once.
        QTest::keyClick(Text("z002"), Qt::Key_Up);
        QTest::keyClick(Text("z001"), Qt::Key_Up);
        QCOMPARE(Pages()->currentIndex(), 0);
        // With the telephone emptied, Enter stays on the cover and says so once. The focus returns
        // to c906, possibly by a queued step, hence QTRY_COMPARE.
        Text("c906")->clear();
        messages.clear();
        QTest::keyClick(Text("c906"), Qt::Key_Return);
        QCOMPARE(Pages()->currentIndex(), 0);
        QCOMPARE(messages, QStringList{QStringLiteral("必须输入联系电话")});
        QTRY_COMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("c906")));
    }

    // The button is disabled by hand, yet the Ctrl+S shortcut must still hold the record, storing
    // it with RecordState 0.
    void ctrlSHoldsEvenWhileHoldIsDisabled() {
        Open(true);
        FillValidCover();
        ShowActive();
        window->Button(QStringLiteral("tbHold"))->setEnabled(false);
        Box("z001")->setFocus();
        QTest::keyClick(Box("z001"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(messages.last(), QStringLiteral("数据已经被临时保存。"));
        QCOMPARE(Count("SELECT count(*) FROM dt_data WHERE RecordState = 0"), 1);
    }

    // An 11-digit code is left by Tab. Only the length message must be said, and the focus must
    // come back to c901.
    void leavingTheCodeWithElevenDigitsSaysSo() {
        Open(true);
        FillValidCover(QStringLiteral("10000000000"));
        ShowActive();
        Text("c901")->setFocus();
        messages.clear();
        Text("c902")->setFocus(Qt::TabFocusReason);
        QCOMPARE(messages, QStringList{QStringLiteral("工会统计编码必须为12位")});
        QTRY_COMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("c901")));
    }

    // Changing pages with an 11-digit code is refused: the tab widget stays on the cover and the
    // message states the code's range and length.
    void leavingTheCoverWithAnInvalidCoverIsRefused() {
        Open(true);
        FillValidCover(QStringLiteral("10000000000"));  // 11 digits
        Pages()->setCurrentIndex(1);
        QCOMPARE(Pages()->currentIndex(), 0);
        QCOMPARE(messages.last(), QStringLiteral("本级工会编码必须大于100000000000且必须为12位!"));
    }

    void leavingAPageChecksTheNewPageAndTheOldOne() {
        // Rule 3 (表1) and rule 11 (表2, x001 > 0 for levels below 4) break on an empty record.
        Db().exec("DELETE FROM dt_logic WHERE id NOT IN (3, 11)");
        Open(true);
        FillValidCover();
        // Column 2 of the list holds the page and column 3 the focus field. Moving from 表2 to 表3
        // leaves only rule 11's row, focused on x001.
        Pages()->setCurrentIndex(1);  // from the cover: the cover alone is checked
        QVERIFY(window->ErrorList().HasNoMessages());
        Pages()->setCurrentIndex(2);  // 表2 and 表1
        QCOMPARE(window->ErrorList().Grid()->rowCount(), 2);
        QCOMPARE(window->ErrorList().Grid()->item(0, 2)->text(), QStringLiteral("2"));
        QCOMPARE(window->ErrorList().Grid()->item(1, 2)->text(), QStringLiteral("1"));
        QVERIFY(window->ErrorList().isVisible());
        Pages()->setCurrentIndex(3);  // 表3 and 表2
        QCOMPARE(window->ErrorList().Grid()->rowCount(), 1);
        QCOMPARE(window->ErrorList().Grid()->item(0, 3)->text(), QStringLiteral("x001"));
        Pages()->setCurrentIndex(0);  // back to the cover: only 表3, which passes
        QVERIFY(window->ErrorList().HasNoMessages());
        QVERIFY(!window->ErrorList().isVisible());
    }

    // NavigateFromRow goes to the page and field the message names: page 7, j009. Once level 10
    // disables j009, the page still changes but the focus cannot land on the box.
    void errorListDoubleClickGoesToThePageAndField() {
        Open(true);
        FillValidCover(QStringLiteral("100000000001"), 1);
        ShowActive();
        window->ErrorList().AddMessage({"j009<=1", "说明", 7, "j009"});
        window->ErrorList().NavigateFromRow(0);
        QCOMPARE(Pages()->currentIndex(), 7);
        QCOMPARE(QApplication::focusWidget(), window->Field(QStringLiteral("j009")));

        window->ApplyLevelRules(10);  // j009 disabled
        Pages()->setCurrentIndex(1);
        window->ErrorList().ClearMessages();
        window->ErrorList().AddMessage({"j009<=1", "说明", 7, "j009"});
        window->ErrorList().NavigateFromRow(0);
        QCOMPARE(Pages()->currentIndex(), 7);
        QVERIFY(QApplication::focusWidget() != window->Field(QStringLiteral("j009")));
    }

    // Tabbing away from an empty telephone must say only that it is missing, in a single message.
    void leavingTheTelephoneEmptySaysOnlyThatItIsMissing() {
        Open(true);
        FillValidCover();
        ShowActive();
        Text("c906")->clear();
        Text("c906")->setFocus();
        messages.clear();
        Text("c905")->setFocus(Qt::TabFocusReason);
        QCOMPARE(messages, QStringList{QStringLiteral("必须输入联系电话")});
    }

    void screenshotsOfTheCoverAndAnnexOne() {
        // Three generated records give the pages real values. Each page index is set before its
        // grab, so every picture shows one page.
        tallwick::bench::GenerateRecords(Db(), 3);
        Open(false);
        window->show();
        QDir().mkpath(QStringLiteral(TALLWICK_BUILD_DIR "/screenshots"));
        QVERIFY(
            window->grab().save(QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_cover.png")));
        Pages()->setCurrentIndex(11);
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_annex1.png")));
        // The densest pages.
        Pages()->setCurrentIndex(3);
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_table3.png")));
        Pages()->setCurrentIndex(4);
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_table3b.png")));
        Pages()->setCurrentIndex(1);
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_table1.png")));
        Pages()->setCurrentIndex(8);
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_table7.png")));
    }
};

// QTEST_MAIN creates the application and runs every private slot, each between init and cleanup.
// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(EntryWindowTest)
#include "entry_window_test.moc"
