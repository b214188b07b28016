/*
 * Checks how version data is read from an executable and how it becomes the program's identity.
 * Most tests fill a VersionBlockContent, have it written as a block inside a small ELF file and
 * read it back through the same functions that are used on the real program. The strings, the file
 * version number and the identity are three separate results: a file can yield its number while
 * its strings fail. The identity set by establishIdentity is shared by the whole process, so each
 * test that looks at it sets it first.
 */
#include "platform/errors.h"
#include "platform/version_resource.h"
#include "support/elf_writer.h"
#include "support/files.h"
#include "versioninfo/hosts.h"
#include "versioninfo/identity.h"
#include "versioninfo/version_block.h"
#include "versioninfo/versioninfo.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirevo;
using namespace mirevo::versioninfo;

// QTest columns and QFETCH need these types known to the meta-type system, and the macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(mirevo::versioninfo::VersionBlockContent)
Q_DECLARE_METATYPE(mirevo::test::ElfLayout)

namespace {

// The block that the build gives the program, with strings chosen by each test.
VersionBlockContent programBlock(QList<QPair<QString, QString>> strings, QString tableName = QStringLiteral("040904E4"))
{
    VersionBlockContent content;
    // The high 16 bits hold the major version and the low 16 the minor one, so 0x00020000 is 2.0.
    content.fixed.fileVersionMS = 0x00020000;
    content.fixed.productVersionMS = 0x00020000;
    content.stringTables = { { tableName, strings } };
    // This pair, written as eight hexadecimal digits, names the string table to read: 040904E4.
    // With another tableName the pair points at no table, unless the caller changes the
    // translations as well.
    content.translations = { { 0x0409, 0x04E4 } };
    return content;
}

const QList<QPair<QString, QString>> CompanyAndProduct = {
    { QStringLiteral("CompanyName"), QStringLiteral("ZELMORA") },
    { QStringLiteral("ProductName"), QStringLiteral("Mirevo") },
};

// Puts the strings into one list so that a single comparison covers all twelve. The first nine
// places must stay in the order of FieldIndex, or only() would set the wrong one.
QStringList fields(const TEXEVersionData& d)
{
    return { d.CompanyName, d.FileDescription, d.FileVersion, d.InternalName, d.LegalCopyright, d.LegalTrademarks,
        d.OriginalFileName, d.ProductName, d.ProductVersion, d.Comments, d.PrivateBuild, d.SpecialBuild };
}

// Expects all fields empty but one. Calls can be nested to expect more: the inner call's list is
// passed as others and the outer call sets one further place in it.
QStringList only(int index, const QString& value, const QStringList& others = QStringList(12))
{
    QStringList result = others;
    result[index] = value;
    return result;
}

// Places in the list made by fields(). The last three, Comments, PrivateBuild and SpecialBuild,
// have no name here because no expectation sets them by index.
enum FieldIndex { Company, Description, FileVer, Internal, Copyright, Trademarks, Original, Product, ProductVer };

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts the files written, so each gets a name of its own. A _data function writes the files
    // for all its rows before the first row runs, and a reused name would replace one row's file
    // with another's.
    int m_files = 0;

