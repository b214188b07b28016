/*
 * Checks the feedback form's helpers with plain values, without a network: which e-mail addresses
 * pass, how the choice and the memo become one text, which fields are sent and which reply counts
 * as received. Qt Test calls a function ending in `_data` first and then runs the slot of the same
 * name once for each of its rows. The rows hold the rules, and the slots only fetch the columns
 * and compare.
 */
#include "online/feedback.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace mirevo::online;

class TestFeedback : public QObject {
    Q_OBJECT

private slots:
    void emailShapes_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ann@example.com" << true;
        QTest::newRow("every allowed name character") << "a.b_c+d-e9@x-y.co" << true;
        QTest::newRow("dots and hyphens after the first dot") << "a@b.c-d.e.f1" << true;
        QTest::newRow("digit at the end") << "a@b.c9" << true;
        QTest::newRow("no dot after the at sign") << "ann@localhost" << false;
        QTest::newRow("ends in a dot") << "ann@example.com." << false;
        QTest::newRow("two at signs") << "ann@b@example.com" << false;
        QTest::newRow("space inside") << "ann smith@example.com" << false;
        QTest::newRow("nothing before the at sign") << "@example.com" << false;
        QTest::newRow("ends in a hyphen") << "a@b.c-" << false;
        QTest::newRow("dot right after the at sign") << "a@.example.com" << false;
        QTest::newRow("letters outside ASCII") << "jörg@example.com" << false;
        QTest::newRow("line break before the end") << "a@b.c\nd" << false;
        // Kept apart from the row above: in a regular expression `$` also matches just before a
        // final line break, so a pattern ended that way would let this one through.
        QTest::newRow("trailing line break") << "a@b.c\n" << false;
        QTest::newRow("empty") << "" << false;
    }

    void emailShapes()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEmail(email), valid);
    }

    void aHostileAddressIsAnsweredAtOnce()
    {
        // Made to make the pattern try every split of the long tail: billions of steps for a search without a
        // bound, a moment for the bounded one. The answers are waited for on a thread of their own, far longer
        // than that moment and far shorter than those billions of steps take on any machine; the thread is left
        // to itself should they not come.
        struct Answers {
            // Set last by the thread: a reader that sees true also sees both answers written
            // before it. The answers start as true, the failing value, so only a real refusal
            // passes.
            std::atomic<bool> done = false;
            bool hostile = true;
            bool unfinished = true;
        };
        // Shared with the thread by value: if the wait below gives up and this slot returns, the
        // detached thread still writes to living memory.
        const auto answers = std::make_shared<Answers>();
        std::thread([answers] {
            answers->hostile = IsValidEmail(QStringLiteral("a@b.") + QString(100000, u'a') + u'!');
            // The other long case: 200000 letters are a fine name, but nothing follows the at
            // sign.
            answers->unfinished = IsValidEmail(QString(200000, u'a') + u'@');
            answers->done = true;
        }).detach();
        QTRY_VERIFY_WITH_TIMEOUT(answers->done, 10000);
        QVERIFY(!answers->hostile);
        QVERIFY(!answers->unfinished);
        // Length alone must not refuse an address: this one has 5012 characters and is valid.
        QVERIFY(IsValidEmail(QString(5000, u'a') + QStringLiteral("@example.com")));
    }

    void feedbackText_data()
    {
        QTest::addColumn<bool>("like");
        QTest::addColumn<bool>("dislike");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        // The sentence for the choice ends in a lone CR, unlike the CR LF between the memo's own
        // lines.
        QTest::newRow("liked") << true << false << "Great"
                               << "I like it!\rGreat";
        QTest::newRow("disliked") << false << true << "Slow"
                                  << "I dislike it!\rSlow";
        QTest::newRow("no choice") << false << false << "Great"
                                   << "Great";
        // Only the outer blanks go; the one inner line break stays and turns from LF into CR LF.
        QTest::newRow("lines joined by CR LF, blanks trimmed") << false << false << "  \n first\nsecond \t\n\n"
                                                               << "first\r\nsecond";
        // The memo shrinks to nothing, yet the sentence keeps its CR.
        QTest::newRow("only blanks") << true << false << " \n\t \n"
                                     << "I like it!\r";
    }

    void feedbackText()
    {
        QFETCH(bool, like);
        QFETCH(bool, dislike);
        QFETCH(QString, memo);
        QFETCH(QString, text);
        // The memo goes through `feedbackMessage` first, which trims it and joins its lines;
        // `FeedbackText` then puts the sentence in front.
        QCOMPARE(FeedbackText(like, dislike, feedbackMessage(memo)), text);
    }

    void fields()
    {
        // Without an address the list ends at the feedback; there is no empty email field.
        QCOMPARE(feedbackFields("ZELMORA - Mirevo", "2.0", "Great", QString()),
            QStringList({ "cmd=feedback", "appname=ZELMORA - Mirevo", "version=2.0", "feedback=Great" }));
        QCOMPARE(feedbackFields("C", "2.0", "x=y", "a@b.c").last(), QStringLiteral("email=a@b.c"));
    }

    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("received");
        // Blanks around the word are ignored, but what is left must be exactly OK in capitals, on
        // a single line.
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("OK and a line break") << "OK\r\n" << true;
        QTest::newRow("blanks around") << " \tOK\n" << true;
        QTest::newRow("lower case") << "ok" << false;
        QTest::newRow("a second line") << "OK\nmore" << false;
        QTest::newRow("empty") << "" << false;
    }

    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, received);
        QCOMPARE(feedbackReceived(reply), received);
    }
};

QTEST_GUILESS_MAIN(TestFeedback)
#include "tst_feedback.moc"
