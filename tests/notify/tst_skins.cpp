/*
 * Checks how skin files for a notification are chosen from the skins folder, given a request skin
 * name, an automatic name and whether automatic skins are on. skinFileCandidates lists the full
 * paths tried for a kind of file, in order. findSkinFile returns the path that is used, or an
 * empty string for none. skinNameOrDash and isSkinFolderName decide which names may become folders
 * at all.
 */
#include "TestEnvironment.h"
#include "notify/SkinLookup.h"
#include "records/Folders.h"

#include <QDir>
#include <QFile>

using namespace mailwick;

// Needed so that SkinFile can be used as a column type in the data tables.
Q_DECLARE_METATYPE(SkinFile)

namespace {

// Creates each listed path under the skins folder, which is joined by plain string concatenation.
// A name ending in a slash becomes a folder; any other name becomes a one-byte file, with its
// parent folders created first.
void makeFiles(const QStringList &files)
{
    QDir().mkpath(skinsFolder());
    for (const QString &name : files) {
        const QString path = skinsFolder() + name;
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
}

} // namespace

class SkinsTest : public QObject {
    Q_OBJECT
private slots:
    // Every row starts with an empty skins folder, so files from an earlier row do not change the
    // outcome.
    void init() { test::clearSettingsAndData(); }

    void lookup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<bool>("autoOn");
        // "-" in a name column means no name, as the rules for skinNameOrDash below show.
        QTest::addColumn<SkinFile>("kind");
        QTest::addColumn<QString>("expected"); // under the skins folder, empty for none

        // Only the request skin has a background here, so the picture and sound come from the
        // default files at the top level.
        const QStringList onlyBackground{"req/background.bmp", "background.bmp", "picture.ico", "sound.wav"};
        QTest::addRow("request skin background") << onlyBackground << "req" << "-" << false
                                                 << SkinFile::Background << "req/background.bmp";
        QTest::addRow("default picture when automatic is off")
            << onlyBackground << "req" << "-" << false << SkinFile::Picture << "picture.ico";
        QTest::addRow("default sound") << onlyBackground << "req" << "-" << false << SkinFile::Sound
                                       << "sound.wav";

        const QStringList defaults{"background.bmp", "picture.ico", "sound.wav"};
        // With automatic skins on, background and picture give no default file even if one exists,
        // which leaves the built-in one; the sound still falls back to sound.wav.
        QTest::addRow("automatic on, no folder: built-in background")
            << defaults << "-" << "ann@example.org" << true << SkinFile::Background << "";
        QTest::addRow("automatic on, no folder: built-in picture")
            << defaults << "-" << "ann@example.org" << true << SkinFile::Picture << "";
        QTest::addRow("automatic on, no folder: default sound")
            << defaults << "-" << "ann@example.org" << true << SkinFile::Sound << "sound.wav";
        QTest::addRow("automatic skin picture")
            << QStringList{"ann@example.org/picture.ico", "picture.ico"} << "-" << "ann@example.org"
            << true << SkinFile::Picture << "ann@example.org/picture.ico";

        // Both skins have every file, so each row shows which name comes first for that kind: the
        // automatic one for sound and animation, the request one for background and character.
        const QStringList both{"req/sound.wav", "auto/sound.wav", "req/background.bmp",
                               "auto/background.bmp", "req/animation.gif", "auto/animation.gif",
                               "req/character.acs", "character.acs"};
        QTest::addRow("automatic sound first") << both << "req" << "auto" << true << SkinFile::Sound
                                               << "auto/sound.wav";
        QTest::addRow("request background first") << both << "req" << "auto" << true
                                                   << SkinFile::Background << "req/background.bmp";
        QTest::addRow("automatic animation first") << both << "req" << "auto" << true
                                                    << SkinFile::Animation << "auto/animation.gif";
        QTest::addRow("request character before default") << both << "req" << "auto" << true
                                                           << SkinFile::Character << "req/character.acs";
        // The sound takes the automatic folder even with automatic skins off.
        QTest::addRow("automatic name used for sound even when off")
            << both << "-" << "auto" << false << SkinFile::Sound << "auto/sound.wav";

