// What the program says before it has a window reaches the user in any
// letters: the help text and the command line's errors.
#include "ConsoleShown.h"
#include "platform/uConsole.h"

#include <QTest>

class TstConsole : public QObject {
    Q_OBJECT

private slots:
    void lettersReachTheUser_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("output") << QStringLiteral("Jiří Novák: Dveře, Čerpadlo\n") << QString();
        QTest::newRow("error") << QString() << QStringLiteral("Žluťoučký kůň: Šalina\n");
        QTest::newRow("both") << QStringLiteral("Řádek\n") << QStringLiteral("Chyba: ěščř\n");
    }

    void lettersReachTheUser() {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QString Why;
        const QString Shown = ConsoleShown([&] { ConsoleWrite(out, err); }, Why);
        if (!Why.isEmpty())
            QSKIP(qPrintable(Why));
        QCOMPARE(Shown, out + err);
    }
};

QTEST_APPLESS_MAIN(TstConsole)
#include "tst_uConsole.moc"
