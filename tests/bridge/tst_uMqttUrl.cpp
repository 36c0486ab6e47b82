// The broker's address: what --mqtt accepts, what it takes from it, and what
// it refuses with a reason.
#include "bridge/uMqttUrl.h"

#include <QTest>

// Checks MqttUrlParse, which fills a TMqttUrl from a broker URL given to --mqtt and, on refusal,
// returns false with a message in Err. Accepted rows compare the TLS flag, user, host, port and
// base topic. Refused rows check that the message names the reason and that the TMqttUrl passed in
// keeps its old contents.
class TstMqttUrl : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refuse_data();
    void refuse();
};

void TstMqttUrl::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("base");

    // Without a port the scheme decides it: 1883 for mqtt and 8883 for mqtts. With no path, the
    // base is empty.
    QTest::newRow("host alone") << "mqtt://broker.lan" << false << ""
                                << "broker.lan" << 1883 << "";
    QTest::newRow("TLS default port") << "mqtts://broker.lan" << true << ""
                                      << "broker.lan" << 8883 << "";
    QTest::newRow("user, port, base") << "mqtt://hall@10.0.0.5:1884/plant/hall" << false << "hall"
                                      << "10.0.0.5" << 1884 << "plant/hall";
    // A trailing '/' is dropped from the base, and a lone '/' leaves the base empty.
    QTest::newRow("trailing slash") << "mqtt://h/plant/" << false << ""
                                    << "h" << 1883 << "plant";
    QTest::newRow("root path only") << "mqtt://h/" << false << ""
                                    << "h" << 1883 << "";
    // The scheme is matched regardless of case.
    QTest::newRow("scheme in capitals") << "MQTTS://h:9000" << true << ""
                                        << "h" << 9000 << "";
    // The brackets around an IPv6 address are not kept in the host.
    QTest::newRow("IPv6") << "mqtt://[::1]:1883" << false << ""
                          << "::1" << 1883 << "";
    // Percent-encoded UTF-8 in the user and the path is decoded.
    QTest::newRow("encoded letters in user and base")
        << "mqtt://J%C3%BCrgen@h/Hala%20%C4%8C" << false << "Jürgen"
        << "h" << 1883 << "Hala Č";
}

void TstMqttUrl::parse() {
    QFETCH(QString, text);
    TMqttUrl U;
    QString Err;
    QVERIFY2(MqttUrlParse(text, U, Err), qPrintable(Err));
    QTEST(U.Tls, "tls");
    QTEST(U.User, "user");
    QTEST(U.Host, "host");
    QTEST(U.Port, "port");
    QTEST(U.Base, "base");
}

void TstMqttUrl::refuse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errPart");

    QTest::newRow("another scheme") << "http://h"
                                    << "mqtt://";
    QTest::newRow("no scheme") << "broker.lan:1883"
                               << "mqtt://";
    QTest::newRow("no host") << "mqtt:///base"
                             << "no broker host";
    // A password inside the URL is refused even when it is empty, and the message points to the
    // password-file option instead.
    QTest::newRow("password") << "mqtt://u:secret@h"
                              << "--mqtt-password-file";
    QTest::newRow("empty password") << "mqtt://u:@h"
                                    << "--mqtt-password-file";
    QTest::newRow("port 0") << "mqtt://h:0"
                            << "1 to 65535";
    // An out-of-range port such as 70000 gets the general scheme hint, not the range message that
    // port 0 gets.
    QTest::newRow("port too high") << "mqtt://h:70000"
                                   << "mqtt://";
    QTest::newRow("query") << "mqtt://h/base?x=1"
                           << "'?'";
    QTest::newRow("wildcard +") << "mqtt://h/a/+/b"
                                << "wildcards";
    // An encoded '#' is caught as well, so the wildcard check runs on the decoded base.
    QTest::newRow("wildcard # encoded") << "mqtt://h/a%23"
                                        << "wildcards";
    QTest::newRow("empty level") << "mqtt://h/a//b"
                                 << "empty level";
    // A base beginning with '$' is refused as belonging to the broker.
    QTest::newRow("broker's own") << "mqtt://h/$SYS"
                                  << "broker's own";
}

void TstMqttUrl::refuse() {
    QFETCH(QString, text);
    QFETCH(QString, errPart);
    TMqttUrl U;
    // This marker host must survive every refusal, so a failed parse writes nothing into U.
    U.Host = QStringLiteral("untouched");
    QString Err;
    QVERIFY(!MqttUrlParse(text, U, Err));
    QVERIFY2(Err.contains(errPart), qPrintable(Err));
    QCOMPARE(U.Host, QStringLiteral("untouched"));
}

QTEST_MAIN(TstMqttUrl)
#include "tst_uMqttUrl.moc"