        QTest::addRow("empty request name is no request skin")
            << QStringList{"background.bmp"} << "" << "-" << false << SkinFile::Background
            << "background.bmp";
        // A trailing blank in the request name is dropped before the folder is looked up.
        QTest::addRow("trailing blank of a request name")
            << QStringList{"req/sound.wav"} << "req " << "-" << false << SkinFile::Sound << "req/sound.wav";
        // Folder names are matched without regard to letter case when no exact match exists.
        QTest::addRow("folder name in another letter case")
            << QStringList{"ann@example.org/picture.ico"} << "-" << "Ann@Example.ORG" << true
            << SkinFile::Picture << "ann@example.org/picture.ico";
        QTest::addRow("request skin in another letter case")
            << QStringList{"office/background.bmp", "background.bmp"} << "OFFICE" << "-" << false
            << SkinFile::Background << "office/background.bmp";
        QTest::addRow("the exact folder first")
            << QStringList{"Ann/sound.wav", "ann/sound.wav"} << "-" << "ann" << false
            << SkinFile::Sound << "ann/sound.wav";
        // An existing folder that matches exactly is chosen even though it lacks the file, and
        // there is no default sound, so the result is empty.
        QTest::addRow("an exact folder without the file is still the skin")
            << QStringList{"Ann/", "ann/sound.wav"} << "-" << "Ann" << false << SkinFile::Sound << "";
        QTest::addRow("a folder is no file") << QStringList{"sound.wav/"} << "-" << "-" << false
                                             << SkinFile::Sound << "";
        // A name of "-" means no skin, so the folder named "-" is never searched.
        QTest::addRow("a folder named - is never a skin")
            << QStringList{"-/sound.wav"} << "-" << "-" << false << SkinFile::Sound << "";

        // Names from a message never reach outside the skins folder, nor its default files
        // where the rules leave them out.
        QTest::addRow("dot name") << defaults << "." << "-" << true << SkinFile::Background << "";
        QTest::addRow("dot-dot name") << QStringList{"../background.bmp"} << ".." << "-" << true
                                      << SkinFile::Background << "";
        QTest::addRow("name with a slash") << QStringList{"a/b/sound.wav"} << "a/b" << "-" << false
                                           << SkinFile::Sound << "";
        QTest::addRow("climbing name") << QStringList{"../sound.wav"} << "-" << "../" << false
                                       << SkinFile::Sound << "";
        QTest::addRow("name with a backslash") << QStringList{"a\\b/picture.ico"} << "a\\b" << "-"
                                               << false << SkinFile::Picture << "";
    }
    void lookup()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, custom);
        QFETCH(QString, automatic);
        QFETCH(bool, autoOn);
        QFETCH(SkinFile, kind);
        QFETCH(QString, expected);
        makeFiles(files);
        // The braces build the three names in order: request, automatic, automatic on.
        const QString found = findSkinFile(kind, {custom, automatic, autoOn});
        QCOMPARE(found, expected.isEmpty() ? QString() : skinsFolder() + expected);
    }

    void candidateOrder()
    {
        const QString s = skinsFolder();
        QCOMPARE(skinFileCandidates(SkinFile::Sound, {"req", "auto", true}),
                 (QStringList{s + "auto/sound.wav", s + "req/sound.wav", s + "sound.wav"}));
        QCOMPARE(skinFileCandidates(SkinFile::Character, {"-", "-", false}),
                 (QStringList{s + "character.acs"}));
        QCOMPARE(skinFileCandidates(SkinFile::Background, {"req", "auto", false}),
                 (QStringList{s + "req/background.bmp", s + "background.bmp"}));
        QCOMPARE(skinFileCandidates(SkinFile::Picture, {"req", "auto", true}),
                 (QStringList{s + "req/picture.ico", s + "auto/picture.ico"}));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("orDash");
        QTest::addColumn<bool>("folder");
        // Empty or blank names become "-"; any other name is returned unchanged, trailing blanks
        // included.
        QTest::addRow("empty") << "" << "-" << false;
        QTest::addRow("blanks") << "   " << "-" << false;
        QTest::addRow("dash") << "-" << "-" << false;
        QTest::addRow("name") << "Ann Smith" << "Ann Smith" << true;
        QTest::addRow("address") << "ann@example.org" << "ann@example.org" << true;
        QTest::addRow("dot") << "." << "." << false;
        // The trailing blank does not hide the "..", so it is still refused as a folder.
        QTest::addRow("dot-dot with blank") << ".. " << ".. " << false;
        // Only exactly "." or ".." is refused; three dots form an ordinary name.
        QTest::addRow("three dots") << "..." << "..." << true;
        // A slash disqualifies a name from being a folder.
        QTest::addRow("subject with a slash") << "Re: 1/2" << "Re: 1/2" << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QTEST(skinNameOrDash(name), "orDash");
        QTEST(isSkinFolderName(name), "folder");
    }
};

MAILWICK_TEST_CORE_MAIN(SkinsTest)
#include "tst_skins.moc"
