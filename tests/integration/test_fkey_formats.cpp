// The pure parts of the function keys: key names and codes, the matcher's
// sequences, the "HTML Format" block, fragments and the cut rules.
#include "ClipboardExchange.h"
#include "FKeys.h"

#include <QRegularExpression>
#include <QTest>

using namespace ClipboardExchange;

// Registered so the matcher's role can be a QTest data column; addColumn and QFETCH need a
// metatype for it.
Q_DECLARE_METATYPE(KeyMatch::Role)

namespace {

// The four numbers of a block's header.
QList<int> header_numbers(const QByteArray &block)
{
    // Returns StartHTML, EndHTML, StartFragment and EndFragment in that order; the tests index
    // n[0] to n[3] by it.
    QList<int> numbers;
    for (const char *label : {"StartHTML:", "EndHTML:", "StartFragment:", "EndFragment:"}) {
        // A field counts only when written as exactly eight digits followed by CR LF; a shorter
        // number or a bare LF gives -1 for that field, so a malformed header fails the comparisons
        // instead of the parse.
        const QRegularExpression re(QLatin1String(label) + QStringLiteral("(\\d{8})\r\n"));
        const auto match = re.match(QString::fromLatin1(block));
        numbers.append(match.hasMatch() ? match.captured(1).toInt() : -1);
    }
    return numbers;
}

// One key event fed to the matcher: its code, press (false for a release), and whether Ctrl and
// Alt are reported held with it.
struct Step
{
    int code;
    bool press;
    bool ctrl;
    bool alt;
};

} // namespace

// Needed for the QVector<Step> column in matcher_data.
Q_DECLARE_METATYPE(Step)

