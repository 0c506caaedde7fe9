// What is stored stays as stored unless the user changes it, however its box would have limited
// it; and every path that writes a value someone chose writes it exactly, decimals included.
#include "../../core/exchange_test_data.h"
#include "check/logic_error.h"
#include "entry/entry_error_list.h"
#include "entry/entry_number_box.h"
#include "entry/entry_window.h"
#include "entry_window_rig.h"
#include "exchange/conflict_resolution.h"
#include "exchange/data_import.h"
#include "exchange/package_export.h"
#include "exchange/package_template.h"
#include "store/field_limits.h"
#include "verify/keying_comparison.h"
#include "verify/taken_values.h"
#include "verify/verify_operations.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

using namespace tallwick;
using namespace tallwick::ui;

namespace {

constexpr double kCode = 100000000001.0;

// Every column of both rows of the record but those named, as SQL quotes them: equal strings
// mean byte-for-byte equal values, types included.
std::vector<std::string> RowValues(SQLite::Database& db, const QStringList& except) {
    std::vector<std::string> values;
    for (const char* table : {"dt_data", "dt_data1"}) {
        SQLite::Statement columns(db, "SELECT name FROM pragma_table_info(?)");
        columns.bind(1, table);
        while (columns.executeStep()) {
            const std::string column = columns.getColumn(0).getString();
            if (except.contains(QString::fromStdString(column), Qt::CaseInsensitive)) continue;
            SQLite::Statement value(db, "SELECT quote(\"" + column + "\") FROM " + table +
                                            " WHERE c901 = 100000000001");
            value.executeStep();
            values.push_back(std::string(table) + "." + column + "=" +
                             value.getColumn(0).getString());
        }
    }
    return values;
}

// A stored record that keeps every rule the test leaves in place, with answers of each kind.
void StoreRecord(SQLite::Database& db) {
    db.exec(
        "INSERT INTO dt_data (c900, c901, c902, c903, c904, c905, c906, c907, RecordState, z001, "
        "z002, b018, j024, s020) VALUES ('stamp', 100000000001, '市总工会', 110101, 1, '张三', "
        "'010-12345678', 1, 1, 5, 2, 0.5, 1000, 1)");
    db.exec("INSERT INTO dt_data1 (c901, y001, y002) VALUES (100000000001, 7, 3)");
}

}  // namespace

class StoredValuesTest : public EntryWindowRig {
    Q_OBJECT

    QStringList messages;

    EntryNumberBox* Box(const QString& name) {
        return qobject_cast<EntryNumberBox*>(window->Field(name));
    }
    QLineEdit* Line(const QString& name) { return qobject_cast<QLineEdit*>(window->Field(name)); }

    // The stored record, changed by `sql` with the record tables' guards out of the way, as in
    // a database written before them or by an import; the guards are back for the window.
    void OpenStored(const std::string& sql, bool ruleOne = false) {
        OpenEntryWindow([&](SQLite::Database& db) {
            // Only rule 1 (z002 <= z001) or none: the rules of the record on screen are known.
            db.exec(ruleOne ? "DELETE FROM dt_logic WHERE id <> 1" : "DELETE FROM dt_logic");
            StoreRecord(db);
            test::DropLimitGuards(db);
            if (!sql.empty()) db.exec(sql);
            InstallLimitGuards(db);
        });
        Prompts().message = [this](const QString& text) { messages << text; };
        model->Reload();
        view->MoveToFirst();
        window->Begin(false, *view);
    }

    QStringList ListedFields() {
        QStringList fields;
        for (const auto& target : window->ErrorList().Targets()) fields << target.field;
        return fields;
    }

  private slots:
    void init() { messages.clear(); }
    void cleanup() { CloseEntryWindow(); }

