// Deleting records from the list and through the delete dialog: every answer path.
#include "list/delete_dialog.h"
#include "list/delete_selected.h"
#include "store/database.h"
#include "test_support.h"
#include "widgets/message_box.h"
#include "widgets/question_dialog.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <deque>

using namespace tallwick::ui;

namespace {

// A list over the stored codes in code order, with a scripted selection.
struct FakeList {
    // The list reads and deletes through this same connection, so its rows always reflect what the
    // tests write to the copy.
    SQLite::Database& db;
    // Cached c901 values in ascending order; a row number is an index into this vector.
    std::vector<double> codes;
    // Scripted selection as row indexes, kept in the order they were marked rather than sorted.
    std::vector<int> marked;
    int current = 0;
    // Counts calls to the requery hook so a test can check how often the list was re-read.
    int requeries = 0;

    // Rebuilds the cache from dt_data. Every test that changes the table directly must call this
    // before using the list.
    void Read() {
        codes.clear();
        SQLite::Statement query(db, "SELECT c901 FROM dt_data ORDER BY c901");
        while (query.executeStep()) codes.push_back(query.getColumn(0).getDouble());
    }

    // Each lambda captures this, so the returned DeletableList is only valid while this FakeList
    // lives. Its requery hook re-reads the table and then clamps the current row.
    DeletableList Api() {
        return {[this] { return static_cast<int>(codes.size()); },
                [this] { return marked; },
                [this] { return current; },
                [this](int row) { return codes.at(static_cast<size_t>(row)); },
                [this](int row) { current = row; },
                [this] {
                    ++requeries;
                    Read();
                    // Keeps current on a real row after rows vanish. For example, current 5 with
                    // five codes left becomes 4. With no codes left it becomes -1.
                    current = std::min(current, static_cast<int>(codes.size()) - 1);
                }};
    }
};

// Last digit of every code left, in order: "123456" for six records.
QString Left(SQLite::Database& db) {
    // Subtracts the shared base from each code and joins the remainders with no separator, so
    // codes ...001 and ...003 give "13". With no rows, group_concat yields NULL, which ifnull
    // turns into an empty string.
    return QString::fromStdString(
        db.execAndGet(
              "SELECT ifnull(group_concat(CAST(c901 - 100000000000 AS INTEGER), ''), '') FROM "
              "(SELECT c901 FROM dt_data ORDER BY c901)")
            .getString());
}

}  // namespace

class DeletionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<tallwick::test::DeliveredDatabaseCopy> copy;
    // Recreated in init, so selection and current row never carry over between tests.
    std::unique_ptr<FakeList> list;
    // One queue feeds both the row asker and the confirmation hook, consumed in the order the
    // prompts appear.
    std::deque<int> answers;
    // Each question the asker received, recorded as "text/flags".
    QStringList asked;
    QStringList messages;

    // Records the question with its button flags, then returns the next scripted answer.
    Asker ScriptedAsker() {
        return [this](const QString& text, int flags) {
            asked << QStringLiteral("%1/%2").arg(text).arg(flags);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

  private slots:
    void init() {
        // A fresh database copy per test, so deletions never leak into the next test.
        copy = std::make_unique<tallwick::test::DeliveredDatabaseCopy>();
        // Seeds codes 100000000001 to 100000000006 into both dt_data and dt_data1. Left()
        // therefore starts at "123456".
        for (int i = 1; i <= 6; ++i) {
            const std::string code = std::to_string(100000000000 + i);
            copy->Db().exec("INSERT INTO dt_data (c901) VALUES (" + code +
                            "); INSERT INTO dt_data1 (c901) VALUES (" + code + ")");
        }
        list = std::make_unique<FakeList>(FakeList{copy->Db(), {}, {}, 0, 0});
        list->Read();
        answers.clear();
        asked.clear();
        messages.clear();
        // Swaps the global prompts for recorders. The confirmation counts as agreement only when
        // the scripted answer is kAnswerYes.
        Prompts().message = [this](const QString& text) { messages << text; };
        Prompts().confirmWarning = [this](const QString& text) {
            messages << text;
            const int answer = answers.front();
            answers.pop_front();
            return answer == kAnswerYes;
        };
    }

    // Clears the hooks so no lambda holding this outlives the test.
    void cleanup() { Prompts() = {}; }

    void singleRowAsksYesNo_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("left");
        // Row 2 holds code ...003, so answering yes removes the "3".
        QTest::newRow("是 deletes the current row") << int(kAnswerYes) << QStringLiteral("12456");
        QTest::newRow("否 keeps it") << int(kAnswerNo) << QStringLiteral("123456");
        QTest::newRow("close box keeps it") << int(kAnswerCancel) << QStringLiteral("123456");
    }
    void singleRowAsksYesNo() {
        QFETCH(int, answer);
        QFETCH(QString, left);
        list->current = 2;
        list->marked = {2};
        answers = {answer};
        DeleteSelectedRecords(list->Api(), copy->Db(), ScriptedAsker());
        // A single marked row is asked once, with flags 3.
        QCOMPARE(asked, QStringList{QStringLiteral("您确定要删除当前所选择的记录吗?/3")});
        QCOMPARE(Left(copy->Db()), left);
        QCOMPARE(list->current, 2);  // the list stays where it was
    }

    void severalRowsAskRowByRow_data() {
        QTest::addColumn<QList<int>>("script");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("questions");
        // Rows 0, 1, 2, 5, 4 hold codes 1, 2, 3, 6, 5. Answering yes-to-all at the first question
        // deletes all five, leaving "4".
        QTest::newRow("全都是 at once") << QList<int>{kAnswerYesToAll} << QStringLiteral("4") << 1;
        // The three closes skip codes 1 to 3. Yes-to-all on the fourth question then deletes the
        // rest of the selection, codes 6 and 5.
        QTest::newRow("closed three times, then 全都是")
            << QList<int>{kAnswerCancel, kAnswerCancel, kAnswerCancel, kAnswerYesToAll}
            << QStringLiteral("1234") << 4;
        // 否 stops the loop at once, even with rows still unasked.
        QTest::newRow("否 ends it")
            << QList<int>{kAnswerCancel, kAnswerNo} << QStringLiteral("123456") << 2;
        QTest::newRow("closed for every row")
            << QList<int>(5, kAnswerCancel) << QStringLiteral("123456") << 5;
    }
    void severalRowsAskRowByRow() {
        QFETCH(QList<int>, script);
        QFETCH(QString, left);
        QFETCH(int, questions);
        // Marked in this order; the last two marked are codes 6 and 5.
        list->marked = {0, 1, 2, 5, 4};
        answers.assign(script.begin(), script.end());
        DeleteSelectedRecords(list->Api(), copy->Db(), ScriptedAsker());
        QCOMPARE(asked.size(), questions);
        // With several rows, the question offers flags 6.
        QVERIFY(asked.first().endsWith(QStringLiteral("/6")));  // 全都是 and 否
        QCOMPARE(Left(copy->Db()), left);
        // dt_data1 loses the same records, so each deletion reaches both tables.
        QCOMPARE(copy->Db().execAndGet("SELECT count(*) FROM dt_data1").getInt(), left.size());
    }

    void emptyListAsksNothing() {
        // Empties both tables behind the list's back, so it must be re-read.
        copy->Db().exec("DELETE FROM dt_data; DELETE FROM dt_data1");
        list->Read();
        DeleteSelectedRecords(list->Api(), copy->Db(), ScriptedAsker());
        QVERIFY(asked.isEmpty());
    }

    void dialogRangeRules() {
        int refreshed = 0;
        // Counts refresh callbacks, to compare against the number of confirmed deletions.
        DeleteDialog dialog(copy->Db(), list->Api(), ScriptedAsker(), [&] { ++refreshed; });
        dialog.rangeChoice()->setChecked(true);

        dialog.lowBox()->setText(QStringLiteral("100000000002"));
        dialog.DeleteChosen();  // the second box is empty
        QCOMPARE(messages, QStringList{QStringLiteral("请输入删除的范围")});
        // The empty upper box is filled with "0" and nothing is asked.
        QCOMPARE(dialog.highBox()->text(), QStringLiteral("0"));

        messages.clear();
        dialog.highBox()->setText(QStringLiteral("100000000001"));
        answers = {kAnswerYes};
        // Low ...002 with high ...001: the dialog raises the upper box to the lower code and
        // deletes that single record.
        dialog.DeleteChosen();  // reversed: just the lower code
        QCOMPARE(dialog.highBox()->text(), QStringLiteral("100000000002"));
        // The question says what goes; one record goes without a safety copy.
        QCOMPARE(messages, QStringList{QStringLiteral(
                               "删除操作将不可恢复，您确认继续么？\n将删除编号从100000000002到"
                               "100000000002的1条数据（数据库中共有6条）。")});
        QCOMPARE(Left(copy->Db()), QStringLiteral("13456"));

        dialog.lowBox()->setText(QStringLiteral("100000000003"));
        dialog.highBox()->setText(QStringLiteral("100000000005"));
        // Declining the confirmation leaves every record in place.
        answers = {kAnswerNo};
        messages.clear();
        dialog.DeleteChosen();
        QCOMPARE(Left(copy->Db()), QStringLiteral("13456"));
        QCOMPARE(messages, QStringList{QStringLiteral(
                               "删除操作将不可恢复，您确认继续么？\n将删除编号从100000000003到"
                               "100000000005的3条数据（数据库中共有5条）。删除前会自动保存一份"
                               "安全副本，误删后可用“恢复备份”找回。")});
        answers = {kAnswerYes};
        dialog.DeleteChosen();
        // Confirming deletes codes 3 to 5. The refresh ran twice, once for each confirmed
        // deletion.
        QCOMPARE(Left(copy->Db()), QStringLiteral("16"));
        QCOMPARE(refreshed, 2);
    }

    void dialogDeletesAllAfterConfirmation() {
        DeleteDialog dialog(copy->Db(), list->Api(), ScriptedAsker(), {});
        // "Selected" is the default choice.
        QVERIFY(dialog.selectedChoice()->isChecked());
        dialog.allChoice()->setChecked(true);
        // The first call is declined and the second is confirmed.
        answers = {kAnswerNo, kAnswerYes};
        dialog.DeleteChosen();
        QCOMPARE(Left(copy->Db()), QStringLiteral("123456"));
        QVERIFY(
            messages.last().endsWith(QStringLiteral("将删除全部6条数据（数据库中共有6条）。删除前会"
                                                    "自动保存一份安全副本，误删后可用“恢复备份”"
                                                    "找回。")));
        dialog.DeleteChosen();
        QCOMPARE(Left(copy->Db()), QString());
        QCOMPARE(copy->Db().execAndGet("SELECT count(*) FROM dt_data1").getInt(), 0);
    }

    // The engine's refusal reaches the user in the general error display, in Chinese.
    void aLockedDatabaseIsSaidInChinese() {
        // A short busy timeout makes the blocked delete fail quickly instead of waiting.
        copy->Db().exec("PRAGMA busy_timeout = 50");
        auto other = tallwick::OpenExistingSqlite(copy->FilePath());
        // A second connection takes the write lock, so the dialog's delete cannot write.
        other->exec("BEGIN IMMEDIATE");
        DeleteDialog dialog(copy->Db(), list->Api(), ScriptedAsker(), {});
        dialog.rangeChoice()->setChecked(true);
        dialog.lowBox()->setText(QStringLiteral("100000000002"));
        dialog.highBox()->setText(QStringLiteral("100000000002"));
        answers = {kAnswerYes};
        dialog.DeleteChosen();
        other->exec("ROLLBACK");
        // The failed delete changed nothing.
        QCOMPARE(Left(copy->Db()), QStringLiteral("123456"));
        QVERIFY2(messages.last().startsWith(QStringLiteral("运行中发生错误：无法使用数据库文件")),
                 qPrintable(messages.last()));
        QVERIFY(messages.last().contains(QStringLiteral("它正被另一个程序使用")));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(DeletionTest)
#include "deletion_test.moc"
