// The data tool gives the same bytes on every run.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestLanguageDataDeterminism : public QObject {
    Q_OBJECT
private slots:
    void secondRunIsIdentical();
};

namespace {

// Hashes each file under dir that opens, recursing into subdirectories, with SHA-256, and keys
// each digest by its path relative to dir so two trees compare key by key; files that fail to open
// are left out.
QMap<QString, QByteArray> digests(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&f);
        out.insert(QDir(dir).relativeFilePath(path), hash.result());
    }
    return out;
}

} // namespace

void TestLanguageDataDeterminism::secondRunIsIdentical()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(DATAGEN_PATH),
               {QStringLiteral("--npm"), QStringLiteral(NPM_SOURCES), QStringLiteral("--out"), out.path()});
    // Allows the tool up to 600000 ms; a timeout fails the test before any comparison.
    QVERIFY(tool.waitForFinished(600000));
    QCOMPARE(tool.exitCode(), 0);
    const QMap<QString, QByteArray> built = digests(QStringLiteral(DATA_DIR));
    const QMap<QString, QByteArray> again = digests(out.path());
    // Only files from the fresh run are checked, so an empty run would pass the loop; this floor
    // of 20 files stops that.
    QVERIFY(again.size() >= 20);
    // A file missing from DATA_DIR gives an empty QByteArray from value(), which never equals a
    // digest, so the check fails and names that file.
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        QVERIFY2(built.value(it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(TestLanguageDataDeterminism)
#include "test_language_data_determinism.moc"
