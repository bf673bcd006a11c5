// The parts of the spelling service: accounts, sessions, request parsing,
// replies and checking.
#include <QtTest>

#include "Accounts.h"
#include "Probes.h"
#include "Checker.h"
#include "ChunkedBody.h"
#include "RequestHead.h"
#include "Clock.h"
#include "Connections.h"
#include "FileSizeLimit.h"
#include "LanguageData.h"
#include "LogFile.h"
#include "Protocol.h"
#include "RefusalLog.h"
#include "Sessions.h"
#include "SignIns.h"
#include "SpellingServer.h"
#include "SpellingXml.h"
#include "Throttle.h"
#include "Turns.h"
#include "MoveIntoPlace.h"
#include "SimulatedClock.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#define QUILLORY_ASAN
// Of the address sanitizer's run time (its header is not installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool append_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// The bytes the process has allocated and not freed.
size_t heap_bytes()
{
#ifdef QUILLORY_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The lines logged while it lives.
class CapturedLog
{
public:
    CapturedLog() { previous_ = qInstallMessageHandler(&CapturedLog::take); }
    ~CapturedLog() { qInstallMessageHandler(previous_); }
    static QStringList &lines()
    {
        static QStringList taken;
        return taken;
    }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        lines() << text;
    }
    QtMessageHandler previous_;
};

QList<RequestWord> request_words(const QString &text)
{
    SpellingXml xml;
    QString elements;
    SpellingRequest request;
    if (xml.text_to_spelling_xml(text, elements) == 0)
        parse_spelling_request(spelling_request_envelope(elements, 1, "US"), request);
    return request.words;
}

// A sign-in attempt: user, address.
using Attempt = QPair<QString, QString>;

// One attempt at now_ms, ended with outcome when admitted: its wait, or -1
// when it is refused.
qint64 try_once(Throttle &throttle, const QString &user, const QString &address, qint64 now_ms,
                Throttle::Outcome outcome = Throttle::Outcome::Failed, const QString &device = QString())
{
    const Throttle::Verdict v = ThrottleProbe::admit(throttle, user, address, now_ms, device);
    if (v.kind != Throttle::Verdict::Admitted)
        return -1;
    throttle.end(user, address, outcome, now_ms, device, v.checking);
    return v.wait_ms;
}

// What a wait from try_once() means: "at once", "delayed" (within the
// longest wait) or "refused".
QString outcome_of(qint64 wait)
{
    if (wait == 0)
        return QStringLiteral("at once");
    if (wait > 0 && wait <= Throttle::kMaxWaitMs)
        return QStringLiteral("delayed");
    return wait < 0 ? QStringLiteral("refused") : QString::number(wait);
}

// Attempts sent at once, at now_ms, as the service runs them: those of a
// busy address wait until one of its checks ends; the checks end in the
// order they were admitted, succeeding when right.
QList<Throttle::Verdict> at_once(Throttle &throttle, const QList<Attempt> &attempts, qint64 now_ms,
                                 bool right = false)
{
    QVector<Throttle::Verdict> verdicts(attempts.size());
    QList<int> waiting, checking;
    for (int i = 0; i < attempts.size(); ++i)
        waiting << i;
    while (!waiting.isEmpty() || !checking.isEmpty()) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            const Attempt &a = attempts[*it];
            verdicts[*it] = ThrottleProbe::admit(throttle, a.first, a.second, now_ms);
            if (verdicts[*it].kind == Throttle::Verdict::Busy) {
                ++it;
                continue;
            }
            if (verdicts[*it].kind == Throttle::Verdict::Admitted)
                checking << *it;
            it = waiting.erase(it);
        }
        if (checking.isEmpty())
            break;
        const Attempt &a = attempts[checking.takeFirst()];
        throttle.end(a.first, a.second, right ? Throttle::Outcome::Succeeded : Throttle::Outcome::Failed,
                     now_ms);
    }
    return verdicts.toList();
}

} // namespace

class TestSpellingServerParts : public QObject
{
    Q_OBJECT

private slots:
    void accounts_check_passwords_and_states();
    void accounts_skip_malformed_lines();
    void accounts_commands_refuse_malformed_file_data();
    void accounts_commands_refuse_malformed_file();
    void accounts_commands_at_once_lose_nothing();
    void accounts_unknown_user_costs_a_hash();
    void accounts_sessions_end_with_the_account();
    void accounts_file_not_whole_changes_nothing_data();
    void accounts_file_not_whole_changes_nothing();
    void accounts_taken_once_settled_data();
    void accounts_taken_once_settled();
    void accounts_refuse_bad_names_data();
    void accounts_refuse_bad_names();
    void accounts_write_failing_part_way_keeps_the_file();
    void sessions_end_when_idle();
    void parses_request_data();
    void parses_request();
    void refuses_too_many_elements();
    void reply_escapes_and_parses_back();
    void reply_gives_inflected_suggestions_meanings_data();
    void reply_gives_inflected_suggestions_meanings();
    void checker_reports_misspelled_and_merged_data();
    void checker_reports_misspelled_and_merged();
    void checker_refuses_too_many_errors_data();
    void checker_refuses_too_many_errors();
    void checker_reports_words_without_suggestions_data();
    void checker_reports_words_without_suggestions();
    void checker_past_its_budget_reports_without_suggestions();
    void checker_runs_requests_at_once();
    void throttle_counts_attempts_when_admitted();
    void throttle_is_fair_to_honest_users_data();
    void throttle_is_fair_to_honest_users();
    void throttle_lets_a_class_in_data();
    void throttle_lets_a_class_in();
    void throttle_state_is_bounded_data();
    void throttle_state_is_bounded();
    void throttle_keeps_accounts_through_a_flood_data();
    void throttle_keeps_accounts_through_a_flood();
    void throttle_retry_after_is_true_data();
    void throttle_retry_after_is_true();
    void throttle_tells_likely_guesses_data();
    void throttle_tells_likely_guesses();
    void throttle_holds_made_up_names_of_a_told_address_data();
    void throttle_holds_made_up_names_of_a_told_address();
    void sign_ins_share_turns_data();
    void sign_ins_share_turns();
    void throttle_limits_repeated_sign_ins_data();
    void throttle_limits_repeated_sign_ins();
    void throttle_weighs_addresses_by_accounts_data();
    void throttle_weighs_addresses_by_accounts();
    void turns_go_to_the_least_likely_guesses_data();
    void turns_go_to_the_least_likely_guesses();
    void turns_refuse_a_wait_past_the_limit_data();
    void turns_refuse_a_wait_past_the_limit();
    void turns_keep_places_again_after_a_flood();
    void turns_tell_the_longest_of_late_data();
    void turns_tell_the_longest_of_late();
    void turns_forget_idle_keys_data();
    void turns_forget_idle_keys();
    void turns_keep_a_place_for_its_time_data();
    void turns_keep_a_place_for_its_time();
    void throttle_checks_four_at_once_in_a_full_table();
    void throttle_device_keeps_its_owner_in_data();
    void throttle_device_keeps_its_owner_in();
    void throttle_forgets_quiet_pairs();
    void throttle_revokes_devices_of_an_old_password();
    void chunk_size_lines_data();
    void chunk_size_lines();
    void request_head_lines_data();
    void request_head_lines();
    void server_stops_right_after_its_start();
    void connections_counted_by_network_data();
    void connections_counted_by_network();
    void refusal_log_sums_data();
    void refusal_log_sums();
    void refusal_log_keeps_names_cut();
    void refusal_log_drops_names_alike_by_name();
    void sign_in_refusals_told_apart();
    void log_text_escapes_data();
    void log_text_escapes();
    void log_file_keeps_its_size();
    void language_data_stops_between_lines();

private:
    // Shared so that each dictionary is loaded once for all the rows.
    Checker checker_{QStringLiteral("/usr/share/hunspell")};
};

void TestSpellingServerParts::accounts_check_passwords_and_states()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Unreadable);
    QString message;
    QCOMPARE(accounts.set_password("ann", "first", message), 0);
    QCOMPARE(accounts.set_password("ben", "b+n &x", message), 0);
    QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QVERIFY(!QFile(path).open(QIODevice::ReadOnly) || !QFile(path).readAll().contains("first"));

    QCOMPARE(accounts.check("ann", "first"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("ann", "First"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("nobody", "first"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("ben", "b+n &x"), Accounts::Check::Accepted);

    QCOMPARE(accounts.set_password("ann", "second", message), 0);
    QCOMPARE(accounts.check("ann", "first"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Accepted);

    QCOMPARE(accounts.set_state("ann", Accounts::State::Locked, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Locked);
    // The state is told only to someone who knows the password, for the
    // same hashing.
    quint64 before = accounts.iterations_spent();
    QCOMPARE(accounts.check("ann", "wrong"), Accounts::Check::Rejected);
    QCOMPARE(accounts.iterations_spent() - before, quint64(1000));
    QCOMPARE(accounts.set_state("ann", Accounts::State::Deleted, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Deleted);
    before = accounts.iterations_spent();
    QCOMPARE(accounts.check("ann", "wrong"), Accounts::Check::Rejected);
    QCOMPARE(accounts.iterations_spent() - before, quint64(1000));
    QCOMPARE(accounts.set_state("ann", Accounts::State::Active, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Accepted);
    QCOMPARE(accounts.set_state("zed", Accounts::State::Locked, message), -1);
    QVERIFY(message.contains("zed"));
    QCOMPARE(accounts.check("ben", "b+n &x"), Accounts::Check::Accepted);
}

void TestSpellingServerParts::accounts_skip_malformed_lines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QString message;
    QCOMPARE(accounts.set_password("ann", "pw", message), 0);
    QVERIFY(append_bytes(path, "garbage line\nann2:active:x:00:00\n:active:1:00:"
                                   + QByteArray(64, '0') + "\n"));
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("ann2", "pw"), Accounts::Check::Rejected);
}

void TestSpellingServerParts::accounts_commands_refuse_malformed_file_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("command"); // "add" or "lock"
    QTest::newRow("garbage, add") << QByteArray("garbage line") << "add";
    QTest::newRow("garbage, lock") << QByteArray("garbage line") << "lock";
    QTest::newRow("bad hash, lock") << QByteArray("zed:active:1000:00:00") << "lock";
    // A line past the reader's limit is one malformed line, never split into
    // a record made of its tail.
    QTest::newRow("too long")
        << QByteArray(Accounts::kMaxLineBytes, 'x') + "zed:active:1000:00:" + QByteArray(64, '0')
        << "add";
}

void TestSpellingServerParts::accounts_commands_refuse_malformed_file()
{
    QFETCH(QByteArray, bad);
    QFETCH(QString, command);
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QString message;
    QCOMPARE(accounts.set_password("ann", "pw", message), 0);
    QVERIFY(append_bytes(path, "# a comment\n" + bad + "\n"));
    const QByteArray before = file_bytes(path);

    const int result = command == "add" ? accounts.set_password("ben", "pw", message)
                                        : accounts.set_state("ann", Accounts::State::Locked, message);
    QCOMPARE(result, -1);
    QVERIFY2(message.contains("line 4"), qPrintable(message));
    QCOMPARE(file_bytes(path), before);
    // The service still reads the good lines.
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("zed", "pw"), Accounts::Check::Rejected);
}

void TestSpellingServerParts::accounts_commands_at_once_lose_nothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    QString message;
    QCOMPARE(Accounts(path, 1000).set_password("first", "pw", message), 0);
    QVERIFY(append_bytes(path, "# kept comment\n"));

    // Each thread its own object, as separate commands would be.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&, i] {
            QString m;
            Accounts a(path, 1000);
            if (a.set_password(QStringLiteral("user%1").arg(i), "pw", m) != 0)
                ++failures;
            if (i % 3 == 0 && a.set_state("first", Accounts::State::Locked, m) != 0)
                ++failures;
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    Accounts accounts(path, 1000);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(accounts.check(QStringLiteral("user%1").arg(i), "pw"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("first", "pw"), Accounts::Check::Locked);
    QVERIFY(file_bytes(path).contains("# kept comment\n"));
}

void TestSpellingServerParts::accounts_unknown_user_costs_a_hash()
{
    // An unknown user is hashed with the iterations most accounts have, so
    // that the answer does not tell which user names exist.
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    QString message;
    {
        Accounts older(path, 1000);
        QCOMPARE(older.set_password("ann", "pw", message), 0);
        QCOMPARE(older.set_password("bob", "pw", message), 0);
    }
    Accounts accounts(path, 3000);
    QCOMPARE(accounts.set_password("carl", "pw", message), 0);
    const struct
    {
        const char *user;
        Accounts::Check result;
        quint64 iterations;
    } cases[] = {
        {"ann", Accounts::Check::Rejected, 1000},
        {"carl", Accounts::Check::Rejected, 3000},
        {"nobody", Accounts::Check::Rejected, 1000},
    };
    for (const auto &c : cases) {
        const quint64 before = accounts.iterations_spent();
        QCOMPARE(accounts.check(c.user, "nope"), c.result);
        QCOMPARE(accounts.iterations_spent() - before, c.iterations);
    }
}

void TestSpellingServerParts::accounts_sessions_end_with_the_account()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    Accounts command(path, 1000); // as a separate account command would
    QString message;
    QCOMPARE(command.set_password("ann", "pw", message), 0);
    QByteArray stamp;
    QCOMPARE(accounts.check("ann", "pw", &stamp), Accounts::Check::Accepted);
    QVERIFY(accounts.still_valid("ann", stamp));
    QVERIFY(!accounts.still_valid("ann", "other"));
    QVERIFY(!accounts.still_valid("ben", stamp));

    QCOMPARE(command.set_state("ann", Accounts::State::Locked, message), 0);
    QVERIFY(!accounts.still_valid("ann", stamp));
    // Made active again, the account does not bring back what it gave
    // before (the service may not have read the file while it was locked):
    // a new sign-in does.
    QCOMPARE(command.set_state("ann", Accounts::State::Active, message), 0);
    QVERIFY(!accounts.still_valid("ann", stamp));
    // Counted in a sixth field, which an account never locked has not.
    const QByteArrayList fields = file_bytes(path).trimmed().split('\n').last().split(':');
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields.first() + ':' + fields[1] + ':' + fields.last(), QByteArray("ann:active:1"));
    QByteArray again;
    QCOMPARE(accounts.check("ann", "pw", &again), Accounts::Check::Accepted);
    QVERIFY(again != stamp);
    QVERIFY(accounts.still_valid("ann", again));
    QCOMPARE(command.set_state("ann", Accounts::State::Deleted, message), 0);
    QCOMPARE(command.set_state("ann", Accounts::State::Active, message), 0);
    QVERIFY(!accounts.still_valid("ann", again));
    QVERIFY(!accounts.still_valid("ann", stamp));
    QCOMPARE(command.set_state("ann", Accounts::State::Deleted, message), 0);
    // Made again: the old session does not come back.
    QCOMPARE(command.set_password("ann", "pw", message), 0);
    QVERIFY(!accounts.still_valid("ann", stamp));

    Sessions sessions(60);
    const QString a = sessions.open(0, {"ann", stamp});
    const QString a2 = sessions.open(0, {"ann", stamp});
    const QString b = sessions.open(0, {"ben", "x"});
    // Signed in again since the new password: that session is no old one.
    const QString renewed = sessions.open(0, {"ann", again});
    Sessions::Owner owner;
    QVERIFY(sessions.touch(a, 1, &owner));
    QCOMPARE(owner.user, QString("ann"));
    QCOMPARE(owner.stamp, stamp);
    sessions.end(owner);
    QVERIFY(!sessions.touch(a, 2));
    QVERIFY(!sessions.touch(a2, 2));
    QVERIFY(sessions.touch(b, 2));
    QVERIFY(sessions.touch(renewed, 2, &owner));
    QCOMPARE(owner.stamp, again);
    sessions.end(owner);
    QVERIFY(!sessions.touch(renewed, 3));
    QVERIFY(sessions.touch(b, 3));
}

