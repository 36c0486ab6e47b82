#include "MqttBroker.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

TMqttBroker::TMqttBroker(TMqttBrokerOptions O) : Options(std::move(O)) {}

TMqttBroker::~TMqttBroker() {
    if (Proc) {
        Proc->kill();
        Proc->waitForFinished(WaitMs);
    }
}

QString TMqttBroker::Missing() const {
    for (const char* P : {"mosquitto", "mosquitto_passwd", "openssl"}) {
        if (QStandardPaths::findExecutable(QLatin1String(P)).isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/sbin/") + QLatin1String(P)))
            return QStringLiteral("%1 is not installed").arg(QLatin1String(P));
    }
    return QString();
}

QString TMqttBroker::CaFile() const {
    return Options.Tls ? Local(QStringLiteral("ca.crt")) : QString();
}

bool TMqttBroker::Run(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(WaitMs * 2) || P.exitCode() != 0) {
        Err = Program + QStringLiteral(" failed: ") +
              QString::fromLocal8Bit(P.readAllStandardError());
        return false;
    }
    return true;
}

bool TMqttBroker::Prepare() {
    if (Prepared)
        return true;
    QTcpServer Probe;
    if (!Probe.listen(QHostAddress::LocalHost)) {
        Err = QStringLiteral("no free port");
        return false;
    }
    PortNo = Probe.serverPort();
    Probe.close();
    QString Conf = QStringLiteral("listener %1 127.0.0.1\npersistence false\nuser root\n"
                                  "allow_anonymous %2\n")
                       .arg(PortNo)
                       .arg(Options.AllowAnonymous ? "true" : "false");
    if (!Options.Users.empty()) {
        QFile(Local(QStringLiteral("passwd"))).open(QIODevice::WriteOnly);
        for (const auto& [User, Password] : Options.Users) {
            if (!Run(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-b"), Local(QStringLiteral("passwd")), User, Password}))
                return false;
        }
        Conf += QStringLiteral("password_file ") + Local(QStringLiteral("passwd")) + u'\n';
    }
    if (!Options.Acl.isEmpty()) {
        QFile Acl(Local(QStringLiteral("acl")));
        Acl.open(QIODevice::WriteOnly);
        Acl.write(Options.Acl.toUtf8());
        Conf += QStringLiteral("acl_file ") + Local(QStringLiteral("acl")) + u'\n';
    }
    if (Options.Tls) {
        const QString Ca = Local(QStringLiteral("ca"));
        const QString Srv = Local(QStringLiteral("server"));
        if (!Run(QStringLiteral("openssl"),
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  "/CN=Dorsena test CA", "-keyout", Ca + ".key", "-out", Ca + ".crt"}) ||
            !Run(QStringLiteral("openssl"),
                 {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                  Srv + ".key", "-out", Srv + ".csr"}))
            return false;
        QFile Ext(Local(QStringLiteral("ext")));
        Ext.open(QIODevice::WriteOnly);
        Ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        Ext.close();
        if (!Run(QStringLiteral("openssl"),
                 {"x509", "-req", "-in", Srv + ".csr", "-CA", Ca + ".crt", "-CAkey", Ca + ".key",
                  "-CAcreateserial", "-days", "2", "-extfile", Local("ext"), "-out", Srv + ".crt"}))
            return false;
        Conf += QStringLiteral("cafile %1.crt\ncertfile %2.crt\nkeyfile %2.key\n").arg(Ca, Srv);
    }
    QFile F(Local(QStringLiteral("mosquitto.conf")));
    if (!F.open(QIODevice::WriteOnly)) {
        Err = F.errorString();
        return false;
    }
    F.write(Conf.toUtf8());
    Prepared = true;
    return true;
}

bool TMqttBroker::Launch() {
    Proc = std::make_unique<QProcess>();
    Proc->setProcessChannelMode(QProcess::MergedChannels);
    QString Exe = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (Exe.isEmpty())
        Exe = QStringLiteral("/usr/sbin/mosquitto");
    Proc->start(Exe, {QStringLiteral("-c"), Local(QStringLiteral("mosquitto.conf"))});
    if (!Proc->waitForStarted(WaitMs)) {
        Err = QStringLiteral("mosquitto did not start");
        return false;
    }
    for (int I = 0; I < WaitMs / 20; ++I) {
        QTcpSocket S;
        S.connectToHost(QHostAddress::LocalHost, PortNo);
        if (S.waitForConnected(100)) {
            Up = true;
            return true;
        }
        if (Proc->state() == QProcess::NotRunning)
            break;
        QTest::qWait(20);
    }
    Err = QStringLiteral("mosquitto did not come up: ") + QString::fromLocal8Bit(Proc->readAll());
    return false;
}

bool TMqttBroker::Start() {
    return Prepare() && Launch();
}

bool TMqttBroker::Stop(TMqttStop How) {
    if (!Proc)
        return true;
    if (How == TMqttStop::Kill)
        Proc->kill();
    else
        Proc->terminate();
    const bool Ok = Proc->waitForFinished(WaitMs);
    Proc.reset();
    Up = false;
    return Ok;
}

bool TMqttBroker::Restart() {
    return Stop() && Launch();
}