    // Each kind of box holding what it would not take (or, for y001, decimals it cannot type):
    // shown as stored, marked and listed when outside its limits, and after an unrelated answer
    // is edited and saved every other value is as it was, without a history row.
    void aStoredValueStaysUntilItsBoxIsEdited_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("outside");
        const auto row = [](const char* name, const char* field, const char* sql, const char* shown,
                            bool outside) {
            QTest::newRow(name) << QString::fromLatin1(field) << QString::fromUtf8(sql)
                                << QString::fromUtf8(shown) << outside;
        };
        row("yes/no", "s020", "UPDATE dt_data SET s020 = 39", "39", true);
        row("whole-number box of a floating-point column", "y001",
            "UPDATE dt_data1 SET y001 = 12.5", "12.5", false);
        row("whole number below zero", "z002", "UPDATE dt_data SET z002 = -3", "-3", true);
        row("decimal", "b018", "UPDATE dt_data SET b018 = -0.25", "-0.25", true);
        row("decimal beyond the largest answer", "j024",
            "UPDATE dt_data SET j024 = 123456789012345.5", "123,456,789,012,345.5", true);
        row("state code not in its list", "c907", "UPDATE dt_data SET c907 = 9", "9", true);
        row("level code not in its list", "c904", "UPDATE dt_data SET c904 = 77", "77", true);
        row("text", "c905", "UPDATE dt_data SET c905 = 'Li Hua 2'", "Li Hua 2", true);
        row("telephone", "c906", "UPDATE dt_data SET c906 = '010 1234 5678 转 8'",
            "010 1234 5678 转 8", true);
        row("region", "c903", "UPDATE dt_data SET c903 = 119999", "119999", true);
    }
    void aStoredValueStaysUntilItsBoxIsEdited() {
        QFETCH(QString, field);
        QFETCH(QString, sql);
        QFETCH(QString, shown);
        QFETCH(bool, outside);
        OpenStored(sql.toStdString());
        QWidget* box = window->Field(field);
        QCOMPARE(static_cast<QLineEdit*>(box)->text(), shown);
        QCOMPARE(!box->styleSheet().isEmpty(), outside);

        const QStringList edited{QStringLiteral("RecordState"), QStringLiteral("c900"),
                                 QStringLiteral("z001")};
        const auto before = RowValues(Db(), edited);
        window->CheckRecord();
        QCOMPARE(ListedFields().contains(field), outside);
        Box(QStringLiteral("z001"))->setText(QStringLiteral("6"));
        QVERIFY(window->Save());
        QCOMPARE(messages.last(), outside ? QStringLiteral("数据保存成功，有逻辑错误！")
                                          : QStringLiteral("数据保存成功，没有逻辑错误！"));
        QCOMPARE(ListedFields().contains(field), outside);

        QCOMPARE(RowValues(Db(), edited), before);
        QCOMPARE(Db().execAndGet("SELECT z001 FROM dt_data").getInt(), 6);
        QCOMPARE(Db().execAndGet("SELECT RecordState FROM dt_data").getInt(), outside ? 2 : 1);
        QCOMPARE(Db().execAndGet("SELECT group_concat(FieldName) FROM dt_history").getString(),
                 std::string("z001"));
        QCOMPARE(static_cast<QLineEdit*>(box)->text(), shown);
    }

    // Edited, the box's own limits apply again: a yes/no answer goes to 2 and is no longer
    // listed or marked.
    void anEditedBoxKeepsToItsLimits() {
        OpenStored("UPDATE dt_data SET s020 = 39");
        EntryNumberBox* box = Box(QStringLiteral("s020"));
        box->setText(QStringLiteral("7"));
        QVERIFY(window->Save());
        QCOMPARE(Db().execAndGet("SELECT s020 FROM dt_data").getInt(), 2);
        QCOMPARE(box->text(), QStringLiteral("2"));
        QVERIFY(box->styleSheet().isEmpty());
        QCOMPARE(Db().execAndGet("SELECT RecordState FROM dt_data").getInt(), 1);
    }

    // The rules' errors come first, then the answers outside their limits in catalogue order.
    void answersOutsideTheirLimitsAreListedAfterTheRules() {
        OpenStored("UPDATE dt_data SET c904 = 77, s020 = 39, z002 = 8", true);
        QVERIFY(window->Save());
        QCOMPARE(ListedFields(), (QStringList{QStringLiteral("z002"), QStringLiteral("c904"),
                                              QStringLiteral("s020")}));
        QCOMPARE(Db().execAndGet("SELECT RecordState FROM dt_data").getInt(), 2);
        QCOMPARE(Db().execAndGet("SELECT c904 FROM dt_data").getInt(), 77);
    }

    // Every path that writes a chosen value: typed or put into its box (as a suggestion puts
    // it), taken from the second keying, or brought by a re-submitted record that replaces the
    // stored one.
    void aChosenDecimalIsStoredExactly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        for (const char* path : {"entry box", "second keying", "re-submission"}) {
            const auto row = [&](const char* field, double value, const char* shown) {
                QTest::addRow("%s %s", path, field)
                    << QString::fromLatin1(path) << QString::fromLatin1(field) << value
                    << QString::fromLatin1(shown);
            };
            row("y001", 12.5, "12.5");
            row("b018", 0.25, "0.25");
            row("j024", 1234.75, "1,234.75");
        }
    }
    void aChosenDecimalIsStoredExactly() {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, shown);
        const std::string table = field == QStringLiteral("y001") ? "dt_data1" : "dt_data";
        const std::string set = "UPDATE " + table + " SET " + field.toStdString() + " = " +
                                QString::number(value, 'f', 2).toStdString();
        OpenStored({});
        if (path == QStringLiteral("entry box")) {
            EntryNumberBox* box = Box(field);
            box->setValue(value);
            QCOMPARE(box->text(), shown);
            QVERIFY(window->Save());
        } else if (path == QStringLiteral("second keying")) {
            test::DeliveredDatabaseCopy there;
            StoreRecord(there.Db());
            there.Db().exec(set);
            there.CloseDb();
            const auto comparison = verify::CompareWithPlainFile(Db(), there.FilePath());
            std::vector<verify::TakenValue> taken;
            for (const auto& difference : comparison.differences)
                taken.push_back({difference.code, difference.field, difference.there});
            QCOMPARE(taken.size(), std::size_t{1});
            verify::WriteTakenValues(Db(), taken, verify::kComparedEntry);
        } else {
            test::DeliveredDatabaseCopy sender;
            test::TempFolder folder;
            StoreRecord(sender.Db());
            sender.Db().exec(set);
            exchange::BuildPackageTemplate(sender.FilePath(),
                                           folder.Path() / exchange::kPackageTemplateName);
            exchange::ExportPackage(sender.Db(), folder.Path() / exchange::kPackageTemplateName,
                                    folder.Path() / "pkg.dat", "某某区总工会");
            const auto prepared =
                exchange::PrepareImport(Db(), folder.Path() / "pkg.dat", copy->Folder());
            QVERIFY(exchange::ImportWithDecisions(Db(), prepared,
                                                  exchange::ImportDecisions{{kCode}}, folder.Path())
                        .imported);
        }
        SQLite::Statement stored(Db(), "SELECT typeof(" + field.toStdString() + "), " +
                                           field.toStdString() + " FROM " + table);
        QVERIFY(stored.executeStep());
        QCOMPARE(stored.getColumn(0).getString(), std::string("real"));
        QCOMPARE(stored.getColumn(1).getDouble(), value);
    }

    // For a look: a state code outside its list on the cover, a yes/no answer of 39 on its page.
    void screenshotOfAnswersOutsideTheirLimits() {
        OpenStored("UPDATE dt_data SET c907 = 9, s020 = 39");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QDir().mkpath(QStringLiteral(TALLWICK_BUILD_DIR "/screenshots"));
        QVERIFY(window->grab().save(
            QStringLiteral(TALLWICK_BUILD_DIR "/screenshots/entry_cover_out_of_range.png")));
        window->Form().pages->setCurrentIndex(8);
        QVERIFY(
            window->grab().save(QStringLiteral(TALLWICK_BUILD_DIR "/screenshot-out-of-range.png")));
    }
};

QTEST_MAIN(StoredValuesTest)
#include "stored_values_test.moc"
