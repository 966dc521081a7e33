/*
 * Table-driven checks of the text helpers. They cover the address, domain and display name taken
 * from a header value, the all-digits test, the stripping of leading characters, and the decoding
 * of encoded words in header text. Each _data slot lists inputs with their exact expected results,
 * and the matching slot compares each helper's output against them.
 */
#include "TestEnvironment.h"
#include "records/EncodedWords.h"
#include "records/TextHelpers.h"

using namespace mailwick;

class TextHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void addressHelpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("name");
        QTest::addRow("name then bracketed address")
            << "Ann Smith <ann@example.org>" << "ann@example.org" << "example.org" << "Ann Smith";
        QTest::addRow("address then parenthesised name")
            << "ann@example.org (Ann Smith)" << "ann@example.org" << "example.org" << "Ann Smith";
        QTest::addRow("quoted name with comma")
            << "\"Smith, Ann\" <ann@example.org>" << "ann@example.org" << "example.org"
            << "Smith, Ann";
        QTest::addRow("bare address") << "ann@example.org" << "ann@example.org" << "example.org"
                                      << "";
        QTest::addRow("name only") << "Ann Smith" << "" << "" << "Ann Smith";
        // With two addresses the last one is taken and no name is found.
        QTest::addRow("two addresses") << "ann@example.org, bob@example.net" << "bob@example.net"
                                       << "example.net" << "";
        QTest::addRow("empty") << "" << "" << "" << "";
        // Angle brackets without an @ are not an address, so the whole text stays the display
        // name.
        QTest::addRow("bracketed word without @ stays")
            << "Ann <team>" << "" << "" << "Ann <team>";
        QTest::addRow("double blank kept inside name")
            << "Ann  Smith <a@b.c>" << "a@b.c" << "b.c" << "Ann  Smith";
        // The address is the whole bracketed word, while the domain starts after its first @.
        QTest::addRow("domain after first @ of the word")
            << "<odd@one@two>" << "odd@one@two" << "one@two" << "";
    }
    void addressHelpers()
    {
        QFETCH(QString, text);
        QTEST(emailAddress(text), "address");
        QTEST(emailDomain(text), "domain");
        QTEST(displayName(text), "name");
    }

    void onlyDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::addRow("all ten digits") << "1234567890" << true;
        // An empty string counts as all digits.
        QTest::addRow("empty") << "" << true;
        QTest::addRow("leading minus") << "-1" << false;
        QTest::addRow("trailing blank") << "12 " << false;
        QTest::addRow("decimal point") << "1.5" << false;
        QTest::addRow("per cent sign") << "50%" << false;
        // Only ASCII 0 to 9 count; an Arabic-Indic digit does not.
        QTest::addRow("non-ASCII digit") << QString::fromUtf8("\u0661") << false;
    }
    void onlyDigits()
    {
        QFETCH(QString, text);
        QTEST(allDigits(text), "expected");
    }

    void leadingCharactersStripped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("textAfter");
        // Repeated line feeds with blanks between them are all stripped, and the text argument
        // itself is changed, as the textAfter column shows.
        QTest::addRow("line feeds with blanks") << "\n  \n Hello\n" << "\n" << "Hello\n"
                                                << "Hello\n";
        QTest::addRow("other first character") << "Hi\n" << "\n" << "Hi\n" << "Hi\n";
        // An argument that is empty or longer than one character gives an empty result and leaves
        // the text alone.
        QTest::addRow("two-character argument") << "\nHi" << "\n\n" << "" << "\nHi";
        QTest::addRow("empty argument") << "\nHi" << "" << "" << "\nHi";
        QTest::addRow("whole text stripped") << "\r \r" << "\r" << "" << "";
    }
    void leadingCharactersStripped()
    {
        QFETCH(QString, text);
        QFETCH(QString, ch);
        QTEST(stripLeading(text, ch), "result");
        // stripLeading alters the text it is given; this compares what is left in the variable
        // afterwards.
        QTEST(text, "textAfter");
    }
    void encodedWords_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::addRow("plain") << "Lunch on Friday?" << "Lunch on Friday?";
        QTest::addRow("utf-8 base64") << "=?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4=?="
                                      << QString::fromUtf8("Grüße aus München");
        QTest::addRow("latin-1 quoted") << "=?iso-8859-1?Q?Gr=FC=DFe_aus_M=FCnchen?="
                                        << QString::fromUtf8("Grüße aus München");
        QTest::addRow("name and address") << "=?UTF-8?Q?J=C3=BCrgen?= <j@example.org>"
                                          << QString::fromUtf8("Jürgen <j@example.org>");
        // Whitespace between two adjacent encoded words is dropped when they join.
        QTest::addRow("adjacent words join") << "=?UTF-8?Q?a?= =?UTF-8?Q?b?=" << "ab";
        // Each word decodes on its own: the padding that ends one must not end the next.
        QTest::addRow("padded base64 words join") << "=?UTF-8?B?0JDQvdC90LA=?= =?UTF-8?B?INCY0LLQsNC90L7QstC90LA=?= <a@b>"
                                                  << QString::fromUtf8("Анна Ивановна <a@b>");
        // One character's bytes are split over two base64 words separated by a folded line, so the
        // bytes must be joined before being decoded as UTF-8.
        QTest::addRow("a character split between two words")
            << "=?UTF-8?B?R3LD?=\n =?UTF-8?B?vMOfZQ==?=" << QString::fromUtf8("Grüße");
        // Words in different charsets each decode with their own charset before joining.
        QTest::addRow("words of two charsets")
            << "=?UTF-8?B?R3LDvA==?= =?iso-8859-1?B?32U=?=" << QString::fromUtf8("Grüße");
        // An opening =? without the rest of the form is left as typed.
        QTest::addRow("not an encoded word") << "=?what" << "=?what";
        // With an unknown charset the encoded text is still shown rather than dropped.
        QTest::addRow("unknown charset kept readable") << "x =?no-such?Q?abc?= y"
                                                       << "x abc y";
        // Text that is already Unicode passes through unchanged.
        QTest::addRow("already decoded text") << QString::fromUtf8("Grüße =?x") << QString::fromUtf8("Grüße =?x");
    }

    void encodedWords()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        QCOMPARE(mailwick::decodeEncodedWords(raw), shown);
    }
};


MAILWICK_TEST_CORE_MAIN(TextHelpersTest)
#include "tst_texthelpers.moc"