void TestSpellingServerParts::accounts_file_not_whole_changes_nothing_data()
{
    // What is done to the file while ann is signed in (her password "pw");
    // it is put back as it was afterwards.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("whole"); // the file as changed is read as it stands
    QTest::addColumn<bool>("valid"); // ...and ann's session is still valid then
    QTest::newRow("emptied") << "empty" << false << true;
    QTest::newRow("moved away") << "missing" << false << true;
    QTest::newRow("cut mid-line") << "cut" << false << true;
    QTest::newRow("cut in the last field") << "cut last" << false << true;
    QTest::newRow("half copied over") << "half" << false << true;
    QTest::newRow("unreadable") << "unreadable" << false << true;
    QTest::newRow("changed while read") << "changed while read" << false << true;
    // Whole files: what they say holds (what takes away once settled, see
    // accounts_taken_once_settled).
    QTest::newRow("her line removed, moved into place") << "removed" << true << false;
    QTest::newRow("another line added") << "added" << true << true;
}

void TestSpellingServerParts::accounts_file_not_whole_changes_nothing()
{
    // A file being written or moved shows for a moment as empty, missing,
    // or cut short: no account changed. What was read last whole stays
    // (sessions go on, accounts are known), and a sign-in is neither
    // checked nor refused as wrong until the file is whole again.
    QFETCH(QString, change);
    QFETCH(bool, whole);
    QFETCH(bool, valid);
    if (change == "unreadable" && geteuid() == 0)
        QSKIP("root reads any file");
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    Accounts command(path, 1000);
    QString message;
    QCOMPARE(command.set_password("ben", "pw", message), 0);
    QCOMPARE(command.set_password("ann", "pw", message), 0);
    QCOMPARE(command.set_state("ann", Accounts::State::Locked, message), 0);
    QCOMPARE(command.set_state("ann", Accounts::State::Active, message), 0); // her line ends ":1"
    QByteArray stamp;
    QCOMPARE(accounts.check("ann", "pw", &stamp), Accounts::Check::Accepted);
    const QByteArray bytes = file_bytes(path);
    const int ann_line = bytes.indexOf("\nann:") + 1;
    const auto write = [&path](const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    };
    const auto apply = [&] {
        if (change == "empty")
            return write(QByteArray());
        if (change == "missing")
            return QFile::rename(path, path + ".away");
        if (change == "cut")
            return write(bytes.left(ann_line + 20));
        if (change == "cut last")
            return write(bytes.left(bytes.size() - 3)); // ":1\n" gone: the line parses
        if (change == "half")
            return write(bytes.left(bytes.size() / 2));
        if (change == "unreadable")
            return QFile::setPermissions(path, QFileDevice::WriteOwner) && !QFile(path).open(QIODevice::ReadOnly);
        if (change == "changed while read") {
            // Each reading sees the file grow between its bytes and its end.
            accounts.on_read([&path] { append_bytes(path, "# a line being added\n"); });
            return append_bytes(path, "# a line being added\n");
        }
        if (change == "removed")
            return move_into_place(path, bytes.left(ann_line));
        return write(bytes + "cid:active:1000:00:" + QByteArray(64, '0') + "\n"); // added
    };
    const auto undo = [&] {
        accounts.on_read({});
        if (change == "missing")
            return QFile::rename(path + ".away", path);
        if (change == "unreadable")
            return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return write(bytes);
    };

    CapturedLog captured;
    CapturedLog::lines().clear();
    QVERIFY(apply());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(accounts.still_valid("ann", stamp), valid);
        QCOMPARE(accounts.has_account("ann"), valid);
        QCOMPARE(accounts.has_account("ben"), true);
        QCOMPARE(accounts.check("ann", "pw"),
                 !whole ? Accounts::Check::Unreadable : valid ? Accounts::Check::Accepted : Accounts::Check::Rejected);
        QCOMPARE(accounts.check("ben", "wrong"), whole ? Accounts::Check::Rejected : Accounts::Check::Unreadable);
    }
    // Told once, not at every request.
    QCOMPARE(CapturedLog::lines().filter("is not whole").size(), whole ? 0 : 1);
    QVERIFY(undo());
    // Whole again: nothing was lost, unless a whole file said so; what a
    // whole file ended stays ended with the line put back.
    QCOMPARE(accounts.still_valid("ann", stamp), valid);
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("ben", "pw"), Accounts::Check::Accepted);
    // Not whole again: told again.
    QVERIFY(apply());
    accounts.check("ben", "pw");
    QVERIFY(undo());
    QCOMPARE(CapturedLog::lines().filter("is not whole").size(), whole ? 0 : 2);
}

void TestSpellingServerParts::accounts_taken_once_settled_data()
{
    // ann is signed in; her line is the last of the file. What is done to
    // the file: written in place, or moved into place (written beside it
    // a while before); then, after back_ms (-1: never), put back as it was,
    // in place.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("back_ms");
    QTest::addColumn<bool>("takes_away"); // what the edit does ends ann's session once taken
    QTest::newRow("her line removed") << "remove" << false << -1 << true;
    QTest::newRow("her line removed, moved") << "remove" << true << -1 << true;
    QTest::newRow("her password changed") << "password" << false << -1 << true;
    QTest::newRow("her account locked") << "lock" << false << -1 << true;
    QTest::newRow("her account locked, moved") << "lock" << true << -1 << true;
    QTest::newRow("another added") << "add" << false << -1 << false;
    QTest::newRow("another added, hers removed") << "add, remove" << false << -1 << true;
    // The file rewritten in place in two writes, paused after a whole line.
    QTest::newRow("cut after a line, whole 1.5 s later") << "remove" << false << 1500 << true;
    QTest::newRow("her line removed, put back once taken") << "remove" << false << 2500 << true;
    QTest::newRow("her line removed, moved, put back") << "remove" << true << 500 << true;
    QTest::newRow("another added, put back") << "add" << false << 500 << false;
}

void TestSpellingServerParts::accounts_taken_once_settled()
{
    // What a whole file written in place takes away is taken once it has
    // stayed unchanged for the settle time (it may be cut at a line end);
    // what it adds, and a file moved into place, at once. What is taken
    // ends then, for good.
    QFETCH(QString, edit);
    QFETCH(bool, moved);
    QFETCH(int, back_ms);
    QFETCH(bool, takes_away);
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    SimulatedClock clock(1000000);
    Accounts accounts(path, 1000, &clock);
    QList<QPair<QString, QByteArray>> ended;
    accounts.on_ended([&ended](const QString &user, const QByteArray &stamp) { ended.append({user, stamp}); });
    QString message;
    QCOMPARE(accounts.set_password("ben", "pw", message), 0);
    QCOMPARE(accounts.set_password("ann", "pw", message), 0);
    // Lines of other files with the same header, made by the commands.
    const auto line_of = [&dir](const QString &user, const QByteArray &password) {
        const QString other = dir.filePath("other-" + user);
        QString m;
        return Accounts(other, 1000).set_password(user, password, m) == 0
            ? Accounts::parse(file_bytes(other), other).value(0).line()
            : QByteArray();
    };
    QByteArray stamp;
    QCOMPARE(accounts.check("ann", "pw", &stamp), Accounts::Check::Accepted);
    const QByteArray bytes = file_bytes(path);
    const QByteArray without = bytes.left(bytes.indexOf("\nann:") + 1);
    QByteArray edited = without;
    if (edit == "password") {
        edited += line_of("ann", "new");
    } else if (edit == "lock") {
        Accounts::Record ann = Accounts::parse(bytes, path).last();
        ann.state = "locked";
        ++ann.ended;
        edited += ann.line();
    } else if (edit.startsWith("add")) {
        edited = (edit == "add" ? bytes : without) + line_of("cid", "pw");
    }
    const auto write = [&path](const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    };
    CapturedLog captured;
    CapturedLog::lines().clear();
    QVERIFY(moved ? move_into_place(path, edited) : write(edited));

    const qint64 start = clock.now_ms();
    const qint64 taken_at = moved ? 0 : Accounts::kSettleMs;
    const bool ends = takes_away && (back_ms < 0 || back_ms >= taken_at);
    bool back = false;
    // Looked at as the service does, every quarter of a second.
    for (qint64 at = 0; at <= 4000; at += 250) {
        clock.sleep_until(start + at);
        if (!back && back_ms >= 0 && at >= back_ms) {
            QVERIFY(write(bytes));
            back = true;
        }
        accounts.watch();
        const bool gone = ends && at >= taken_at;
        QVERIFY2(accounts.still_valid("ann", stamp) == !gone, qPrintable(QString::number(at)));
        // Her sign-in is never refused while her line waits, nor an added
        // account's.
        if (!gone || back)
            QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Accepted);
        if (edit.startsWith("add") && !back)
            QCOMPARE(accounts.check("cid", "pw"), Accounts::Check::Accepted);
    }
    if (edit == "password" && !back)
        QCOMPARE(accounts.check("ann", "new"), Accounts::Check::Accepted);
    if (edit == "lock" && !back)
        QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Locked);
    // Ended once, when taken (an added account taken away again ends too).
    const auto of_ann = std::count_if(ended.begin(), ended.end(), [](const auto &e) { return e.first == "ann"; });
    QCOMPARE(of_ann, ends ? 1 : 0);
    if (ends)
        QCOMPARE(ended.first(), qMakePair(QString("ann"), stamp));
    // A sign-in since is a new one, which lives on.
    QByteArray again;
    if (back) {
        QCOMPARE(accounts.check("ann", "pw", &again), Accounts::Check::Accepted);
        QVERIFY(accounts.still_valid("ann", again));
        QCOMPARE(again == stamp, !ends);
    }
    // Said once while it waited (an added account's line taken away by
    // putting the file back waits too).
    const bool waited = !moved && (takes_away || (back && edit == "add"));
    QCOMPARE(CapturedLog::lines().filter("changed in place").size(), waited ? 1 : 0);
    QCOMPARE(CapturedLog::lines().filter("is not whole").size(), 0);
}

void TestSpellingServerParts::accounts_refuse_bad_names_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("empty name") << QString() << QByteArray("pw");
    QTest::newRow("colon") << "a:b" << QByteArray("pw");
    QTest::newRow("space") << "a b" << QByteArray("pw");
    QTest::newRow("newline") << "a\nb" << QByteArray("pw");
    QTest::newRow("comment mark") << "#ann" << QByteArray("pw");
    QTest::newRow("empty password") << "ann" << QByteArray();
    QTest::newRow("password with newline") << "ann" << QByteArray("a\nb");
}

void TestSpellingServerParts::accounts_refuse_bad_names()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, password);
    QTemporaryDir dir;
    Accounts accounts(dir.filePath("accounts"), 1000);
    QString message;
    QCOMPARE(accounts.set_password(user, password, message), -1);
    QVERIFY(!message.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("accounts")));
}

void TestSpellingServerParts::accounts_write_failing_part_way_keeps_the_file()
{
    // The disk fills up while an account is added: the command fails and
    // every account there was is still there.
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QString message;
    for (int i = 0; i < 60; ++i)
        QCOMPARE(accounts.set_password(QStringLiteral("user%1").arg(i), "pw", message), 0);
    const QByteArray before = file_bytes(path);
    QVERIFY(before.size() > 4096);
    int added = 0;
    bool limited = false;
    {
        FileSizeLimit limit(4096);
        limited = limit.active();
        added = accounts.set_password("newcomer", "pw", message);
    }
    QVERIFY(limited);
    QCOMPARE(added, -1);
    QVERIFY(!message.isEmpty());
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(accounts.check("user59", "pw"), Accounts::Check::Accepted);
}

void TestSpellingServerParts::sessions_end_when_idle()
{
    Sessions sessions(60);
    const QString a = sessions.open(1000);
    const QString b = sessions.open(1000);
    QCOMPARE(a.size(), 64);
    QVERIFY(a != b);
    QVERIFY(sessions.touch(a, 1050));
    QVERIFY(sessions.touch(a, 1110)); // used again within its lifetime
    QVERIFY(!sessions.touch(b, 1061));
    QVERIFY(!sessions.touch(b, 1062));
    QVERIFY(!sessions.touch("unknown", 1000));
    QVERIFY(!sessions.touch(a, 1171));
}

void TestSpellingServerParts::parses_request_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("words"); // "id:text" joined by " ", "|" before a word after punctuation

    QTest::newRow("sentence")
        << QByteArray("<submitText><window id='702'/><chunk id='3'/><language val='UK'/>"
                      "<wd id='1' val='Helo'/><sep val='%2C'/><wd id='2' val='wrld'/>"
                      "<wd id='3' val='can%27t'/></submitText>")
        << int(ParseResult::Ok) << "UK" << "1:Helo |2:wrld 3:can't";
    QTest::newRow("windows-1252 bytes")
        << QByteArray("<submitText><wd id='1' val='na%EFve'/><wd id='2' val='%80'/></submitText>")
        << int(ParseResult::Ok) << "" << QString::fromUtf8("1:naïve 2:€");
    QTest::newRow("no words") << QByteArray("<submitText><sep val='%21'/></submitText>")
                              << int(ParseResult::Ok) << "" << "";
    QTest::newRow("not xml") << QByteArray("hello") << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("unclosed") << QByteArray("<submitText><wd id='1' val='a'/>")
                              << int(ParseResult::Malformed) << "" << "1:a";
    QTest::newRow("other root") << QByteArray("<x><wd id='1' val='a'/></x>")
                                << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("bad id") << QByteArray("<submitText><wd id='x' val='a'/></submitText>")
                            << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("dtd") << QByteArray("<!DOCTYPE s [<!ENTITY e 'zz'>]><submitText><wd id='1' val='&e;'/></submitText>")
                         << int(ParseResult::Malformed) << "" << "";
}

void TestSpellingServerParts::parses_request()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, language);
    QFETCH(QString, words);
    SpellingRequest request;
    QCOMPARE(int(parse_spelling_request(body, request)), result);
    if (result != int(ParseResult::Ok))
        return;
    QCOMPARE(request.language, language);
    QStringList got;
    for (const RequestWord &w : request.words)
        got << QStringLiteral("%1%2:%3").arg(w.after_separator ? "|" : "").arg(w.id).arg(w.text);
    QCOMPARE(got.join(' '), words);
}

void TestSpellingServerParts::refuses_too_many_elements()
{
    QByteArray body = "<submitText>";
    for (int i = 0; i <= kMaxRequestElements; ++i)
        body += "<sep val='%21'/>";
    body += "</submitText>";
    SpellingRequest request;
    QCOMPARE(parse_spelling_request(body, request), ParseResult::TooLarge);
}