    QString fileWith(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("file%1").arg(++m_files));
        // QVERIFY returns without a value and so cannot be used in a function that returns one; a
        // failed write ends the whole program instead.
        if (!test::writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString executableWith(const VersionBlockContent& content, test::ElfLayout layout = {})
    {
        return fileWith(test::makeElf(platform::VersionSectionName, writeVersionBlock(content), layout));
    }

private slots:
    // Reads the program that the build produced rather than a made-up file, so its block and the
    // build's constants must agree.
    void identityOfTheProgram()
    {
        TEXEVersionData data;
        ReadVersionData(QStringLiteral(MIREVO_EXECUTABLE), data);
        QCOMPARE(data.CompanyName, QStringLiteral("ZELMORA"));
        QCOMPARE(data.ProductName, QStringLiteral("Mirevo"));
        QCOMPARE(data.FileDescription, QStringLiteral("Mirevo"));
        QCOMPARE(data.InternalName, QStringLiteral("Mirevo"));
        QCOMPARE(data.FileVersion, QString::fromLatin1(BuildVersion));
        QCOMPARE(data.ProductVersion, QString::fromLatin1(BuildVersion));
        QCOMPARE(data.OriginalFileName, QStringLiteral("mirevo"));
        QVERIFY(data.PrivateBuild.isEmpty());
        QVERIFY(data.SpecialBuild.isEmpty());
        QCOMPARE(ReadFileVersionNumber(QStringLiteral(MIREVO_EXECUTABLE)), BuildVersionNumber);

        establishIdentity(QStringLiteral(MIREVO_EXECUTABLE));
        QCOMPARE(AppCompany(), QStringLiteral("ZELMORA"));
        QCOMPARE(AppProduct(), QStringLiteral("Mirevo"));
        // The identity keeps only major and minor, while the strings read above carry the full
        // version.
        QCOMPARE(AppVersion(), QString::fromLatin1(BuildVersionMajorMinor));
        QCOMPARE(AppCaption(), QStringLiteral("ZELMORA - Mirevo"));
    }

    void readsStrings_data()
    {
        QTest::addColumn<VersionBlockContent>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("company and product") << programBlock(
            CompanyAndProduct) << only(Product, QStringLiteral("Mirevo"), only(Company, QStringLiteral("ZELMORA")));

        VersionBlockContent german = programBlock(CompanyAndProduct);
        german.translations = { { 0x0407, 0x04B0 } };
        // The pair asks for table 040704B0, but the only one present is 040904E4. It is not used
        // as a substitute, so all twelve strings stay empty.
        QTest::newRow("first pair has no table") << german << QStringList(12);

        VersionBlockContent twoPairs = programBlock(CompanyAndProduct, QStringLiteral("040704B0"));
        twoPairs.translations = { { 0x0409, 0x04E4 }, { 0x0407, 0x04B0 } };
        // Only the first pair is followed. It names a missing table, and the second pair is not
        // tried although its table exists.
        QTest::newRow("only the second pair has a table") << twoPairs << QStringList(12);

        VersionBlockContent both = programBlock({ { QStringLiteral("CompanyName"), QStringLiteral("first") } });
        both.stringTables.append(
            { QStringLiteral("040704B0"), { { QStringLiteral("CompanyName"), QStringLiteral("second") } } });
        both.translations = { { 0x0409, 0x04E4 }, { 0x0407, 0x04B0 } };
        QTest::newRow("two pairs, two tables") << both << only(Company, QStringLiteral("first"));

        // The names of strings and the hexadecimal digits of the table name are both matched
        // without regard to case.
        QTest::newRow("letter case of names")
            << programBlock({ { QStringLiteral("COMPANYNAME"), QStringLiteral("ZELMORA") },
                                { QStringLiteral("OriginalFilename"), QStringLiteral("mirevo.exe") } },
                   QStringLiteral("040904e4"))
            << only(Original, QStringLiteral("mirevo.exe"), only(Company, QStringLiteral("ZELMORA")));

        // A value ends at its first zero character, so Mir, zero, evo is read as Mir.
        QTest::newRow("zero inside a string") << programBlock(
            { { QStringLiteral("ProductName"), QStringLiteral("Mir") + QChar(0) + QStringLiteral("evo") } })
                                              << only(Product, QStringLiteral("Mir"));

        QTest::newRow("empty and non-ASCII strings") << programBlock({ { QStringLiteral("CompanyName"), QString() },
            { QStringLiteral("LegalCopyright"), QStringLiteral("© Zélmora 東京") } })
                                                     << only(Copyright, QStringLiteral("© Zélmora 東京"));

        // A name has to match in full: Company is not taken for CompanyName.
        QTest::newRow("unknown names are not read")
            << programBlock({ { QStringLiteral("ProgramID"), QStringLiteral("x") },
                   { QStringLiteral("Company"), QStringLiteral("y") } })
            << QStringList(12);
    }

    void readsStrings()
    {
        QFETCH(VersionBlockContent, content);
        QFETCH(QStringList, expected);
        TEXEVersionData data;
        ReadVersionData(executableWith(content), data);
        QCOMPARE(fields(data), expected);
    }

    // Reading replaces only the strings that the block holds. A caller who reuses a
    // TEXEVersionData therefore keeps older values in the fields the block does not mention.
    void missingStringsKeepWhatTheCallerHad()
    {
        TEXEVersionData data;
        data.Comments = QStringLiteral("kept");
        data.CompanyName = QStringLiteral("replaced");
        ReadVersionData(executableWith(programBlock(CompanyAndProduct)), data);
        QCOMPARE(data.Comments, QStringLiteral("kept"));
        QCOMPARE(data.CompanyName, QStringLiteral("ZELMORA"));
    }

    void fileVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("appVersion");
        QTest::newRow("2.0.0.0") << "2.0.0.0" << 0x00020000u << "2.0";
        // Major 3 goes to the high half and minor 10 to the low half, which makes 0x0003000A.
        QTest::newRow("3.10.0.0") << "3.10.0.0" << 0x0003000Au << "3.10";
        // The largest version fills all 32 bits. It is the same value that failures() expects when
        // the number cannot be read.
        QTest::newRow("65535.65535.9.9") << "65535.65535.9.9" << 0xFFFFFFFFu << "65535.65535";
        QTest::newRow("build and release dropped") << "2.15.3.7" << 0x0002000Fu << "2.15";
    }