class TestFKeyFormats : public QObject
{
    Q_OBJECT

private slots:
    void key_codes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("digit");
        // Codes rise by one per key (F2 113, F5 116, F8 119), so F4 is 115 and F6 is 117 in the
        // matcher rows; the digit is the character code of the key's number.
        QTest::newRow("F2") << "F2" << 113 << int('2');
        QTest::newRow("F5") << "F5" << 116 << int('5');
        QTest::newRow("F8") << "F8" << 119 << int('8');
        // Only "F2" to "F8", spelt exactly, are accepted; every rejected name gives -1, and -1
        // must give no digit either.
        QTest::newRow("F1 is not offered") << "F1" << -1 << -1;
        QTest::newRow("F9 is not offered") << "F9" << -1 << -1;
        QTest::newRow("lower case") << "f6" << -1 << -1;
        QTest::newRow("Disabled") << "Disabled" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
        QTest::newRow("F10") << "F10" << -1 << -1;
    }
    void key_codes()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(int, digit);
        // The two calls are chained: fkey_to_digit gets the row's code, so a rejected name also
        // checks that -1 maps to -1.
        QCOMPARE(FKeys::fkey_code(name), code);
        QCOMPARE(FKeys::fkey_to_digit(code), digit);
    }

    void digits_only_for_function_keys()
    {
        // 112 and 120 are the codes just outside F2 (113) and F8 (119), so the digit mapping must
        // stop at both ends of the range.
        QCOMPARE(FKeys::fkey_to_digit(112), -1);
        QCOMPARE(FKeys::fkey_to_digit(120), -1);
        QCOMPARE(FKeys::fkey_to_digit(-1), -1);
    }

    // Each row: the keys set, a sequence of events, and what the last press
    // in it is recognised as.
    void matcher_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QVector<Step>>("steps");
        QTest::addColumn<KeyMatch::Role>("role");
        QTest::addColumn<bool>("digit");
        // Digit keys are fed by their character codes ('5', '6'), Ctrl by FKeys::kControl.
        const int ctrl = FKeys::kControl, f5 = 116, f6 = 117, five = '5', six = '6';
        const auto none = KeyMatch::Role::None, spelling = KeyMatch::Role::Spelling,
                   reading = KeyMatch::Role::Reading;
        QTest::newRow("F6 corrects") << "F6" << "F5" << QVector<Step>{{f6, true, false, false}}
                                     << spelling << false;
        QTest::newRow("F5 reads") << "F6" << "F5" << QVector<Step>{{f5, true, false, false}}
                                  << reading << false;
        QTest::newRow("Ctrl held, then 5")
            << "F6" << "F5" << QVector<Step>{{ctrl, true, false, false}, {five, true, true, false}}
            << reading << true;
        // A second Ctrl press while it is held, as auto-repeat gives, must not break the
        // Ctrl+digit sequence.
        QTest::newRow("Ctrl repeating, then 6")
            << "F6" << "F5"
            << QVector<Step>{{ctrl, true, false, false}, {ctrl, true, true, false},
                             {six, true, true, false}}
            << spelling << true;
        QTest::newRow("a 5 without Ctrl") << "F6" << "F5" << QVector<Step>{{five, true, false, false}}
                                          << none << false;
        // Once Ctrl is released the 5 comes with ctrl false and is an ordinary key.
        QTest::newRow("a 5 after Ctrl was released")
            << "F6" << "F5"
            << QVector<Step>{{ctrl, true, false, false}, {ctrl, false, true, false},
                             {five, true, false, false}}
            << none << false;
        QTest::newRow("Alt+F5 is the application's")
            << "F6" << "F5" << QVector<Step>{{f5, true, false, true}} << none << false;
        // Only presses match; a release of the configured key gives None.
        QTest::newRow("a release does nothing") << "F6" << "F5" << QVector<Step>{{f6, false, false, false}}
                                                << none << false;
        QTest::newRow("both Disabled: F6") << "Disabled" << "Disabled"
                                           << QVector<Step>{{f6, true, false, false}} << none << false;
        QTest::newRow("both Disabled: Ctrl and 2")
            << "Disabled" << "Disabled"
            << QVector<Step>{{ctrl, true, false, false}, {'2', true, true, false}} << none << false;
        QTest::newRow("reading disabled: F5") << "F6" << "Disabled"
                                              << QVector<Step>{{f5, true, false, false}} << none << false;
        // When both settings name F4 (115), the press is taken for spelling.
        QTest::newRow("the same key for both: spelling first")
            << "F4" << "F4" << QVector<Step>{{115, true, false, false}} << spelling << false;
        // Ctrl held with the function key itself still matches, but digit stays false: it marks
        // only the Ctrl+digit form.
        QTest::newRow("Ctrl+F6 still corrects")
            << "F6" << "F5" << QVector<Step>{{ctrl, true, false, false}, {f6, true, true, false}}
            << spelling << false;
    }
    void matcher()
    {
        QFETCH(QString, spelling);
        QFETCH(QString, reading);
        QFETCH(QVector<Step>, steps);
        QFETCH(KeyMatch::Role, role);
        QFETCH(bool, digit);
        // A fresh matcher per row, so any Ctrl state comes only from this row's steps; only the
        // result of the last event is checked.
        KeyMatcher matcher;
        matcher.set_keys(FKeys::fkey_code(spelling), FKeys::fkey_code(reading));
        KeyMatch last;
        for (const Step &step : steps) {
            KeyEvent event;
            event.code = step.code;
            event.press = step.press;
            event.ctrl = step.ctrl;
            event.alt = step.alt;
            last = matcher.feed(event);
        }
        QCOMPARE(last.role, role);
        // For None the digit and code fields are not compared.
        if (role != KeyMatch::Role::None) {
            QCOMPARE(last.digit, digit);
            QCOMPARE(last.code, FKeys::fkey_code(role == KeyMatch::Role::Spelling ? spelling : reading));
        }
    }

    void matcher_inactive_when_disabled()
    {
        KeyMatcher matcher;
        // -1 disables a key; the matcher is active as soon as either key is set, as the next call
        // shows.
        matcher.set_keys(-1, -1);
        QVERIFY(!matcher.active());
        matcher.set_keys(-1, 116);
        QVERIFY(matcher.active());
    }

    // Ctrl+C interrupts a terminal's command; Ctrl+V is no paste there.
    void copy_and_paste_keys_by_window_class_data()
    {
        QTest::addColumn<QStringList>("window_class");
        QTest::addColumn<bool>("safe");
        // Each row gives the window's instance and class names, in that order.
        auto row = [](const char *name, const char *instance, const char *window_class, bool safe) {
            QTest::newRow(name) << QStringList{QLatin1String(instance), QLatin1String(window_class)}
                                << safe;
        };
        row("xterm", "xterm", "XTerm", false);
        row("uxterm", "uxterm", "UXTerm", false);
        row("rxvt-unicode", "urxvt", "URxvt", false);
        row("GNOME Terminal", "gnome-terminal-server", "Gnome-terminal", false);
        row("GNOME Console", "kgx", "Kgx", false);
        row("Konsole", "konsole", "konsole", false);
        row("Xfce Terminal", "xfce4-terminal", "Xfce4-terminal", false);
        row("kitty", "kitty", "kitty", false);
        row("Alacritty", "Alacritty", "Alacritty", false);
        row("st", "st", "st-256color", false);
        row("Emacs", "emacs", "Emacs", false);
        row("gvim", "gvim", "Gvim", false);
        row("a browser", "Navigator", "firefox", true);
        row("a word processor", "libreoffice", "libreoffice-writer", true);
        row("a mail program", "Mail", "thunderbird", true);
        row("a Qt program", "fkey_helper", "fkey_helper", true);
        // Its instance begins like st's class ("st-256color"), yet it must count as safe, as must
        // a window with no class at all.
        row("a program called Stellarium", "stellarium", "Stellarium", true);
        QTest::newRow("no class") << QStringList() << true;
    }
    void copy_and_paste_keys_by_window_class()
    {
        QFETCH(QStringList, window_class);
        QFETCH(bool, safe);
        QCOMPARE(FKeys::copy_paste_keys_safe(window_class), safe);
    }

    void html_format_offsets_data()
    {
        QTest::addColumn<QByteArray>("fragment");
        QTest::newRow("three characters") << QByteArray("abc");
        QTest::newRow("multi-byte characters") << QString::fromUtf8("<p>Größe 😀</p>").toUtf8();
        QTest::newRow("empty") << QByteArray();
    }
    void html_format_offsets()
    {
        QFETCH(QByteArray, fragment);
        // The block must work for an empty fragment and for multi-byte UTF-8, where bytes and
        // characters differ.
        const QByteArray block = html_format_block(fragment);
        const QList<int> n = header_numbers(block);
        QCOMPARE(n.size(), 4);
        // StartHTML: "<html>"; EndHTML: the length in bytes; the fragment
        // comments at their offsets.
        QCOMPARE(block.mid(n[0], 6), QByteArray("<html>"));
        // EndHTML is the length of the whole block in bytes.
        QCOMPARE(n[1], block.size());
        // The start comment written here has a blank before "-->" and is 21 bytes; the fragment
        // itself begins two bytes after it, at StartFragment + 23.
        QCOMPARE(block.mid(n[2], 21), QByteArray("<!--StartFragment -->"));
        QCOMPARE(block.mid(n[3], 18), QByteArray("<!--EndFragment-->"));
        QCOMPARE(block.mid(n[2] + 23, fragment.size()), fragment);
        QVERIFY(block.endsWith("</body>\r\n</html>"));
    }

    void html_format_three_characters_numbers()
    {
        // For "abc": header 97 bytes, start comment at 111, so the fragment fills bytes 134 to
        // 136; two bytes follow it before the end comment at 139 (18 bytes, to 157), and the block
        // ends at 175.
        QCOMPARE(header_numbers(html_format_block("abc")), (QList<int>{97, 175, 111, 139}));
        // Two characters of two bytes each (one byte more than "abc") move
        // both ends by one.
        QCOMPARE(header_numbers(html_format_block(QString::fromUtf8("äö").toUtf8())),
                 (QList<int>{97, 176, 111, 140}));
    }

    void fragment_extraction_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("fragment");
        // Both markers are needed, the start before the end, and only up to the first end after
        // the start is taken; markers are matched without a blank, so html_format_block's own
        // "<!--StartFragment -->" is not found, while html_document's markers are.
        QTest::newRow("both markers") << QByteArray("<html><body><!--StartFragment--><b>Hi</b><!--EndFragment--></body>")
                                      << QByteArray("<b>Hi</b>");
        QTest::newRow("no start marker") << QByteArray("<b>Hi</b><!--EndFragment-->") << QByteArray();
        QTest::newRow("no end marker") << QByteArray("<!--StartFragment--><b>Hi</b>") << QByteArray();
        QTest::newRow("end before start")
            << QByteArray("<!--EndFragment--> x <!--StartFragment--> y") << QByteArray();
        QTest::newRow("the first end after the start")
            << QByteArray("<!--StartFragment-->a<!--EndFragment-->b<!--EndFragment-->") << QByteArray("a");
        QTest::newRow("our own block's comment has a blank")
            << html_format_block("abc") << QByteArray();
        QTest::newRow("our own text/html") << html_document("<p>x</p>") << QByteArray("<p>x</p>");
    }
    void fragment_extraction()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, fragment);
        QCOMPARE(fragment_between_markers(html), fragment);
    }

    void long_fragment_cut_on_a_character()
    {
        // 16379 ASCII bytes, then a three-byte character across the limit.
        const QByteArray inner = QByteArray(kMaxHtmlBytes - 1, 'a') + QString::fromUtf8("€").toUtf8() + "tail";
        const QByteArray cut = fragment_between_markers("<!--StartFragment-->" + inner + "<!--EndFragment-->");
        // The whole euro sign is dropped, leaving kMaxHtmlBytes - 1 bytes.
        QCOMPARE(cut.size(), kMaxHtmlBytes - 1);
        // fromUtf8 replaces an invalid sequence, so the round trip equals the cut only if no
        // sequence was split.
        QVERIFY(QString::fromUtf8(cut).toUtf8() == cut);
    }

    void utf16_html_read_as_utf8()
    {
        const QString html = QStringLiteral("<!--StartFragment-->é<!--EndFragment-->");
        // The FF FE byte order mark, then the string's UTF-16 code units; html_as_utf8 must turn
        // them into UTF-8 so the markers are found.
        QByteArray utf16("\xFF\xFE", 2);
        utf16.append(reinterpret_cast<const char *>(html.utf16()), html.size() * 2);
        QCOMPARE(fragment_between_markers(html_as_utf8(utf16)), QString::fromUtf8("é").toUtf8());
        // A UTF-8 byte order mark (EF BB BF) is stripped.
        QCOMPARE(html_as_utf8("\xEF\xBB\xBFx"), QByteArray("x"));
    }

    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("units");
        const QString smiley = QString::fromUtf8("😀");  // a surrogate pair
        QTest::newRow("short text whole") << QStringLiteral("abc") << 8190 << 3;
        QTest::newRow("exactly at the limit") << QString(8190, 'a') << 8190 << 8190;
        QTest::newRow("cut at the limit") << QString(9000, 'a') << 8190 << 8190;
        // 8189 units of 'a', then a pair at units 8189 and 8190: the limit of 8190 would keep only
        // the high surrogate, so the cut drops the whole pair and ends at 8189.
        QTest::newRow("pair across the limit") << QString(8189, 'a') + smiley + "b" << 8190 << 8189;
        // With 8188 'a's the pair fills units 8188 and 8189, exactly at the limit; only the 'b' is
        // cut.
        QTest::newRow("pair just inside") << QString(8188, 'a') + smiley + "b" << 8190 << 8190;
    }
    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(int, units);
        const QString cut = cut_utf16(text, max);
        QCOMPARE(cut.size(), units);
        // Whatever the limit, a cut never ends in a lone high surrogate.
        QVERIFY(cut.isEmpty() || !cut.back().isHighSurrogate());
    }

    void utf8_cut_keeps_sequences_whole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("size");
        const QByteArray euro = QString::fromUtf8("€").toUtf8();     // three bytes
        const QByteArray smiley = QString::fromUtf8("😀").toUtf8();  // four bytes
        QTest::newRow("ASCII") << QByteArray("abcdef") << 4 << 4;
        // "ab" plus the euro sign is five bytes: a limit of 5 keeps them all, 4 would split the
        // sign and falls back to 2.
        QTest::newRow("after a whole sequence") << "ab" + euro << 5 << 5;
        QTest::newRow("inside a three-byte sequence") << "ab" + euro << 4 << 2;
        // "a" plus the four-byte smiley: any limit from 1 to 4 keeps only the "a".
        QTest::newRow("inside a four-byte sequence") << "a" + smiley << 4 << 1;
        QTest::newRow("8-bit limit") << QByteArray(kMax8BitBytes - 1, 'x') + smiley << kMax8BitBytes
                                     << kMax8BitBytes - 1;
    }
    void utf8_cut_keeps_sequences_whole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, max);
        QFETCH(int, size);
        QCOMPARE(cut_utf8(bytes, max).size(), size);
    }

    void font_lists_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A single-quoted comma list after font-family: becomes one quoted name each, with blanks
        // after the commas dropped; a lone name is left as it is.
        QTest::newRow("one name stays") << "<span style=\" font-family:'Arial';\">"
                                        << "<span style=\" font-family:'Arial';\">";
        QTest::newRow("two names") << "font-family:'Arial,Helvetica'; font-size:12pt;"
                                   << "font-family:'Arial','Helvetica'; font-size:12pt;";
        QTest::newRow("three names with blanks") << "font-family:'A, B, C';"
                                                 << "font-family:'A','B','C';";
        // The closing quote must be followed by a semicolon; commas elsewhere, and a list with no
        // semicolon after it, stay untouched.
        QTest::newRow("comma after the quote is not in the list")
            << "font-family:'Arial'; x:1,2;" << "font-family:'Arial'; x:1,2;";
        QTest::newRow("no semicolon after the quote") << "font-family:'A,B'" << "font-family:'A,B'";
        QTest::newRow("two declarations") << "font-family:'A,B'; y; font-family:'C,D';"
                                          << "font-family:'A','B'; y; font-family:'C','D';";
    }
    void font_lists()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(quote_font_lists(in), out);
    }

    void paste_fragment_from_document()
    {
        const QString html = QStringLiteral(
            "<html><head><style>p, li { white-space: pre-wrap; }</style></head>"
            "<body style=\" font-family:'Sans,Serif';\">\n<p style=\"margin:0px;\">"
            "<span style=\" font-family:'A,B';\">Hi</span></p></body></html>");
        // The body's own tag goes, with its font list, the line break after it and the closing
        // tags; the font list inside the fragment is quoted name by name.
        QCOMPARE(paste_fragment(html),
                 QStringLiteral("<p style=\"margin:0px;\"><span style=\" font-family:'A','B';\">Hi</span></p>"));
        QCOMPARE(paste_fragment(QStringLiteral("<html><body>plain</body></html>")), QString());
        QCOMPARE(paste_fragment(QStringLiteral("<p x>no body end")), QString());
    }
};

// A QCoreApplication is enough: nothing here opens a window or touches the clipboard.
QTEST_GUILESS_MAIN(TestFKeyFormats)
#include "test_fkey_formats.moc"