void TestSpellingServerParts::reply_escapes_and_parses_back()
{
    QTemporaryDir dir;
    QFile descriptions(dir.filePath("d.txt"));
    QVERIFY(descriptions.open(QIODevice::WriteOnly));
    descriptions.write("Tom's A name <with> 'quotes' & more.\nx One.\nx Two.\nx Three.\nx Four.\n"
                       "nodescription\n");
    descriptions.close();
    Checker checker("/usr/share/hunspell");
    QCOMPARE(checker.load_descriptions(descriptions.fileName()), 4);
    QCOMPARE(checker.load_descriptions(dir.filePath("missing.txt")), -1);

    const QList<Finding> findings{{1, "m", {"Tom's", "X"}}};
    const QByteArray reply = spelling_reply(4, findings, checker);
    QVERIFY(!reply.contains('\n'));

    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml("Tomz", body), 0);
    xml.on_spelling_suggestions_reply(reply);
    const WordSuggestion w = xml.words().value(1);
    QCOMPARE(w.error_type, SpellErrorType::Misspelled);
    QCOMPARE(w.suggestions.size(), 2);
    QCOMPARE(w.suggestions[0].text, QString("Tom's"));
    QCOMPARE(w.suggestions[0].descriptions, QStringList{"A name <with> 'quotes' & more."});
    QCOMPARE(w.suggestions[1].descriptions, (QStringList{"One.", "Two.", "Three."}));

    QVERIFY(error_reply("Session ended: Moved Temporarily.").startsWith("<errors>"));
}

void TestSpellingServerParts::reply_gives_inflected_suggestions_meanings_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("meaning"); // its first

    QTest::newRow("plural") << "wrolds" << "worlds" << "Everything that exists anywhere.";
    QTest::newRow("past") << "beleived" << "believed" << "Accept as true; take to be true.";
    QTest::newRow("own entry") << "wrold" << "world" << "Everything that exists anywhere.";
    // Said as the description window says it.
    QTest::newRow("possessive") << "wrold's" << "world's" << "Belonging to world";
}

// The built word descriptions, as the service is started with them.
void TestSpellingServerParts::reply_gives_inflected_suggestions_meanings()
{
    QFETCH(QString, typed);
    QFETCH(QString, suggestion);
    QFETCH(QString, meaning);
    static const bool loaded = [this] {
        for (const char *file : {"words-descriptions1.txt", "words-descriptions2.txt"}) {
            if (checker_.load_descriptions(QStringLiteral(DATA_DIR "/db/") + QLatin1String(file)) <= 0)
                return false;
        }
        return true;
    }();
    QVERIFY(loaded);
    QList<Finding> findings;
    QCOMPARE(checker_.check("US", {{1, typed, false}}, findings), Checker::Result::Checked);
    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml(typed, body), 0);
    xml.on_spelling_suggestions_reply(spelling_reply(1, findings, checker_));
    QStringList offered;
    for (const SuggestionItem &s : xml.words().value(1).suggestions) {
        offered << s.text;
        if (s.text == suggestion) {
            QCOMPARE(s.descriptions.value(0), meaning);
            return;
        }
    }
    QFAIL(qPrintable(suggestion + " not among " + offered.join(',')));
}

void TestSpellingServerParts::checker_reports_misspelled_and_merged_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("findings"); // "id:code" of each finding
    QTest::addColumn<QString>("suggested"); // among the first finding's suggestions

    QTest::newRow("misspelled") << "US" << "I saw teh dog." << "3:m" << "the";
    QTest::newRow("one edit away first") << "US" << "Helo there." << "1:m" << "Hello";
    QTest::newRow("swapped letters") << "UK" << "It was becuase." << "3:m" << "because";
    QTest::newRow("merged") << "US" << "We went to gether." << "3:nm" << "together";
    QTest::newRow("both correct stay apart") << "US" << "I can not go." << "" << "";
    QTest::newRow("punctuation keeps apart") << "US" << "We went to, gether." << "4:m" << "";
    QTest::newRow("numbers skipped") << "US" << "Room 101 at 5pm" << "" << "";
    QTest::newRow("colour US") << "US" << "The colour." << "2:m" << "color";
    QTest::newRow("colour UK") << "UK" << "The colour." << "" << "";
    QTest::newRow("colour NZ") << "NZ" << "The colour." << "" << "";
    QTest::newRow("color UK") << "UK" << "The color." << "2:m" << "colour";
    QTest::newRow("contraction") << "US" << "I can't go." << "" << "";
}

void TestSpellingServerParts::checker_reports_misspelled_and_merged()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, findings);
    QFETCH(QString, suggested);
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml(text, elements), 0);
    SpellingRequest request;
    QCOMPARE(parse_spelling_request(spelling_request_envelope(elements, 1, language), request),
             ParseResult::Ok);
    QList<Finding> out;
    QCOMPARE(checker_.check(language, request.words, out), Checker::Result::Checked);
    QStringList got;
    for (const Finding &f : out) {
        QVERIFY(!f.suggestions.isEmpty());
        QVERIFY(f.suggestions.size() <= Checker::kMaxSuggestions);
        got << QStringLiteral("%1:%2").arg(f.id).arg(f.code);
    }
    QCOMPARE(got.join(' '), findings);
    if (!suggested.isEmpty())
        QVERIFY2(out.first().suggestions.contains(suggested),
                 qPrintable(out.first().suggestions.join(',')));
}

void TestSpellingServerParts::checker_refuses_too_many_errors_data()
{
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("found"); // -1: refused

    QTest::newRow("the most allowed") << Checker::kMaxFindings << Checker::kMaxFindings;
    QTest::newRow("one more") << Checker::kMaxFindings + 1 << -1;
}

void TestSpellingServerParts::checker_refuses_too_many_errors()
{
    QFETCH(int, errors);
    QFETCH(int, found);
    QList<RequestWord> words;
    for (int i = 1; i <= errors; ++i)
        words.append({i, QStringLiteral("qzxv"), true});
    QList<Finding> out;
    // Past its time budget: no suggestions are looked for.
    QCOMPARE(checker_.check("US", words, out, QDeadlineTimer(0)),
             found < 0 ? Checker::Result::TooManyErrors : Checker::Result::Checked);
    QCOMPARE(int(out.size()), std::max(found, 0));
}

void TestSpellingServerParts::checker_reports_words_without_suggestions_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("no suggestion") << "xqzt";
    QTest::newRow("repeated letters") << "Brrrrrrrr";
    QTest::newRow("40 letters") << QString(40, QLatin1Char('q'));
    QTest::newRow("long real-looking") << QStringLiteral("antidisestablishmentarianismsmsmsmsmsmsm");
}

void TestSpellingServerParts::checker_reports_words_without_suggestions()
{
    QFETCH(QString, word);
    QList<Finding> out;
    QCOMPARE(checker_.check("US", request_words("It is " + word + " now."), out),
             Checker::Result::Checked);
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].id, 3);
    QCOMPARE(out[0].code, QString("m"));
    if (word.size() > Checker::kMaxSuggestLength)
        QVERIFY(out[0].suggestions.isEmpty());

    const QByteArray reply = spelling_reply(1, out, checker_);
    QVERIFY2(reply.contains("<wd id='3' errType='m'>"), reply.constData());
}

void TestSpellingServerParts::checker_past_its_budget_reports_without_suggestions()
{
    Checker checker("/usr/share/hunspell");
    const QList<RequestWord> words = request_words("I saw teh dog wiht a hat.");
    QList<Finding> out;
    QCOMPARE(checker.check("US", words, out, QDeadlineTimer(0)), Checker::Result::Checked);
    QCOMPARE(out.size(), 2);
    for (const Finding &f : out)
        QVERIFY(f.suggestions.isEmpty());

    // With time, suggestions come, and are remembered for the next request
    // of that variant even past its budget.
    out.clear();
    QCOMPARE(checker.check("US", words, out), Checker::Result::Checked);
    QVERIFY(out.value(0).suggestions.contains("the"));
    out.clear();
    QCOMPARE(checker.check("US", words, out, QDeadlineTimer(0)), Checker::Result::Checked);
    QVERIFY(out.value(0).suggestions.contains("the"));
    QVERIFY(out.value(1).suggestions.contains("with"));
    out.clear();
    QCOMPARE(checker.check("UK", words, out, QDeadlineTimer(0)), Checker::Result::Checked);
    QVERIFY(out.value(0).suggestions.isEmpty());
}

void TestSpellingServerParts::checker_runs_requests_at_once()
{
    // Requests of one variant at once, each on its own handle: all answer,
    // each with what a request alone gets.
    Checker checker("/usr/share/hunspell", 4);
    const QList<RequestWord> words = request_words("We went to gether and saw teh wrld.");
    QList<Finding> alone;
    QCOMPARE(checker.check("UK", words, alone), Checker::Result::Checked);
    std::vector<std::thread> threads;
    std::vector<QList<Finding>> results(8);
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { checker.check("UK", words, results[i]); });
    for (std::thread &t : threads)
        t.join();
    for (const QList<Finding> &r : results) {
        QCOMPARE(r.size(), alone.size());
        for (int i = 0; i < r.size(); ++i)
            QCOMPARE(r[i].suggestions, alone[i].suggestions);
    }
}

void TestSpellingServerParts::throttle_counts_attempts_when_admitted()
{
    // Attempts sent at once are counted before any password is checked:
    // past the free ones, two wait their turns and the rest are refused.
    Throttle throttle;
    const qint64 now = 1000;
    const QList<Throttle::Verdict> verdicts =
        at_once(throttle, QVector<Attempt>(50, {"ann", "10.0.0.1"}).toList(), now);
    QList<qint64> waits;
    for (const Throttle::Verdict &v : verdicts)
        waits << (v.kind == Throttle::Verdict::Admitted ? v.wait_ms : -1);
    QCOMPARE(waits.count(0), Throttle::kFreePairFailures);
    QCOMPARE(waits.count(-1), 50 - Throttle::kFreePairFailures - 2);
    for (int i = Throttle::kFreePairFailures; i < Throttle::kFreePairFailures + 2; ++i)
        QVERIFY(waits[i] > 0 && waits[i] <= Throttle::kMaxWaitMs);
    // The same user from another address is not held up...
    QCOMPARE(try_once(throttle, "ann", "10.0.0.2", now), qint64(0));
    // ...and the pair's turns come again with time.
    QVERIFY(try_once(throttle, "ann", "10.0.0.1", now + Throttle::kMaxDelayMs * 4) >= 0);

    // A sign-in that succeeds is taken back: the pair starts afresh.
    Throttle fresh;
    for (int i = 0; i < Throttle::kFreePairFailures - 1; ++i)
        QCOMPARE(try_once(fresh, "ben", "10.0.0.1", now), qint64(0));
    QCOMPARE(try_once(fresh, "ben", "10.0.0.1", now, Throttle::Outcome::Succeeded), qint64(0));
    for (int i = 0; i < Throttle::kFreePairFailures; ++i)
        QCOMPARE(try_once(fresh, "ben", "10.0.0.1", now), qint64(0));
    QVERIFY(try_once(fresh, "ben", "10.0.0.1", now) > 0);
}

void TestSpellingServerParts::throttle_is_fair_to_honest_users_data()
{
    QTest::addColumn<int>("signed_in");   // times ann signs in from `from` first, each at once
    QTest::addColumn<int>("names");       // different user names failing from the address
    QTest::addColumn<QString>("guessing"); // that address, %1: the name's number
    QTest::addColumn<int>("addresses");   // addresses failing for "ann", once each
    QTest::addColumn<QString>("from");    // where ann then signs in from
    QTest::addColumn<QString>("outcome"); // "at once", "delayed" or "refused"

    QTest::newRow("failures for ann elsewhere") << 0 << 0 << "10.0.0.1" << 40 << "10.9.9.9" << "delayed";
    QTest::newRow("a few names mistyped behind one address")
        << 0 << Throttle::kGuessingNames - 1 << "10.0.0.1" << 0 << "10.0.0.1" << "at once";
    QTest::newRow("guessing address, ann elsewhere") << 0 << 30 << "10.0.0.1" << 0 << "10.9.9.9" << "at once";
    QTest::newRow("guessing address, ann there") << 0 << 30 << "10.0.0.1" << 0 << "10.0.0.1" << "refused";
    // Her own sign-ins are no failures (past kFreeSignIns from one address
    // they are spaced: see throttle_limits_repeated_sign_ins).
    QTest::newRow("ann signed in 29 times")
        << Throttle::kFreeSignIns - 1 << 0 << "10.0.0.1" << 0 << "10.0.0.1" << "at once";
    // Others' mistakes do not refuse a name that signed in from there.
    QTest::newRow("guessing address, ann known there") << 1 << 30 << "10.0.0.1" << 0 << "10.0.0.1" << "at once";
    QTest::newRow("guessing address, ann known elsewhere")
        << 1 << 30 << "10.0.0.1" << 0 << "10.9.9.9" << "at once";
    // One machine has a whole IPv6 /64.
    QTest::newRow("guessing IPv6 network, ann in it")
        << 0 << 30 << "2001:db8:1:2::%1" << 0 << "2001:db8:1:2:ffff::1" << "refused";
    QTest::newRow("guessing IPv6 network, ann next to it")
        << 0 << 30 << "2001:db8:1:2::%1" << 0 << "2001:db8:1:3::1" << "at once";
    QTest::newRow("guessing IPv4 in IPv6, ann there")
        << 0 << 30 << "::ffff:10.0.0.1" << 0 << "10.0.0.1" << "refused";
}

void TestSpellingServerParts::throttle_is_fair_to_honest_users()
{
    QFETCH(int, signed_in);
    QFETCH(int, names);
    QFETCH(QString, guessing);
    QFETCH(int, addresses);
    QFETCH(QString, from);
    QFETCH(QString, outcome);
    Throttle throttle;
    const qint64 now = 1000;
    for (int i = 0; i < signed_in; ++i)
        QCOMPARE(try_once(throttle, "ann", from, now, Throttle::Outcome::Succeeded), qint64(0));
    for (int i = 0; i < names; ++i)
        try_once(throttle, QStringLiteral("user%1").arg(i), QString(guessing).replace("%1", QString::number(i)), now);
    for (int i = 0; i < addresses; ++i)
        QVERIFY(try_once(throttle, "ann", QStringLiteral("10.1.0.%1").arg(i), now) >= 0);
    QCOMPARE(outcome_of(try_once(throttle, "ann", from, now, Throttle::Outcome::Succeeded)), outcome);
}

void TestSpellingServerParts::throttle_lets_a_class_in_data()
{
    QTest::addColumn<QStringList>("before"); // one after the other: "name" fails, "name+" signs in
    QTest::addColumn<bool>("right");         // whether the class has its passwords right
    QTest::addColumn<int>("checked");        // of 30 (or 40) sent at once, the rest refused

    QStringList typos, wrong_then_right;
    for (int i = 0; i < Throttle::kGuessingNames; ++i)
        typos << QStringLiteral("pupl%1").arg(i);
    for (int i = 0; i < Throttle::kGuessingNames - 1; ++i)
        wrong_then_right << QStringLiteral("pupil%1").arg(i);
    for (int i = 0; i < Throttle::kGuessingNames - 1; ++i)
        wrong_then_right << QStringLiteral("pupil%1+").arg(i);
    QTest::newRow("class at once") << QStringList() << true << 30;
    QTest::newRow("class after mistyped names") << QStringList(typos.mid(1)) << true << 30;
    // The names of those who then signed in are forgiven.
    QTest::newRow("class after wrong passwords and typos")
        << QStringList(wrong_then_right + typos.mid(1)) << true << 30;
    QTest::newRow("class after too many mistyped names") << typos << true << 0;
    // A class that signed in from the address before is not refused.
    QStringList class_in, many_typos;
    for (int i = 0; i < 30; ++i) {
        class_in << QStringLiteral("pupil%1+").arg(i);
        many_typos << QStringLiteral("pupl%1").arg(i);
    }
    QTest::newRow("known class after too many mistyped names") << QStringList(class_in + typos) << true << 30;
    QTest::newRow("known class after 30 mistyped names") << QStringList(class_in + many_typos) << true << 30;
    // A password sprayed over many names: the names that have failed are
    // counted as the checks end, a few at a time.
    QTest::newRow("one password over 40 names") << QStringList() << false
                                                << Throttle::kGuessingNames + Throttle::kChecksAtOnce - 1;
}