    void fileVersion()
    {
        QFETCH(QString, version);
        QFETCH(quint32, number);
        QFETCH(QString, appVersion);
        VersionBlockContent content = programBlock(CompanyAndProduct);
        std::tie(content.fixed.fileVersionMS, content.fixed.fileVersionLS) = parseVersion(version);
        content.fixed.productVersionMS = 0x00090009; // the product version must not be the one read
        const QString path = executableWith(content);
        QCOMPARE(ReadFileVersionNumber(path), number);
        establishIdentity(path);
        QCOMPARE(AppVersion(), appVersion);
    }

    // The first flag chooses 64-bit, the second big-endian. Only the ELF around the block changes;
    // writeVersionBlock is given the same content for each row.
    void elfLayouts_data()
    {
        QTest::addColumn<test::ElfLayout>("layout");
        QTest::newRow("64-bit little-endian") << test::ElfLayout { true, false };
        QTest::newRow("64-bit big-endian") << test::ElfLayout { true, true };
        QTest::newRow("32-bit little-endian") << test::ElfLayout { false, false };
        QTest::newRow("32-bit big-endian") << test::ElfLayout { false, true };
    }

    void elfLayouts()
    {
        QFETCH(test::ElfLayout, layout);
        TEXEVersionData data;
        const QString path = executableWith(programBlock(CompanyAndProduct), layout);
        ReadVersionData(path, data);
        QCOMPARE(data.ProductName, QStringLiteral("Mirevo"));
        QCOMPARE(ReadFileVersionNumber(path), 0x00020000u);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("numberReadable");

        // fileWith names its files file1, file2 and so on, so this name does not exist in the
        // directory.
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing")) << ENOENT << false;
        QTest::newRow("a folder") << m_dir.path() << EISDIR << false;
        QTest::newRow("text file") << fileWith("just some text, long enough to hold an ELF header......") << ENOEXEC
                                   << false;
        QTest::newRow("empty file") << fileWith({}) << ENOEXEC << false;
        // The test's own executable is a genuine ELF file that carries no version block.
        QTest::newRow("executable without a block") << QCoreApplication::applicationFilePath() << ENODATA << false;
        QTest::newRow("other section name")
            << fileWith(test::makeElf(".data", writeVersionBlock(programBlock(CompanyAndProduct)))) << ENODATA << false;
        QByteArray truncated = test::makeElf(platform::VersionSectionName, QByteArray(64, 'x'));
        // Cutting bytes off the end leaves the ELF header in place but not everything it points
        // to, so this counts as a bad executable, not as one without data.
        truncated.chop(40);
        QTest::newRow("truncated section table") << fileWith(truncated) << ENOEXEC << false;

        VersionBlockContent noTranslation = programBlock(CompanyAndProduct);
        noTranslation.hasVarFileInfo = false;
        // Without a translation there is no telling which string table to read, but the version
        // number does not depend on it and stays readable.
        QTest::newRow("no translation table") << executableWith(noTranslation) << ENODATA << true;
        VersionBlockContent emptyTranslation = programBlock(CompanyAndProduct);
        emptyTranslation.translations.clear();
        QTest::newRow("translation table without a pair") << executableWith(emptyTranslation) << ENODATA << true;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(bool, numberReadable);

        TEXEVersionData data;
        data.ProductName = QStringLiteral("untouched");
        try {
            // This call has to throw. If it returns, QFAIL ends the test, and an exception of
            // another type is not caught here and fails the test as well.
            ReadVersionData(path, data);
            QFAIL("no error raised");
        } catch (const platform::OSError& error) {
            QCOMPARE(error.code(), code);
            QVERIFY2(error.message().startsWith(QStringLiteral("System Error. Code: %1.\n").arg(code)),
                qPrintable(error.message()));
        }
        // A failed read must leave the caller's data as it was: the one string set beforehand
        // remains and the others are still empty.
        QCOMPARE(fields(data), only(Product, QStringLiteral("untouched")));
        // ReadFileVersionNumber does not throw for these files; it returns 0xFFFFFFFF when there
        // is no number to read.
        QCOMPARE(ReadFileVersionNumber(path) == 0xFFFFFFFFu, !numberReadable);
    }