void TestSpellingServerParts::throttle_lets_a_class_in()
{
    QFETCH(QStringList, before);
    QFETCH(bool, right);
    QFETCH(int, checked);
    Throttle throttle;
    const qint64 now = 1000;
    for (const QString &name : before) {
        const bool signs_in = name.endsWith('+');
        try_once(throttle, signs_in ? name.chopped(1) : name, "10.0.0.1", now,
                 signs_in ? Throttle::Outcome::Succeeded : Throttle::Outcome::Failed);
    }
    QList<Attempt> attempts;
    for (int i = 0; i < (right ? 30 : 40); ++i)
        attempts.append({QStringLiteral("pupil%1").arg(i), "10.0.0.1"});
    const QList<Throttle::Verdict> verdicts = at_once(throttle, attempts, now, right);
    const int admitted = int(std::count_if(verdicts.begin(), verdicts.end(), [](const Throttle::Verdict &v) {
        return v.kind == Throttle::Verdict::Admitted;
    }));
    QCOMPARE(admitted, checked);
    // The class waits for nothing but its turns at being checked.
    for (const Throttle::Verdict &v : verdicts)
        QCOMPARE(v.wait_ms, qint64(0));
}

void TestSpellingServerParts::throttle_state_is_bounded_data()
{
    QTest::addColumn<int>("keys");       // the table's size
    QTest::addColumn<int>("old");        // addresses failing once each 16 minutes before
    QTest::addColumn<int>("fill");       // new attempts, each failing once, a second after
    // where from: "guessing" (the guessing address), "new" (a new address
    // each), "new guessing" (a new address for each kGuessingNames)
    QTest::addColumn<QString>("fill_from");
    QTest::addColumn<QString>("probe");  // then: "user@address", "last": the last new address
    // "refused", "delayed", "at once", or "refused next" (admitted, and the
    // address guessing after its failure)
    QTest::addColumn<QString>("outcome");

    // Before: 10.0.0.1 guessing, ann from 10.0.0.2 waiting for her turns,
    // nine names failed from 10.0.0.4.
    const int keys = Throttle::kMaxKeys;
    QTest::newRow("new names from a guessing address") << keys << 0 << 5000 << "guessing" << "x@10.0.0.1"
                                                       << "refused";
    QTest::newRow("full table, a refusal running") << keys << 0 << 5000 << "new" << "x@10.0.0.1" << "refused";
    QTest::newRow("full table, a delay running") << keys << 0 << 5000 << "new" << "ann@10.0.0.2" << "delayed";
    QTest::newRow("full table, expired state first") << keys << 3000 << 2000 << "new" << "x@10.0.0.4"
                                                     << "refused next";
    QTest::newRow("full table, a new address") << keys << 0 << 5000 << "new" << "bob@10.0.0.3" << "at once";
    // 400 guessing addresses in a table of 300: the oldest refusals give
    // way, not every newcomer.
    QTest::newRow("full of refusals, a new address") << 300 << 0 << 4000 << "new guessing" << "bob@10.0.0.3"
                                                     << "at once";
    QTest::newRow("full of refusals, the latest kept") << 300 << 0 << 4000 << "new guessing" << "x@last"
                                                       << "refused";
    QTest::newRow("full of refusals, a delay running") << 300 << 0 << 4000 << "new guessing"
                                                       << "ann@10.0.0.2" << "delayed";
}

void TestSpellingServerParts::throttle_state_is_bounded()
{
    QFETCH(int, keys);
    QFETCH(int, old);
    QFETCH(int, fill);
    QFETCH(QString, fill_from);
    QFETCH(QString, probe);
    QFETCH(QString, outcome);
    Throttle throttle(keys);
    const auto address = [](int i) { return QStringLiteral("10.%1.%2.%3").arg(1 + i / 65536).arg(i / 256 % 256).arg(i % 256); };
    for (int i = 0; i < old; ++i)
        try_once(throttle, QStringLiteral("old%1").arg(i), address(i), 1000);
    const qint64 now = 1000 + Throttle::kForgetMs + 60 * 1000;
    for (int i = 0; i < Throttle::kGuessingNames; ++i)
        try_once(throttle, QStringLiteral("guess%1").arg(i), "10.0.0.1", now);
    for (int i = 0; i < Throttle::kFreePairFailures + 1; ++i)
        try_once(throttle, "ann", "10.0.0.2", now);
    for (int i = 0; i < Throttle::kGuessingNames - 1; ++i)
        try_once(throttle, QStringLiteral("typo%1").arg(i), "10.0.0.4", now);
    const int before = ThrottleProbe::keys(throttle);
    QString last;
    for (int i = 0; i < fill; ++i) {
        last = fill_from == "guessing" ? QStringLiteral("10.0.0.1")
            : fill_from == "new"       ? address(old + i)
                                       : address(old + i / Throttle::kGuessingNames);
        try_once(throttle, QStringLiteral("new%1").arg(i), last, now + 1000);
    }
    QVERIFY(ThrottleProbe::keys(throttle) <= keys);
    if (fill_from == "guessing")
        QCOMPARE(ThrottleProbe::keys(throttle), before);
    const QString from = probe.section('@', 1) == "last" ? last : probe.section('@', 1);
    const qint64 wait = try_once(throttle, probe.section('@', 0, 0), from, now + 1000);
    if (outcome == "refused next") {
        QVERIFY(wait >= 0);
        QCOMPARE(try_once(throttle, "y", from, now + 1000), qint64(-1));
    } else {
        QCOMPARE(outcome_of(wait), outcome);
    }
}

void TestSpellingServerParts::throttle_keeps_accounts_through_a_flood_data()
{
    QTest::addColumn<QString>("before");  // "user delayed", "pair delayed" or "class known"
    QTest::addColumn<QString>("probe");   // user@address, tried twice after the flood
    QTest::addColumn<QString>("outcome"); // of the second try

    QTest::newRow("a user's delay") << "user delayed" << "ann@10.9.9.9" << "delayed";
    QTest::newRow("a pair's turns") << "pair delayed" << "ann@10.0.0.2" << "refused";
    QTest::newRow("a class known at its address") << "class known" << "pupil0@10.0.0.1" << "at once";
}

void TestSpellingServerParts::throttle_keeps_accounts_through_a_flood()
{
    QFETCH(QString, before);
    QFETCH(QString, probe);
    QFETCH(QString, outcome);
    // ann and the pupils have accounts; a table of 300 keys.
    Throttle throttle(300, [](const QString &user) { return user == "ann" || user.startsWith("pupil"); });
    const qint64 now = 1000;
    if (before == "user delayed") {
        for (int i = 0; i < Throttle::kFreeUserFailures + 5; ++i)
            try_once(throttle, "ann", QStringLiteral("10.1.0.%1").arg(i), now);
    } else if (before == "pair delayed") {
        for (int i = 0; i < Throttle::kFreePairFailures + 2; ++i)
            try_once(throttle, "ann", "10.0.0.2", now);
    } else {
        for (int i = 0; i < 30; ++i)
            try_once(throttle, QStringLiteral("pupil%1").arg(i), "10.0.0.1", now, Throttle::Outcome::Succeeded);
    }
    // A minute later (the pair's turn has come), 600 addresses fail with 9
    // new names each.
    const qint64 later = now + 61 * 1000;
    for (int a = 0; a < 600; ++a) {
        for (int n = 0; n < Throttle::kGuessingNames - 1; ++n)
            try_once(throttle, QStringLiteral("flood%1").arg(n), QStringLiteral("10.2.%1.%2").arg(a / 256).arg(a % 256),
                     later);
    }
    if (before == "class known") {
        for (int i = 0; i < Throttle::kGuessingNames; ++i)
            try_once(throttle, QStringLiteral("pupl%1").arg(i), "10.0.0.1", later);
    }
    QVERIFY(ThrottleProbe::keys(throttle) <= 300);
    const QString user = probe.section('@', 0, 0);
    const QString from = probe.section('@', 1);
    QVERIFY(try_once(throttle, user, from, later) >= 0);
    QCOMPARE(outcome_of(try_once(throttle, user, from, later)), outcome);
}

void TestSpellingServerParts::throttle_retry_after_is_true_data()
{
    QTest::addColumn<QString>("refused");     // "address" (guessing) or "pair" (turns far off)
    QTest::addColumn<QList<qint64>>("tries"); // ms after the refusal began
    QTest::addColumn<QList<qint64>>("retry"); // Retry-After of each, 0: admitted

    const qint64 minute = 60 * 1000;
    QTest::newRow("guessing address at once") << "address" << QList<qint64>{0} << QList<qint64>{15 * minute};
    // Retrying does not restart the refusal.
    QTest::newRow("guessing address every 5 minutes")
        << "address" << QList<qint64>{5 * minute, 10 * minute, 15 * minute}
        << QList<qint64>{10 * minute, 5 * minute, 0};
    QTest::newRow("guessing address, busy retries")
        << "address" << QList<qint64>{1000, 1001, 1002, 14 * minute}
        << QList<qint64>{15 * minute - 1000, 15 * minute - 1001, 15 * minute - 1002, minute};
    // The turn is 7 s away, an attempt may wait 5 s for it.
    QTest::newRow("pair's turn far off") << "pair" << QList<qint64>{0, 500, 1000, 2000}
                                         << QList<qint64>{2000, 1500, 1000, 0};
}

void TestSpellingServerParts::throttle_retry_after_is_true()
{
    QFETCH(QString, refused);
    QFETCH(QList<qint64>, tries);
    QFETCH(QList<qint64>, retry);
    Throttle throttle;
    const qint64 start = 1000;
    if (refused == "address") {
        for (int i = 0; i < Throttle::kGuessingNames; ++i)
            try_once(throttle, QStringLiteral("guess%1").arg(i), "10.0.0.1", start);
    } else {
        for (int i = 0; i < Throttle::kFreePairFailures + 2; ++i)
            try_once(throttle, "ann", "10.0.0.1", start);
    }
    for (int i = 0; i < tries.size(); ++i) {
        const Throttle::Verdict v = ThrottleProbe::admit(throttle, "ann", "10.0.0.1", start + tries[i]);
        QCOMPARE(v.kind == Throttle::Verdict::Admitted ? qint64(0) : v.retry_after_ms, retry[i]);
        if (v.kind == Throttle::Verdict::Admitted)
            throttle.end("ann", "10.0.0.1", Throttle::Outcome::Succeeded, start + tries[i]);
    }
}

void TestSpellingServerParts::throttle_device_keeps_its_owner_in_data()
{
    QTest::addColumn<int>("guesses");     // wrong passwords for pupil0 after its sign-in
    // "school" (pupil0's), "everywhere" (one address each), "café" (other
    // names there, pupil0 then signs in there), "busy school" (the guesses
    // being checked as pupil0 signs in)
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("stolen");     // the guesses carry pupil0's device token
    QTest::addColumn<int>("newer");       // pupil0's devices signed in after its own
    QTest::addColumn<int>("days");        // after the sign-in, the guesses and the probe
    QTest::addColumn<QString>("token");   // pupil0 at school sends: "own", "none", "ben's", "made up"
    QTest::addColumn<QString>("outcome");

    QTest::newRow("8 guesses, own device") << 8 << "school" << false << 0 << 0 << "own" << "at once";
    QTest::newRow("80 guesses, own device") << 80 << "school" << false << 0 << 0 << "own" << "at once";
    QTest::newRow("80 guesses from everywhere, own device")
        << 80 << "everywhere" << false << 0 << 0 << "own" << "at once";
    QTest::newRow("guessing café, own device") << 12 << "café" << false << 0 << 0 << "own" << "at once";
    QTest::newRow("busy school, own device") << 4 << "busy school" << false << 0 << 0 << "own" << "at once";
    // Without its token, limited as ever.
    QTest::newRow("guessing café, no token") << 12 << "café" << false << 0 << 0 << "none" << "refused";
    QTest::newRow("busy school, no token") << 4 << "busy school" << false << 0 << 0 << "none" << "refused";
    QTest::newRow("8 guesses, no token") << 8 << "school" << false << 0 << 0 << "none" << "refused";
    // At the school it signed in from, others' guesses elsewhere delay it
    // no more than its token would.
    QTest::newRow("80 guesses from everywhere, no token")
        << 80 << "everywhere" << false << 0 << 0 << "none" << "at once";
    QTest::newRow("8 guesses, another account's token") << 8 << "school" << false << 0 << 0 << "ben's" << "refused";
    QTest::newRow("8 guesses, a made-up token") << 8 << "school" << false << 0 << 0 << "made up" << "refused";
    // A stolen token's guesses are bounded as a pair's.
    QTest::newRow("4 guesses with the token") << 4 << "school" << true << 0 << 0 << "own" << "at once";
    // Past its limit the token counts for nothing: the owner is judged as
    // at the school without it, where the token's guesses did not count.
    QTest::newRow("8 guesses with the token") << 8 << "school" << true << 0 << 0 << "own" << "at once";
    // ...and past it, its holder is limited as anyone at its address.
    QTest::newRow("20 guesses with the token at a café, then from there")
        << 20 << "café with the token" << true << 0 << 0 << "own" << "refused";
    QTest::newRow("8 guesses with the token, none sent") << 8 << "school" << true << 0 << 0 << "none" << "at once";
    // Kept for a while, and a few per account.
    QTest::newRow("a month later") << 8 << "school" << false << 0 << 29 << "own" << "at once";
    QTest::newRow("past its time") << 8 << "school" << false << 0 << 31 << "own" << "refused";
    QTest::newRow("15 newer devices") << 8 << "school" << false << Throttle::kDevicesPerAccount - 1 << 0 << "own"
                                      << "at once";
    QTest::newRow("16 newer devices") << 8 << "school" << false << Throttle::kDevicesPerAccount << 0 << "own"
                                      << "refused";
}

void TestSpellingServerParts::throttle_device_keeps_its_owner_in()
{
    QFETCH(int, guesses);
    QFETCH(QString, from);
    QFETCH(bool, stolen);
    QFETCH(int, newer);
    QFETCH(int, days);
    QFETCH(QString, token);
    QFETCH(QString, outcome);
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return user == "pupil0" || user == "ben"; });
    const QString school = "10.0.0.1";
    qint64 now = 1000;
    QCOMPARE(try_once(throttle, "pupil0", school, now, Throttle::Outcome::Succeeded), qint64(0));
    const QString own = throttle.issue_device("pupil0", QString(), now);
    QCOMPARE(own.size(), 64);
    // A valid token is given back as it is.
    QCOMPARE(throttle.issue_device("pupil0", own, now), own);
    for (int i = 0; i < newer; ++i)
        QVERIFY(throttle.issue_device("pupil0", QString(), now + 1 + i) != own);
    QCOMPARE(try_once(throttle, "ben", "10.0.0.2", now, Throttle::Outcome::Succeeded), qint64(0));
    const QString sent = token == "own"   ? own
                       : token == "ben's" ? throttle.issue_device("ben", QString(), now)
                       : token == "none"  ? QString()
                                          : QString(64, 'a');
    now += days * 24 * 3600 * 1000LL;
    const QString probe = from.startsWith("café") ? QStringLiteral("10.0.0.9") : school;
    for (int i = 0; i < guesses; ++i) {
        const QString where = from == "everywhere" ? QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256) : probe;
        const QString user = from == "café" ? QStringLiteral("name%1").arg(i) : QStringLiteral("pupil0");
        const Throttle::Verdict v = ThrottleProbe::admit(throttle, user, where, now, stolen ? own : QString());
        if (v.kind == Throttle::Verdict::Admitted && from != "busy school")
            throttle.end(user, where, Throttle::Outcome::Failed, now, v.device ? own : QString());
    }
    const Throttle::Verdict v = ThrottleProbe::admit(throttle, "pupil0", probe, now, sent);
    QCOMPARE(outcome_of(v.kind == Throttle::Verdict::Admitted ? v.wait_ms : -1), outcome);
    // A token guessed with past its limit (8 guesses) counts for nothing.
    QCOMPARE(v.device, token == "own" && days < 30 && newer < Throttle::kDevicesPerAccount && !(stolen && guesses >= 8));
}

void TestSpellingServerParts::throttle_revokes_devices_of_an_old_password()
{
    // A token issued under a password replaced since (or before the account
    // was locked) is revoked; one issued under the new password stays.
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return user == "ann"; });
    QCOMPARE(try_once(throttle, "ann", "10.0.0.1", 1000, Throttle::Outcome::Succeeded), qint64(0));
    const QString old_token = throttle.issue_device("ann", QString(), 1000, "old salt");
    const QString new_token = throttle.issue_device("ann", QString(), 1001, "new salt");
    QCOMPARE(throttle.device_stamp("ann", old_token), QByteArray("old salt"));
    QCOMPARE(throttle.device_stamp("bob", old_token), QByteArray());
    throttle.revoke_devices("ann", "old salt");
    QCOMPARE(throttle.device_stamp("ann", old_token), QByteArray());
    QVERIFY(!ThrottleProbe::admit(throttle, "ann", "10.0.0.9", 2000, old_token).device);
    QCOMPARE(throttle.device_stamp("ann", new_token), QByteArray("new salt"));
    QVERIFY(ThrottleProbe::admit(throttle, "ann", "10.0.0.9", 2000, new_token).device);
}

void TestSpellingServerParts::throttle_forgets_quiet_pairs()
{
    // An account's failures from many addresses go once they are quiet.
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return user == "ann"; });
    for (int i = 0; i < 200; ++i)
        try_once(throttle, "ann", QStringLiteral("10.1.0.%1").arg(i), 1000);
    QCOMPARE(ThrottleProbe::remembered_pairs(throttle, "ann"), 200);
    try_once(throttle, "ann", "10.2.0.1", 1000 + Throttle::kForgetMs - 1);
    QCOMPARE(ThrottleProbe::remembered_pairs(throttle, "ann"), 201);
    try_once(throttle, "ann", "10.2.0.2", 1000 + Throttle::kForgetMs + 1);
    QCOMPARE(ThrottleProbe::remembered_pairs(throttle, "ann"), 2);
}

void TestSpellingServerParts::chunk_size_lines_data()
{
    // A chunk's size line as our reader takes it, whatever the library
    // behind it would make of it.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    QTest::newRow("digits") << QByteArray("1f\r\n") << true;
    QTest::newRow("digits and an extension") << QByteArray("1f;x=y\r\n") << true;
    QTest::newRow("an empty line") << QByteArray("\r\n") << false;
    QTest::newRow("an extension alone") << QByteArray(";x=y\r\n") << false;
    QTest::newRow("a space alone") << QByteArray(" \r\n") << false;
    // Control characters in an extension: some read a bare CR as a line end.
    QTest::newRow("a bare CR in an extension") << QByteArray("1f;x=\ry\r\n") << false;
    QTest::newRow("a NUL in an extension") << QByteArray("1f;x=\0y\r\n", 10) << false;
    QTest::newRow("a tab in an extension") << QByteArray("1f;x=\ty\r\n") << true;
}

void TestSpellingServerParts::request_head_lines_data()
{
    // A head's lines as our reader takes them: the library would skip a line
    // ended by LF alone, and wait for another blank line.
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("refusal"); // 0: the head is whole and taken
    const QByteArray start = "POST /orvane/cgi/login HTTP/1.1\r\n";
    QTest::newRow("lines ended by CRLF") << QByteArrayList{start, "Content-Length: 5\r\n", "\r\n"} << 0;
    QTest::newRow("request line ended by LF") << QByteArrayList{"GET / HTTP/1.1\n"} << 400;
    QTest::newRow("length line ended by LF") << QByteArrayList{start, "Content-Length: 5\n"} << 400;
    QTest::newRow("header line ended by LF") << QByteArrayList{start, "Host: x\n"} << 400;
    QTest::newRow("blank line ended by LF") << QByteArrayList{start, "Host: x\r\n", "\n"} << 400;
}

void TestSpellingServerParts::request_head_lines()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(int, refusal);
    RequestHead head;
    RequestHead::Verdict verdict = RequestHead::Verdict::Pass;
    for (const QByteArray &line : lines)
        verdict = head.take(line.toStdString());
    QCOMPARE(head.refusal(), refusal);
    QCOMPARE(verdict, refusal == 0 ? RequestHead::Verdict::Last : RequestHead::Verdict::Refuse);
}

void TestSpellingServerParts::chunk_size_lines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    ChunkedBody body;
    QVERIFY(body.wants_line());
    std::string text = line.toStdString();
    QCOMPARE(body.take(text) != ChunkedBody::Verdict::Refuse, taken);
    QCOMPARE(body.data_left() > 0, taken);
}

void TestSpellingServerParts::server_stops_right_after_its_start()
{
    // Stopped the moment start() returns, with both ports, before its
    // listeners can have entered their loops: the library's stop() alone is
    // lost then, and the stop waited for ever for a listener in accept().
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2",
                              "-subj", "/CN=localhost"});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    QVERIFY(append_bytes(dir.filePath("accounts"), "# none\n"));
    ServerOptions options;
    options.accounts = dir.filePath("accounts");
    options.cert = dir.filePath("cert.pem");
    options.key = dir.filePath("key.pem");
    options.port = 0;
    options.http_port = 0;
    options.spelling_at_once = 1;
    for (int round = 0; round < 20; ++round) {
        SpellingServer server(options);
        QString message;
        QCOMPARE(server.start(message), 0);
        // A stop that never ends fails the test at once, not at its time-out.
        std::atomic<bool> stopped{false};
        std::thread watchdog([&stopped] {
            for (int i = 0; i < 1000 && !stopped; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!stopped) {
                std::fputs("a stop right after the start did not end within 10 s\n", stderr);
                std::abort();
            }
        });
        server.stop();
        stopped = true;
        watchdog.join();
    }
}

void TestSpellingServerParts::connections_counted_by_network_data()
{
    QTest::addColumn<QString>("held");    // address of the 3 connections held, %1: 1 to 3
    QTest::addColumn<QString>("next");    // then one more from
    QTest::addColumn<bool>("admitted");

    QTest::newRow("one address") << "10.0.0.1" << "10.0.0.1" << false;
    QTest::newRow("another address") << "10.0.0.1" << "10.0.0.2" << true;
    // One machine has a whole IPv6 /64.
    QTest::newRow("one IPv6 /64") << "2001:db8:1:2::%1" << "2001:db8:1:2:ffff::9" << false;
    QTest::newRow("the next IPv6 /64") << "2001:db8:1:2::%1" << "2001:db8:1:3::1" << true;
    QTest::newRow("a trusted proxy") << "10.9.9.9" << "10.9.9.9" << true;
}

void TestSpellingServerParts::connections_counted_by_network()
{
    QFETCH(QString, held);
    QFETCH(QString, next);
    QFETCH(bool, admitted);
    ConnectionLimits limits;
    limits.per_address = 3;
    limits.unlimited = {"10.9.9.9"};
    Connections connections(limits);
    for (int i = 1; i <= 3; ++i)
        QVERIFY(connections.admit(QString(held).replace("%1", QString::number(i))));
    QCOMPARE(connections.admit(next), admitted);
    // One that closes makes room.
    connections.release(QString(held).replace("%1", "2"));
    QVERIFY(connections.admit(next));
}

namespace {


} // namespace

void TestSpellingServerParts::refusal_log_sums_data()
{
    QTest::addColumn<int>("flood");          // addresses failing...
    QTest::addColumn<int>("per_address");    // ...this many times each
    QTest::addColumn<QString>("name");       // ...with this name ("%1": the address, "%2": the failure / 2)
    QTest::addColumn<int>("decoys");         // then free failures naming pupil1-pupil11, a fresh address each
    QTest::addColumn<QString>("then");       // then an address ("%1": the guess) guessing pupil0's password 8 times
    QTest::addColumn<bool>("spread");        // those 8 spread through the flood's second half
    // then once for each of 24 other pupils (accounts, named so: "%1" the
    // pupil's number; none when empty) and 30 made-up names
    QTest::addColumn<QString>("crowd");
    QTest::addColumn<QStringList>("lines");  // in the log once the periods are over, each once
    QTest::addColumn<QString>("absent");     // matches no line
    // The most the minute's log may take, its lines in full (written by
    // the sign-in) with their time included.
    QTest::addColumn<int>("bytes");

    const QString flood_names = QStringLiteral("flood%1-%2");
    const QString spaces(200, QChar(0x200b)); // zero-width, each escaped to six bytes
    QTest::newRow("one address") << 0 << 0 << flood_names << 0 << "10.9.9.9" << false << QString()
                                 << QStringList{"refused 3 more sign-ins from 10.9.9.9",
                                                "passwords guessed: \"pupil0\" x3"} << "" << 1000;
    // An address trying more accounts than a sum keeps names of: made-up
    // names push none of them out.
    QTest::newRow("a class's names and made-up ones")
        << 0 << 0 << flood_names << 0 << "10.9.9.9" << false << "pupil%1"
        << QStringList{"refused 57 more sign-ins from 10.9.9.9", "passwords guessed: \"pupil0\" x3, \"pupil"}
        << "guessed: [^;]*junk" << 3000;
    // Past the addresses counted one by one, the names tried most still
    // show.
    QTest::newRow("after a flood") << 2 * RefusalLog::kMaxAddresses << 12 << flood_names << 0 << "10.9.9.9"
                                   << false << QString()
                                   << QStringList{"refused 12008 more sign-ins from other addresses",
                                                  "passwords guessed: \"pupil0\" x8"} << "" << 1000 * 1000;
    QTest::newRow("all through a flood") << 2 * RefusalLog::kMaxAddresses << 12 << flood_names << 0 << "10.9.9.9"
                                         << true << QString()
                                         << QStringList{"refused 12008 more sign-ins from other addresses",
                                                        "passwords guessed: \"pupil0\" x8"} << "" << 1000 * 1000;
    // Names that grow as they are escaped are cut by what they take of a
    // line, a sum by its own size.
    QTest::newRow("escaped names") << 1 << 12 << spaces + "%1-%2" << 0 << "10.9.9.9" << false << QString()
                                   << QStringList{"users most tried: \"\\u200b\\u200b", "passwords guessed: \"pupil0\" x3"}
                                   << "" << 3000;
    // Both lists of long names (apart within what a line shows of them:
    // names alike as far as they are shown are counted as one): the sum is
    // cut where its line is full.
    const QString some_spaces(9, QChar(0x200b));
    QTest::newRow("escaped names guessed and tried")
        << 1 << 12 << some_spaces + "%1-%2" << 0 << "10.1.0.0" << false << some_spaces + "%1"
        << QStringList{"refused 69 more sign-ins from 10.1.0.0", "passwords guessed: \"pupil0\" x4, \"\\u200b",
                       "users most tried: \"\\u200b", " x2 ..."}
        << "" << 3000;
    // Free sign-ins from 1,000 addresses, 15 each a minute: the log (its
    // file of 10 MB before the current one, at the least) still holds a
    // guess at an account 15 minutes later.
    QTest::newRow("a free flood of escaped names")
        << RefusalLog::kMaxAddresses << 15 << spaces << 0 << "10.9.9.9" << false << QString()
        << QStringList{"refused 8 more sign-ins from other addresses", "passwords guessed: \"pupil0\" x8"} << ""
        << int(LogFile::kDefaultMaxBytes / 15);
    // Guesses at an account from fresh addresses among more free decoys
    // naming other accounts than a sum names.
    QTest::newRow("guesses among free decoys")
        << 0 << 0 << flood_names << 1100 << "10.9.9.%1" << false << QString()
        << QStringList{"refused 108 more sign-ins from other addresses", "passwords guessed: \"pupil0\" x8;"}
        << "" << 1000 * 1000;
}

void TestSpellingServerParts::refusal_log_sums()
{
    QFETCH(int, flood);
    QFETCH(int, per_address);
    QFETCH(QString, name);
    QFETCH(int, decoys);
    QFETCH(QString, then);
    QFETCH(bool, spread);
    QFETCH(QString, crowd);
    QFETCH(QStringList, lines);
    QFETCH(QString, absent);
    QFETCH(int, bytes);
    CapturedLog captured;
    CapturedLog::lines().clear();
    const qint64 start = monotonic_ms();
    {
        RefusalLog log(5, "sign-ins");
        // Each line in full as a refused sign-in writes it, its time first.
        qint64 logged_bytes = 0;
        const auto sign_in = [&](const QString &address, const QString &user, bool guess) {
            if (log.first(address, 200, start, user, guess))
                logged_bytes += QByteArray("2026-12-15T00:00:00.000+00:00 ").size()
                    + QStringLiteral("SignIns::sign_in - sign-in refused: user %1 from %2")
                          .arg(log_name(user, 64), log_text(address))
                          .toUtf8()
                          .size()
                    + 1;
        };
        int guessed = 0;
        const auto guess = [&] {
            sign_in(QString(then).replace("%1", QString::number(guessed)), "pupil0", true);
            ++guessed;
        };
        for (int a = 0; a < flood; ++a) {
            for (int n = 0; n < per_address; ++n)
                sign_in(QStringLiteral("10.1.%1.%2").arg(a / 256).arg(a % 256),
                        QString(name).replace("%1", QString::number(a)).replace("%2", QString::number(n / 2)),
                        false);
            if (spread && a >= flood / 2 && a % (flood / 16) == 0 && guessed < 8)
                guess();
        }
        for (int d = 0; d < decoys; ++d)
            sign_in(QStringLiteral("10.2.%1.%2").arg(d / 256).arg(d % 256),
                    QStringLiteral("pupil%1").arg(1 + d % 11), false);
        while (guessed < 8)
            guess();
        for (int i = 1; !crowd.isEmpty() && i <= 24; ++i)
            sign_in(then, QString(crowd).replace("%1", QString::number(i)), true);
        for (int i = 0; !crowd.isEmpty() && i < 30; ++i)
            sign_in(then, QStringLiteral("junk%1").arg(i), false);
        log.log_sums(start + RefusalLog::kPeriodMs, false);
        const QStringList logged = CapturedLog::lines();
        for (const QString &line : logged) {
            QVERIFY2(line.toUtf8().size() <= 1024, qPrintable(line));
            logged_bytes += QByteArray("2026-12-15T00:00:00.000+00:00 ").size() + line.toUtf8().size() + 1;
        }
        QVERIFY2(logged_bytes <= bytes, qPrintable(QString::number(logged_bytes)));
        for (const QString &line : lines)
            QVERIFY2(logged.filter(line).size() == 1, qPrintable(logged.filter("refused").join('\n').right(3000)));
        QVERIFY(absent.isEmpty() || logged.filter(QRegularExpression(absent)).isEmpty());
        // A period summed is over: nothing is logged again, and a new
        // address starts with a line in full.
        log.log_sums(start + RefusalLog::kPeriodMs + 1000, false);
        QCOMPARE(CapturedLog::lines().size(), logged.size());
        QVERIFY(log.first("10.8.8.8", 200, start + RefusalLog::kPeriodMs + 1000, "ann"));
        CapturedLog::lines().clear();
    }
    // What is left is logged as the log goes: nothing but the new address's.
    QCOMPARE(CapturedLog::lines().filter("refused").size(), 0);
}