    // The first call sets a known identity, so the test does not depend on those before it. The
    // second one fails for want of a block and must not leave the identity half replaced.
    void failedIdentityKeepsTheOldOne()
    {
        establishIdentity(QStringLiteral(MIREVO_EXECUTABLE));
        QVERIFY_THROWS_EXCEPTION(platform::OSError, establishIdentity(QCoreApplication::applicationFilePath()));
        QCOMPARE(AppCaption(), QStringLiteral("ZELMORA - Mirevo"));
    }

    void emptyNamesMakeTheCaption()
    {
        const QString path
            = executableWith(programBlock({ { QStringLiteral("ProductName"), QStringLiteral("Mirevo") } }));
        establishIdentity(path);
        // The separator stays even when the company is empty, so the caption begins with a space
        // and a dash.
        QCOMPARE(AppCaption(), QStringLiteral(" - Mirevo"));
    }

    void queryRules_data()
    {
        QTest::addColumn<QString>("subBlock");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain path") << "\\StringFileInfo\\040904E4\\CompanyName"
                                    << "ZELMORA";
        // Doubled and trailing backslashes make empty keys, which the search passes over. In the
        // source each backslash is written twice.
        QTest::newRow("empty keys skipped") << "\\\\StringFileInfo\\\\040904E4\\CompanyName\\"
                                            << "ZELMORA";
        QTest::newRow("without leading backslash") << "StringFileInfo\\040904E4\\ProductName"
                                                   << "Mirevo";
        QTest::newRow("case ignored") << "\\stringfileinfo\\040904e4\\PRODUCTNAME"
                                      << "Mirevo";
    }

    void queryRules()
    {
        QFETCH(QString, subBlock);
        QFETCH(QString, text);
        const QByteArray block = writeVersionBlock(programBlock(CompanyAndProduct));
        const auto value = queryVersionValue(block, subBlock);
        QVERIFY(value);
        QCOMPARE(versionText(*value), text);

        // A lone backslash asks for the root's value, the fixed part: 52 bytes that begin with the
        // signature 0xFEEF04BD, stored little-endian.
        const auto fixed = queryVersionValue(block, u"\\");
        QVERIFY(fixed);
        QCOMPARE(fixed->size(), 52);
        QCOMPARE(qFromLittleEndian<quint32>(fixed->constData()), 0xFEEF04BDu);
        QVERIFY(!queryVersionValue(block, u"\\StringFileInfo\\040904E4\\Missing"));
    }

    void damagedBlocksAreNeverReadPastTheirEnd()
    {
        const QByteArray block = writeVersionBlock(programBlock(CompanyAndProduct));
        const QString path = QStringLiteral("\\StringFileInfo\\040904E4\\ProductName");
        // Tries every shorter length, from an empty block to one that lacks only its last byte.
        for (qsizetype length = 0; length < block.size(); ++length) {
            // Each prefix is a heap block of its own, so a read past it is caught by the sanitizers.
            const QByteArray prefix(block.constData(), length);
            // A cut block may give no value or a shortened one. Text takes two bytes per
            // character, so it cannot be longer than half of the bytes present.
            if (const auto value = queryVersionValue(prefix, path))
                QVERIFY(versionText(*value).size() <= length / 2);
        }
        // Overwrites one 16-bit unit at a time with 0xFFFF, so lengths as well as text are hit.
        // Each round starts from a fresh copy, which keeps the damage to one place. The step of
        // two needs a block of even length.
        for (qsizetype at = 0; at < block.size(); at += 2) {
            QByteArray damaged = block;
            damaged[at] = char(0xFF);
            damaged[at + 1] = char(0xFF);
            if (const auto value = queryVersionValue(damaged, path))
                QVERIFY(value->size() <= damaged.size());
        }
        // The intact block still gives the string, so the searches above were for a path that
        // really exists in it.
        QCOMPARE(versionText(*queryVersionValue(block, path)), QStringLiteral("Mirevo"));
    }
};

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