void TestSpellingServerParts::refusal_log_keeps_names_cut()
{
    // Free failures from 1,000 addresses, 21 a minute each, with names of
    // 4,000 bytes: the minute's sums keep each name as its line shows it
    // (cut), not whole.
    CapturedLog captured;
    CapturedLog::lines().clear();
    const qint64 start = monotonic_ms();
    const QString long_name(4000, 'n');
    size_t growth = 0;
    {
        RefusalLog log(5, "sign-ins");
        const size_t before = heap_bytes();
        for (int a = 0; a < RefusalLog::kMaxAddresses; ++a) {
            for (int n = 0; n < 21; ++n)
                log.first(QStringLiteral("10.1.%1.%2").arg(a / 256).arg(a % 256), 200, start,
                          long_name + QString::number(n), false);
        }
        const size_t after = heap_bytes();
        growth = after > before ? after - before : 0;
        log.log_sums(start + RefusalLog::kPeriodMs, false);
    }
    // Whole, they took 160 MB.
    QVERIFY2(growth < 24 * 1024 * 1024, qPrintable(QString::number(growth)));
    const QStringList sums = CapturedLog::lines().filter("refused 20 more sign-ins from 10.1.0.7 ");
    QCOMPARE(sums.size(), 1);
    QVERIFY2(sums.first().contains("users most tried: \"" + QString(RefusalLog::kNameBytes, 'n') + "\"... x"),
             qPrintable(sums.first()));
}

void TestSpellingServerParts::refusal_log_drops_names_alike_by_name()
{
    // Each address tries as many names as a sum keeps, each once, then one
    // more that comes first by name: of the names counted alike, the first
    // by name goes (whatever the order of a hash), so the sum lists the new
    // one and the others from the second on.
    CapturedLog captured;
    CapturedLog::lines().clear();
    const qint64 start = monotonic_ms();
    {
        RefusalLog log(1, "sign-ins");
        for (int a = 0; a < 6; ++a) {
            const QString address = QStringLiteral("10.7.0.%1").arg(a);
            QVERIFY(log.first(address, 200, start, "first"));
            for (int n = 0; n < RefusalLog::kNamesKept; ++n)
                QVERIFY(!log.first(address, 200, start, QStringLiteral("b%1-%2").arg(a).arg(n, 2, 10, QChar('0'))));
            QVERIFY(!log.first(address, 200, start, QStringLiteral("a%1").arg(a)));
        }
        log.log_sums(start + RefusalLog::kPeriodMs, false);
    }
    for (int a = 0; a < 6; ++a) {
        const QStringList sums = CapturedLog::lines().filter(QStringLiteral("from 10.7.0.%1 ").arg(a));
        QCOMPARE(sums.size(), 1);
        QVERIFY2(sums.first().contains(QStringLiteral("users most tried: \"a%1\" x1, \"b%1-01\" x1").arg(a)),
                 qPrintable(sums.first()));
    }
}

void TestSpellingServerParts::sign_in_refusals_told_apart()
{
    // Every refusal is a 429 with a reason of its own in the log; only an
    // address or a name that failed is told of failed sign-ins (a class that
    // waited never is).
    const SignInPolicy::Refusal all[] = {
        SignInPolicy::Refusal::Guessing,        SignInPolicy::Refusal::NameFailures,
        SignInPolicy::Refusal::SignInsRepeated, SignInPolicy::Refusal::AddressLineFull,
        SignInPolicy::Refusal::AddressChecks,   SignInPolicy::Refusal::DelayPastAnswer,
        SignInPolicy::Refusal::TurnsFull,       SignInPolicy::Refusal::TableFull};
    QSet<QString> reasons;
    for (const SignInPolicy::Refusal refusal : all) {
        const SignInPolicy::RefusalText text = SignInPolicy::text(refusal);
        QCOMPARE(text.status, 429);
        reasons.insert(QLatin1String(text.log));
        const bool failed = refusal == SignInPolicy::Refusal::Guessing
                            || refusal == SignInPolicy::Refusal::NameFailures;
        QCOMPARE(QByteArray(text.body).contains("failed"), failed);
    }
    QCOMPARE(reasons.size(), int(std::size(all)));
}

void TestSpellingServerParts::throttle_tells_likely_guesses_data()
{
    // One after the other, a millisecond apart: "name@address+" signs in,
    // "name@address-" fails, "name@address~" is told to come back in 3 s;
    // "name@address+N" signs in N times, "name@address#N" N times with
    // ann's device token.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<qint64>("quiet_ms"); // then, this long after, ann from 10.0.0.1
    QTest::addColumn<bool>("device"); // ...on a device she signed in on
    // "known here", "clean" or "failed", with ", account" or ", account
    // elsewhere" when it takes its account's share of the turns; or "refused"
    QTest::addColumn<QString>("likely");

    QStringList guesses, elsewhere;
    for (int i = 0; i < Throttle::kGuessingNames; ++i)
        guesses << QStringLiteral("guess%1@10.0.0.1-").arg(i);
    for (int i = 0; i < Throttle::kKnownAddresses; ++i)
        elsewhere << QStringLiteral("ann@10.1.0.%1+").arg(i);
    const QString loop = QStringLiteral("ann@10.0.0.1+%1").arg(SignInPolicy::kLoopSignIns);
    QTest::newRow("nothing before") << QStringList() << qint64(0) << false << "clean";
    QTest::newRow("ann signed in there")
        << QStringList{"ann@10.0.0.1+"} << qint64(0) << false << "known here";
    QTest::newRow("ann signed in elsewhere")
        << QStringList{"ann@10.0.0.2+"} << qint64(0) << false << "clean";
    QTest::newRow("a device ann signed in on")
        << QStringList{"bob@10.0.0.1-"} << qint64(0) << true << "known here";
    // One failure at an address costs the failing name its rank there, not
    // the other accounts signing in at it; a made-up name ranks with it.
    QTest::newRow("a name failed there")
        << QStringList{"bob@10.0.0.1-"} << qint64(0) << false << "clean";
    QTest::newRow("a name failed there, a made-up name asks")
        << QStringList{"bob@10.0.0.1-", "?nobody"} << qint64(0) << false << "failed";
    QTest::newRow("a made-up name asks at a clean address")
        << QStringList{"?nobody"} << qint64(0) << false << "clean";
    // Her own name failed there: a stranger's share of the turns, and once
    // its free failures are over (one keeps guessing it), the guesses' rank.
    QTest::newRow("her name failed there")
        << QStringList{"ann@10.0.0.1-"} << qint64(0) << false << "clean, name";
    QTest::newRow("her name failed there past its free failures")
        << QStringList(QVector<QString>(SignInPolicy::kNameFailures, "ann@10.0.0.1-").toList()) << qint64(0) << false
        << "failed";
    QTest::newRow("her name failed there, other names too")
        << QStringList{"ann@10.0.0.1-", "bob@10.0.0.1-"} << qint64(0) << false << "clean, name";
    QTest::newRow("nine names failed there")
        << QStringList(guesses.mid(0, Throttle::kGuessingNames - 1)) << qint64(0) << false << "clean";
    QTest::newRow("a name failed elsewhere")
        << QStringList{"bob@10.0.0.2-"} << qint64(0) << false << "clean";
    QTest::newRow("a mistyped password, then right")
        << QStringList{"bob@10.0.0.1-", "bob@10.0.0.1+"} << qint64(0) << false << "clean";
    QTest::newRow("a failure 16 minutes ago")
        << QStringList{"bob@10.0.0.1-"} << qint64(16 * 60 * 1000) << false << "clean";
    // Signing in again from there is no loop until it has been done often.
    QTest::newRow("ann signed in there often")
        << QStringList{QStringLiteral("ann@10.0.0.1+%1").arg(SignInPolicy::kLoopSignIns - 1)} << qint64(0)
        << false << "known here";
    // A loop ranks as a stranger does, never below (held by its own limit),
    // with its account's share of the turns.
    QTest::newRow("ann signing in there in a loop") << QStringList{loop} << qint64(0) << false << "clean, account";
    QTest::newRow("a loop at a failed address")
        << QStringList{loop, "bob@10.0.0.1-"} << qint64(0) << false << "clean, account";
    QTest::newRow("a loop on her device")
        << QStringList{QStringLiteral("ann@10.0.0.1#%1").arg(SignInPolicy::kLoopSignIns)} << qint64(0) << true
        << "clean, account";
    // Her device's sign-ins count for the device, not for its address.
    QTest::newRow("a loop on her device, then without it")
        << QStringList{QStringLiteral("ann@10.0.0.1#%1").arg(SignInPolicy::kLoopSignIns)} << qint64(0) << false
        << "known here";
    QTest::newRow("her device once, then on it")
        << QStringList{QStringLiteral("ann@10.0.0.1#%1").arg(SignInPolicy::kLoopSignIns - 1)} << qint64(0)
        << true << "known here";
    QTest::newRow("a loop elsewhere, then at a clean address")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kLoopSignIns)} << qint64(0) << false
        << "clean";
    QTest::newRow("a loop elsewhere, on her device")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kLoopSignIns)} << qint64(0) << true
        << "known here";
    QTest::newRow("a loop, 8 minutes later")
        << QStringList{loop} << qint64(8 * 60 * 1000) << false << "known here";
    // A user name told to wait ranks lower coming back too soon, and so does
    // a name not told while its address is told to wait; one back when told
    // is clean again, whoever else of its address was told after it.
    QTest::newRow("back too soon when told to wait")
        << QStringList{"ann@10.0.0.1~"} << qint64(1000) << false << "failed";
    QTest::newRow("back when told to")
        << QStringList{"ann@10.0.0.1~"} << qint64(3000) << false << "clean";
    // One pupil told to come back does not hold its class: the address's
    // other names keep their rank, unless too many were told to tell them.
    QTest::newRow("another name told to wait there")
        << QStringList{"bob@10.0.0.1~"} << qint64(1000) << false << "clean";
    QStringList told;
    for (int i = 0; i < SignInPolicy::kToldNames; ++i)
        told << QStringLiteral("nobody%1@10.0.0.1~").arg(i);
    QTest::newRow("too many names told to wait there") << told << qint64(1000) << false << "failed";
    QTest::newRow("too many names told to wait there, when due") << told << qint64(3000) << false << "clean";
    QTest::newRow("another name told to wait there, when it is due")
        << QStringList{"bob@10.0.0.1~"} << qint64(3000) << false << "clean";
    QTest::newRow("back when told, another name told after it")
        << QStringList{"ann@10.0.0.1~", "bob@10.0.0.1~"} << qint64(2999) << false << "clean";
    // An account busy signing in from anywhere (counted as its loops are)
    // ranks first nowhere, and shares its account's turns; at an address new
    // to it, a share apart.
    QTest::newRow("a few sign-ins elsewhere, known here")
        << QStringList{"ann@10.0.0.1+", QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 3)}
        << qint64(0) << false << "known here";
    QTest::newRow("busy elsewhere, known here")
        << QStringList{"ann@10.0.0.1+", QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 2)}
        << qint64(0) << false << "clean, account";
    QTest::newRow("busy elsewhere, on her device")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 1)} << qint64(0) << true
        << "clean, account";
    QTest::newRow("busy elsewhere, at a clean address new to her")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 1)} << qint64(0) << false
        << "clean, account elsewhere";
    QTest::newRow("busy elsewhere, at a failed address")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 1), "bob@10.0.0.1-"}
        << qint64(0) << false << "failed";
    // A busy account is held by its address's names told to wait, as the
    // insiders' loops are: only a pupil's name keeps its rank.
    QTest::newRow("busy elsewhere, another name told to wait there")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 1), "bob@10.0.0.1~"}
        << qint64(1000) << false << "failed";
    QTest::newRow("busy elsewhere, another name told to wait there, when it is due")
        << QStringList{QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 1), "bob@10.0.0.1~"}
        << qint64(3000) << false << "clean, account elsewhere";
    QTest::newRow("busy elsewhere, a minute later")
        << QStringList{"ann@10.0.0.1+", QStringLiteral("ann@10.0.0.2+%1").arg(SignInPolicy::kBusySignIns - 2)}
        << qint64(60 * 1000) << false << "known here";
    QTest::newRow("others failing where ann is known")
        << QStringList{"ann@10.0.0.1+", "bob@10.0.0.1-"} << qint64(0) << false << "known here";
    // An account remembers its latest addresses: the current one stays.
    QTest::newRow("guessing address, ann's latest of many")
        << QStringList(elsewhere + QStringList{"ann@10.0.0.1+"} + guesses) << qint64(60 * 1000) << false
        << "known here";
    QTest::newRow("guessing address, ann's oldest of many")
        << QStringList(QStringList{"ann@10.0.0.1+"} + elsewhere + guesses) << qint64(0) << false
        << "refused";
}

void TestSpellingServerParts::throttle_tells_likely_guesses()
{
    QFETCH(QStringList, before);
    QFETCH(qint64, quiet_ms);
    QFETCH(bool, device);
    QFETCH(QString, likely);
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return user == "ann" || user == "bob"; });
    qint64 now = 1000;
    // Ann's device, on which she signed in at 10.0.0.3.
    try_once(throttle, "ann", "10.0.0.3", now, Throttle::Outcome::Succeeded);
    const QString token = throttle.issue_device("ann", QString(), now);
    QString asker = "ann";
    for (const QString &attempt : before) {
        if (attempt.startsWith('?')) {
            asker = attempt.mid(1); // who asks at the end
            continue;
        }
        const QString name = attempt.section('@', 0, 0);
        QString address = attempt.section('@', 1);
        if (address.contains('#')) {
            for (int i = 0; i < address.section('#', 1).toInt(); ++i)
                QCOMPARE(try_once(throttle, name, address.section('#', 0, 0), ++now, Throttle::Outcome::Succeeded,
                                  token),
                         qint64(0));
            continue;
        }
        const int times = address.contains('+') ? qMax(1, address.section('+', 1).toInt()) : 1;
        address = address.section('+', 0, 0);
        if (attempt.endsWith('~')) {
            address.chop(1);
            QCOMPARE(ThrottleProbe::admit(throttle, name, address, ++now).kind, Throttle::Verdict::Admitted);
            throttle.told_to_wait(name, address, now, now + 3000);
            throttle.end(name, address, Throttle::Outcome::Uncounted, now);
            continue;
        }
        if (attempt.endsWith('-')) {
            address.chop(1);
            try_once(throttle, name, address, ++now, Throttle::Outcome::Failed);
            continue;
        }
        for (int i = 0; i < times; ++i)
            try_once(throttle, name, address, ++now, Throttle::Outcome::Succeeded);
    }
    const Throttle::Verdict v =
        ThrottleProbe::admit(throttle, asker, "10.0.0.1", now + quiet_ms, device ? token : QString());
    const QString names[] = {"known here", "clean", "failed"};
    const QString shares[] = {"", ", account", ", account elsewhere", ", name"};
    QCOMPARE(v.kind == Throttle::Verdict::Admitted ? names[v.likelihood] + shares[int(v.share)]
                                                   : QStringLiteral("refused"),
             likely);
}

void TestSpellingServerParts::throttle_holds_made_up_names_of_a_told_address_data()
{
    // bob (an account) at 10.0.0.1 is told to come back this long after
    // (due already when not after); then another name from there asks.
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("told_ms");
    // ...while it is being signed in at 10.0.0.9: "tried" (never signed in
    // before) or "insider" (it signed in at 10.0.0.8 before)
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("likely");
    // A sender trying a made-up name each time it is told to wait ranks as
    // one that failed until the wait it was told is over; a pupil does not,
    // unless its account is being signed in elsewhere at the same time by
    // one who signs it in (an insiders' loop at many addresses). Strangers
    // who know its name hold nothing of it.
    QTest::newRow("made-up name, too soon") << "nobody" << qint64(3000) << "" << "failed";
    QTest::newRow("made-up name, when due") << "nobody" << qint64(-1) << "" << "clean";
    QTest::newRow("a pupil's name, too soon") << "ann" << qint64(3000) << "" << "clean";
    QTest::newRow("a pupil's name tried elsewhere at once, too soon") << "ann" << qint64(3000) << "tried" << "clean";
    QTest::newRow("an insider's name signed in elsewhere at once, too soon")
        << "ann" << qint64(3000) << "insider" << "failed";
    QTest::newRow("an insider's name signed in elsewhere at once, when due")
        << "ann" << qint64(-1) << "insider" << "clean";
}

void TestSpellingServerParts::throttle_holds_made_up_names_of_a_told_address()
{
    QFETCH(QString, name);
    QFETCH(qint64, told_ms);
    QFETCH(QString, elsewhere);
    QFETCH(QString, likely);
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return user == "ann" || user == "bob"; });
    if (elsewhere == "insider") {
        QCOMPARE(throttle.admit_in_turn(name, "10.0.0.8").kind, Throttle::Verdict::Admitted);
        throttle.end(name, "10.0.0.8", Throttle::Outcome::Succeeded, Clock::steady().now_ms());
    }
    const qint64 now = Clock::steady().now_ms();
    QCOMPARE(throttle.admit_in_turn("bob", "10.0.0.1").kind, Throttle::Verdict::Admitted);
    throttle.told_to_wait("bob", "10.0.0.1", now, now + told_ms);
    throttle.end("bob", "10.0.0.1", Throttle::Outcome::Uncounted, now);
    if (!elsewhere.isEmpty())
        QCOMPARE(throttle.admit_in_turn(name, "10.0.0.9").kind, Throttle::Verdict::Admitted);
    const Throttle::Verdict v = throttle.admit_in_turn(name, "10.0.0.1");
    QCOMPARE(v.kind, Throttle::Verdict::Admitted);
    const QString names[] = {"known here", "clean", "failed"};
    QCOMPARE(names[v.likelihood], likely);
}

void TestSpellingServerParts::sign_ins_share_turns_data()
{
    // Two sign-ins, each "share user@address", the share one of "address",
    // "account" or "elsewhere" (the account's share at addresses new to
    // it); their addresses sign in 3 accounts each.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("together"); // share the same turns
    QTest::addColumn<int>("weight");    // the first's
    QTest::newRow("a class at one address") << "address ann@10.0.0.1" << "address bob@10.0.0.1" << true << 3;
    QTest::newRow("one /64") << "address ann@2001:db8::1" << "address bob@2001:db8::2" << true << 3;
    QTest::newRow("two addresses") << "address ann@10.0.0.1" << "address ann@10.0.0.2" << false << 3;
    QTest::newRow("an account's loop at two addresses")
        << "account ann@10.0.0.1" << "account ann@10.0.0.2" << true << 1;
    QTest::newRow("two accounts' loops at one address")
        << "account ann@10.0.0.1" << "account bob@10.0.0.1" << false << 1;
    QTest::newRow("a loop and its address") << "account ann@10.0.0.1" << "address bob@10.0.0.1" << false << 1;
    QTest::newRow("the owner and what is tried in its name elsewhere")
        << "account ann@10.0.0.1" << "elsewhere ann@10.0.0.9" << false << 1;
    QTest::newRow("tried in its name at two new addresses")
        << "elsewhere ann@10.0.0.8" << "elsewhere ann@10.0.0.9" << true << 1;
}

void TestSpellingServerParts::sign_ins_share_turns()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const auto share = [](const QString &sign_in) {
        const QString kind = sign_in.section(' ', 0, 0);
        const QString who = sign_in.section(' ', 1);
        const Throttle::Share share = kind == "account"     ? Throttle::Share::Account
                                      : kind == "elsewhere" ? Throttle::Share::AccountElsewhere
                                                            : Throttle::Share::Address;
        return SignIns::turn_share(share, who.section('@', 0, 0), who.section('@', 1), 3);
    };
    const SignIns::TurnShare a = share(first);
    const SignIns::TurnShare b = share(second);
    QTEST(a.key == b.key, "together");
    QTEST(a.weight, "weight");
}

void TestSpellingServerParts::throttle_limits_repeated_sign_ins_data()
{
    QTest::addColumn<int>("times"); // ann signs in, one after the other
    QTest::addColumn<bool>("right"); // ...with her right password
    QTest::addColumn<QString>("from"); // ..."here" (10.0.0.1), "there" (10.0.0.2), "anywhere" or "device" (at 10.0.0.1)
    QTest::addColumn<qint64>("later_ms"); // then signs in again from 10.0.0.1 this long after
    QTest::addColumn<QString>("outcome");

    QTest::newRow("the 30th of a class")
        << Throttle::kFreeSignIns - 1 << true << "here" << qint64(0) << "at once";
    QTest::newRow("the 31st at once") << Throttle::kFreeSignIns << true << "here" << qint64(0) << "refused";
    // Only the sign-ins from the same address count.
    QTest::newRow("the 31st, the 30 from another address")
        << Throttle::kFreeSignIns << true << "there" << qint64(0) << "at once";
    QTest::newRow("the 31st, the 30 from anywhere")
        << Throttle::kFreeSignIns << true << "anywhere" << qint64(0) << "at once";
    // Failures are no sign-ins: only the user's own delay holds.
    QTest::newRow("after 30 wrong passwords")
        << Throttle::kFreeSignIns << false << "anywhere" << qint64(0) << "delayed";
    // The 31st comes half a minute after the 30th: asked 25 s later it
    // waits the 5 s left.
    QTest::newRow("the 31st when told to retry")
        << Throttle::kFreeSignIns << true << "here" << qint64(25000) << "delayed";
    QTest::newRow("the 31st half a minute later")
        << Throttle::kFreeSignIns << true << "here" << qint64(30000) << "at once";
    // A device's sign-ins count for its token, whatever its address.
    QTest::newRow("the 31st on one device") << Throttle::kFreeSignIns << true << "device" << qint64(0) << "refused";
    QTest::newRow("the 31st, the 30 on a device there")
        << Throttle::kFreeSignIns << true << "device there" << qint64(0) << "at once";
}

void TestSpellingServerParts::throttle_limits_repeated_sign_ins()
{
    QFETCH(int, times);
    QFETCH(bool, right);
    QFETCH(QString, from);
    QFETCH(qint64, later_ms);
    QFETCH(QString, outcome);
    Throttle throttle(Throttle::kMaxKeys, [](const QString &) { return true; });
    const qint64 now = 1000;
    // The device signed in at 10.0.0.9 a day before.
    try_once(throttle, "ann", "10.0.0.9", now - 24 * 3600 * 1000, Throttle::Outcome::Succeeded);
    const QString token = from.startsWith("device") ? throttle.issue_device("ann", QString(), now - 24 * 3600 * 1000)
                                                    : QString();
    for (int i = 0; i < times; ++i) {
        const QString where = from == "here" || from == "device" ? QStringLiteral("10.0.0.1")
                              : from.contains("there")           ? QStringLiteral("10.0.0.2")
                                                                 : QStringLiteral("10.0.%1.1").arg(i % 100 + 2);
        const Throttle::Verdict v = ThrottleProbe::admit(throttle, "ann", where, now, token);
        QCOMPARE(v.kind, Throttle::Verdict::Admitted);
        QCOMPARE(v.device, !token.isEmpty());
        throttle.end("ann", where, right ? Throttle::Outcome::Succeeded : Throttle::Outcome::Failed, now, token,
                     v.checking);
    }
    QCOMPARE(outcome_of(try_once(throttle, "ann", "10.0.0.1", now + later_ms, Throttle::Outcome::Succeeded,
                                 from == "device" ? token : QString())),
             outcome);
}

void TestSpellingServerParts::throttle_weighs_addresses_by_accounts_data()
{
    QTest::addColumn<QStringList>("names"); // signing in from 10.0.0.1 at once
    QTest::addColumn<QStringList>("ended"); // of them, ended
    QTest::addColumn<int>("weight");

    QTest::newRow("one user's many sign-ins")
        << QStringList{"ann", "ann", "ann", "ann", "ann", "ann", "ann", "ann"} << QStringList() << 1;
    QTest::newRow("a class") << QStringList{"ann", "bob", "cid", "dan", "eve", "fay"} << QStringList() << 6;
    QTest::newRow("a class, one ended") << QStringList{"ann", "bob", "cid"} << QStringList{"bob"} << 2;
    QTest::newRow("one of a user's ended") << QStringList{"ann", "ann", "bob"} << QStringList{"ann"} << 2;
    // Names without an account cost their sender nothing: they weigh
    // nothing (the turns count such an address as one).
    QTest::newRow("made-up names") << QStringList{"nobody1", "nobody2", "nobody3", "nobody4", "nobody5", "nobody6"}
                                   << QStringList() << 0;
    QTest::newRow("a class among made-up names")
        << QStringList{"ann", "nobody1", "bob", "nobody2", "nobody3", "cid"} << QStringList() << 3;
}

void TestSpellingServerParts::throttle_weighs_addresses_by_accounts()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, ended);
    QFETCH(int, weight);
    Throttle throttle(Throttle::kMaxKeys, [](const QString &user) { return !user.startsWith("nobody"); });
    // The sign-ins past the address's checks at once wait for them.
    std::vector<std::thread> waiting;
    for (int i = 0; i < names.size(); ++i) {
        if (i < Throttle::kChecksAtOnce) {
            QCOMPARE(throttle.admit_in_turn(names[i], "10.0.0.1").kind, Throttle::Verdict::Admitted);
            continue;
        }
        waiting.emplace_back([&throttle, name = names[i]] {
            if (throttle.admit_in_turn(name, "10.0.0.1").kind == Throttle::Verdict::Admitted)
                throttle.end(name, "10.0.0.1", Throttle::Outcome::Succeeded, 1000);
        });
    }
    for (const QString &name : ended)
        throttle.end(name, "10.0.0.1", Throttle::Outcome::Succeeded, 1000);
    QTRY_COMPARE(throttle.signing_in("10.0.0.1"), weight);
    QStringList checking = names.mid(0, Throttle::kChecksAtOnce);
    for (const QString &name : ended)
        checking.removeOne(name);
    for (const QString &name : checking)
        throttle.end(name, "10.0.0.1", Throttle::Outcome::Succeeded, 1000);
    for (std::thread &t : waiting)
        t.join();
    QCOMPARE(throttle.signing_in("10.0.0.1"), 0);
}

void TestSpellingServerParts::turns_go_to_the_least_likely_guesses_data()
{
    // Arriving one after the other while the one turn is held:
    // "key/weight/rank" each.
    QTest::addColumn<QStringList>("callers");
    QTest::addColumn<QString>("served"); // their keys in the order served

    QTest::newRow("least likely guesses first")
        << QStringList{"failed/1/2", "clean/1/1", "known/1/0", "clean2/1/1"} << "known clean clean2 failed";
    QTest::newRow("first come first served") << QStringList{"a/1/1", "b/1/1", "c/1/1"} << "a b c";
    // A class of four behind one address takes four turns while each
    // lone client takes one.
    QTest::newRow("a class beside lone clients")
        << QStringList{"a/1/1",     "b/1/1",     "c/1/1",     "class/4/1",
                       "class/4/1", "class/4/1", "class/4/1", "class/4/1"}
        << "class class class a b c class class";
    QTest::newRow("one client's requests")
        << QStringList{"loop/1/1", "loop/1/1", "loop/1/1", "a/1/1"} << "loop a loop loop";
    QTest::newRow("a class of guesses after one clean sign-in")
        << QStringList{"class/30/2", "class/30/2", "a/1/1"} << "a class class";
    // A class's last pupils weigh as their class, though they are all that
    // is left of it to ask.
    QTest::newRow("a class's last pupils")
        << QStringList{"class/4/1", "a/1/1", "b/1/1", "class/1/1", "class/1/1"} << "class class class a b";
}

void TestSpellingServerParts::turns_go_to_the_least_likely_guesses()
{
    QFETCH(QStringList, callers);
    QFETCH(QString, served);
    Turns turns(1, 1000000);
    std::mutex mutex;
    QStringList order;
    std::vector<std::thread> threads;
    {
        Turns::Turn held(turns, "holder");
        for (int i = 0; i < callers.size(); ++i) {
            const QStringList c = callers[i].split('/');
            threads.emplace_back([&, c] {
                Turns::Turn turn(turns, c[0], c[1].toInt(), c[2].toInt());
                std::lock_guard<std::mutex> lock(mutex);
                order << (turn.held() ? c[0] : "refused");
            });
            QTRY_COMPARE(TurnsProbe::waiting(turns), i + 1);
        }
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(order.join(' '), served);
}

void TestSpellingServerParts::turns_refuse_a_wait_past_the_limit_data()
{
    // One turn at once, held, a turn taking a second; a wait of at most 3 s.
    QTest::addColumn<QList<int>>("ranks"); // callers arriving one after the other
    QTest::addColumn<qint64>("deadline_ms"); // of the last, from its arrival (0: none)
    QTest::addColumn<QList<qint64>>("refused"); // each: its expected wait, or 0 when it waits

    QTest::newRow("three in line wait") << QList<int>{1, 1, 1} << qint64(0) << QList<qint64>{0, 0, 0};
    QTest::newRow("the fourth is refused")
        << QList<int>{1, 1, 1, 1} << qint64(0) << QList<qint64>{0, 0, 0, 4000};
    QTest::newRow("the fifth too") << QList<int>{1, 1, 1, 1, 1} << qint64(0)
                                   << QList<qint64>{0, 0, 0, 4000, 4000};
    QTest::newRow("a more likely one goes ahead")
        << QList<int>{1, 1, 1, 0} << qint64(0) << QList<qint64>{0, 0, 0, 0};
    QTest::newRow("a less likely one is refused")
        << QList<int>{1, 1, 1, 2} << qint64(0) << QList<qint64>{0, 0, 0, 4000};
    QTest::newRow("its deadline before its turn")
        << QList<int>{1, 1} << qint64(1500) << QList<qint64>{0, 2000};
}

void TestSpellingServerParts::turns_refuse_a_wait_past_the_limit()
{
    QFETCH(QList<int>, ranks);
    QFETCH(qint64, deadline_ms);
    QFETCH(QList<qint64>, refused);
    Turns turns(1, 3000, 1000);
    std::mutex mutex;
    QList<qint64> retry;
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    {
        Turns::Turn held(turns, "holder");
        for (int i = 0; i < ranks.size(); ++i) {
            const qint64 deadline = deadline_ms > 0 && i + 1 == ranks.size() ? monotonic_ms() + deadline_ms
                                                                              : TurnQueue::kNoDeadline;
            threads.emplace_back([&, i, deadline] {
                Turns::Turn turn(turns, QStringLiteral("caller%1").arg(i), 1, ranks[i], deadline);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    retry << turn.retry_after_ms();
                }
                ++done;
            });
            QTRY_COMPARE(TurnsProbe::waiting(turns) + done, i + 1);
        }
    }
    for (std::thread &t : threads)
        t.join();
    std::sort(retry.begin(), retry.end());
    std::sort(refused.begin(), refused.end());
    QCOMPARE(retry, refused);
}

void TestSpellingServerParts::turns_tell_the_longest_of_late_data()
{
    // The turns' times one after the other, then a caller whose answer is
    // due in 4 s takes its turn by the deadline the longest of late leaves
    // it, and its turn takes `next`: the answer comes in time.
    QTest::addColumn<QList<qint64>>("took");
    QTest::addColumn<qint64>("next");
    // None timed: what a turn is expected to take.
    QTest::newRow("none timed") << QList<qint64>{} << TurnQueue::kFirstTurnMs;
    // A slower turn counts at once: the next as slow is in time.
    QTest::newRow("a slower one, as slow again") << QList<qint64>{2000} << qint64(2000);
    QTest::newRow("slower and slower") << QList<qint64>{300, 600, 1200, 2400} << qint64(2400);
    // A quicker one counts slowly: the slow one of just before, come
    // again, is still nearly in time, a little more than a quicker one.
    QTest::newRow("then a quicker one, as slow as the quicker") << QList<qint64>{2000, 1000} << qint64(1000);
    QTest::newRow("then a quicker one, nearly as slow as the slower")
        << QList<qint64>{2000, 1000} << qint64(1800);
    QTest::newRow("quicker ones") << QList<qint64>{100, 100} << qint64(100);
}

void TestSpellingServerParts::turns_tell_the_longest_of_late()
{
    QFETCH(QList<qint64>, took);
    QFETCH(qint64, next);
    TurnQueue queue(1, SignInPolicy::kMaxTurnWaitMs, TurnQueue::kFirstTurnMs);
    qint64 now = 1000;
    for (const qint64 ms : took) {
        QCOMPARE(queue.enter("a", QString(), 1, 0, now).kind, TurnQueue::Entry::Taken);
        now += ms;
        queue.end(ms);
    }
    // Asked at the last moment its deadline allows.
    const qint64 answer_by = now + 4000;
    now = answer_by - queue.longest_ms();
    QCOMPARE(queue.enter("b", QString(), 1, 0, now, answer_by - queue.longest_ms()).kind, TurnQueue::Entry::Taken);
    now += next;
    queue.end(next);
    QVERIFY2(now <= answer_by, qPrintable(QStringLiteral("%1 ms late").arg(now - answer_by)));
    // Not so careful that a quick service answers no one: what a turn may
    // take is never more than the slowest of those timed (or expected).
    took << TurnQueue::kFirstTurnMs;
    QVERIFY(queue.longest_ms() <= *std::max_element(took.cbegin(), took.cend()));
}

void TestSpellingServerParts::turns_forget_idle_keys_data()
{
    // 100,000 addresses each taking one turn, one after the other; every
    // `wait_every`th one finds the turn held and waits for it (or gives up
    // waiting).
    QTest::addColumn<int>("wait_every"); // 0: nobody ever waits
    QTest::addColumn<bool>("gives_up");
    QTest::newRow("nobody waits") << 0 << false;
    QTest::newRow("one waits now and then") << 10 << false;
    QTest::newRow("one waits every other turn") << 2 << false;
    QTest::newRow("one gives up waiting now and then") << 10 << true;
}

void TestSpellingServerParts::turns_forget_idle_keys()
{
    QFETCH(int, wait_every);
    QFETCH(bool, gives_up);
    TurnQueue queue(1, 3000, 100);
    qint64 now = 1000;
    int most = 0;
    for (int i = 0; i < 100000; ++i) {
        const QString key = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256);
        now += 100;
        QCOMPARE(queue.enter(key, key, 1, 1, now).kind, TurnQueue::Entry::Taken);
        if (wait_every > 0 && i % wait_every == 0) {
            const QString other = key + QStringLiteral("/w");
            const TurnQueue::Entry waiting = queue.enter(other, other, 1, 1, now);
            QCOMPARE(waiting.kind, TurnQueue::Entry::Waiting);
            if (gives_up)
                queue.leave(waiting.ticket, now + 50);
            else
                QVERIFY(queue.end(100) != 0);
        }
        QCOMPARE(queue.end(100), TurnQueue::Ticket(0));
        most = std::max(most, queue.keys());
    }
    // Only keys with callers waiting lately are kept.
    QVERIFY2(most <= 1001, qPrintable(QString::number(most)));
    QCOMPARE(queue.keys(), 0);
}

void TestSpellingServerParts::turns_keep_places_again_after_a_flood()
{
    // One turn at once, held, a turn taking a second, a wait of at most
    // 3 s: three callers of three addresses wait, and each one after them
    // is refused with a wait of 4 s, its place kept for then.
    TurnQueue queue(1, 3000, 1000);
    qint64 now = 1000;
    QCOMPARE(queue.enter("holder", "holder", 1, 1, now).kind, TurnQueue::Entry::Taken);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(queue.enter(QStringLiteral("10.0.1.%1").arg(i), QStringLiteral("waiting%1").arg(i), 1, 1, now).kind,
                 TurnQueue::Entry::Waiting);
    // Two floods of refused callers, each more than the places kept, the
    // second once the first's places are past their time.
    for (int flood = 0; flood < 2; ++flood) {
        for (int i = 0; i <= 10000; ++i)
            QCOMPARE(queue.enter(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256),
                                 QStringLiteral("flood%1-%2").arg(flood).arg(i), 1, 1, now)
                         .kind,
                     TurnQueue::Entry::Refused);
        now += 4000 + TurnQueue::kKeptMs + 1;
    }
    // Once the floods are past, a refused caller's place is kept again: back
    // when told, it waits for its turn instead of being refused again.
    const TurnQueue::Entry refused = queue.enter("10.0.0.1", "ann", 1, 1, now);
    QCOMPARE(refused.kind, TurnQueue::Entry::Refused);
    QCOMPARE(refused.retry_after_ms, qint64(4000));
    QCOMPARE(queue.enter("10.0.0.1", "ann", 1, 1, now + refused.retry_after_ms).kind, TurnQueue::Entry::Waiting);
}

void TestSpellingServerParts::turns_keep_a_place_for_its_time_data()
{
    // One turn at once, held, a turn taking a second, a wait of at most 3 s:
    // three callers wait, and ann (rank 1) is refused with a wait of 4 s.
    QTest::addColumn<int>("flood_before"); // callers refused, each kept, at the same time 5 s before
    QTest::addColumn<qint64>("others_at_ms"); // another caller refused then (-1: none)
    QTest::addColumn<qint64>("back_ms");      // ann back this long after her refusal
    QTest::addColumn<int>("rank");            // ...at this rank
    QTest::addColumn<bool>("kept");           // ...and finds her place
    // Told to wait this long at least (what she waits for on her way to the
    // turns; 0: the turns' own wait alone).
    QTest::addColumn<qint64>("told_ms");

    QTest::newRow("back when told") << 0 << qint64(-1) << qint64(4000) << 1 << true << qint64(0);
    QTest::newRow("back too soon") << 0 << qint64(-1) << qint64(3000) << 1 << false << qint64(0);
    QTest::newRow("back within its 10 s, others refused meanwhile")
        << 0 << qint64(9000) << qint64(10000) << 1 << true << qint64(0);
    QTest::newRow("back past its 10 s") << 0 << qint64(-1) << qint64(14001) << 1 << false << qint64(0);
    // Coming back ranking lower, a caller takes a new place; higher, it
    // keeps its own (first among those of its new rank that came later).
    QTest::newRow("back ranking lower") << 0 << qint64(-1) << qint64(4000) << 2 << false << qint64(0);
    QTest::newRow("back ranking higher") << 0 << qint64(-1) << qint64(4000) << 0 << true << qint64(0);
    // A list full of places still in their time: the one ending first goes,
    // and ann's is kept.
    QTest::newRow("list full of places in their time")
        << TurnQueue::kMaxKept << qint64(2000) << qint64(4000) << 1 << true << qint64(0);
    // Told a longer wait than the turns' own: her place is kept from the
    // time she was told, not from the turns' expected wait.
    QTest::newRow("told 8 s, back when told") << 0 << qint64(-1) << qint64(8000) << 1 << true << qint64(8000);
    QTest::newRow("told 8 s, back 9 s after") << 0 << qint64(-1) << qint64(17000) << 1 << true << qint64(8000);
    QTest::newRow("told 8 s, back after the turns' wait") << 0 << qint64(-1) << qint64(5000) << 1 << false
                                                          << qint64(8000);
}

void TestSpellingServerParts::turns_keep_a_place_for_its_time()
{
    QFETCH(int, flood_before);
    QFETCH(qint64, others_at_ms);
    QFETCH(qint64, back_ms);
    QFETCH(int, rank);
    QFETCH(bool, kept);
    QFETCH(qint64, told_ms);
    TurnQueue queue(1, 3000, 1000);
    qint64 now = 100000;
    QCOMPARE(queue.enter("holder", "holder", 1, 1, now).kind, TurnQueue::Entry::Taken);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(queue.enter(QStringLiteral("10.0.1.%1").arg(i), QStringLiteral("waiting%1").arg(i), 1, 1, now).kind,
                 TurnQueue::Entry::Waiting);
    for (int i = 0; i < flood_before; ++i)
        QCOMPARE(queue.enter(QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256), QStringLiteral("flood%1").arg(i),
                             1, 1, now - 5000)
                     .kind,
                 TurnQueue::Entry::Refused);
    const TurnQueue::Entry refused = queue.enter("10.0.0.1", "ann", 1, 1, now, TurnQueue::kNoDeadline, told_ms);
    QCOMPARE(refused.kind, TurnQueue::Entry::Refused);
    QCOMPARE(refused.retry_after_ms, std::max(qint64(4000), told_ms));
    QVERIFY(queue.kept() <= TurnQueue::kMaxKept);
    if (others_at_ms >= 0)
        QCOMPARE(queue.enter("10.0.2.1", "bob", 1, 1, now + others_at_ms).kind, TurnQueue::Entry::Refused);
    QCOMPARE(queue.enter("10.0.0.1", "ann", 1, rank, now + back_ms).kind,
             kept ? TurnQueue::Entry::Waiting : TurnQueue::Entry::Refused);
}

void TestSpellingServerParts::throttle_checks_four_at_once_in_a_full_table()
{
    // Four sign-ins of 10.0.0.1 are being checked when a flood of other
    // addresses fills the table: the address's count is kept, and a fifth
    // waits for one of the four.
    Throttle throttle(10);
    const qint64 now = 1000;
    for (int i = 0; i < Throttle::kChecksAtOnce; ++i)
        QCOMPARE(ThrottleProbe::admit(throttle, QStringLiteral("pupil%1").arg(i), "10.0.0.1", now).kind,
                 Throttle::Verdict::Admitted);
    for (int i = 0; i < 30; ++i)
        try_once(throttle, QStringLiteral("nobody%1").arg(i), QStringLiteral("10.1.0.%1").arg(i), now + 1);
    QCOMPARE(ThrottleProbe::admit(throttle, "pupil9", "10.0.0.1", now + 2).kind, Throttle::Verdict::Busy);
    throttle.end("pupil0", "10.0.0.1", Throttle::Outcome::Succeeded, now + 3);
    QCOMPARE(ThrottleProbe::admit(throttle, "pupil9", "10.0.0.1", now + 4).kind, Throttle::Verdict::Admitted);
}

void TestSpellingServerParts::log_text_escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("named"); // as a name (log_name)
    QTest::newRow("plain") << "alice" << "alice" << "\"alice\"";
    QTest::newRow("line feed") << "eve\n2026-01-01 signed in: root" << "eve\\x0a2026-01-01 signed in: root"
                               << "\"eve\\x0a2026-01-01 signed in: root\"";
    QTest::newRow("carriage return, escape") << "a\r\x1b[2Jb" << "a\\x0d\\x1b[2Jb" << "\"a\\x0d\\x1b[2Jb\"";
    QTest::newRow("backslash") << "a\\x0a" << "a\\\\x0a" << "\"a\\\\x0a\"";
    QTest::newRow("unicode line separator") << QString::fromUtf8("a\u2028b") << "a\\u2028b" << "\"a\\u2028b\"";
    QTest::newRow("C1 control") << QString::fromUtf8("a\u0085b") << "a\\x85b" << "\"a\\x85b\"";
    QTest::newRow("letters kept") << QString::fromUtf8("na\u00efve") << QString::fromUtf8("na\u00efve")
                                  << QString::fromUtf8("\"na\u00efve\"");
    // A name reads as one name whatever it holds: the words after it in
    // its line cannot be forged.
    QTest::newRow("spaces and from") << "pupil0 from 10.0.0.1" << "pupil0 from 10.0.0.1"
                                     << "\"pupil0 from 10.0.0.1\"";
    QTest::newRow("a sum's words") << "x x900, pupil3 x6, a; passwords guessed: pupil0 x50"
                                   << "x x900, pupil3 x6, a; passwords guessed: pupil0 x50"
                                   << "\"x x900, pupil3 x6, a; passwords guessed: pupil0 x50\"";
    QTest::newRow("quotes") << "a\" from \"b" << "a\" from \"b" << "\"a\\\" from \\\"b\"";
    QTest::newRow("ends as if cut") << "abc..." << "abc..." << "\"abc...\"";
    QTest::newRow("cut") << QString(300, 'x') << QString(200, 'x') + "..." << "\"" + QString(200, 'x') + "\"...";
    // Cut by the bytes the text takes once escaped, never inside a
    // character.
    QTest::newRow("cut escaped") << QString(200, QChar(0x200b)) << QString("\\u200b").repeated(33) + "..."
                                 << "\"" + QString("\\u200b").repeated(33) + "\"...";
    QTest::newRow("cut by bytes") << QString::fromUtf8("é").repeated(150) << QString::fromUtf8("é").repeated(100) + "..."
                                  << "\"" + QString::fromUtf8("é").repeated(100) + "\"...";
    QTest::newRow("cut before a pair") << QString(199, 'x') + QString::fromUtf8("😀")
                                       << QString(199, 'x') + "..." << "\"" + QString(199, 'x') + "\"...";
}

void TestSpellingServerParts::log_text_escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QFETCH(QString, named);
    QCOMPARE(log_text(text), logged);
    QCOMPARE(log_name(text), named);
}

void TestSpellingServerParts::language_data_stops_between_lines()
{
    // A stop set before a file's lines are read (the service told to stop
    // as it starts loading) reads none: it is noticed between any two.
    LanguageData data;
    std::atomic<bool> stop{true};
    QString message;
    QVERIFY(!data.load(QStringLiteral(DATA_DIR), message, &stop));
    QCOMPARE(message, QString("loading stopped"));
    QCOMPARE(data.words().size(), size_t(0));
    QCOMPARE(data.count("the"), std::uint64_t(0));
}

void TestSpellingServerParts::log_file_keeps_its_size()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("server.log");
    LogFile log(path, 1000);
    QVERIFY(log.open());
    for (int i = 0; i < 100; ++i)
        log.write(QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(40, 'x'));
    QVERIFY(QFileInfo(path).size() <= 1000);
    QVERIFY(QFileInfo(path + ".1").size() <= 1000);
    QVERIFY(!QFile::exists(path + ".2"));
    QVERIFY(file_bytes(path).endsWith("line 099 " + QByteArray(40, 'x') + "\n"));
    QVERIFY(file_bytes(path + ".1").startsWith("line "));
}

QTEST_GUILESS_MAIN(TestSpellingServerParts)
#include "test_spelling_server_parts.moc"
